// The active menu: the UIMENU numbers, the front end's UI scripts, the keys a menu's control
// rules let through and the toast popup.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_download.h"
#include "demo/demo_playback.h"
#include "demo/demo_stream.h"
#include "live/live_menu_state.h"
#include "qcommon/dvar_table.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/client_harness.h"
#include "universal/q_shared.h"
#include "support/engine_env.h"
#include "support/gamestate_strings.h"
#include "support/menu_fixtures.h"
#include "ui/ui_active.h"
#include "ui/ui_feeders.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"

namespace {

// Drives the menu system from outside, through active menu numbers, UI scripts, key events and
// feeders, and checks which menus end up on the stack and what reaches dvars and the command
// buffer. A test calls LoadMenus first, as scripts run on the item of "main" and a menu can open
// only once it is loaded. The tests work on the engine's globals, such as uiInfoArray, demo and
// the lobby data, so what they change is put back at their end or in TearDown.
class UiActiveMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.SetUp();
        Dvar_RegisterInt("ui_netSource", 0, 0, 2, 0, "The network source");
        // Runs what is already queued, and the next line then empties the buffer, so that Queued
        // shows only what the test itself adds.
        Cbuf_Execute(0, 0);
        cmd_textArray[0].cmdsize = 0;
    }
    void TearDown() override
    {
        Dvar_SetFromStringByName("ui_netSource", "0");
        g_uiPlayerList = UiPlayerList{};
        CL_GetLocalClientState(0)->keyCatchers = 0;
        // The key test takes client 0 out of use, so the state noted when the fixture was
        // constructed is put back here.
        Com_LocalClient_SetBeingUsed(0, m_wasUsed);
        cmd_textArray[0].cmdsize = 0;
        m_env.TearDown();
    }
    // "main" (with an item the scripts run on), two menus above it and the UIMENU targets.
    void LoadMenus(const std::string &extra = "")
    {
        const std::string text = "menuDef { name main rect 0 0 640 480 itemDef { name runner rect 0 0 10 10 } }"
                                 "menuDef { name above1 rect 0 0 10 10 }"
                                 "menuDef { name above2 rect 0 0 10 10 }"
                                 "menuDef { name target rect 0 0 10 10 }"
                                 "menuDef { name migration rect 0 0 10 10 }"
                                 "menuDef { name pregame_loaderror_mp rect 0 0 10 10 }" +
                                 extra;
        MenuList *list = m_env.Parse(text);
        ASSERT_TRUE(list);
        Menus_AddList(0, &uiInfoArray, list, 0);
    }
    // A menu that was never loaded counts as not open, so a false result alone does not prove that
    // the menu exists.
    static bool IsOpen(const char *name)
    {
        MenuDef *menu = Menus_FindByName(&uiInfoArray, name);
        return menu && Menus_IsInStack(&uiInfoArray, menu);
    }
    // Runs the script as if the item in "main" had triggered it. "main" has to be loaded but need
    // not be open.
    static void RunScript(const char *script)
    {
        MenuDef *main = Menus_FindByName(&uiInfoArray, "main");
        ASSERT_TRUE(main && main->itemCount > 0);
        Item_RunScript(0, &uiInfoArray, main->items[0], script);
    }
    // The text is cut by cmdsize and not by a terminator, so setting cmdsize to 0 is enough to
    // empty it for the next case.
    static std::string Queued()
    {
        const CmdText &buffer = cmd_textArray[0];
        return buffer.data ? std::string(reinterpret_cast<const char *>(buffer.data), buffer.cmdsize) : "";
    }

    MenuTestEnv m_env;
    // Read at construction, before SetUp can change it.
    bool m_wasUsed = Com_LocalClient_IsBeingUsed(0);
};

} // namespace

TEST_F(UiActiveMenu, TheNumberIsStoredAndOpensItsMenus)
{
    // No menu loaded: every number is stored and none is handled.
    for (int menu : {0, 1, 3, 5, 8, 16, 21, 30}) {
        EXPECT_EQ(0, UI_SetActiveMenu(0, menu)) << menu;
        EXPECT_EQ(menu, UI_GetActiveMenu(0)) << menu;
    }
    LoadMenus();
    struct Case {
        int menu;
        int result;
        const char *opens;
    };
    // The rows share one menu stack and run in order. Menu 0 has to come last, because the check
    // after the loop expects the stack to be empty. A result of 1 means the number was handled,
    // and a row without a name checks only the result and the stored number.
    const Case cases[] = {
        {5, 0, nullptr}, {2, 0, nullptr}, {19, 0, nullptr}, {22, 0, nullptr},
        {6, 0, nullptr}, // no "quickmessage" menu
        {21, 1, "migration"}, {4, 1, "pregame_loaderror_mp"}, {8, 1, nullptr}, {0, 1, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.result, UI_SetActiveMenu(0, c.menu)) << c.menu;
        EXPECT_EQ(c.menu, UI_GetActiveMenu(0)) << c.menu;
        if (c.opens) {
            EXPECT_TRUE(IsOpen(c.opens)) << c.menu;
        }
    }
    EXPECT_EQ(0, uiInfoArray.openMenuCount) << "UIMENU 0 closes every menu";
    EXPECT_TRUE(UI_IsActiveMenuIngame(0) == false);
    // Unlike the unhandled numbers above, which are stored all the same, this one leaves the
    // stored number at the 0 of the last row.
    EXPECT_EQ(0, UI_SetActiveMenu(0, UIMENU_SCRIPT_POPUP)) << "never set from here";
    EXPECT_EQ(0, UI_GetActiveMenu(0));

    // 1 with "main" open closes only the menus above it.
    UI_OpenMenu(0, "main");
    UI_OpenMenu(0, "above1");
    UI_OpenMenu(0, "above2");
    ASSERT_EQ(3, uiInfoArray.openMenuCount);
    EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_MAIN));
    EXPECT_EQ(1, uiInfoArray.openMenuCount);
    EXPECT_TRUE(IsOpen("main"));
    UI_OpenMenu(0, "above1");
    // This call takes the named menu down too, whereas UIMENU_MAIN above left "main" standing.
    UI_CloseMenuAndAbove(0, "main");
    EXPECT_EQ(0, uiInfoArray.openMenuCount);
}

// The in-game menu is the one the client game names; without one that opens, "main" stands in.
TEST_F(UiActiveMenu, TheInGameMenuIsTheOneTheClientGameNames)
{
    LoadMenus();
    auto cgame = std::make_unique<CgameGlobals>();
    // cgArray points at a local object during the test and must be put back before that object is
    // destroyed.
    CgameGlobals *saved = cgArray;
    cgArray = cgame.get();
    struct Case {
        const char *name;
        const char *opens;
    };
    // A name that matches no menu and an empty name both end at "main".
    const Case cases[] = {{"target", "target"}, {"no_such_menu", "main"}, {"", "main"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a menu that has to go. The count of 1 below then proves that the stack
        // was cleared before the new menu opened.
        UI_OpenMenu(0, "above1");
        // As the server names it: its client value 12.
        Cmd_PushArgs(va("^ 12 \"%s\"", c.name));
        // The command reads its words from the argument stack, so it has to run between the push
        // and the pop.
        CG_ServerCommand(0);
        Cmd_PopArgs();
        EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_INGAME));
        EXPECT_TRUE(IsOpen(c.opens));
        EXPECT_EQ(1, uiInfoArray.openMenuCount) << "the menus before it are closed";
        EXPECT_TRUE(CL_GetLocalClientState(0)->keyCatchers & UI_KEYCATCH_UI);
    }
    cgArray = saved;
}

// In a film the in-game menu is the theater's, except that a running clip preview is stopped in its
// place; a saved clip playing is no preview and opens the theater's menu.
TEST_F(UiActiveMenu, TheInGameMenuOfAFilmStopsAClipPreview)
{
    LoadMenus("menuDef { name demo_ingame rect 0 0 10 10 }");
    // A zeroed playback of the test's own stands in for a real film. Its pointer, the inited flag
    // and the playing state together make the client look as if it were in a film.
    auto playback = std::make_unique<DemoPlayback>();
    DemoPlayback *savedPlayback = demo.playback;
    const auto savedInited = demo.playbackInited;
    const int savedState = demo.state;
    demo.playback = playback.get();
    demo.playbackInited = 1;
    Demo_SetState(DEMO_STATE_PLAYING);
    struct Case {
        uint8_t clipState;
        uint8_t isClip;
        bool stopsPreview;
    };
    // The clip state alone decides. Both values of isClip are tried with each state to show that
    // the header has no say in it.
    const Case cases[] = {{DEMO_CLIP_STATE_PREVIEWING, 0, true},
                          {DEMO_CLIP_STATE_PREVIEWING, 1, true},
                          {DEMO_CLIP_STATE_STOPPED, 1, false},
                          {DEMO_CLIP_STATE_STOPPED, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.clipState) << " clip " << int(c.isClip));
        UI_OpenMenu(0, "above1");
        playback->clipState = c.clipState;
        // The request stays set once made, so it is cleared before each row, or a stop from an
        // earlier row would count for this one.
        playback->previewStopRequested = 0;
        demo.header.isClip = c.isClip;
        // Keeps the prints of the call out of the test's output.
        EnginePrintCapture quiet;
        EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_INGAME));
        EXPECT_EQ(c.stopsPreview, playback->previewStopRequested != 0);
        // Exactly one of the two happens: either the preview is asked to stop or the theater's
        // menu opens.
        EXPECT_EQ(!c.stopsPreview, IsOpen("demo_ingame"));
        EXPECT_FALSE(IsOpen("above1")) << "the menus before it are closed";
        // Takes down "demo_ingame" from this row, which the next row might otherwise find still
        // open.
        UI_CloseAllMenus(0);
    }
    demo.header.isClip = 0;
    Demo_SetState(savedState);
    // The playback is owned by this function, so the global must let go of it before the function
    // ends.
    demo.playback = savedPlayback;
    demo.playbackInited = savedInited;
}

// A lobby menu with the film reset forgets the lobby's film: its download waiting for an abort to
// end does not start, and the same film named again is taken again.
TEST_F(UiActiveMenu, ALobbyMenuForgetsTheLobbysFilm)
{
    LoadMenus();
    const dvar_t *demoName = Dvar_FindByName("ui_demoname");
    // The dvar may not be registered yet when this test runs alone.
    if (!demoName)
        demoName = Dvar_RegisterString("ui_demoname", "", 0, "Current selected demo name");
    Demo_AbortFileShareOperation(0); // holds the lobby's download back
    Demo_UpdatePartyDemo(false, 77, 5000, "film.demo", 0);
    ASSERT_STREQ("film.demo", Dvar_GetString(demoName));
    EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_GAMELOBBY));
    EXPECT_STREQ("", Dvar_GetString(demoName));
    // The same arguments as before the lobby menu. The name can come back only if the film is no
    // longer remembered as the current one.
    Demo_UpdatePartyDemo(false, 77, 5000, "film.demo", 0);
    EXPECT_STREQ("film.demo", Dvar_GetString(demoName)) << "the same film is news again";
    EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_GAMELOBBY));
    // With the abort over, nothing holds a download back any more, so one still waiting would
    // start in the next frame.
    Demo_ClearAbortState();
    const int stateBefore = Demo_GetDownloadState();
    Demo_DownloadFrame();
    EXPECT_EQ(stateBefore, Demo_GetDownloadState()) << "the waiting download was dropped";
    EXPECT_FALSE(Demo_IsDownloadInProgress());
    Demo_ResetDownload();
}

// A lobby state sets the match kind and takes its party's player limits from its dvars.
TEST_F(UiActiveMenu, LobbyStatesSetTheGameModeAndThePlayerLimits)
{
    LoadMenus("menuDef { name privatelobby_demoupload rect 0 0 10 10 }");
    // Modes and party data are copied by value, since the lobby states below overwrite them in
    // place.
    const int32_t sessionModes = sSessionModeState;
    const int32_t gameModes = sGameModeState;
    const PartyData lobby = g_lobbyData;
    const PartyData party = g_partyData;
    Dvar_RegisterInt("party_maxplayers_privatematch", 18, 1, 18, 0, "test");
    Dvar_RegisterInt("party_maxlocalplayers_privatematch", 4, 1, 4, 0, "test");
    Dvar_RegisterInt("party_maxplayers_theater", 18, 1, 18, 0, "test");
    const char *const limits[] = {"party_maxplayers_privatematch", "party_maxlocalplayers_privatematch",
                                  "party_maxplayers_theater"};
    // Read back from the dvars and not taken from the defaults above, as a dvar registered earlier
    // may hold another value.
    std::string before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = std::to_string(Dvar_GetInt(Dvar_FindByName(limits[i])));
    // Three different values, none of them a default from above, so each limit shows which dvar it
    // came from.
    Dvar_SetFromStringByName("party_maxplayers_privatematch", "12");
    Dvar_SetFromStringByName("party_maxlocalplayers_privatematch", "2");
    Dvar_SetFromStringByName("party_maxplayers_theater", "6");
    // Starts from a public match, so that the private lobby has a mode to clear as well as one to
    // set.
    Com_SessionMode_ResetModes();
    Com_SessionMode_SetOnlineGame(true);
    Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, true);

    EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_PRIVATELOBBY));
    EXPECT_FALSE(IsOpen("privatelobby_demoupload")) << "no film uploads";
    EXPECT_EQ(12, g_lobbyData.maxPlayers);
    EXPECT_EQ(2, g_lobbyData.maxLocalPlayers);
    EXPECT_TRUE(Com_GameMode_IsMode(GAMEMODE_PRIVATE_MATCH));
    EXPECT_FALSE(Com_GameMode_IsMode(GAMEMODE_PUBLIC_MATCH)) << "one mode at a time";

    // A film uploading to the file share shows its upload menu over the private lobby.
    Demo_OpenUploadStream(0);
    // The same number a second time: the lobby menu is handled again, and now the open upload
    // stream brings up the extra menu.
    EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_PRIVATELOBBY));
    {
        EnginePrintCapture quiet;
        Demo_EndUploadStream();
    }
    EXPECT_TRUE(IsOpen("privatelobby_demoupload"));

    EXPECT_EQ(1, UI_SetActiveMenu(0, UIMENU_THEATER));
    EXPECT_EQ(6, g_lobbyData.maxPlayers);
    // The 2 is left from the private lobby. A missing dvar leaves the limit as it was and does not
    // reset it.
    EXPECT_EQ(2, g_lobbyData.maxLocalPlayers) << "no theater local-player dvar here";
    EXPECT_TRUE(Com_GameMode_IsMode(GAMEMODE_THEATER));
    EXPECT_FALSE(Com_GameMode_IsMode(GAMEMODE_PRIVATE_MATCH));

    // The dvars outlive the test, so they get their earlier values back as text.
    for (int i = 0; i < 3; ++i)
        Dvar_SetFromStringByName(limits[i], before[i].c_str());
    g_lobbyData = lobby;
    g_partyData = party;
    sSessionModeState = sessionModes;
    sGameModeState = gameModes;
}

TEST_F(UiActiveMenu, MenusOpenAndCloseOnDvarValues)
{
    LoadMenus();
    struct Case {
        const char *script;
        int netSource;
        bool open;
    };
    // Against the value 1, the "Not" form opens at 0 and 2 but not at 1. The plain form opens only
    // on the value it names.
    const Case cases[] = {
        {"uiScript openMenuOnDvarNot ui_netSource 1 target", 0, true},
        {"uiScript openMenuOnDvarNot ui_netSource 1 target", 1, false},
        {"uiScript openMenuOnDvarNot ui_netSource 1 target", 2, true},
        {"uiScript openMenuOnDvar ui_netSource 2 target", 2, true},
        {"uiScript openMenuOnDvar ui_netSource 2 target", 1, false},
    };
    for (const Case &c : cases) {
        // Without this, "target" left open by one row would hide a failure to open in the next, or
        // break a row that expects it closed.
        Menus_CloseAll(0, &uiInfoArray);
        Dvar_SetFromStringByName("ui_netSource", std::to_string(c.netSource).c_str());
        RunScript(c.script);
        EXPECT_EQ(c.open, IsOpen("target")) << c.script << " at " << c.netSource;
    }
    Dvar_SetFromStringByName("ui_netSource", "1");
    UI_OpenMenu(0, "target");
    // The value is 1, so this form has nothing to do, and the menu stays for the plain form to
    // close.
    RunScript("uiScript closeMenuOnDvarNot ui_netSource 1 target");
    EXPECT_TRUE(IsOpen("target"));
    RunScript("uiScript closeMenuOnDvar ui_netSource 1 target");
    EXPECT_FALSE(IsOpen("target"));

    EnginePrintCapture prints;
    // Three ways to fail: the test value and menu left out, a dvar that does not exist, and a
    // script name nobody knows. Each one prints its own message, and none opens a menu.
    RunScript("uiScript openMenuOnDvar ui_netSource");
    RunScript("uiScript openMenuOnDvar nosuchdvar 1 target");
    RunScript("uiScript noSuchScript");
    EXPECT_TRUE(prints.Saw("openMenuOnDvar: invalid test value.\n"));
    EXPECT_TRUE(prints.Saw("openMenuOnDvar: cannot find dvar nosuchdvar\n"));
    EXPECT_TRUE(prints.Saw("unknown UI script noSuchScript in block:\nuiScript noSuchScript\n"));
    EXPECT_FALSE(IsOpen("target"));
}

TEST_F(UiActiveMenu, VotesTakeTheSelectedPlayerOnlyWhenTheNameIsSafe)
{
    LoadMenus();
    struct Case {
        const char *name;
        const char *queued;
    };
    // The name goes into a quoted argument of a console command. A quote in it would end the
    // argument early, so a"; quit would leave quit as a command of its own. Names with a quote, a
    // semicolon or a control character, DEL included, therefore queue nothing at all.
    const Case cases[] = {
        {"Plain Name", "callvote kick \"Plain Name\"\n"},
        {"a\"; quit", ""},
        {"semi;colon", ""},
        {"line\nbreak", ""},
        {"tab\there", ""},
        {"del\x7f", ""},
    };
    g_uiPlayerList.count = 1;
    uiInfoArray.playerIndex = 0;
    for (const Case &c : cases) {
        cmd_textArray[0].cmdsize = 0;
        std::snprintf(g_uiPlayerList.names[0], sizeof(g_uiPlayerList.names[0]), "%s", c.name);
        RunScript("uiScript voteKick");
        EXPECT_EQ(c.queued, Queued()) << c.name;
    }
    cmd_textArray[0].cmdsize = 0;
    std::snprintf(g_uiPlayerList.names[0], sizeof(g_uiPlayerList.names[0]), "Other");
    RunScript("uiScript voteTempBan");
    EXPECT_EQ("callvote tempBanUser \"Other\"\n", Queued());
    cmd_textArray[0].cmdsize = 0;
    // The list holds one player, so index 1 is the first beyond the end and -1 means no row. Both
    // votes run before the check, which therefore covers the two together.
    uiInfoArray.playerIndex = 1;
    RunScript("uiScript voteKick");
    uiInfoArray.playerIndex = -1;
    RunScript("uiScript voteKick");
    EXPECT_EQ("", Queued()) << "the selected index must lie below the player count";
}

// The player lists (feeders 7 and 19) name the snapshot's clients below the server's client count,
// rebuilt at most every 3000 ms; selecting a row is what the vote scripts take.
TEST_F(UiActiveMenu, PlayerListFeedsTheVoteFromTheSnapshot)
{
    LoadMenus();
    ClientHarness harness;
    harness.AllocateLocalClients();
    // Config string 0 holds the server's settings, from which the list takes its client limit of
    // 6.
    ASSERT_TRUE(TestGameState_SetConfigString(0, "\\com_maxclients\\6"));
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    // Replaces the snapshot's clients, writing them from slot 0 of parseClients. The client number
    // is separate from the slot, so the numbers may have gaps.
    const auto setClients = [cl](std::initializer_list<std::pair<int, const char *>> clients) {
        cl->snap.valid = 1;
        cl->snap.numClients = static_cast<int>(clients.size());
        cl->snap.parseClientsNum = 0;
        int i = 0;
        for (const auto &[clientIndex, name] : clients) {
            client_state_t state{};
            state.clientIndex = clientIndex;
            std::snprintf(state.name, sizeof(state.name), "%s", name);
            cl->parseClients[i++] = state;
        }
    };
    // Clients 1 and 4 become rows 0 and 1. Client 7 is dropped, and the colour code ^1 is stripped
    // from the shown name.
    setClients({{1, "^1Red"}, {4, "Blue"}, {7, "Beyond"}});
    UiContext *dc = UI_GetContext(0);
    const int savedTime = dc->realTime;
    dc->realTime = 10000;
    // A last refresh at 0 makes the list due for building at time 10000.
    dc->playerRefreshTime = 0;
    EXPECT_EQ(2, UI_FeederCount(0, 0, 7.0f, nullptr)) << "client 7 lies beyond the server's 6";
    Material *image = nullptr;
    EXPECT_STREQ("Red", UI_FeederItemText(0, 0, nullptr, 7.0f, 0, 0, &image));
    EXPECT_STREQ("Blue", UI_FeederItemText(0, 0, nullptr, 7.0f, 1, 0, &image));
    EXPECT_STREQ("", UI_FeederItemText(0, 0, nullptr, 19.0f, 1, 0, &image)) << "feeder 19 shows no text";
    // A row is not a client number: row 1 stands for client 4.
    EXPECT_EQ(4, g_uiPlayerList.clientNums[1]);

    setClients({{2, "Late"}});
    // Built at 10000, the list is kept at 12999 although the snapshot has changed, and rebuilt at
    // 13001. Feeder 19 is asked here and feeder 7 above, which shows that they share one list and
    // one timer.
    dc->realTime = 12999;
    EXPECT_EQ(2, UI_FeederCount(0, 0, 19.0f, nullptr)) << "rebuilt at most every 3000 ms";
    dc->realTime = 13001;
    EXPECT_EQ(1, UI_FeederCount(0, 0, 19.0f, nullptr));

    UI_FeederSetSelection(0, 0, 19.0f, 0);
    EXPECT_EQ(0, dc->playerIndex);
    RunScript("uiScript voteKick");
    EXPECT_EQ("callvote kick \"Late\"\n", Queued());
    dc->realTime = savedTime;
    // Makes the list due again for whoever asks next, since the clock has just gone back to its
    // earlier value.
    dc->playerRefreshTime = 0;
    cls.gameState = {};
}

TEST_F(UiActiveMenu, KeysFollowTheMenusControlRules)
{
    // Key 65 is 'A'. The first two menus bind it to the same dvar under different control types,
    // and the third has no key binding but its own handler for escape.
    LoadMenus("menuDef { name odd control 9 rect 0 0 10 10 execKeyInt 65 { setdvar key_reached 1 } }"
              "menuDef { name inuse control 2 rect 0 0 10 10 execKeyInt 65 { setdvar key_reached 1 } }"
              "menuDef { name guarded rect 0 0 10 10 onESC { setdvar esc_ran 1 } }");
    Dvar_RegisterString("key_reached", "0", 0, "");
    Dvar_RegisterString("esc_ran", "0", 0, "");
    LocalClientState *client = CL_GetLocalClientState(0);
    EXPECT_EQ(0, UI_KeyEvent(0, 'A', true)) << "no menu has the focus";

    // Catches the warning about control type 9, which is printed while the key is being handled.
    EnginePrintCapture prints;
    UI_OpenMenu(0, "odd");
    ASSERT_TRUE(client->keyCatchers & UI_KEYCATCH_UI);
    EXPECT_NE(0, UI_KeyEvent(0, 'A', true));
    EXPECT_STREQ("1", Dvar_GetString(Dvar_FindByName("key_reached"))) << "an unknown control type is allowed";
    EXPECT_TRUE(prints.Saw("Unhandled control type 9 in menu 'odd'"));

    // Escape on a menu without an "onESC" handler closes every menu; with one it does not.
    EXPECT_EQ(0, UI_KeyEvent(0, K_ESCAPE, true));
    EXPECT_EQ(0, uiInfoArray.openMenuCount);
    UI_OpenMenu(0, "guarded");
    UI_KeyEvent(0, K_ESCAPE, true);
    EXPECT_TRUE(IsOpen("guarded"));
    EXPECT_STREQ("1", Dvar_GetString(Dvar_FindByName("esc_ran")));

    // A menu of control type 2 takes the keys of a local client in use only.
    Menus_CloseAll(0, &uiInfoArray);
    // The first menu has already set this to 1, which would hide a key wrongly let through here.
    Dvar_SetFromStringByName("key_reached", "0");
    UI_OpenMenu(0, "inuse");
    Com_LocalClient_SetBeingUsed(0, false);
    EXPECT_EQ(0, UI_KeyEvent(0, 'A', true));
    EXPECT_STREQ("0", Dvar_GetString(Dvar_FindByName("key_reached")));
    // The same menu and key as just before, so only the client's state can make the difference.
    Com_LocalClient_SetBeingUsed(0, true);
    EXPECT_NE(0, UI_KeyEvent(0, 'A', true));
    EXPECT_STREQ("1", Dvar_GetString(Dvar_FindByName("key_reached")));
}

TEST_F(UiActiveMenu, AToastNeedsItsMenu)
{
    LoadMenus();
    UI_ShowToast(0, "text", "icon", "title", 100);
    EXPECT_FALSE(uiInfoArray.toast.active) << "no toast popup menu is loaded";
    // Loads the common menus once more along with the popup. Loading is also what fills
    // toastPopupMenu, the pointer that decides whether a toast is shown.
    LoadMenus("menuDef { name menu_toast_popup rect 0 0 10 10 }");
    ASSERT_TRUE(uiInfoArray.toastPopupMenu);
    UI_ShowToast(0, "text", "icon", "title", 100);
    EXPECT_TRUE(uiInfoArray.toast.active);
    // The call takes text, icon and title in that order, and the text ends up as the description.
    EXPECT_STREQ("icon", uiInfoArray.toast.icon);
    EXPECT_STREQ("title", uiInfoArray.toast.title);
    EXPECT_STREQ("text", uiInfoArray.toast.description);
    EXPECT_EQ(100, uiInfoArray.toast.displayTime);
}

TEST_F(UiActiveMenu, TheFrontEndsSmallQueriesAndReleases)
{
    // The dvar may not be registered in this setup, and the crosshair then counts as not drawn.
    if (ui_drawCrosshair) {
        const bool was = Dvar_GetBool(ui_drawCrosshair);
        for (const int on : {0, 1}) {
            EngineEnv_SetDvar(ui_drawCrosshair, on);
            EXPECT_EQ(on != 0, UI_IsCrosshairDrawn());
        }
        EngineEnv_SetDvar(ui_drawCrosshair, was ? 1 : 0);
    } else {
        EXPECT_FALSE(UI_IsCrosshairDrawn());
    }

    // Only the local client's own controller forgets its pending session.
    const int controller = Com_LocalClient_GetControllerIndex(0);
    // The upper bound keeps controller + 1, used just below, at 3 or less.
    ASSERT_TRUE(controller >= 0 && controller < 3);
    g_liveMenuState.pendingSession[controller] = true;
    g_liveMenuState.pendingSession[controller + 1] = true;
    UI_ClearOnlinePendingFlag(0);
    EXPECT_FALSE(g_liveMenuState.pendingSession[controller]);
    EXPECT_TRUE(g_liveMenuState.pendingSession[controller + 1]);
    // The neighbour's flag is still set at this point and would otherwise stay for later tests.
    Live_ResetMenuState();

    KeyboardState *keys = Key_GetKeyboardState(0);
    // The key and the count of keys held are set together, as the release has to clear both.
    keys->keys['w'].down = 1;
    keys->anyKeyDown = 1;
    UI_ReleaseKeysOfFirstClient();
    EXPECT_EQ(0, keys->keys['w'].down);
    EXPECT_EQ(0, keys->anyKeyDown);
}

// A map the menus start begins in first person at the first-person field of view.
TEST_F(UiActiveMenu, StartingAMapFromTheMenusPutsTheFieldOfViewBackToFirstPerson)
{
    LoadMenus();
    const dvar_t *fov = Dvar_FindByName("cg_fov");
    if (!fov)
        fov = Dvar_RegisterFloat("cg_fov", 65.0f, 1.0f, 160.0f, 0, "test");
    ASSERT_TRUE(cg_fov_default);
    const float savedDefault = Dvar_GetFloat(cg_fov_default);
    const float savedFov = Dvar_GetFloat(fov);
    // 70 differs from the current 123 and from the registration default 65, so the result can have
    // come only from cg_fov_default.
    Dvar_SetFloat(cg_fov_default, 70.0f);
    Dvar_SetFloat(fov, 123.0f);
    RunScript("uiScript StartServer");
    EXPECT_EQ(Dvar_GetFloat(fov), 70.0f);
    Dvar_SetFloat(cg_fov_default, savedDefault);
    Dvar_SetFloat(fov, savedFov);
    // Starts the command buffers afresh, so that nothing the script may have queued is run later.
    Cbuf_Init();
}
