// The client's developer-menu start: the four path commands and the map menus.
#include <gtest/gtest.h>

#include <string>

#include "client/cl_devgui.h"
#include "devgui/devgui.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"

// Builds a small game directory, starts the developer menu on it and follows the result through
// the map dvar, the menu paths and the console commands. The map files are written before the file
// system starts and the menu is initialised. Shutdown comes last, to show what it empties.
TEST(ClDevGui, MapsGetTheirMenuAndThePathCommandsFillAndOpenIt)
{
    FilesTestFileSystem fs;
    fs.Prepare();
    fs.Write("main_shared/maps/mp_room.d3dbsp", "x");
    fs.Write("main_shared/maps/mp_yard.d3dbsp", "x");
    fs.Write("main_shared/maps/notes.txt", "x");
    fs.Start();
    CL_InitDevGui();

    EXPECT_EQ(1, CL_DevGuiMapDirCount());
    EXPECT_STREQ("", CL_DevGuiMapDir(0)) << "the maps of \"maps/\" itself";
    const dvar_t *maps = Dvar_FindByName("mapEnum0");
    ASSERT_TRUE(maps);
    ASSERT_EQ(2, maps->domain.enumeration.stringCount);
    // The order of the directory listing is not relied on, so both orders pass.
    const std::string listed = std::string(maps->domain.enumeration.strings[0]) + " " + maps->domain.enumeration.strings[1];
    EXPECT_TRUE(listed == "mp_room mp_yard" || listed == "mp_yard mp_room") << "without their extension: " << listed;
    EXPECT_TRUE(DevGui_PathExists("Main:1/Maps:3/main*//maps//"));

    // The console commands as a key or a configuration file would run them.
    EnginePrintCapture prints;
    // The first command names a missing dvar and the third lacks its command text, so these two
    // print; the second and fourth take effect.
    Cbuf_AddText(0, "devgui_dvar \"Main:1/Maps:3/Speed\" no_such_dvar\n"
                    "devgui_dvar \"Main:1/Maps:3/Count\" mapEnum1\n"
                    "devgui_cmd \"Main:1/Maps:3/Restart\"\n"
                    "devgui_open \"Main:1/Maps:3\"\n");
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(prints.Saw("dvar 'no_such_dvar' doesn't exist -- can't add to devgui\n"));
    EXPECT_TRUE(prints.Saw("USAGE: devgui_cmd \"devgui path\" \"command text\"\n"));
    EXPECT_TRUE(DevGui_PathExists("Main/Maps/Count"));
    EXPECT_TRUE(DevGui_IsActive()) << "devgui_open shows the map menu";
    // Handle 0 means nothing is selected, so it is ruled out before the menu is looked up.
    ASSERT_NE(0, devguiGlob.selected);
    EXPECT_STREQ("main*/maps/", DevGui_GetMenu(devguiGlob.selected)->label) << "its first entry highlighted";

    CL_ShutdownDevGui();
    EXPECT_EQ(0, maps->domain.enumeration.stringCount) << "the map dvars lose their lists";
    EXPECT_FALSE(DevGui_IsActive());
    fs.Stop();
}
