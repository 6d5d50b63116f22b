// The menus' game-type script list, read from the loose game folder.
#include "ui/ui_menu_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/cl_loose_files_test_support.h"
#include "qcommon/com_error.h"
#include "support/engine_env.h"

namespace {

class UiGameTypeScriptsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EngineEnv_ClearPendingError();
        g_uiGameTypeScripts = {};
        files.Stop();
    }
    static const UiGameTypeScript *Find(const char *name)
    {
        for (int i = 0; i < g_uiGameTypeScripts.count; ++i) {
            if (!std::strcmp(g_uiGameTypeScripts.entries[i].internalName, name))
                return &g_uiGameTypeScripts.entries[i];
        }
        return nullptr;
    }

    ClientLooseFiles files;
};

TEST_F(UiGameTypeScriptsTest, EachScriptOfTheFolderIsAnEntryNamedByItsDescriptionFile)
{
    files.Start();
    files.fs.Write("main/maps/mp/gametypes/_callbacksetup.gsc", "");
    files.fs.Write("main/maps/mp/gametypes/dm.gsc", "");
    files.fs.Write("main/maps/mp/gametypes/dm.txt", "\"Deathmatch\" DM \"Everyone alone\"");
    files.fs.Write("main/maps/mp/gametypes/tdm.gsc", "");
    UI_LoadGameTypeScripts();
    ASSERT_EQ(3, g_uiGameTypeScripts.count);
    EXPECT_EQ(3, g_uiGameTypeScripts.feederCount);
    EXPECT_STREQ("", g_uiGameTypeScripts.entries[0].displayName) << "the fixed first entry";
    EXPECT_EQ(nullptr, Find("_callbacksetup"));
    const UiGameTypeScript *dm = Find("dm");
    const UiGameTypeScript *tdm = Find("tdm");
    ASSERT_TRUE(dm && tdm);
    EXPECT_STREQ("Deathmatch", dm->displayName);
    EXPECT_STREQ("DM", dm->secondName);
    EXPECT_STREQ("Everyone alone", dm->description);
    EXPECT_STREQ("tdm", tdm->displayName);
    EXPECT_STREQ("tdm", tdm->description);
}

TEST_F(UiGameTypeScriptsTest, TheListStopsWhenFullAndAnEmptyFolderIsFatal)
{
    files.Start();
    files.fs.Write("main/maps/mp/gametypes/_only.gsc", "");
    EXPECT_TRUE(EngineEnv_Raises([] { UI_LoadGameTypeScripts(); }));
    EXPECT_EQ(ERR_FATAL, com_errorCode);
    EXPECT_STREQ("No game type scripts found in maps/mp/gametypes folder", com_errorMessage);
    EngineEnv_ClearPendingError();

    for (int i = 0; i < UI_MAX_GAMETYPE_SCRIPTS + 2; ++i)
        files.fs.Write("main/maps/mp/gametypes/g" + std::to_string(i) + ".gsc", "");
    EnginePrintCapture prints;
    UI_LoadGameTypeScripts();
    EXPECT_EQ(UI_MAX_GAMETYPE_SCRIPTS, g_uiGameTypeScripts.count);
    EXPECT_EQ(1, prints.Count("Too many game type scripts found! Only loading the first 31\n"));
}

} // namespace
