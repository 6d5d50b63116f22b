// The UI's start-up: the screen bias, the frame rate, the cursor, the menu file text and the
// menu language.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/cl_cgame.h"
#include "client/cl_cgame_mp.h"
#include "client/client.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_test_support.h"
#include "platform/user32/user32.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/font_file_writer.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_active.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "ui/ui_frame.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_main.h"
#include "ui/ui_menu_data.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

namespace {

// Runs each test on a real file system in a test folder, since the UI's start-up reads menus,
// scripts and fonts from it. The tests call UI_Init themselves, so that they can write files or
// set the video mode first.
class UiMain : public testing::Test {
protected:
    void SetUp() override
    {
        m_fs.Prepare(Options());
        m_fs.Start();
    }
    // Loose files are switched on so that the tests can put plain files into the game folders.
    static FilesTestFsOptions Options()
    {
        FilesTestFsOptions options;
        options.looseFiles = true;
        return options;
    }
    // The UI is shut down while the file system is still up. The video mode and the system cursor
    // are global, so they go back to 640x480 and hidden for the next test.
    void TearDown() override
    {
        UI_Shutdown(0);
        cls.vidConfig = {640, 480, 4.0f / 3.0f, 1.0f};
        CL_ShowSystemCursor(false);
        m_fs.Stop();
    }

    // The restart finds the search paths again, then the languages they hold assets of.
    static void RestartFileSystem()
    {
        EnginePrintCapture quiet;
        FS_Restart(0);
    }

    FilesTestFileSystem m_fs;
};

} // namespace

TEST_F(UiMain, WideScreensGetAHorizontalBias)
{
    struct Case {
        int width, height;
        float bias;
    };
    // The bias is half of the width left over beside a 4:3 picture. For 1920x1080 that picture is
    // 1080 * 4 / 3 = 1440 wide, which leaves 480 and gives 240; for 1280x720 it is 960, giving
    // 160. At 1280x1024 the picture would be 1365 wide, more than the screen has, and the bias is
    // 0 instead of negative.
    const Case cases[] = {{1920, 1080, 240.0f}, {640, 480, 0.0f}, {1280, 1024, 0.0f}, {1280, 720, 160.0f}};
    for (const Case &c : cases)
        EXPECT_EQ(c.bias, UI_ComputeBias(c.width, c.height)) << c.width << "x" << c.height;
    // The video mode must be set before UI_Init, which takes the screen size and the bias from it.
    cls.vidConfig = {1920, 1080, 16.0f / 9.0f, 1.0f};
    UI_Init();
    EXPECT_EQ(240.0f, uiInfoArray.bias);
    EXPECT_EQ(0, uiInfoArray.contextIndex);
    EXPECT_EQ(1920, uiInfoArray.screenWidth);
}

TEST_F(UiMain, StartUpRegistersTheDvarsAndShutdownForgetsTheMaterials)
{
    UI_Init();
    const dvar_t *netSource = Dvar_FindVar("ui_netSource");
    ASSERT_TRUE(netSource);
    EXPECT_EQ(0, Dvar_GetInt(netSource));
    EXPECT_TRUE(Dvar_GetBool(Dvar_FindVar("ui_multiplayer")));
    EXPECT_TRUE(Dvar_GetBool(Dvar_FindVar("ui_drawOldUI")));
    EXPECT_STREQ("none", Dvar_GetString(Dvar_FindVar("ui_lobbypopup")));
    EXPECT_TRUE(Dvar_FindVar("ui_heatMapColorForPlayer"));
    EXPECT_TRUE(Dvar_FindVar("ui_playercardOpen"));
    EXPECT_TRUE(Dvar_FindVar("ui_languagechanged"));
    // TearDown shuts the UI down once more, so a second shutdown in a row has to work.
    UI_Shutdown(0);
    EXPECT_EQ(nullptr, g_uiAssets.whiteMaterial);
    EXPECT_EQ(0, uiInfoArray.menuCount);
}

// The start-up lists the game-type scripts of the game folder for the menus.
TEST_F(UiMain, StartUpListsTheGameTypeScripts)
{
    m_fs.Write("main_shared/maps/mp/gametypes/dm.gsc", "");
    // A script whose name begins with an underscore is in the same folder but must not be listed
    // as a game type.
    m_fs.Write("main_shared/maps/mp/gametypes/_globallogic.gsc", "");
    // The list is global and may be filled from an earlier start-up, so it is emptied to make the
    // count come from this one.
    g_uiGameTypeScripts = {};
    UI_Init();
    ASSERT_EQ(2, g_uiGameTypeScripts.count) << "the fixed first entry and dm";
    EXPECT_STREQ("dm", g_uiGameTypeScripts.entries[1].internalName);
}

TEST_F(UiMain, TheFrameRateWaitsForFourFrames)
{
    UI_Init();
    // The rate is checked before each frame is added, so it must still be 0 after four frames and
    // appears with the fifth. The last four frames take 17 + 16 + 17 + 16 = 66 ms, and 4000 / 66
    // is 60.6, kept as the whole number 60.
    const int frames[] = {16, 17, 16, 17, 16};
    int now = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(0.0f, uiInfoArray.fps) << "frame " << i;
        now += frames[i];
        UI_SetFrameTime(0, now);
    }
    EXPECT_EQ(16, uiInfoArray.frameTime);
    EXPECT_EQ(60.0f, uiInfoArray.fps);
    // The same time four times over gives four frames of 0 ms, which push out all the earlier
    // ones. The expected 4000 is what a sum of 1 ms would give, so a sum of 0 does not lead to a
    // division by zero.
    UI_SetFrameTime(0, now);
    UI_SetFrameTime(0, now);
    UI_SetFrameTime(0, now);
    UI_SetFrameTime(0, now);
    EXPECT_EQ(4000.0f, uiInfoArray.fps) << "four frames of 0 ms";
}

TEST_F(UiMain, ACursorOffTheScreenShowsTheSystemCursor)
{
    UI_Init();
    struct Case {
        int x, y;
        bool inBounds;
    };
    // The edges belong to the screen: 640,480 is still inside, while 641 or a negative coordinate
    // is outside. One coordinate out of range is enough.
    const Case cases[] = {{-1, 100, false}, {320, 240, true}, {640, 480, true}, {641, 0, false}, {0, -5, false}};
    for (const Case &c : cases) {
        UI_MouseEvent(0, c.x, c.y);
        EXPECT_EQ(c.inBounds, uiInfoArray.cursorActive != 0) << c.x << "," << c.y;
        // Exactly one of the two cursors shows at a time: the system cursor appears when the
        // menu's own cursor is off.
        EXPECT_EQ(!c.inBounds, CL_IsSystemCursorShown()) << c.x << "," << c.y;
    }
    EXPECT_EQ(0.0f, UI_GetContextExtraValue(0));
}

// A virtual point goes to the real pixel that the mouse event maps back to it, rounded; without a
// game window the system cursor stays where it is.
TEST_F(UiMain, TheCursorIsPlacedAtTheRealPixelOfTheVirtualPoint)
{
    UI_Init();
    ScreenPlacement *view = ScrPlace_GetContextView(0);
    // These are the scales of a 1920x1080 picture over the virtual 640x480: 1920 / 640 = 3 and
    // 1080 / 480 = 2.25.
    view->virtualToRealScale[0] = 3.0f;
    view->virtualToRealScale[1] = 2.25f;
    struct Case {
        float x, y;
        int realX, realY;
    };
    // The products are rounded to the nearest pixel: 10.2 * 3 = 30.6 gives 31, 10.1 * 3 = 30.3
    // gives 30, and 10 * 2.25 = 22.5 goes up to 23.
    const Case cases[] = {{0.0f, 0.0f, 0, 0}, {10.2f, 10.3f, 31, 23}, {10.1f, 10.0f, 30, 23}, {640.0f, 480.0f, 1920, 1080}};
    for (const Case &c : cases) {
        int realX = -1, realY = -1;
        ASSERT_TRUE(UI_CursorToRealPixels(&uiInfoArray, c.x, c.y, &realX, &realY));
        EXPECT_EQ(c.realX, realX) << c.x;
        EXPECT_EQ(c.realY, realY) << c.y;
        UI_MouseEvent(0, realX, realY);
        // Rounding moves the point by at most half a real pixel, which is 0.5 / 3 or 0.5 / 2.25 in
        // virtual units; the extra 0.001 allows for float error. For 10.2 the way back gives 31 /
        // 3 = 10.33, which is 0.13 off.
        EXPECT_NEAR(c.x, uiInfoArray.cursorX, 0.501f / 3.0f) << c.x;
        EXPECT_NEAR(c.y, uiInfoArray.cursorY, 0.501f / 2.25f) << c.y << " (half a pixel at most)";
    }
    int realX = 7, realY = 7;
    // A point that is not a number, or whose pixel would not fit an int, is refused. The 7 checked
    // below shows that the outputs are not written then.
    EXPECT_FALSE(UI_CursorToRealPixels(&uiInfoArray, NAN, 0.0f, &realX, &realY));
    EXPECT_FALSE(UI_CursorToRealPixels(&uiInfoArray, 0.0f, 1.0e12f, &realX, &realY));
    EXPECT_EQ(7, realX);

    // Puts the system cursor at a known place first, so that an unwanted move by UI_SetCursorPos
    // would be seen.
    SetCursorPos(5, 6);
    UI_SetCursorPos(&uiInfoArray, 100.0f, 100.0f);
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(5, cursor.x) << "no window to place it in";
    EXPECT_EQ(6, cursor.y);
    // The scales set above are in the shared screen placement, so they are reset for later tests.
    ScrPlace_Reset();
}

TEST_F(UiMain, MenuFilesOfTheBufferSizeAreRefused)
{
    FilesPrintCapture prints;
    // One byte of the buffer is kept for the terminator: a file of 32767 characters loads whole,
    // and one of 32768 is refused although its text alone would fill the buffer exactly.
    m_fs.Write("main_shared/ui_mp/fits.menu", std::string(UI_MENU_FILE_MAX - 1, 'a'));
    m_fs.Write("main_shared/ui_mp/big.menu", std::string(UI_MENU_FILE_MAX, 'a'));
    m_fs.Stop();
    m_fs.Begin(Options());
    const char *fits = UI_LoadMenuFileText("ui_mp/fits.menu");
    ASSERT_TRUE(fits);
    EXPECT_EQ(static_cast<size_t>(UI_MENU_FILE_MAX - 1), std::string(fits).size());
    EXPECT_EQ(nullptr, UI_LoadMenuFileText("ui_mp/big.menu"));
    EXPECT_TRUE(prints.Saw("menu file too large: ui_mp/big.menu is 32768, max allowed is 32768"));
    // A missing file also gives null, so the printed message is what tells it from one that is too
    // large.
    EXPECT_EQ(nullptr, UI_LoadMenuFileText("ui_mp/none.menu"));
    EXPECT_TRUE(prints.Saw("menu file not found: ui_mp/none.menu, using default\n"));
}

TEST_F(UiMain, AnUnavailableLanguageMovesToTheNextAvailableOne)
{
    // Only English has assets (a localized folder with something in it), and it is the current
    // language; the file system's start finds which languages have assets.
    m_fs.Write("main/english/strings.txt", "x");
    RestartFileSystem();
    UI_Init();
    const dvar_t *language = Dvar_FindVar("ui_language");
    ASSERT_TRUE(language);
    // Makes English (0) the current language, against which the "language changed" flag is judged
    // below.
    if (const dvar_t *current = Dvar_FindVar("loc_language"))
        Dvar_SetInt(current, 0);
    // Language 15 has no assets, so the search goes on past the end of the list and comes round to
    // 0. That is the current language, so the flag must stay off.
    Dvar_SetInt(language, 15);
    UI_VerifyLanguage();
    EXPECT_EQ(0, Dvar_GetInt(language)) << "wraps past 15 to the first available language";
    EXPECT_FALSE(Dvar_GetBool(Dvar_FindVar("ui_languagechanged")));
    // With German (3) available too, 2 moves on to 3, which is not the current language.
    m_fs.Write("main/german/strings.txt", "x");
    RestartFileSystem();
    // The menu language is set again because the first half left it at 0, which is available and
    // would not be moved.
    Dvar_SetInt(language, 2);
    UI_VerifyLanguage();
    EXPECT_EQ(3, Dvar_GetInt(language));
    EXPECT_TRUE(Dvar_GetBool(Dvar_FindVar("ui_languagechanged")));
    // Without the folders no language has assets again, as before the test.
    std::filesystem::remove_all(m_fs.Path() + "/main/english");
    std::filesystem::remove_all(m_fs.Path() + "/main/german");
    RestartFileSystem();
}

TEST_F(UiMain, InGameMenusLoadOnceUntilResetAndScriptMenusLoadByName)
{
    m_fs.Write("main_shared/ui_mp/ingame.txt", "{\n  loadMenu { \"ui_mp/ig.menu\" }\n}\n");
    m_fs.Write("main_shared/ui_mp/patch_ingame_menus.txt", "{\n}\n");
    m_fs.Write("main_shared/ui_mp/ig.menu", "menuDef { name ingame_one rect 0 0 10 10 }\n");
    m_fs.Write("main_shared/ui_mp/scriptmenus/team.menu", "menuDef { name team rect 0 0 10 10 }\n");
    m_fs.Stop();
    m_fs.Begin(Options());
    UI_Init();
    // The start-up may have loaded menus of its own, so the count is compared with this value and
    // not with a fixed number.
    const int before = uiInfoArray.menuCount;
    UI_LoadIngameMenus(0);
    EXPECT_EQ(before + 1, uiInfoArray.menuCount);
    EXPECT_TRUE(Menus_FindByName(&uiInfoArray, "ingame_one"));
    // Taking the menu out makes a second load visible: if the list were read again, the menu would
    // be back.
    Menus_Remove(Menus_FindByName(&uiInfoArray, "ingame_one"));
    UI_LoadIngameMenus(0);
    EXPECT_FALSE(Menus_FindByName(&uiInfoArray, "ingame_one")) << "loaded once";
    // The reset forgets that the in-game menus were loaded, so the next load reads the list again
    // and the removed menu returns.
    UI_ResetIngameMenus(0);
    UI_LoadIngameMenus(0);
    EXPECT_TRUE(Menus_FindByName(&uiInfoArray, "ingame_one"));

    // The bare name is enough: it leads to ui_mp/scriptmenus/team.menu, written above.
    EXPECT_TRUE(UI_LoadScriptMenu(0, "team", 0));
    EXPECT_TRUE(Menus_FindByName(&uiInfoArray, "team"));
    // A name of 300 characters makes the load fail with false; the path is not cut to one that
    // might name another file.
    EXPECT_FALSE(UI_LoadScriptMenu(0, std::string(300, 'x').c_str(), 0)) << "the path does not fit";
}

// Without fast files the remembered map's key file is read as a menu list, when the map is named
// and again at start-up; a map without one reads nothing.
TEST_F(UiMain, TheRememberedMapsKeyFileIsReadAtStartUpAndWhenTheMapIsNamed)
{
    m_fs.Write("main_shared/maps/mp/mp_keyed.csv", "{\n  loadMenu { \"maps/mp/keyed.menu\" }\n}\n");
    // The unknown keyword is deliberate: each reading of this menu prints one complaint, so
    // counting the complaints counts the readings.
    m_fs.Write("main_shared/maps/mp/keyed.menu", "menuDef { name keyed bogusword }\n");
    m_fs.Stop();
    m_fs.Begin(Options());
    const std::string unknown = "unknown menu keyword bogusword";
    {
        EnginePrintCapture capture;
        UI_SetMapInfo("mp_keyed", "tdm");
        // Naming the map reads its key file once; the start-up then reads it again for the
        // remembered map, which brings the total to 2 in the same capture.
        EXPECT_EQ(1, capture.Count(unknown));
        UI_Init();
        EXPECT_EQ(2, capture.Count(unknown));
    }
    EnginePrintCapture capture;
    // Neither a map without a key file nor an empty map name may print a "not found" message, as
    // both are normal cases.
    UI_SetMapInfo("mp_plain", "tdm");
    UI_SetMapInfo("", "");
    UI_Init();
    EXPECT_FALSE(capture.Saw("not found")) << capture.Text();
}

// Without fast files the loading bars measure the hunk in use against the map's expected usage;
// nothing is shown while no usage is expected, even when forced complete.
TEST_F(UiMain, WithoutFastFilesTheLoadingProgressIsTheHunkAgainstItsExpectedUsage)
{
    // Each entry is a map name and the hunk bytes it is expected to need. The large figure keeps
    // the share well below 1, and the figure of 1 byte makes any use go over it.
    m_fs.Write("main_shared/hunkusage.dat", "mp_half 200000000\nmp_small 1\n");
    m_fs.Stop();
    m_fs.Begin(Options());
    // The mark lets the test release its allocation at the end. The allocation makes sure that
    // some hunk is in use, so the share is above 0.
    const int mark = Hunk_GetMarkLow();
    ASSERT_TRUE(Hunk_AllocLow(4096, "loading progress", TRACK_HUNK));
    const float share = static_cast<float>(Hunk_Used()) / 200000000.0f;
    ASSERT_GT(share, 0.0f);
    CL_ClearExpectedHunkUsage();
    // The forced state stays on until it is switched off further down, so the same setting is
    // tried without an expected usage (0) and with one (1).
    UI_SetLoadingComplete(true);
    EXPECT_EQ(0.0f, UI_GetLoadingProgress()) << "no usage expected";
    CL_SetExpectedHunkUsage("mp_half");
    EXPECT_EQ(1.0f, UI_GetLoadingProgress()) << "forced complete";
    UI_SetLoadingComplete(false);
    EXPECT_FLOAT_EQ(share, UI_GetLoadingProgress());
    // The bytes in use divided by 1 would be in the thousands, so the result has to be limited to
    // 1.
    CL_SetExpectedHunkUsage("mp_small");
    EXPECT_EQ(1.0f, UI_GetLoadingProgress()) << "never above full";
    CL_ClearExpectedHunkUsage();
    Hunk_ClearToMarkLow(mark);
}

// The tracker's routine of the UI modules registers the UI's static records under their modules.
TEST(UiMemoryTracking, TheUiRoutineRegistersTheStaticRecords)
{
    // The routine appends its rows to a global table, so the new ones start at this index. Setting
    // the count back after the loop drops them again.
    const int before = g_staticsMemTrackCount;
    TRACK_ui();
    struct Row {
        std::string module;
        int size;
    };
    std::map<std::string, Row> rows;
    int sharedRows = 0, sharedSize = 0;
    for (int i = before; i < g_staticsMemTrackCount; ++i) {
        const mem_track_t &row = g_staticsMemTrack[i];
        // The map keeps the last row of a name. "sharedUiInfo" is registered several times, so its
        // rows are counted and their sizes added up while the loop still sees each of them.
        rows[row.name] = {row.filename ? row.filename : "", row.size[TRACK_LOCATION_MRAM]};
        if (rows[row.name].module == "ui_main" && std::string(row.name) == "sharedUiInfo") {
            ++sharedRows;
            sharedSize += row.size[TRACK_LOCATION_MRAM];
        }
    }
    g_staticsMemTrackCount = before;
    // The shared info is the assets, the fonts, the map and game-type lists and the player list.
    EXPECT_EQ(4, sharedRows);
    EXPECT_EQ(static_cast<int>(sizeof(g_uiAssets) + sizeof(g_uiFonts) + sizeof(g_uiGameInfo) + sizeof(g_uiPlayerList)),
              sharedSize);
    // The row must be found before it is read, because operator[] would add an empty row for a
    // missing name.
    ASSERT_EQ(1u, rows.count("g_strHandle"));
    EXPECT_EQ("ui_shared", rows["g_strHandle"].module);
    // 8192 bytes over 2048 chains is 4 bytes a chain.
    EXPECT_EQ(8192, rows["g_strHandle"].size) << "2048 chains";
    ASSERT_EQ(1u, rows.count("MonthAbbrev"));
    EXPECT_EQ("ui_utils", rows["MonthAbbrev"].module);
    EXPECT_EQ(48, rows["MonthAbbrev"].size);
    ASSERT_EQ(1u, rows.count("menuBuf2"));
    EXPECT_EQ(UI_MENU_FILE_MAX, rows["menuBuf2"].size);
    EXPECT_EQ("ui_main", rows["uiInfoArray"].module);
    // The menu runtime's item command table and the list scroll capture record.
    ASSERT_EQ(1u, rows.count("commandList"));
    EXPECT_EQ("ui_shared", rows["commandList"].module);
    // Each row is two pointers, so the expected size follows the pointer size of the build.
    EXPECT_EQ(static_cast<int>(52 * sizeof(void *) * 2), rows["commandList"].size) << "52 rows of name and handler";
    ASSERT_EQ(1u, rows.count("scrollInfo"));
    EXPECT_EQ("ui_shared", rows["scrollInfo"].module);
    // A lower bound, not an exact size, so a larger record passes as well.
    EXPECT_GE(rows["scrollInfo"].size, 28) << "repeat times, interval, key, cursor and item";
}

// With the renderer's registration open the start-up registers the eight fonts; in Japanese the
// normal font stands in for five of them and no distance font is read.
TEST_F(UiMain, StartUpRegistersTheFontsOfTheLanguage)
{
    RendererTest_EnsureDvars();
    for (const char *name : {"bigfont", "smallfont", "consoleFont", "boldfont", "normalfont", "extrabigfont",
                             "extrasmallfont"}) {
        FontFileSpec spec;
        // The file is written at the path the renderer itself gives for the font's name, so the
        // start-up looks for it in the same place.
        spec.name = R_GetFontPath(name);
        const std::vector<uint8_t> bytes = FontFile_Build(spec);
        m_fs.Write("main_shared/" + spec.name, std::string(bytes.begin(), bytes.end()));
    }
    {
        FontFileSpec spec;
        // The distance font has a path of its own without the size folder, so it is written apart
        // from the loop above.
        spec.name = "fonts/distfont";
        const std::vector<uint8_t> bytes = FontFile_Build(spec);
        m_fs.Write("main_shared/" + spec.name, std::string(bytes.begin(), bytes.end()));
    }
    const dvar_t *language = Dvar_FindByName("loc_language");
    ASSERT_TRUE(language);
    // The renderer's registration stands open for the test.
    struct Registration {
        Registration()
        {
            R_ResetRegisteredFonts();
            rg.registered = true;
        }
        ~Registration()
        {
            rg.registered = false;
            R_ResetRegisteredFonts();
        }
    } registration;
    // A font that was not registered reads as "(none)", so a failed check shows a text instead of
    // reading through a null pointer.
    auto name = [](const Font *font) { return std::string(font ? font->fontName : "(none)"); };

    UI_Init();
    EXPECT_EQ("fonts/720/bigfont", name(g_uiFonts.big));
    EXPECT_EQ("fonts/720/smallfont", name(g_uiFonts.small));
    EXPECT_EQ("fonts/720/consoleFont", name(g_uiFonts.console));
    EXPECT_EQ("fonts/720/boldfont", name(g_uiFonts.bold));
    EXPECT_EQ("fonts/720/normalfont", name(g_uiFonts.normal));
    EXPECT_EQ("fonts/720/extrabigfont", name(g_uiFonts.extraBig));
    EXPECT_EQ("fonts/720/extrasmallfont", name(g_uiFonts.extraSmall));
    EXPECT_EQ("fonts/distfont", name(g_uiFonts.distance));
    // The shutdown between the two start-ups clears the font pointers, so what is checked in
    // Japanese cannot be left over from English.
    UI_Shutdown(0);
    EXPECT_EQ(nullptr, g_uiFonts.normal) << "the shutdown forgets the fonts";

    const int english = Dvar_GetInt(language);
    // The language must change before UI_Init, because the choice of fonts is made there. The next
    // line confirms that 11 really selects Japanese.
    Dvar_SetInt(language, 11);
    ASSERT_STREQ("japanese", SEH_GetLanguageName(SEH_GetCurrentLanguage()));
    UI_Init();
    EXPECT_EQ("fonts/720/consoleFont", name(g_uiFonts.console));
    // The pointers themselves are compared: the five names share the one normal font and are not
    // copies of it. The console font keeps its own file, as checked above.
    for (const Font *font : {g_uiFonts.big, g_uiFonts.small, g_uiFonts.bold, g_uiFonts.extraBig, g_uiFonts.extraSmall})
        EXPECT_EQ(g_uiFonts.normal, font);
    EXPECT_EQ("fonts/720/normalfont", name(g_uiFonts.normal));
    EXPECT_EQ(nullptr, g_uiFonts.distance);
    // The language dvar outlives the test, so the earlier value is put back.
    Dvar_SetInt(language, english);
}

TEST_F(UiMain, WithoutTheRenderersRegistrationNoLooseFontIsRead)
{
    // The test means something only while the registration is closed, so it stops if an earlier
    // test left it open.
    ASSERT_FALSE(rg.registered);
    // The start-up must still get through without the renderer and leave the font pointers null.
    UI_Init();
    EXPECT_EQ(nullptr, g_uiFonts.normal);
    EXPECT_EQ(nullptr, g_uiFonts.console);
}
