// The built-in functions that read the process, the party and the online user, the theater,
// items and emblems, the HUD, menu items and the stats: one table a family through command text,
// against the stand-ins' recorded state; and a painted menu that follows those functions.
#include <climits>
#include <cstring>
#include <cstdio>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bgame/bg_emblems.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_unlockables_fixture.h"
#include "cgame_mp/cg_action_slots_mp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_uivisibility.h"
#include "client/cl_rank.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "live/live_base.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "support/client_harness.h"
#include "support/ddl_builder.h"
#include "support/emblem_set_builder.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/menu_fixtures.h"
#include "support/ui_visibility_in_game.h"
#include "support/rank_tables.h"
#include "support/ui_draw_recorder.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_expressions.h"
#include "ui/ui_feeders.h"
#include "ui/ui_frame.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "cgame_mp/cg_menu_state_mp.h"
#include "win32/win_gamepad.h"
#include "live/live_players.h"
#include "ui/ui_emblem_editor.h"
#include "live/live_menu_state.h"
#include "ddl/livestats_unlocks.h"
#include "live/live_friends.h"
#include "support/live_test_support.h"
#include "ddl/ddl_runtime.h"
#include "client_mp/party_menu_state.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"
#include "demo/demo_playback.h"
#include "win32/win_critsect.h"

namespace {

// The time the tests see through TestNow. It stands still unless a test or CheckCases moves it, so
// cached estimates and message limits expire at chosen moments.
int s_now;
int TestNow()
{
    return s_now;
}

// A friend in controller 0's friends list.
void AddFriend(uint64_t xuid, uint32_t presenceFlags)
{
    // The ids and the presence flags are parallel arrays: both entries are written at the old
    // count before the count goes up, so a listed friend has both.
    LiveFriendsList *list = LiveFriends_GetList(0);
    list->xuids[list->count] = xuid;
    list->presenceFlags[list->count] = presenceFlags;
    ++list->count;
}

// Puts the process-wide state the built-in functions read back to neutral. It runs in SetUp and
// again in TearDown, so a test neither inherits settings from an earlier one nor leaves its own
// behind. It also clears the game modes, so a caller that wants to keep them has to save them
// first.
void ResetStandIns()
{
    CG_ResetMenuState();
    // Clears just these two flags and leaves the client's other flags as they are. The cast makes
    // the complement an unsigned mask of the same width as the flags.
    CL_GetLocalClientState(0)->flags &= ~static_cast<uint32_t>(LCF_UI_ACTIVE | LCF_CGAME_INITIALIZED);
    g_gamePads[0].enabled = false;
    live_userMutes[0] = {};
    Live_ResetMenuState();
    LiveStats_ResetUnlocks();
    LiveFriends_Clear();
    Party_ResetMenuState();
    UI_EmblemEditorReset();
    Party_ResetLobbies();
    Demo_SetState(DEMO_STATE_IDLE);
    Com_GameMode_ResetModes();
    UI_ClearVisibilityBits(0);
    LiveStorage_ClearStats(0);
}

// The lobby dvars are the lobby's (not built here): registered with a neutral default, then set.
void SetFloatDvar(const char *name, float value)
{
    Dvar_RegisterFloat(name, 0.0f, 0.0f, 100.0f, 0, "test");
    // Setting by name goes through text; std::to_string writes six decimals, so 0.5 arrives as
    // 0.500000.
    Dvar_SetFromStringByName(name, std::to_string(value).c_str());
}

void SetIntDvar(const char *name, int value)
{
    // The range leaves room for the small positive counts the tests set. Registering comes first
    // because the next line finds the dvar by its name.
    Dvar_RegisterInt(name, 0, -1000, 1000, 0, "test");
    Dvar_SetFromStringByName(name, std::to_string(value).c_str());
}

// Fills one member slot in the given party or lobby. The slot number is chosen by the caller, so
// members may leave gaps, as when slot 5 is filled while slot 4 is still empty.
void Join(PartyData *party, int member, uint64_t xuid, const char *name = "member")
{
    // The status one past joining makes the member count as present; a slot left at zero does not.
    party->members[member].status = PARTY_MEMBER_JOINING + 1;
    party->members[member].xuid = xuid;
    // snprintf cuts a long name to the field and keeps its terminator.
    std::snprintf(party->members[member].name, sizeof(party->members[member].name), "%s", name);
}

// Empty stats of the test DDL for controller 0; their buffer.
uint8_t *InstallEmptyStats()
{
    const ddlDef_t *ddl = StatsDdlTest_Install();
    // The buffer size comes from the DDL definition, so the helper follows changes to the test
    // definition without a number of its own.
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    // The vector ends with this function, so callers get the storage's buffer from the line below
    // and write later values there, where the functions read them.
    EXPECT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    return LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL);
}

// The "statValue" of a player stat.
ddlState_t PlayerStatValue(const char *stat)
{
    // Walks from the root of the stats definition to one value. The state is a position in the
    // definition, not the value: callers pass it with the stats buffer to DDL_SetUInt.
    ddlState_t root{};
    ddlState_t state{};
    EXPECT_TRUE(LiveStats_GetStatsDDLState(&root));
    // The 3 is the number of path parts that follow and has to match them, since they are variable
    // arguments.
    EXPECT_TRUE(DDL_MoveToPath(&root, &state, 3, "PlayerStatsList", stat, "statValue"));
    return state;
}

// One table row. The result is compared as a whole, while the message need only occur somewhere in
// the printed text, so other output beside it does no harm.
struct Case {
    const char *text;
    const char *result;  // null: not checked
    const char *message; // printed text, or null when nothing need be printed
};

// The text of command text evaluated for an item (none for the console), and what it printed.
std::string EvalText(const std::string &text, std::string *printed = nullptr, ItemDef *item = nullptr)
{
    // The scratch space is shared between calls. The answer is copied into a std::string at once,
    // so a later evaluation cannot change a result a test still holds.
    alignas(4) static char scratch[EXPRESSION_SCRATCH_SIZE];
    FilesPrintCapture prints;
    // The evaluator takes the address of the cursor and may move it along the text; the string
    // itself is left alone.
    const char *cursor = text.c_str();
    const std::string result =
        Expression_EvaluateRuntimeText(0, reinterpret_cast<itemDef *>(item), &cursor, scratch, sizeof(scratch));
    if (printed)
        *printed = prints.Stop();
    return result;
}

// Runs the rows in order on one shared state, so a table suits functions that only read. Where
// state has to change between two answers, the tests call Eval one expression at a time.
void CheckCases(const std::vector<Case> &cases, ItemDef *item = nullptr)
{
    for (const Case &c : cases) {
        // Past the message flood limit of the previous row.
        s_now += 10000;
        std::string printed;
        const std::string result = EvalText(c.text, &printed, item);
        if (c.result) {
            EXPECT_EQ(c.result, result) << c.text;
        }
        // The whole printed text is added on failure, since a wrong message is hard to judge from
        // the expression alone.
        if (c.message) {
            EXPECT_NE(std::string::npos, printed.find(c.message)) << c.text << "\n" << printed;
        }
    }
}

class ExpressionState : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        Expression_Init();
        Expression_Shutdown();
        // The clock gets its start value before it is installed, so the first reading is already
        // 100000.
        s_now = 100000;
        Sys_SetTestClock(TestNow);
        // The modes are saved before ResetStandIns below, which clears the game modes; saved after
        // it, the cleared value would be what TearDown puts back.
        m_sessionMode = sSessionModeState;
        m_gameMode = sGameModeState;
        m_connection = CL_GetLocalClientConnectionState(0);
        m_used = Com_LocalClient_IsBeingUsed(0);
        m_primarySet = Com_LocalClients_IsPrimarySet();
        // Registered here with tracing off, so Traced and TearDown can set it by name even when no
        // engine start-up has created it.
        Dvar_RegisterInt("uiscript_debug", 0, 0, 2, 0, "spam debug info for the ui script");
        ResetStandIns();
    }
    void TearDown() override
    {
        // Resetting comes before the saved values are written back. In the other order the reset
        // would clear the game mode that was just restored.
        ResetStandIns();
        Dvar_SetFromStringByName("uiscript_debug", "0");
        sSessionModeState = m_sessionMode;
        sGameModeState = m_gameMode;
        CL_SetLocalClientConnectionState(0, m_connection);
        Com_LocalClient_SetBeingUsed(0, m_used);
        Com_LocalClients_SetPrimary(0, m_primarySet);
        // A null clock removes the test's function, so later code no longer reads s_now.
        Sys_SetTestClock(nullptr);
        Expression_Shutdown();
    }
    // Traces print while the table runs, so a row's message may be its trace.
    static void Traced() { Dvar_SetFromStringByName("uiscript_debug", "1"); }
    // Links the given texts as localized strings. Older test assets are forgotten first, so an
    // answer can only come from the keys of this test; tests that use it forget them again at
    // their end.
    static void Localize(const std::vector<std::pair<const char *, const char *>> &texts)
    {
        SEH_InitLanguage();
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
        LocTest_SetWarnings(false, false);
        for (const auto &[key, text] : texts)
            LocTest_LinkLocalize(key, text);
    }
    // The five values below were found in SetUp and are written back in TearDown.
    int32_t m_sessionMode = 0;
    int32_t m_gameMode = 0;
    connstate_t m_connection{};
    bool m_used = false;
    bool m_primarySet = false;
    static std::string Eval(const std::string &text, std::string *printed = nullptr, ItemDef *item = nullptr)
    {
        return EvalText(text, printed, item);
    }
    static void Check(const std::vector<Case> &cases, ItemDef *item = nullptr) { CheckCases(cases, item); }
};

TEST_F(ExpressionState, LocalClientsSessionAndUiState)
{
    const uint64_t menuBits = UI_GetContext(0)->visibilityBits;
    // Bit 63 is the highest of the 64, so the constant has to be a 64-bit one before it is
    // shifted. The menu's own bits are put back two lines down, after the rebuild has taken this
    // value in.
    UI_GetContext(0)->visibilityBits = 1ull << 63;
    UiVisibility_RebuildInGame();
    UI_GetContext(0)->visibilityBits = menuBits;
    Com_GameMode_SetMode(1, true);
    // Online and zombies are set together: the modes are independent flags, and the table expects
    // both questions to be answered with 1.
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, true);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    Com_LocalClient_SetBeingUsed(0, true);
    Com_LocalClients_SetPrimary(0, true);
    CL_SetLocalClientConnectionState(0, CA_CONNECTING);
    CL_GetLocalClientState(0)->flags |= LCF_UI_ACTIVE;
    g_gamePads[0].enabled = true;
    g_liveMenuState.acceptingInvite = true;
    Traced();
    // Odd arguments still get an answer. 63 + 256 is 319 and reads as bit 63; mode 33 prints its
    // warning but answers as mode 1 does; 1.5 prints the same warning and counts as 1. The trace
    // is searched as literal text, and its name can differ from the function's: IsSplitscreen
    // prints Splitscreen(), and GetIsSuperUser shares issuperuser() with IsSuperUser.
    Check({
        {"(IsVisibilityBitSet(63))", "1", "IsVisiblityBitSet() = 1\n"},
        {"(IsVisibilityBitSet(64))", "0", nullptr},
        {"(IsVisibilityBitSet(62))", "0", nullptr},
        {"(IsVisibilityBitSet(63 + 256))", "1", nullptr},
        {"(GameMode_IsMode(33))", "1", "GameMode_IsMode needs a valid gamemode passed in.\n"},
        {"(GameMode_IsMode(0))", "0", "GameMode_IsMode needs a valid gamemode passed in.\n"},
        {"(GameMode_IsMode(1))", "1", nullptr},
        {"(GameMode_IsMode(2))", "0", nullptr},
        {"(GameMode_IsMode(1.5))", "1", "GameMode_IsMode needs a valid gamemode passed in.\n"},
        {"(GetMachineID())", "????????????????????", nullptr},
        {"(GetCurrentPlatform())", "pc", nullptr},
        {"(GetCurrentExe())", "multiplayer", nullptr},
        {"(MaxRecommendedPlayers())", "18", nullptr},
        {"(GetTimeUntilNewContracts())", "-1", nullptr},
        {"(LbVal())", "0.000000", nullptr},
        {"(IsSplitscreen())", "0", "Splitscreen() = 0\n"},
        {"(IsSplitscreenHost())", "1", "SplitscreenHost() = 1\n"},
        {"(SplitscreenNum())", "1", "SplitscreenNum() = 1\n"},
        {"(ui_active())", "1", "ui_active() = 1\n"},
        {"(IsViewportLarge())", "1", "IsViewportLarge() = 1\n"},
        {"(GetLocalClientNum())", "0", nullptr},
        {"(IsPrimaryLocalClient())", "1", nullptr},
        {"(IsControllerBeingUsed())", "1", nullptr},
        {"(GetUsedControllerCount())", "1", nullptr},
        {"(GetNonUsedControllerCount())", "0", nullptr},
        {"(GetPrimaryController())", "0", nullptr},
        {"(SessionMode_IsOnlineGame())", "1", nullptr},
        {"(SessionMode_IsSystemlinkGame())", "0", nullptr},
        {"(SessionMode_IsPublicOnlineGame())", "1", nullptr},
        {"(SessionMode_IsPrivateOnlineGame())", "0", nullptr},
        {"(SessionMode_IsZombiesGame())", "1", nullptr},
        {"(IsCinematicFinished())", "0", "IsCinematicFinished() = 0\n"},
        {"(IsCinematicWebm())", "0", "IsCinematicWebm() = 0\n"},
        {"(ShowZombieMap())", "0", "ShowZombieMap() = 0\n"},
        {"(IsSuperUser())", "0", "issuperuser() = 0\n"},
        {"(GetIsSuperUser())", "0", "issuperuser() = 0\n"},
        {"(GetUserTier())", "0", "GetUserTier() = 0\n"},
        {"(AcceptingInvite())", "1", nullptr},
        {"(IsInGame())", "1", nullptr},
        {"(MenuHasFocus())", "0", nullptr},
        {"(ShowBusyDotsIndicator())", "   ", nullptr},
        {"(IsVisibilityBitSet(1, 2))", nullptr, "expected to find one operand but instead found 2"},
    });
    // Only controller 0 counts, and an unused one leaves a connected pad over.
    Com_LocalClient_SetBeingUsed(0, false);
    EXPECT_EQ("0", Eval("(GetUsedControllerCount())"));
    EXPECT_EQ("1", Eval("(GetNonUsedControllerCount())"));
    EXPECT_EQ("0", Eval("(IsInGame())")) << "no local client in use";
    // Private is set on top of online. The game is still online, but the public question now fails
    // and the private one succeeds.
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, true);
    EXPECT_EQ("0", Eval("(SessionMode_IsPublicOnlineGame())"));
    EXPECT_EQ("1", Eval("(SessionMode_IsPrivateOnlineGame())"));
    // Builds the client's visibility bits anew, since this test had forced them to bit 63 alone.
    CL_UpdateUIVisibilityBits(0);
}

TEST_F(ExpressionState, PartyLobbyAndTheSignedInUser)
{
    Localize({{"XBOXLIVE_TOTALUSERCOUNT", "&&1 players online"}});
    // Half of the members have to be ready. With four present that is 4 * 0.5 = 2, the number the
    // later expectations count from.
    SetFloatDvar("party_readyPercentRequired", 0.5f);
    SetIntDvar("party_minplayers", 4);
    // Registration comes before the friends list switch is set by name on the next line; the
    // presence answers below depend on that switch being on.
    UI_FeederRegisterDvars();
    Dvar_SetFromStringByName("ui_friendsListOpen", "1");
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, true);
    g_lobbyData.inParty = true;
    // The lobby members are 100, 101 and 102, while the private party below holds 200 and 201. No
    // id is shared, so the party's host is not yet in the lobby.
    for (int member = 0; member < 3; ++member)
        Join(&g_lobbyData, member, 100 + member);
    g_partyMenuState.memberReady[0] = true;
    g_partyMenuState.lobbyReadyFlags = 0x10;
    g_partyMenuState.missingMapPack = true;
    g_partyMenuState.currentPlaylistEntry = 3;
    g_partyMenuState.previousPlaylistEntry = 2;
    g_partyMenuState.entryMapName = "mp_room";
    g_partyMenuState.entryGameTypeName = "tdm";
    g_partyMenuState.entryDisplayName = "MPUI_TDM";
    g_partyData.inParty = true;
    g_partyData.areWeHost = true;
    Join(&g_partyData, 0, 200);
    Join(&g_partyData, 1, 201);
    // Both party members are local. Ignoring split screen the party therefore counts as alone, and
    // without ignoring it the same two members do not.
    g_partyMenuState.memberLocal[0] = g_partyMenuState.memberLocal[1] = true;
    // Friend 77 is both in the title and joinable with these flags. Id 101, a lobby member who is
    // no friend, and id 78, who is unknown, serve as the opposites.
    AddFriend(77, 0x3);
    g_liveStatsUnlocks.stableStatsReady = true;
    g_liveMenuState.groupName = "online";
    g_liveMenuState.groupUserCount = 1234567;
    Traced();
    // The user count 1234567 is grouped as 1,234,567 and then put in the place of &&1 in the
    // localized text. The identity questions come back empty or 0 here because nobody is signed in
    // until later in the test.
    Check({
        {"(HowManyReadiesNeeded())", "1", nullptr},
        {"(InPrivateParty())", "1", "InPrivateParty() = 1\n"},
        {"(PrivatePartyHost())", "1", "PrivatePartyHost() = 1\n"},
        {"(PrivatePartyHostInLobby())", "0", "PrivatePartyHostInLobby() = 0\n"},
        {"(InLobby())", "1", "InLobby() = 1\n"},
        {"(GameHost())", "0", "GameHost() = 0\n"},
        {"(AloneInParty())", "0", "AloneInPrivateParty() = 0\n"},
        {"(AloneInLobby())", "0", "AloneInLobby() = 0\n"},
        {"(AloneInPartyIgnoreSplitscreen(1))", "1", "AloneInPartyIgnoreSplitscreen() = 1\n"},
        {"(AloneInPartyIgnoreSplitscreen(0))", "0", nullptr},
        {"(AloneInLobbyIgnoreSplitscreen(1))", "0", "AloneInLobbyIgnoreSplitscreen() = 0\n"},
        {"(IsPartyReady())", "1", nullptr},
        {"(PartyIsMissingMapPack())", "1", nullptr},
        {"(PartyMissingMapPackError())", "", nullptr},
        {"(HostMigrationWaitingForPlayers())", "0", nullptr},
        {"(GetCurrentMapTableName())", "mp/mapsTable.csv", nullptr},
        {"(GetCurrentMapName())", "mp_room", nullptr},
        {"(GetCurrentGameType())", "tdm", nullptr},
        {"(GetPreviousMapName())", "", nullptr},
        {"(GetPreviousGameType())", "", nullptr},
        {"(IsCurrentOrPreviousMapEntryAvailable())", "1", nullptr},
        {"(GametypeName())", "MPUI_TDM", nullptr},
        {"(Gametype())", "tdm", nullptr},
        {"(GetXUID())", "0", nullptr},
        {"(GetXUID_ull())", "0", nullptr},
        {"(GetSelfGamertag())", "", nullptr},
        {"(GetClanName())", "", nullptr},
        {"(GetClanTagAndName())", "", nullptr},
        {"(GetPrestige())", "0", nullptr},
        {"(GetRank())", "", nullptr},
        {"(IsProfileSignedIn())", "0", nullptr},
        {"(IsStableStatsBufferInitialized())", "1", nullptr},
        {"(FriendsOnline())", "0", nullptr},
        {"(GetTotalPlayersOnlineString())", "1,234,567 players online", nullptr},
        {"(GetFileshareRecentGamesCount())", "0", nullptr},
        {"(IsPlayerJoinable(\"77\"))", "1", nullptr},
        {"(IsPlayerInTitle(\"77\"))", "1", nullptr},
        {"(IsPlayerJoinable(\"0\"))", "0", nullptr},
        {"(IsPlayerJoinable(\"101\"))", "0", nullptr},
        {"(IsPlayerInTitle(\"78\"))", "0", nullptr},
    });
    // Id 200 is member 0 of the private party, so this one change brings the party's host into the
    // lobby and raises the lobby to four members.
    Join(&g_lobbyData, 3, 200);
    EXPECT_EQ("1", Eval("(PrivatePartyHostInLobby())")) << "the party's host joined the lobby";
    EXPECT_EQ("1", Eval("(HowManyReadiesNeeded())")) << "4 present, 2 needed, 1 ready";
    // Two of four are now ready, which meets the half that is asked for: 2 - 2 = 0.
    g_partyMenuState.memberReady[3] = true;
    EXPECT_EQ("0", Eval("(HowManyReadiesNeeded())"));
    // The signed-in user's own id is never joinable, even as a joinable friend.
    LiveTestSignIn signIn;
    // The functions take ids as quoted text, so the number is turned into a string and placed
    // between quotes in the command.
    const std::string own = std::to_string(Live_GetXuid(0));
    AddFriend(Live_GetXuid(0), 0x3);
    EXPECT_EQ("0", Eval("(IsPlayerJoinable(\"" + own + "\"))"));
    EXPECT_EQ("1", Eval("(IsPlayerJoinable(\"77\"))"));
    // Slot 5 is used although slot 4 is empty, so the search for a member has to look past a gap.
    Join(&g_lobbyData, 5, 77);
    EXPECT_EQ("0", Eval("(IsPlayerJoinable(\"77\"))")) << "a lobby member is not joined again";
    Dvar_SetFromStringByName("ui_friendsListOpen", "0");
    EXPECT_EQ("0", Eval("(IsPlayerInTitle(\"77\"))")) << "presence is read only while the friends list is open";
    // Leaving online mode empties the map name and the party's readiness, although the lobby data
    // itself has not been touched.
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, false);
    EXPECT_EQ("", Eval("(GetCurrentMapName())")) << "only a public online lobby has a map";
    EXPECT_EQ("0", Eval("(IsPartyReady())"));
    // Without a party the number of missing readies is -1, which a menu can tell apart from the 0
    // that means enough are ready.
    g_lobbyData.inParty = false;
    EXPECT_EQ("-1", Eval("(HowManyReadiesNeeded())"));
    LocTest_ForgetAssets();
}

TEST_F(ExpressionState, RankNameLooksTheXpUpAsARank)
{
    // Each row gives a rank and the range of experience it covers; rank 2 runs from 300 to 1000
    // and has its name in column 5.
    RankTables tables({{0, 0, 100, ""}, {1, 100, 300, ""}, {2, 300, 1000, "", {{5, "RANK_SERGEANT"}}}}, 10);
    uint8_t *buffer = InstallEmptyStats();
    const ddlState_t xp = PlayerStatValue("RANKXP");
    // 500 lies between 300 and 1000, so the lookup ends at rank 2 and answers with that row's
    // name. An empty name for the other two ranks makes a wrong row show up.
    DDL_SetUInt(&xp, 500, buffer);
    EXPECT_EQ("RANK_SERGEANT", Eval("(GetRank())"));
    LiveStorage_ClearStats(0);
}

TEST_F(ExpressionState, DemoTheaterAndTransfers)
{
    Localize({{"MENU_TIMEREMAINING_HMS", "&&1h &&2m &&3s"},
              {"MENU_TIMEREMAINING_MS", "&&1m &&2s"},
              {"MENU_TIMEREMAINING_S", "&&1s"},
              {"MPUI_RENDER_CLIP_DESC", "&&1 seconds"},
              {"MPUI_RENDER_CLIP_DESC_MINUTES", "&&1 minutes"},
              {"MENU_DEMO_DOLLYCAM_CAM_NUMBER_CAPS", "CAM &&1"},
              {"MENU_DEMO_DOLLYCAM_PREVIEW_CAM_NUMBER_CAPS", "PREVIEW &&1"},
              {"MENU_THEATER_FILM_NOT_SELECTED", "&&1 has not chosen a film"},
              {"MENU_DEMO_DOLLYCAM_SPEED_SETTING_LINEAR", "linear"},
              {"MENU_DEMO_DOLLYCAM_SPEED_SETTING_MANUAL", "manual"},
              {"EXE_MONTH_ABV_MAY", "May"}});
    std::snprintf(demo.footer.info.name, sizeof(demo.footer.info.name), "%s", "Film");
    std::snprintf(demo.footer.info.description, sizeof(demo.footer.info.description), "%s", "A match");
    std::snprintf(demo.footer.info.author, sizeof(demo.footer.info.author), "%s", "Ann");
    demo.footer.startTime = 0;
    // 125000 milliseconds from start to end are 125 seconds, shown as 02:05.
    demo.footer.endTime = 125000;
    // The playback: the party scoreboard shown, a highlight reel being made, two clip segments,
    // the save screen's clip texts, and three dolly markers (the second linear at 2x, the third
    // at 1x, so halfway between them the speed is 1.5x).
    auto playback = std::make_unique<DemoPlayback>();
    // The playback, the client and the client game built here belong to this function through
    // unique pointers. The globals that point to them are saved first and put back before the
    // function ends and frees the objects.
    DemoPlayback *savedPlayback = demo.playback;
    demo.playback = playback.get();
    const auto savedInited = demo.playbackInited;
    demo.playbackInited = 1;
    // A negative camera mode stands for none, which is why the mode name is expected to be empty
    // further down.
    playback->freeCameraMode = -1;
    playback->scoreboardMode = 1;
    playback->segmentCount = 2;
    const int savedPlayMode = demo.playMode;
    // The flag is added to the play mode instead of replacing it, and the whole earlier value
    // comes back at the end.
    demo.playMode |= DEMO_PLAY_MODE_CREATE_HIGHLIGHT_REEL;
    std::snprintf(Demo_GetClipFileInfo()->name, sizeof(Demo_GetClipFileInfo()->name), "%s", "my clip");
    std::snprintf(Demo_GetClipFileInfo()->description, sizeof(Demo_GetClipFileInfo()->description), "%s",
                  "the best bits");
    // Marker 0 is left as it was created, zeroed, so it sits at time 0. That makes the three
    // marker times 0, 5000 and 7000.
    playback->dollyCamMarkerCount = 3;
    playback->dollyCamMarkers[1].time = 5000;
    playback->dollyCamMarkers[1].speedMode = 1;
    // At 6000 the time is halfway from 5000 to 7000, so the speed is 2 + (1 - 2) * 0.5 = 1.5,
    // while timeScaleValue still gives the marker's own 2.
    playback->dollyCamMarkers[1].speedValue = 2.0f;
    playback->dollyCamMarkers[2].time = 7000;
    playback->dollyCamMarkers[2].speedValue = 1.0f;
    // The client's server time drives the dolly camera's interpolation.
    auto client = std::make_unique<ClientActive>();
    ClientActive *savedClients = clients;
    const int savedMaxLocalClients = cl_maxLocalClients;
    clients = client.get();
    cl_maxLocalClients = 1;
    client->serverTime = 6000;
    // The film was made on 4 May 2026 at 10:30, local time.
    tm made = {};
    // The year counts from 1900 and the month from 0, so month 4 is May.
    made.tm_year = 2026 - 1900;
    made.tm_mon = 4;
    made.tm_mday = 4;
    made.tm_hour = 10;
    made.tm_min = 30;
    // With -1 mktime works out by itself whether daylight saving time applies, so 10:30 comes back
    // as 10:30 in whatever time zone the test runs.
    made.tm_isdst = -1;
    demo.footer.info.creationTime = static_cast<uint32_t>(mktime(&made));
    g_liveMenuState.downloaded = 25;
    g_liveMenuState.downloadTotal = 100;
    // The id is larger than 32 bits can hold, so a function that cut it to an int would give a
    // different number.
    g_liveMenuState.fileShareFileId = 123456789012ull;
    g_liveMenuState.fileShareRatingCount = 1;
    g_liveMenuState.fileShareRatingAllowed = true;
    g_lobbyData.areWeHost = true;
    Join(&g_lobbyData, 0, 5, "Host");
    // The one member has the complete film, which lets the playback start; the same field is
    // lowered to 50 later to block it.
    g_lobbyData.members[0].downloadPercent = 100;
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *saved = cgArray;
    cgArray = cgame.get();
    // The marker lookups follow this time; the test moves it from 6000 to 3000 and then to 0.
    cgame->time = 6000;
    // The demo system registers it with 121 (not in this process, unless a demo test ran first).
    Dvar_RegisterInt("demoRenderDuration", 121, 0, INT_MAX, 0, "test");
    // The value found is kept as text because it is put back by name, and a different value may be
    // there if the dvar already existed.
    const std::string renderDuration = std::to_string(Dvar_GetInt(Dvar_FindByName("demoRenderDuration")));
    Dvar_SetFromStringByName("demoRenderDuration", "30");
    Traced();
    // Without a playing film.
    Check({
        {"(IsDemoPlaying())", "0", nullptr},
        {"(GetDemoTitleName())", "", nullptr},
        {"(GetDemoDuration())", "", nullptr},
        {"(IsDisplayingPartyScoreboard())", "0", nullptr},
        {"(IsDemoHighlightReelMode())", "0", nullptr},
        {"(GetDemoSegmentCount())", "0", nullptr},
        {"(GetDollyCamMarkerCount())", "0", nullptr},
        {"(GetHighlightedCameraMarker())", "-1", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"markerNum\"))", "", nullptr},
        {"(GetDemoSaveScreenName(\"clip\"))", "", nullptr},
        {"(DoAllPlayersHaveMapForDemo(\"mp_room\"))", "1", "DoAllPlayersHaveMapForDemo() = 1\n"},
        {"(GetDemoSegmentInformation(1))", "", "Expected 2 parameters to getDemoSegmentInformation()\n"},
    });
    // Film, playback and clip data were in place during the first table too. Only the state
    // changes here, so each differing answer comes from the film now playing.
    Demo_SetState(DEMO_STATE_PLAYING);
    // Field names are matched without regard to case, as MARKERDISPLAYNAME shows. Marker numbers
    // count from 0 but display names from 1, so marker 1 is CAM 2. The combined text puts the mode
    // in capitals, turning the localized linear into LINEAR, while timeScaleMode alone leaves it
    // as it is. An unknown field such as speed and a segment beyond the two that exist give empty
    // text.
    Check({
        {"(IsDemoPlaying())", "1", nullptr},
        {"(IsDemoClipRecording())", "0", nullptr},
        {"(IsDemoClipPlaying())", "0", nullptr},
        {"(IsDemoClipPreviewRunning())", "0", nullptr},
        {"(IsDemoMovieRendering())", "0", nullptr},
        {"(IsDemoThirdPersonCamera())", "0", nullptr},
        {"(IsDemoMovieCamera())", "0", nullptr},
        {"(IsDisplayingPartyScoreboard())", "1", nullptr},
        {"(IsDemoHighlightReelMode())", "1", nullptr},
        {"(IsDemoCameraEditMode())", "0", nullptr},
        {"(IsDemoDollyCamera())", "0", nullptr},
        {"(GetHighlightedCameraMarker())", "-1", nullptr},
        {"(IsRepositioningCameraMarker())", "0", nullptr},
        {"(GetDollyCamMarkerCount())", "3", nullptr},
        {"(GetDemoSegmentCount())", "2", nullptr},
        {"(IsClipModified())", "0", nullptr},
        {"(CanStartDemoPlayback())", "1", nullptr},
        {"(GetDemoTitleName())", "Film", nullptr},
        {"(GetDemoTitleDescription())", "A match", nullptr},
        {"(GetDemoAuthor())", "Ann", nullptr},
        {"(GetDemoTimeInfo())", "May 4, 2026  10:30", nullptr},
        {"(GetDemoDuration())", "02:05", nullptr},
        {"(GetDemoFileID())", "123456789012", "GetDemoFileID() = 123456789012\n"},
        {"(CanRateFilmInTheater())", "1", "CanRateFileInTheater() = 1\n"},
        {"(GetFileShareTotalVotes())", "0", "GetFileShareTotalVotes() = 0\n"},
        {"(GetRenderTooltip())", "30 seconds", nullptr},
        {"(GetDownloadProgress())", "25", nullptr},
        {"(GetDemoSaveScreenName(\"clip\"))", "my clip", nullptr},
        {"(GetDemoSaveScreenDescription(\"clip\"))", "the best bits", nullptr},
        {"(GetTheaterFilmNotSelectedMessage())", "Host has not chosen a film", nullptr},
        {"(DoAllPlayersHaveMapForDemo(\"mp_other\"))", "1", nullptr},
        // The marker before the playback time 6000 is marker 1 (at 5000).
        {"(GetDollyCamMarkerInformationForTime(\"markerNum\"))", "1", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"MARKERDISPLAYNAME\"))", "CAM 2", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"previewMarkerDisplayName\"))", "PREVIEW 2", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"timeScaleModeAndInterpolatedValue\"))", "LINEAR - 1.5x", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"timeScaleValue\"))", "2.000000", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"timeScaleMode\"))", "linear", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"interpolatedTimeScale\"))", "1.5x", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"speed\"))", "", nullptr},
        {"(GetDemoSegmentInformation(5, \"name\"))", "", nullptr},
    });
    EXPECT_EQ("", Eval("(GetDemoFreeCamModeName())")) << "no camera mode";
    // From a minute on the text counts whole minutes: 150 / 60 is 2, and the remaining 30 seconds
    // are dropped.
    Dvar_SetFromStringByName("demoRenderDuration", "150");
    EXPECT_EQ("2 minutes", Eval("(GetRenderTooltip())"));
    Dvar_SetFromStringByName("demoRenderDuration", renderDuration.c_str());
    // Mode 0 is manual. The combined text then consists of the mode alone, with no dash and no
    // number after it.
    playback->dollyCamMarkers[1].speedMode = 0;
    EXPECT_EQ("MANUAL", Eval("(GetDollyCamMarkerInformationForTime(\"timeScaleModeAndInterpolatedValue\"))"))
        << "a manual marker has no interpolated time scale";
    EXPECT_EQ("", Eval("(GetDollyCamMarkerInformationForTime(\"interpolatedTimeScale\"))"));
    // 3000 lies between marker 0 at 0 and marker 1 at 5000, so marker 0 is the one before it.
    cgame->time = 3000;
    EXPECT_EQ("0", Eval("(GetDollyCamMarkerInformationForTime(\"markerNum\"))"));
    // A marker has to lie strictly before the time: marker 0 is at 0 as well, so it does not count
    // and the text is empty.
    cgame->time = 0;
    EXPECT_EQ("", Eval("(GetDollyCamMarkerInformationForTime(\"markerNum\"))")) << "before the first marker";
    // The client game is needed for the marker questions alone; the download and upload answers
    // below do not use it.
    cgArray = saved;
    g_lobbyData.members[0].downloadPercent = 50;
    EXPECT_EQ("0", Eval("(CanStartDemoPlayback())")) << "a member still downloads the film";
    g_liveMenuState.downloaded = 200;
    EXPECT_EQ("0", Eval("(GetDownloadProgress())")) << "more downloaded than the total: unknown";

    // 5400 s left at 10 bytes a second.
    g_liveMenuState.uploadTotal = 54000;
    // 54000 bytes at 10 a second take 5400 seconds, which is 1 hour and 30 minutes.
    g_liveMenuState.uploadRate = 10;
    g_liveMenuState.uploaded = 0;
    EXPECT_EQ("1h 30m 0s", Eval("(GetUploadTimeRemaining())"));
    // Now 54000 - 53410 = 590 bytes are left, 59 seconds. The old text still stands until the
    // clock has moved by 1000, because the estimate is worked out again no more than once a
    // second.
    g_liveMenuState.uploaded = 53410;
    EXPECT_EQ("1h 30m 0s", Eval("(GetUploadTimeRemaining())")) << "kept for a second";
    s_now += 1000;
    EXPECT_EQ("59s", Eval("(GetUploadTimeRemaining())"));
    g_liveMenuState.uploaded = 0;
    // 864000 bytes at 10 a second take 86400 seconds, a full day, and for that the text is empty.
    g_liveMenuState.uploadTotal = 864000;
    s_now += 1000;
    EXPECT_EQ("", Eval("(GetUploadTimeRemaining())"));
    // A rate of 0 cannot be divided by, so the answer falls back to 0 seconds. The clock moves
    // first, or the text kept from the previous question would be returned.
    g_liveMenuState.uploadRate = 0;
    s_now += 1000;
    EXPECT_EQ("0s", Eval("(GetUploadTimeRemaining())")) << "no rate, no estimate";
    EXPECT_EQ("0", Eval("(GetUploadProgress())"));
    // Half of 864000 bytes have been sent, hence 50 percent.
    g_liveMenuState.uploaded = 432000;
    EXPECT_EQ("50", Eval("(GetUploadProgress())"));
    const int savedFileSize = Demo_GetFileSize();
    // With the demo argument the film's size replaces uploadTotal. It is set to the same 864000,
    // so the share is again 50.
    Demo_SetFileSize(864000);
    EXPECT_EQ("50", Eval("(GetUploadProgress(\"DEMO\"))")) << "the film's size is the total";
    // A film size of 0 is below the 432000 already sent, so the total is raised to that amount and
    // the share is 432000 / 432000, or 100 percent.
    Demo_SetFileSize(0);
    EXPECT_EQ("100", Eval("(GetUploadProgress(\"demo\"))")) << "the uploaded amount bounds the total";
    Demo_SetFileSize(savedFileSize);
    // The footer is a global whose name, times and creation date were written directly above; an
    // empty one keeps the film out of later tests.
    demo.footer = DemoFooter{};
    demo.playback = savedPlayback;
    demo.playbackInited = savedInited;
    demo.playMode = savedPlayMode;
    *Demo_GetClipFileInfo() = DemoFileInfo{};
    clients = savedClients;
    cl_maxLocalClients = savedMaxLocalClients;
    LocTest_ForgetAssets();
}

TEST_F(ExpressionState, ItemsAttachmentsUnlocksAndEmblems)
{
    const bool used = Com_LocalClient_IsBeingUsed(0);
    // With local client 0 not in use nobody could have unlocked the item, so IsItemLockedForAll
    // answers 1.
    Com_LocalClient_SetBeingUsed(0, false);
    // One bit stands for one attachment: bit 0 of item 5 marks its attachment 0 as new, and
    // attachment 1 stays old.
    g_liveStatsUnlocks.recentAttachmentMask[5] = 0x1;
    g_liveStatsUnlocks.recentUnlockCount = 3;
    // These answers have to hold without unlock tables or an emblem set. In the grid rows a page
    // has 2 rows of 3, six cells. Right from 9 would reach 10, which does not exist among 10
    // items, so the move wraps to the first page in the same row, at 3. Left from 0 wraps to the
    // last page, row 0, last column, at 8. The smallest int is written as -2147483647 - 1 because
    // its positive half does not fit an int.
    Check({
        {"(GetAttachmentName(30))", "", nullptr},
        {"(GetAttachmentName(-1))", "", nullptr},
        {"(GetWeaponOptionGroupIndex(0, 6))", "-1", "Unrecognized weapongroup 6\n"},
        {"(GetWeaponOptionGroupIndex(0))", "0", "Expected 2 parameters to GetWeaponOptionGroupIndex()\n"},
        {"(IsAttachmentAllowedOnItemIndex(1))", "0", "Expected 2 parameters to IsAttachmentAllowedOnItemIndex()\n"},
        {"(IsItemLockedForAll(1))", "1", nullptr},
        {"(GetItemCount(300))", "-1", nullptr},
        {"(GetItemCost(300))", "0", nullptr},
        {"(GetItemRef(300))", "", nullptr},
        {"(GetItemGroupByIndex(20))", "", nullptr},
        {"(GetNumItemGroups())", "20", nullptr},
        {"(GetNumBulletWeapons())", "64", nullptr},
        {"(HasRecentItemAttachmentsUnlocked(5))", "1", nullptr},
        {"(HasRecentItemAttachmentsUnlocked(64))", "0", nullptr},
        {"(IsItemAttachmentRecentlyUnlocked(5, 0))", "1", nullptr},
        {"(IsItemAttachmentRecentlyUnlocked(5, 1))", "0", nullptr},
        {"(IsItemAttachmentRecentlyUnlocked(5))", "0", "Expected 2 parameters to IsItemAttachmentRecentlyUnlocked()\n"},
        {"(GetRecentUnlocks(9))", "3", nullptr},
        {"(GetCACItemIndex(0))", "0", "Expected 2 parameters to getCACItemIndex()\n"},
        {"(IsItemEquipped(\"a\", \"b\"))", "0", nullptr},
        {"(GetClassBonus(1, 2))", "0", "Expected 1 params to function GetClassBonus, found 2\n"},
        {"(EmblemSelectedLayer())", "-1", nullptr},
        {"(EmblemIsModified())", "0", nullptr},
        // Grid moves over pages of 2 x 3 cells among 10 items.
        {"(GridMove(2, 3, 10, 9, \"right\"))", "3", nullptr},
        {"(GridMove(2, 3, 10, 0, \"left\"))", "8", nullptr},
        {"(GridMove(2, 3, 10, 1, \"up\"))", "1", nullptr},
        {"(GridMove(2, 3, 10, 7, \"page_right\"))", "1", nullptr},
        {"(GridMove(0, 3, 10, 7, \"down\"))", "0", nullptr},
        {"(GridMove(2, -1, 10, -2147483647 - 1, \"down\"))", "0", nullptr},
        // Pages larger than an int holds: one page of 65535 x 65535 cells.
        {"(GridMove(65535, 65535, 2147483647, 5, \"right\"))", "6", nullptr},
        {"(GridMove(65535, 65535, 2147483647, 5, \"page_left\"))", "5", nullptr},
        {"(EmblemIconState(-1))", "4", nullptr},
        {"(EmblemPlayerBackgroundMaterial(1, 2))", "emblem_bg_default", nullptr},
        {"(EmblemPlayerBackgroundMaterial(1))", "", nullptr},
        {"(EmblemFilterCount(1))", "0", nullptr},
        {"(EmblemLayerName(40))", "", nullptr},
        {"(EmblemBackgroundIsLocked(3))", "1", nullptr},
        {"(EmblemBackgroundCost(3))", "-1", nullptr},
        {"(EmblemIconCost(5))", "-1", nullptr},
    });
    // The use flag is put back to the value read at the start of the test.
    Com_LocalClient_SetBeingUsed(0, used);
}


// The client's current snapshot holds the client game's players by name and clan tag: the menus
// read names from the snapshot.
class SnapshotPlayers {
public:
    SnapshotPlayers() { m_harness.AllocateLocalClients(); }
    // Copies the names and tags as they are at the time of the call. Tests therefore fill in the
    // client game first; a name changed afterwards would not reach the snapshot.
    void Fill(const CgameGlobals &cgame, int count)
    {
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        cl->snap.valid = 1;
        cl->snap.numClients = count;
        // The snapshot's clients start at slot 0 of the parsed clients, so the slot number and the
        // client number are the same in the loop below.
        cl->snap.parseClientsNum = 0;
        for (int client = 0; client < count; ++client) {
            client_state_t &state = cl->parseClients[client];
            state = {};
            state.clientIndex = client;
            std::snprintf(state.name, sizeof(state.name), "%s", cgame.clientinfo[client].name);
            std::snprintf(state.clanAbbrev, sizeof(state.clanAbbrev), "%s", cgame.clientinfo[client].clanAbbrev);
        }
    }

private:
    // Holds the harness the constructor allocates the local clients with. Tests declare this
    // object before the client game, so it is destroyed after it.
    ClientHarness m_harness;
};

TEST_F(ExpressionState, PlayerHudAndScoreboard)
{
    SnapshotPlayers players;
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *saved = cgArray;
    cgArray = cgame.get();
    // The scores fall with the client number, so the client number is also the place counted from
    // 0. Client 0 is on team 1, clients 1 and 2 on team 2.
    const int scores[3] = {30, 20, 10};
    const int teams[3] = {1, 2, 2};
    for (int client = 0; client < 3; ++client) {
        cg_client_info_t &info = cgame->clientinfo[client];
        info.infoValid = 1;
        info.team = teams[client];
        info.score = scores[client];
        std::snprintf(info.name, sizeof(info.name), "player%d", client);
        cgame->sortedClients[client] = client;
    }
    // One client has a clan tag, so the later question for client 1 shows the tag in brackets
    // before the name.
    std::snprintf(cgame->clientinfo[1].clanAbbrev, sizeof(cgame->clientinfo[1].clanAbbrev), "AB");
    players.Fill(*cgame, 3);
    // 18 is one past the highest client number and marks a place nobody holds, which makes
    // GetClientInPlace(4) answer -1.
    for (int place = 3; place < 18; ++place)
        cgame->sortedClients[place] = 18;
    cgame->numScores = 3;
    cgame->bombTimer[1] = 7000;
    cgame->predictedPlayerState.clientNum = 0;
    // Of the two clients on team 2 one is now dead, so one is left alive there; counted over both
    // teams two are alive.
    g_cgMenuState.clientDead[2] = true;
    CL_GetLocalClientState(0)->flags |= LCF_CGAME_INITIALIZED;
    // One life is used and the game gives three, so 3 - 1 = 2 are left.
    g_cgMenuState.clientLives[0] = 1;
    // A javelin fully aimed, its lock solid and set for a top attack.
    const int firstWeapon = BG_GetNumWeapons();
    // The weapon table keeps pointers to definitions, and these are local variables, so the entry
    // has to be cleared before the function returns.
    WeaponDef javelinDef{};
    javelinDef.adsOverlayInterface = 1;
    WeaponVariantDef javelin{};
    javelin.szInternalName = "expr_javelin_mp";
    javelin.weapDef = &javelinDef;
    ASSERT_EQ(firstWeapon, BG_RegisterWeaponVariantDef(&javelin));
    cgame->predictedPlayerState.weapon = BG_MakeWeapon(firstWeapon);
    cgame->predictedPlayerState.viewlocked_entNum = 1023;
    cgame->predictedPlayerState.fWeaponPosFrac = 1.0f;
    cgame->predictedPlayerState.weapLockFlags = 2 | 4;
    // The match score board as the snapshot's rebuild leaves it: records in score order.
    const MatchScoreBoardData savedBoard = matchScoreBoardData[0];
    matchScoreBoardData[0] = MatchScoreBoardData{};
    matchScoreBoardData[0].numClients = 3;
    for (int row = 0; row < 3; ++row)
        matchScoreBoardData[0].clients[row].score.score = scores[row];
    // Winnings in row 0 alone show which row is read, and row 40, beyond the board, gives 0.
    matchScoreBoardData[0].clients[0].score.wagerWinnings = 500;
    // Client 1 carries the flag and is on team 2, the axis; the question for the allies finds no
    // carrier and gives empty text.
    g_cgMenuState.flagCarrier[1] = true;
    // A value of 1 reads as AWAY for the axis, while the entry left at 0 reads as HOME for the
    // allies.
    g_cgMenuState.flagStatus[1] = 1;
    // Action slot 2 holds the night vision, which is always usable; slot 4 the held javelin,
    // which lights the slots and so shows them at full alpha.
    cgame->predictedPlayerState.actionSlotType[1] = ACTIONSLOTTYPE_NIGHTVISION;
    // The array counts from 0 and the function from 1, so entry 3 is slot 4. The slot names its
    // weapon by the packed weapon bits, and the same weapon is put among the held ones so that the
    // slot counts as usable.
    cgame->predictedPlayerState.actionSlotType[3] = ACTIONSLOTTYPE_SPECIFYWEAPON;
    cgame->predictedPlayerState.actionSlotParam[3] = static_cast<int>(BG_MakeWeapon(firstWeapon).weaponData);
    cgame->predictedPlayerState.heldWeapons[0].weapon = BG_MakeWeapon(firstWeapon);
    Localize({{"OBJECTIVES_FLAG_AWAY_CAPS", "AWAY"}, {"OBJECTIVES_FLAG_HOME_CAPS", "HOME"}});
    Dvar_RegisterInt("scr_numLives", 0, 0, INT_MAX, 0, "test");
    // The current value is read back after registration, since the dvar may already exist with
    // another value, and is restored at the end.
    const int savedLives = Dvar_GetInt(Dvar_FindByName("scr_numLives"));
    Dvar_SetFromStringByName("scr_numLives", "3");
    const dvar_t *savedMaxClients = com_maxclients;
    com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, 0, "test");
    // The pointer and the value are saved separately: the pointer is a global this test replaces,
    // and the dvar behind it may have existed before with its own value.
    const int savedMaxClientCount = Dvar_GetInt(com_maxclients);
    Dvar_SetFromStringByName("com_maxclients", "18");
    // The HUD is on (a HUD fixture may have left its own registration of the switch off).
    const dvar_t *hudEnable = Dvar_FindByName("hud_enable");
    const bool savedHudEnable = hudEnable && Dvar_GetBool(hudEnable);
    if (hudEnable)
        Dvar_SetBool(hudEnable, true);
    // The aiming and lock questions are answered for an active connection; they fall to 0 once the
    // test disconnects the client.
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    Traced();
    // Places count from 1, so row 1 is place 2. ActionSlotUsable also counts from 1: slot 1 has
    // nothing in it, 2 and 4 were filled above, and 0 is refused with a message. Team names are
    // accepted in either case.
    Check({
        {"(GetNumLives())", "2", "GetNumLives() = 2\n"},
        {"(AdsJavelin())", "1", "adsjavelin() = 1\n"},
        {"(WeapLockBlink(0.5))", "1", "weaplockblink( 0.50 ) = 1\n"},
        {"(WeapAttackTop())", "1", "weapattacktop() = 1\n"},
        {"(WeapAttackDirect())", "0", "weapattackdirect() = 0\n"},
        {"(GetWagerPlaceForMatchScoreboard(1))", "2", nullptr},
        {"(GetWagerWinningsFromMatchScoreboard(0))", "500", nullptr},
        {"(GetWagerWinningsFromMatchScoreboard(40))", "0", nullptr},
        {"(GetScoreboardColumnHeader(0))", "", nullptr},
        {"(GetFlagCarrierForTeam(\"team_axis\"))", "player1", nullptr},
        {"(GetFlagCarrierForTeam(\"TEAM_ALLIES\"))", "", nullptr},
        {"(GetFlagStatusForTeam(\"TEAM_AXIS\"))", "AWAY", nullptr},
        {"(GetFlagStatusForTeam(\"TEAM_ALLIES\"))", "HOME", nullptr},
        {"(IsUsingGamepad())", nullptr, "IsUsingGamepad() = "},
        {"(HudFade(\"dpad\"))", "1.000000", nullptr},
        // The client game runs its HUD: no compass or weapon-info fade has begun.
        {"(HudFade(\"COMPASS\"))", "1.000000", nullptr},
        {"(HudFade(\"weapon\"))", "1.000000", nullptr},
        {"(ActionSlotUsable(2))", "1", nullptr},
        {"(ActionSlotUsable(1))", "0", nullptr},
        {"(ActionSlotUsable(4))", "1", nullptr},
        {"(ActionSlotUsable(0))", "0", "ActionSlot() slot ID should be in range (1,4) not 0.\n"},
        {"(GameMsgWndActive(2))", "0", nullptr},
        {"(KeyBinding(\"+attack\"))", nullptr, nullptr},
        {"(PlayersAlive(\"TEAM_ALLIES\"))", "1", "PlayersAlive() = 1\n"},
        {"(WritingData())", "0", "writingdata() = 0\n"},
        {"(IsInputLockedByLUI())", "0", "IsInputLockedByLUI() = 0\n"},
    });
    // With tracing off, a message found in the next table has to come from the refusal of an
    // argument and not from a trace.
    Dvar_SetFromStringByName("uiscript_debug", "0");
    // Ranks and places start at 1, so rank 2 is client 1 with 20 points; a rank given as text is
    // refused, not converted. A place with ties is one more than the number of better scores: one
    // client beats 20, which gives 2, and nobody beats 99, which gives 1. Two bomb timers exist,
    // so index 2 and -1 are refused.
    Check({
        {"(ScoreAtRank(0))", "0", " rank must be > 0: 0\n"},
        {"(ScoreAtRank(\"1\"))", "0", " Must use an integer for the rank: "},
        {"(ScoreAtRank(2))", "20", nullptr},
        {"(ScoreAtRank(5))", "0", nullptr},
        {"(GetScoreForClient(18))", "0", nullptr},
        {"(GetScoreForClient(1))", "20", nullptr},
        {"(GetClientInPlace(1))", "0", nullptr},
        {"(GetClientInPlace(4))", "-1", nullptr},
        {"(GetClientInPlace(19))", "-1", nullptr},
        {"(GetPlaceWithTiesForScore(20))", "2", nullptr},
        {"(GetPlaceWithTiesForScore(99))", "1", nullptr},
        {"(PlayersAlive(\"team_axis\"))", "1", nullptr},
        {"(PlayersAlive(\"TEAM_FREE\"))", "2", nullptr},
        {"(GetBombTime(1))", "7000", nullptr},
        {"(GetBombTime(2))", "", " The bomb index 2 is not less than BOMB_TIMER_COUNT\n"},
        {"(GetBombTime(-1))", "", " The bomb index -1 is not less than BOMB_TIMER_COUNT\n"},
        {"(GetClientName(18))", "", nullptr},
        {"(GetClientName(-1))", "", nullptr},
        {"(GetClientName(1))", "[AB]player1", nullptr},
        {"(HudFade(\"scoreboard\"))", "1.000000", nullptr},
        {"(HudFade(\"radar\"))", "0.000000", " Argument to HudFade() must be \"dpad\""},
        {"(HudFade(3))", "0.000000", " Must use a string as HudFade() parameter, not a "},
        {"(ActionSlotUsable(5))", "0", "ActionSlot() slot ID should be in range (1,4) not 5.\n"},
        {"(GameMsgWndActive(9))", "0", "gameMsgWndActive was passed an invalid window index\n"},
        {"(WritingData())", "0", nullptr},
        {"(IsInputLockedByLUI())", "0", nullptr},
        {"(KeyBinding(4))", "", " Must use a string as KeyBinding() parameter, not a "},
    });
    UiContext *dc = UI_GetContext(0);
    const uint32_t savedMenu = dc->activeMenu;
    // An open menu changes the rule for unknown names: radar gave 0 with a message in the table
    // above and gives full strength now.
    dc->activeMenu = SCOREBOARD_MENU;
    EXPECT_EQ("1.000000", Eval("(HudFade(\"radar\"))")) << "any name while a popup is up";
    dc->activeMenu = savedMenu;
    // The flag for a running client game is taken away, and even a name that HudFade knows then
    // fades to 0.
    CL_GetLocalClientState(0)->flags &= ~static_cast<uint32_t>(LCF_CGAME_INITIALIZED);
    EXPECT_EQ("0.000000", Eval("(HudFade(\"scoreboard\"))")) << "no HUD, no fade";
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
    EXPECT_EQ("0", Eval("(AdsJavelin())")) << "only an active client aims";
    EXPECT_EQ("0", Eval("(WeapLockBlink(0.5))"));
    // 3 - 5 would be -2, but the answer stops at -1.
    g_cgMenuState.clientLives[0] = 5;
    EXPECT_EQ("-1", Eval("(GetNumLives())")) << "more lives used than the game gives";
    Dvar_SetFromStringByName("scr_numLives", std::to_string(savedLives).c_str());
    Dvar_SetFromStringByName("com_maxclients", std::to_string(savedMaxClientCount).c_str());
    com_maxclients = savedMaxClients;
    if (hudEnable)
        Dvar_SetBool(hudEnable, savedHudEnable);
    LocTest_ForgetAssets();
    matchScoreBoardData[0] = savedBoard;
    cgArray = saved;
    // The table entry points to a local variable and is cleared before that variable goes away.
    // The last index steps back by one as well, so the next weapon to be registered gets the same
    // index again.
    bg_weaponVariantDefs[firstWeapon] = nullptr;
    bg_lastParsedWeaponIndex = firstWeapon - 1;
    EXPECT_EQ("0", Eval("(GetScoreForClient(1))")) << "no client game";
}

TEST_F(ExpressionState, AGuidedTurretCountsAsSteeringAGuidedMissile)
{
    auto cgame = std::make_unique<CgameGlobals>();
    // The entity list has full size because the function follows viewlocked_entNum into it, and
    // the test uses entry 5.
    auto entities = std::make_unique<centity_t[]>(CG_MAX_ENTITIES);
    CgameGlobals *savedGlobals = cgArray;
    centity_t *savedEntities = cg_entitiesArray;
    cgArray = cgame.get();
    cg_entitiesArray = entities.get();
    const int guidedWeapon = BG_GetNumWeapons();
    WeaponDef guidedDef{};
    // This class is what makes the weapon a guided one here; the remaining fields stay zero, so
    // nothing else about the weapon can lead to the answer 1.
    guidedDef.weaponClass = 6;
    WeaponVariantDef guided{};
    guided.szInternalName = "expr_guided_turret_mp";
    guided.weapDef = &guidedDef;
    ASSERT_EQ(guidedWeapon, BG_RegisterWeaponVariantDef(&guided));
    player_state_t &ps = cgame->predictedPlayerState;
    ps.viewlocked_entNum = 5;
    // The turret is an entity, and its weapon is read from its next state. The player holds no
    // weapon at this point, so the first answer can come from the turret alone.
    entities[5].nextState.weapon = BG_MakeWeapon(guidedWeapon);
    // The turret the player uses (eFlags 0x300) fires guided missiles; off it, nothing is held.
    ps.eFlags = 0x300;
    EXPECT_EQ("1", Eval("(IsInGuidedMissile())"));
    // The view is still locked to entity 5. Without the turret flags that entity is ignored, so
    // the lock alone is not enough.
    ps.eFlags = 0;
    EXPECT_EQ("0", Eval("(IsInGuidedMissile())"));
    // Holding the guided weapon counts once it is raised.
    ps.weapon = BG_MakeWeapon(guidedWeapon);
    // The two values sit on both sides of the limit: 0.9 is still too low, 0.95 is enough.
    ps.fWeaponPosFrac = 0.9f;
    EXPECT_EQ("0", Eval("(IsInGuidedMissile())"));
    ps.fWeaponPosFrac = 0.95f;
    EXPECT_EQ("1", Eval("(IsInGuidedMissile())"));
    // Off a turret the player-state flag 0x40000 steers; movement's refused-sprint bit, which has
    // the same value in pm_flags, does not.
    ps.weapon = Weapon{};
    ps.pm_flags = 0x40000;
    EXPECT_EQ("0", Eval("(IsInGuidedMissile())"));
    ps.pm_flags = 0;
    // The same bit as in the check before, now in eFlags: the pair shows that the function looks
    // at the right one of the two fields.
    ps.eFlags = 0x40000;
    EXPECT_EQ("1", Eval("(IsInGuidedMissile())"));
    bg_weaponVariantDefs[guidedWeapon] = nullptr;
    // Gives the index back for the next registration, as the weapon ends with this function.
    bg_lastParsedWeaponIndex = guidedWeapon - 1;
    cg_entitiesArray = savedEntities;
    cgArray = savedGlobals;
}

TEST_F(ExpressionState, PlayerTeamAndHudState)
{
    SnapshotPlayers players;
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *saved = cgArray;
    cgArray = cgame.get();
    // Clients 1 and 2 tie at 20, which lets the place question show that tied players share place
    // 2.
    const int scores[4] = {30, 20, 20, 10};
    // Team 9 belongs to the spectators; client 3 has it so that the list is not made up of playing
    // teams alone.
    const int teams[4] = {1, 2, 1, 9};
    for (int client = 0; client < 4; ++client) {
        cg_client_info_t &info = cgame->clientinfo[client];
        info.infoValid = 1;
        info.team = teams[client];
        info.score = scores[client];
        // Kills, deaths and ping are all derived from the client number, so each answer in the
        // table tells which client it was read from.
        info.kills = 10 + client;
        info.deaths = client;
        info.ping = 40 + client;
        std::snprintf(info.name, sizeof(info.name), "player%d", client);
        cgame->sortedClients[client] = client;
    }
    players.Fill(*cgame, 4);
    for (int place = 4; place < 18; ++place)
        cgame->sortedClients[place] = 18;
    cgame->numScores = 4;
    // The local client is 2 while the predicted state belongs to client 1, as when one player
    // watches another. Fields that follow the watched player and fields that follow the local one
    // therefore give different answers.
    cgame->clientNum = 2;
    cgame->predictedPlayerState.clientNum = 1;
    // Scores are stored by team number. The local client is on team 1, so its own side has 75 and
    // the other 60.
    cgame->teamScores[1] = 75;
    cgame->teamScores[2] = 60;
    cgame->sideHasMeat2 = 1;
    // The low four bits hold the kind of selection: 3 here, which counts as the mortar and not the
    // artillery.
    cgame->predictedPlayerState.locationSelectionInfo = 0x23;
    cgame->predictedPlayerState.weapLockFlags = 0x1;
    cgame->predictedPlayerState.weapLockedEntnum = 5;
    // The client game keeps the distance it lased; the player state's copy is gone once the
    // command that carried it was acknowledged.
    CG_GetAirburstState(0)->lasedDistance = 1000;
    cgame->predictedPlayerState.airburstDistance = 0;
    // A game unit is an inch, so 1000 units are 1000 * 0.0254 = 25.4 metres. The laser distance
    // above is the same number and gives the same text.
    CG_GetCrosshairTarget(0)->traceDistance = 1000;
    // The server game's spectator bits: may cycle through players (0x8).
    cgame->predictedPlayerState.otherFlags = 0x8;
    // The name and the 11 kills come from client 1, the player in the predicted state; localName,
    // tag, the 2 deaths and the ping of 42 come from client 2, the local one. The team fields
    // follow client 2, whose team 1 is the allies. An unknown field answers 0 with a message, and
    // a field name that is not text gives empty text.
    Check({
        {"(Player(\"NAME\"))", "player1", nullptr},
        {"(Player(\"localName\"))", "player2", nullptr},
        {"(Player(\"tag\"))", "player2", nullptr},
        {"(Player(\"currentteamname\"))", "TEAM_ALLIES", nullptr},
        {"(Player(\"number\"))", "2", nullptr},
        {"(Player(\"score\"))", "20", nullptr},
        {"(Player(\"kills\"))", "11", nullptr},
        {"(Player(\"deaths\"))", "2", nullptr},
        {"(Player(\"place\"))", "2", nullptr},
        {"(Player(\"ping\"))", "42", nullptr},
        {"(Player(\"xuid\"))", "0", nullptr},
        {"(Player(\"height\"))", "0", "Unknown player field 'height'\n"},
        {"(Player(3))", "", "Must use a string as the name of a player field, not a "},
        {"(Team(\"score\"))", "75", nullptr},
        {"(Team(\"INDEX\"))", "1", nullptr},
        {"(Team(\"name\"))", "TEAM_ALLIES", nullptr},
        {"(Team(\"colour\"))", "0", "Unknown team field 'colour'\n"},
        {"(OtherTeam(\"index\"))", "2", nullptr},
        {"(OtherTeam(\"hasmeat\"))", "1", nullptr},
        {"(MarinesField(\"score\"))", "75", nullptr},
        {"(OpForField(\"score\"))", "60", nullptr},
        {"(team3Field(\"index\"))", "3", nullptr},
        {"(GetCrosshairTraceMeters())", "25.400000", nullptr},
        {"(GetAirburstMeters())", "25.400000", nullptr},
        {"(isWeaponLockStarted())", "1", nullptr},
        {"(isWeaponLockSet())", "0", nullptr},
        {"(IsSelectingLocationalKillStreak())", "1", nullptr},
        {"(IsSelectingMortar())", "1", nullptr},
        {"(IsSelectingArtillery())", "0", nullptr},
        {"(SpectatingClient())", "1", nullptr},
        {"(CanSpecCycle())", "1", nullptr},
        {"(CanSpecFree())", "0", nullptr},
        {"(HasTacticalMaskOverlay())", "0", nullptr},
        {"(GetIndexIntoMatchScoreboard())", "0", "Couldn't find local player in match scoreboard!\n"},
        {"(GetTime())", "0", nullptr},
    });
    // Once active, the time left counts from the next snapshot to the game's end (config string 12).
    {
        // The static data lives inside this block, so the global pointer is put back before the
        // block ends.
        auto statics = std::make_unique<CgameStatic>();
        CgameStatic *savedStatics = cgsArray;
        cgsArray = statics.get();
        statics->configString12 = 90000;
        // The next snapshot points into the client game's own snapshots, so there is nothing to
        // free; it is taken away again below.
        cgame->nextSnap = &cgame->activeSnapshots[1];
        cgame->nextSnap->serverTime = 60000;
        CL_SetLocalClientConnectionState(0, CA_ACTIVE);
        // 90000 - 60000 leaves 30000 milliseconds. The time question gives the snapshot's 60000,
        // where it gave 0 before there was a snapshot.
        EXPECT_EQ("30000", Eval("(TimeLeft())"));
        EXPECT_EQ("60000", Eval("(GetTime())"));
        CL_SetLocalClientConnectionState(0, CA_CONNECTING);
        EXPECT_EQ("0", Eval("(TimeLeft())")) << "not active yet";
        cgame->nextSnap = nullptr;
        cgsArray = savedStatics;
    }
    // A text field's trace names the field and its value.
    Traced();
    // The clan tag is empty, and its trace still prints the field name with nothing after the
    // equals sign.
    Check({
        {"(Player(\"tag\"))", "player2", "player( tag ) = player2\n"},
        {"(Player(\"clan\"))", "", "player( clan ) = \n"},
    });
    Dvar_SetFromStringByName("uiscript_debug", "0");
    // "OtherTeam" of team 2 is 1; of a spectator 9 it is the spectators again; of any other, 0.
    for (const auto &[team, other] : {std::pair{2, "1"}, {9, "9"}, {0, "0"}}) {
        // Client 2 is the local client, so changing its team is enough to turn the meaning of the
        // other team around.
        cgame->clientinfo[2].team = team;
        EXPECT_EQ(other, Eval("(OtherTeam(\"index\"))")) << team;
    }
    // The free-for-all name follows the free-for-all team the server game gave the local player,
    // whatever its team; a value the server game never gives reads as none.
    cgame->clientinfo[2].team = 1;
    for (const auto &[ffaTeam, name] : {std::pair{0, "TEAM_SPECTATOR"}, {1, "TEAM_AXIS"}, {2, "TEAM_ALLIES"},
                                        {3, "TEAM_THREE"}, {15, "TEAM_SPECTATOR"}}) {
        // The team stays 1 throughout while this value changes, so the names can only follow the
        // free-for-all team. 15 is the value outside the known teams and reads like 0.
        cgame->clientinfo[2].ffaTeam = ffaTeam;
        EXPECT_EQ(name, Eval("(Team(\"ffaname\"))")) << ffaTeam;
        EXPECT_EQ(name, Eval("(OtherTeam(\"ffaname\"))")) << "the local player's, for every team" << ffaTeam;
    }
    cgame->clientinfo[2].ffaTeam = 0;
    // Following (0x2) or free look (0x10) is spectating too; being in play (0x4) is not.
    for (const auto &[flags, spectating, cycle, free] :
         {std::tuple{0x2, "1", "0", "0"}, {0x10, "1", "0", "1"}, {0x4, "0", "0", "0"}}) {
        // The three answers are separate: 0x2 spectates without cycling or free movement, 0x10
        // adds free movement, and 0x8, used in the table above, allowed cycling without free
        // movement.
        cgame->predictedPlayerState.otherFlags = flags;
        EXPECT_EQ(spectating, Eval("(SpectatingClient())")) << flags;
        EXPECT_EQ(cycle, Eval("(CanSpecCycle())")) << flags;
        EXPECT_EQ(free, Eval("(CanSpecFree())")) << flags;
    }
    cgame->predictedPlayerState.locationSelectionInfo = 0xF;
    EXPECT_EQ("0", Eval("(IsSelectingLocationalKillStreak())")) << "all four low bits: no selection";
    CG_GetCrosshairTarget(0)->traceDistance = 0;
    EXPECT_EQ("0.000000", Eval("(GetCrosshairTraceMeters())"));
    // The laser distance is kept outside the client game object, so it would outlast this test if
    // it were not reset.
    CG_ResetAirburst(0);
    EXPECT_EQ("0.000000", Eval("(GetAirburstMeters())"));
    cgArray = saved;
    // cgArray has its earlier value again; text fields then fall back to empty and number fields
    // to 0.
    EXPECT_EQ("", Eval("(Player(\"name\"))")) << "no client game";
    EXPECT_EQ("0", Eval("(Team(\"score\"))"));
}

TEST_F(ExpressionState, SignInOnlineServicesAndParty)
{
    Localize({{"MENU_PLAYERCARD_TITLE_CAPS", "CARD OF &&1"}});
    // Signs controller 0 in for the length of the test; signing out near the end is done through
    // the same object.
    LiveTestSignIn signIn;
    const std::string own = std::to_string(Live_GetXuid(0));
    // A mute list with the one id 42, followed by its count.
    live_userMutes[0] = {{42}, 1};
    Join(&g_lobbyData, 0, 55);
    // Rank and prestige are stored by member slot, not by id. Id 55 sits in slot 0, so a question
    // by id first has to find the slot; id 56 has none and gives 0.
    g_partyMenuState.memberRank[0] = 7;
    g_partyMenuState.memberPrestige[0] = 2;
    g_partyMenuState.playlistName = "Team Deathmatch";
    g_partyMenuState.playlistCategoryName = "Core";
    // Rank 7's display level in column 14.
    std::vector<RankRow> ranks;
    // Rank n covers n * 100 to n * 100 + 100, and only the row of rank 7 receives a display level
    // below. The table expects 8 for it, so the level is read from the column and is not the rank
    // itself.
    for (int rank = 0; rank < 8; ++rank)
        ranks.push_back({rank, rank * 100, rank * 100 + 100, ""});
    ranks[7].cells[14] = "8";
    RankTables rankTables(ranks, 10);
    g_liveMenuState.groupName = "online";
    g_liveMenuState.groupUserCount = 1234;
    AddFriend(77, 0);
    g_liveMenuState.timeSynced = true;
    g_liveMenuState.fetchingDone = true;
    g_liveMenuState.runningTask = "LiveFileShareSearch";
    // A reference to the context's own message, with a copy taken on the next line, so the fields
    // can be overwritten in place and put back together.
    UiToastPopup &toast = UI_GetContext(0)->toast;
    const UiToastPopup savedToast = toast;
    std::snprintf(toast.title, sizeof(toast.title), "%s", "Title");
    std::snprintf(toast.description, sizeof(toast.description), "%s", "A longer description");
    std::snprintf(toast.icon, sizeof(toast.icon), "%s", "toast_icon");
    Traced();
    // The own id has an answer of its own, 255, apart from 1 for a muted player and 0 for one who
    // is not.
    EXPECT_EQ("255", Eval("(GetMutedStatus(\"" + own + "\"))")) << "the own id";
    EXPECT_EQ("0", Eval("(IsPlayerInvitable(\"" + own + "\"))"));
    // Text id 0 means no player and is refused by the friend, invitation and rank questions alike.
    // Friend 77 was added without presence flags, and being a friend does not depend on them.
    // Being signed in and having the statistics are separate: the sign-in answers are 1, while the
    // one that also asks for fetched statistics is 0 and still prints under the name
    // IsSignedInToLive.
    Check({
        {"(GetMutedStatus(\"0\"))", "0", nullptr},
        {"(GetMutedStatus(\"42\"))", "1", nullptr},
        {"(GetMutedStatus(\"43\"))", "0", nullptr},
        {"(GetRankByXUID(\"0\"))", "0", nullptr},
        {"(GetRankByXUID(\"55\"))", "7", nullptr},
        {"(GetRankByXUID(\"56\"))", "0", nullptr},
        {"(GetPrestigeByXUID(\"55\"))", "2", nullptr},
        {"(GetPrestigeByXUID(\"56\"))", "0", nullptr},
        {"(GetDisplayLevelByXUID(\"55\"))", "8", nullptr},
        {"(GetDisplayLevelByXUID(\"56\"))", "", nullptr},
        {"(IsLocalPlayerXUID(\"0\"))", "0", nullptr},
        {"(IsFriendFromXUID(\"77\"))", "1", nullptr},
        {"(IsFriendFromXUID(\"78\"))", "0", nullptr},
        {"(IsPlayerInvitable(\"0\"))", "0", nullptr},
        {"(IsPlayerInvitable(\"88\"))", "1", nullptr},
        {"(CanSwitchToLobby(1))", "0", "Expected 2 parameters to CanSwitchToLobby( <max players>, <max local players>)\n"},
        {"(CanSwitchToLobby(18, 4))", "1", "CanSwitchToLobby() = 1\n"},
        {"(IsSignedIn())", "1", "IsSignedIn() = 1\n"},
        {"(IsSignedInToLive())", "1", "IsSignedInToLive() = 1\n"},
        {"(AnySignedIn())", "1", "IsSignedIn() = 1\n"},
        {"(AnySignedInToLive())", "1", "IsSignedInToLive() = 1\n"},
        {"(AnySignedInToLiveAndStatsFetched())", "0", "IsSignedInToLive() = 0\n"},
        {"(AreStatsFetched())", "0", "AreStatsFetched() = 0\n"},
        {"(AreContractsFetched())", "0", "AreContractsFetched() = 0\n"},
        {"(IsTimeSynced())", "1", "IsTimeSynced() = 1\n"},
        {"(IsNimbrelFetchingDone())", "1", "IsNimbrelFetchingDone() = 1\n"},
        {"(IsFFOTDFetched())", "0", "IsFFOTDFetched() = 0\n"},
        {"(CanRenderClip())", nullptr, "CanRenderClip() = "},
        {"(IsAnyControllerMPRestricted())", "0", "IsAnyControllerRestricted() = 0\n"},
        {"(IsContentRatingAllowed())", "1", "IsContentRatingAllowed() = 1\n"},
        {"(IsFacebookLinked())", "0", "IsFacebookLinked() = 0\n"},
        {"(GetUserTagFromIndex())", "", "GetUserTagFromIndex() = \n"},
        {"(GetFileShareFilterList())", "", "GetFileShareFilterList() = \n"},
        {"(CanShowContentFromUser(3))", "1", "CanShowContentFromUser() = 1\n"},
        {"(getPlaylistName())", "Team Deathmatch", "getPlaylistName() = Team Deathmatch\n"},
        {"(getPlaylistCategoryName())", "Core", "getPlaylistCategoryName() = Core\n"},
        {"(GetPlaylistMaxPartySize())", "0", "GetPlaylistMaxPartySize() = 0\n"},
        {"(GetLiveGroupCount(\"online\"))", "1234", nullptr},
        {"(GetLiveGroupCount(\"other\"))", "0", nullptr},
        {"(IsTaskInProgress(\"LiveFileShareSearch\"))", "1", nullptr},
        {"(IsTaskInProgress(\"LiveStatsRead\"))", "0", nullptr},
        {"(GetPlayerCardTitle(\"Bob\"))", "CARD OF Bob", nullptr},
        {"(GetToastPopupTitle())", "Title", "GetToastPopupTitle() = Title\n"},
        {"(GetToastPopupDescription())", "A longer description", "GetToastPopupDescription() = A longer description\n"},
        {"(GetToastPopupIcon())", "toast_icon", "GetToastPopupIcon() = toast_icon\n"},
    });
    // The wider of the two texts.
    const int width = std::stoi(Eval("(GetToastPopupWidth())"));
    EXPECT_EQ(std::stoi(Eval("(GetTextWidth(\"A longer description\", 0, 0.315))")), width);
    toast = savedToast;
    // Before this the lobby was not active and 18 players fitted. Now its one member is counted
    // against a limit of 0 players, so the switch is refused.
    g_lobbyData.active = true;
    EXPECT_EQ("0", Eval("(CanSwitchToLobby(0, 4))")) << "the active lobby has one member";
    // The id text was read while signed in. After signing out the same text no longer counts as
    // the own id and gives 0 instead of 255.
    signIn.signOut();
    EXPECT_EQ("0", Eval("(IsSignedIn())"));
    EXPECT_EQ("0", Eval("(GetMutedStatus(\"" + own + "\"))")) << "no own id while signed out";
    LocTest_ForgetAssets();
}

// Adds a menu of two items, owner and other, for functions that look items up by name. The
// evaluation is given an item, reaches the menu through its parent and searches the menu's list
// from there.
class ExpressionItemState : public ExpressionState {
protected:
    void SetUp() override
    {
        ExpressionState::SetUp();
        m_items[0].window.name = "owner";
        // The numbers are x, y, width and height. The two items differ in width and height, so an
        // answer shows which item was measured.
        m_items[0].window.rect = {10.0f, 20.0f, 120.0f, 30.0f, 0, 0};
        m_items[1].window.name = "other";
        m_items[1].window.rect = {0.0f, 0.0f, 50.0f, 40.0f, 0, 0};
        // As a parsed item: every visibility bit allowed, whatever the client's bits are.
        m_items[0].hideBits = m_items[1].hideBits = ~0ull;
        m_list[0] = &m_items[0];
        m_list[1] = &m_items[1];
        // The menu takes an array of pointers to items, which is why m_list stands between the
        // menu and the items.
        m_menu.items = m_list;
        m_menu.itemCount = 2;
        m_items[0].parent = m_items[1].parent = &m_menu;
    }
    MenuDef m_menu{};
    ItemDef m_items[2]{};
    ItemDef *m_list[2]{};
};

TEST_F(ExpressionItemState, MenuItemsAndFeeders)
{
    // All rows are evaluated for the first item. One argument to GetUIRect is a side of that item,
    // 120 for its width; two arguments name another item first, 40 for the height of other. An
    // unknown name or side gives 0. The feeder questions tell an item that is not a list box apart
    // from one that cannot be found.
    Check(
        {
            {"(GetUIRect(\"W\"))", "120.000000", nullptr},
            {"(GetUIRect(\"other\", \"h\"))", "40.000000", nullptr},
            {"(GetUIRect(\"missing\", \"h\"))", "0.000000", nullptr},
            {"(GetUIRect(\"z\"))", "0.000000", nullptr},
            {"(HasFocus(\"nothing\"))", "0", nullptr},
            {"(IsCompositeValid(5))", "0", nullptr},
            {"(GetFeederCount(\"other\"))", "0", "UI Expression Error: Item other is not a listbox in GetFeederCount()\n"},
            {"(GetFeederCount(\"missing\"))", "0", "UI Expression Error: Unable to find item missing in GetFeederCount()\n"},
            {"(GetMapIndexByName(\"other\"))", "0", "Expected 2 parameters to GetMapIndexByName( <feeder name>, <map name> )\n"},
            {"(GetGamemodeIndexByName(\"missing\", \"dm\"))", "0", "Unable to find item missing in GetFeederCount()\n"},
            {"(GetTextWidth(\"a\"))", "0", "Expected 3 parameters to GetTextWidth()\n"},
            {"(GetFeederData(\"count\"))", "0", nullptr},
            {"(IsVisible(\"other\"))", "0", nullptr},
            {"(IsVisible(\"nothing\"))", "0", nullptr},
            {"(MenuIsOpen(\"nomenu\"))", "0", nullptr},
            {"(MenuIsOpen(3))", "0", " Must use a string as the name of a menu, not a Int\n"},
            {"(GetImageWidth(\"white\"))", "0.000000", nullptr},
        },
        &m_items[0]);
    // Focus is given while the item is still hidden, to show that the flag alone is not enough.
    Window_AddDynamicFlags(0, &m_items[1].window, WF_HASFOCUS);
    EXPECT_EQ("0", Eval("(HasFocus(\"other\"))", nullptr, &m_items[0])) << "a hidden item has no focus";
    Window_AddDynamicFlags(0, &m_items[1].window, WF_VISIBLE);
    EXPECT_EQ("1", Eval("(IsVisible(\"other\"))", nullptr, &m_items[0]));

    // The map list's rows: a map found by its display name, one not in it gives row 0.
    listBoxDef list{};
    // Feeder 1 is the map list, so the number of rows is the number of maps set below.
    list.feeder = 1.0f;
    focusItemDef focus{};
    // The list box is reached through a chain: the item points to the text data, that to the focus
    // data, and that to the list box. All three are local variables, so the item lets go of them
    // before the function ends.
    focus.focusTypeData.listBox = &list;
    textDef text{};
    text.textTypeData.focusItem = &focus;
    m_items[1].type = m_items[1].dataType = ITEM_TYPE_LISTBOX;
    m_items[1].typeData.text = &text;
    // The list is searched by display name: MPUI_TWO stands in entry 1 and is found as row 1.
    I_strlcpy(g_uiGameInfo.maps[0].displayName, "MPUI_ONE", sizeof(g_uiGameInfo.maps[0].displayName));
    I_strlcpy(g_uiGameInfo.maps[1].displayName, "MPUI_TWO", sizeof(g_uiGameInfo.maps[1].displayName));
    g_uiGameInfo.mapCount = 2;
    EXPECT_EQ("2", Eval("(GetFeederCount(\"other\"))", nullptr, &m_items[0]));
    EXPECT_EQ("1", Eval("(GetMapIndexByName(\"other\", \"MPUI_TWO\"))", nullptr, &m_items[0]));
    EXPECT_EQ("0", Eval("(GetMapIndexByName(\"other\", \"MPUI_NONE\"))", nullptr, &m_items[0]));
    EXPECT_EQ("0", Eval("(GetGamemodeIndexByName(\"other\", \"dm\"))", nullptr, &m_items[0]));
    // The game info is global, so the two maps are removed once the list questions are done.
    UI_ClearGameInfo();
    // The item goes back to its plain type together with the cleared pointer, so the focus
    // questions below do not treat it as a list box.
    m_items[1].type = m_items[1].dataType = 0;
    m_items[1].typeData.text = nullptr;
    Window_AddDynamicFlags(0, &m_items[1].window, WF_HASFOCUS);
    EXPECT_EQ("1", Eval("(HasFocus(\"OTHER\"))", nullptr, &m_items[0]));
    // The menu has a focus flag of its own; item focus is asked with HasFocus and menu focus with
    // MenuHasFocus.
    Window_AddDynamicFlags(0, &m_menu.window, WF_HASFOCUS);
    EXPECT_EQ("1", Eval("(MenuHasFocus())", nullptr, &m_items[0]));
}

TEST_F(ExpressionState, PlayerStatsContractsAndLeaderboards)
{
    uint8_t *buffer = InstallEmptyStats();
    // The position of the points value is found once and then used with the buffer to write 250,
    // the number that several functions below have to agree on.
    const ddlState_t points = PlayerStatValue("VRNPOINTS");
    ddlState_t root;
    ddlState_t clanName;
    ASSERT_TRUE(LiveStats_GetStatsDDLState(&root));
    // The clan name lies two parts deep, next to the root and not under PlayerStatsList, which
    // tests a path of another length and a text value.
    ASSERT_TRUE(DDL_MoveToPath(&root, &clanName, 2, "clanTagStats", "clanName"));
    DDL_SetUInt(&points, 250, buffer);
    DDL_SetString(&clanName, "abc", buffer);
    // The numeric value is reached by a full path and by its name alone. A change can be given for
    // a number, here the full 250, but not for the clan name, which gives -1. An unknown path
    // answers 0 with a DDL message. Contracts and clans have no data here, so their texts are
    // empty, their numbers 0 and their index lookups -1.
    Check({
        {"(GetDStat(\"PlayerStatsList\", \"VRNPOINTS\", \"statValue\"))", "250", nullptr},
        {"(lbGetStat(\"PlayerStatsList\", \"VRNPOINTS\", \"statValue\"))", "250", nullptr},
        {"(GetStatByName(\"VRNPOINTS\"))", "250", nullptr},
        {"(GetLowestLocalCP())", "250", nullptr},
        {"(GetDStat(\"clanTagStats\", \"clanName\"))", "abc", nullptr},
        {"(lbGetDeltaStat(\"clanTagStats\", \"clanName\"))", "-1", nullptr},
        {"(lbGetDeltaStat(\"PlayerStatsList\", \"VRNPOINTS\", \"statValue\"))", "250", nullptr},
        {"(GetDStatArrayCount(\"unlocks\"))", "20", nullptr},
        {"(GetDStat(\"nothing\"))", "0", "DDL: Could not find member name."},
        {"(lbGetDeltaStat(\"nothing\"))", "-1", nullptr},
        {"(GetStatForFriendOrSelf(0, \"PlayerStatsList\", \"VRNPOINTS\", \"statValue\"))", "250", nullptr},
        {"(lbGetCache(1, 2))", "-1", "Expected 1 parameters to lbGetCache( colIndex )\n"},
        {"(lbGetCache(0))", "-1", nullptr},
        {"(lbGetSBStat(\"score\"))", "-1", nullptr},
        {"(GetCareerDStat(\"kills\"))", "0", nullptr},
        {"(GetContractName(3))", "", nullptr},
        {"(GetContractDesc(3))", "", nullptr},
        {"(GetContractExpirationType(3))", "", nullptr},
        {"(GetContractRewardText(1, 2))", "", nullptr},
        {"(GetClanRank(1))", "", nullptr},
        {"(GetClanShortDescription(1))", "", nullptr},
        {"(GetClanLongDescription(1))", "", nullptr},
        {"(GetClanDateFounded(1))", "", nullptr},
        {"(GetContractProgress(1))", "0", nullptr},
        {"(GetContractRequiredCount(1))", "0", nullptr},
        {"(GetContractCost(1))", "0", nullptr},
        {"(IsContractActive(1))", "0", nullptr},
        {"(IsContractInProgress(1))", "0", nullptr},
        {"(IsContractExpired(1))", "0", nullptr},
        {"(IsContractComplete(1))", "0", nullptr},
        {"(GetContractCombatTimeLeft(1))", "0", nullptr},
        {"(IsContractLocked(1))", "0", nullptr},
        {"(GetTimesContractPurchased(1))", "0", nullptr},
        {"(GetTimesContractPurchasable(1))", "0", nullptr},
        {"(GetContractCooldownTime(1))", "0", nullptr},
        {"(GetRemainingContractCooldownTime(1))", "0", nullptr},
        {"(GetContractUnlockLevel(1))", "0", nullptr},
        {"(GetContractExpirationData(1))", "0", nullptr},
        {"(GetIndexForActiveContract(1))", "-1", nullptr},
        {"(GetIndexForNthActiveContract(1))", "-1", nullptr},
        // A missing argument is the int 0 the pop hands over.
        {"(GetContractName())", "", " Invalid operation - missing parameter"},
    });
    // One column is filled and counted, so column 0 gives its value and column 1 lies beyond the
    // count, even though the array itself has room.
    g_liveMenuState.leaderboardCache[0] = 12;
    g_liveMenuState.leaderboardCacheCount = 1;
    EXPECT_EQ("12", Eval("(lbGetCache(0))"));
    EXPECT_EQ("-1", Eval("(lbGetCache(1))")) << "beyond the cache's columns";
    LiveStorage_ClearStats(0);
}

// A menu whose items show and hide, and whose texts change, with the party, stats and theater
// stand-ins, painted by the menu frame.
class ExpressionMenuFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The menu environment is set up first, since the dvars below are registered and set
        // inside it.
        m_env.SetUp();
        Dvar_RegisterBool("ui_drawOldUI", true, 0, "Draw the old UI");
        Dvar_RegisterFloat("ui_animSpeedScale", 1.0f, 0.001f, 1000.0f, 0, "Scales the UI animation speed.");
        // Set by name after registration, because a dvar that already exists may hold a value from
        // an earlier test.
        Dvar_SetFromStringByName("ui_drawOldUI", "1");
        Dvar_SetFromStringByName("ui_animSpeedScale", "1");
        ResetStandIns();
    }
    void TearDown() override
    {
        ResetStandIns();
        m_env.TearDown();
    }
    // Paints one frame and keeps just its drawing: the recorder is emptied first, so a count of 0
    // means the text was not drawn this time. The clock moves by 16 milliseconds, about one frame
    // at 60 a second.
    void Frame()
    {
        m_draws.Clear();
        m_clock.Advance(16);
        Menu_PaintAll(0, &uiInfoArray);
    }

    EngineTestClock m_clock{10000};
    UiDrawRecorder m_draws;
    MenuTestEnv m_env;
};

TEST_F(ExpressionMenuFrame, ItemsFollowThePartyTheTheaterAndTheStats)
{
    // Three items cover three cases: one shown by a condition with fixed text, one with a
    // condition and a computed text, and one that is shown throughout with a computed number.
    // Adding 1000 makes the last text long enough to be told apart from other digits and proves
    // that the expression was calculated.
    MenuList *list = m_env.Parse(
        "menuDef { name lobbyinfo rect 0 0 640 480 visible 1 "
        "itemDef { name lobby type 1 rect 10 10 100 20 forecolor 1 1 1 1 visible when ( InLobby() ) text \"LOBBY\" } "
        "itemDef { name film type 1 rect 10 40 100 20 forecolor 1 1 1 1 visible when ( IsDemoPlaying() ) "
        "exp text ( GetDemoTitleName() ) } "
        "itemDef { name points type 1 rect 10 70 100 20 forecolor 1 1 1 1 visible 1 "
        "exp text ( GetLowestLocalCP() + 1000 ) } }");
    ASSERT_TRUE(list);
    ASSERT_EQ(1, list->menuCount);
    // The list has to be added to the context before a menu in it can be opened by name.
    Menus_AddList(0, &uiInfoArray, list, 0);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "lobbyinfo");

    Frame();
    EXPECT_EQ(0, m_draws.CountText("LOBBY"));
    EXPECT_EQ(0, m_draws.CountText("Finale"));
    // Without statistics the points count as 0, so 0 + 1000 is drawn.
    EXPECT_EQ(1, m_draws.CountText("1000"));

    // The state changes between two frames and the menu stays open, so the items must evaluate
    // their conditions again for each frame.
    g_lobbyData.inParty = true;
    std::snprintf(demo.footer.info.name, sizeof(demo.footer.info.name), "%s", "Finale");
    Demo_SetState(DEMO_STATE_PLAYING);
    Frame();
    EXPECT_EQ(1, m_draws.CountText("LOBBY"));
    EXPECT_EQ(1, m_draws.CountText("Finale"));

    uint8_t *buffer = InstallEmptyStats();
    const ddlState_t points = PlayerStatValue("VRNPOINTS");
    DDL_SetUInt(&points, 75, buffer);
    // The film's title is still set; the text disappears because the condition on the item fails,
    // not because there is nothing to write.
    Demo_SetState(DEMO_STATE_IDLE);
    Frame();
    EXPECT_EQ(0, m_draws.CountText("Finale"));
    // 75 points + 1000, read from the statistics installed since the last frame.
    EXPECT_EQ(1, m_draws.CountText("1075"));
    demo.footer = DemoFooter{};
    LiveStorage_ClearStats(0);
}

// Items, attachments, unlocks, loadouts, clan tag features and emblems over the unlockables'
// fixture tables, an emblem set built here and controller 0's stats.
class ExpressionUnlockables : public UnlockablesTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because Load and GiveStats, both inherited from it, build
        // on what it prepares.
        UnlockablesTest::SetUp();
        Load();
        GiveStats();
        Expression_Init();
        Expression_Shutdown();
        s_now = 100000;
        Sys_SetTestClock(TestNow);
        m_used = Com_LocalClient_IsBeingUsed(0);
        // Controller 0 counts as in use here, since questions about all local clients skip a
        // client that is not.
        Com_LocalClient_SetBeingUsed(0, true);
        Live_ResetMenuState();
    LiveStats_ResetUnlocks();
        UI_EmblemEditorReset();
        SEH_InitLanguage();
        LocTest_SetWarnings(false, false);
        // Bound after the editor has been reset, so the editor starts each test empty and with the
        // set already in place.
        BindEmblems();
    }
    void TearDown() override
    {
        // The bound set belongs to m_emblems, a member of this fixture, so it is released before
        // anything else is taken down.
        BG_EmblemsSetEmblemSet(nullptr);
        UI_EmblemEditorReset();
        Live_ResetMenuState();
    LiveStats_ResetUnlocks();
        Com_LocalClient_SetBeingUsed(0, m_used);
        Sys_SetTestClock(nullptr);
        Expression_Shutdown();
        LocTest_ForgetAssets();
        UnlockablesTest::TearDown();
    }
    // Icons 0 to 3: free, costing 10, waiting for 5 bought icons, and locked below rank 5; a free
    // background with a material and one of cost 5 waiting for 2 bought backgrounds; three layers,
    // the second costing 100, the last from rank 5; two categories.
    void BindEmblems()
    {
        // The sixth number of each icon, 30, 20, 10 and 0, shapes the filtered order: the filter
        // gives icon 2 with 10 first and icon 3 with 0 last, so a list in plain index order would
        // fail.
        m_emblems.Icons({{1.0f, 0, 0, 0, 0, 30, 0, 0}, {0.0f, 10, 0, 0, 0, 20, 0, 0}, {0.0f, 0, 0, 0, 5, 10, 0, 0}, {0.0f, 0, 5, 0, 0, 0, 0, 0}});
        m_emblems.Backgrounds({{0, 0, 0, 0, {0, 0}}, {5, 0, 0, 2, {0, 0}}});
        // One layer of each kind: free, for sale, and locked by rank. With one layer bought, the
        // three states expected later are 3, 1 and 0.
        m_emblems.Layers({{0, 0}, {100, 0}, {0, 5}});
        m_emblems.Categories({"people", "shapes"});
        // Filling the builder does not yet affect the game; binding hands the finished set over.
        m_emblems.Bind();
    }

    EmblemSetBuilder m_emblems;
    bool m_used = false;
};

TEST_F(ExpressionUnlockables, ItemsAttachmentsAndClanTagFeatures)
{
    // Two weapons with one other item between them. Counting weapons has to skip the middle entry,
    // so the number of unlocked weapons is 2 and not 3.
    g_liveStatsUnlocks.unlockedItems[0] = ITEM_SMG;
    g_liveStatsUnlocks.unlockedItems[1] = ITEM_GUNFIGHTER;
    g_liveStatsUnlocks.unlockedItems[2] = ITEM_PISTOL;
    g_liveStatsUnlocks.unlockedItemCount = 3;
    Dvar_RegisterInt("uiscript_debug", 0, 0, 2, 0, "spam debug info for the ui script");
    Dvar_SetFromStringByName("uiscript_debug", "1");
    // The tables here hold real items, so valid indices give real answers and 300 lies beyond the
    // items. In the joined attachment text a separator stands before each name, and attachment 30,
    // which does not exist, adds nothing: 0 and 30 give one name, 30 and 40 an empty text.
    // GetAttachmentDesc and GetAttachmentsFormatted trace under the names GetAttachmentName and
    // GetWeaponFullName.
    CheckCases(
        {
            {"(IsItemLocked(1))", "0", "IsItemLocked() = 0\n"},
            {"(IsItemLocked(300))", "1", nullptr},
            {"(IsItemLockedForAll(1))", "0", "IsItemLockedForAll() = 0\n"},
            {"(IsItemDualWieldLocked(1))", "1", "IsItemDualWieldLocked() = 1\n"},
            {"(IsItemDualWieldLocked(2))", "0", nullptr},
            {"(IsItemDualWieldPurchased(2))", "0", "IsItemDualWieldPurchased() = 0\n"},
            {"(IsItemNew(1))", "1", "IsItemNew() = 1\n"},
            {"(IsItemNew(300))", "0", nullptr},
            {"(IsItemGroupNew(\"weapon_smg\"))", "1", "IsItemGroupNew() = 1\n"},
            {"(IsItemGroupNew(\"\"))", "0", nullptr},
            {"(GetNumWeaponUnlocks())", "2", nullptr},
            {"(GetNumFeatureUnlocks())", "0", nullptr},
            {"(GetAttachmentName(30))", "", "GetAttachmentName() = \n"},
            {"(GetAttachmentName(-1))", "", nullptr},
            {"(GetAttachmentImage(30))", "", "GetAttachmentImage() = \n"},
            {"(GetAttachmentDesc(-5))", "", "GetAttachmentName() = \n"},
            {"(GetAttachmentName(0))", "display_acog", "GetAttachmentName() = display_acog\n"},
            {"(GetAttachmentsFormatted(0, 30))", " / display_acog", "GetWeaponFullName() =  / display_acog\n"},
            {"(GetAttachmentsFormatted(30, 40))", "", "GetWeaponFullName() = \n"},
            {"(IsAttachmentAllowedOnItemIndex(1, \"GRIP\"))", "1", "IsAttachmentAllowedOnItemIndex() = 1\n"},
            {"(IsAttachmentAllowedOnItemIndex(2, \"silencer\"))", "0", nullptr},
            {"(IsAttachmentAllowedOnItemIndex(1))", "0", "Expected 2 parameters to IsAttachmentAllowedOnItemIndex()\n"},
            {"(GetWeaponOptionName(-1))", "", "GetWeaponOptionName() = \n"},
            {"(GetWeaponOptionImage(100000))", "", "GetWeaponOptionImage() = \n"},
            {"(GetWeaponOptionGroupIndex(0, 6))", "-1", "Unrecognized weapongroup 6\n"},
            {"(GetWeaponOptionGroupIndex(0))", "0", "Expected 2 parameters to GetWeaponOptionGroupIndex()\n"},
            {"(GetClanTagFeatureName(3))", "tag_gold", "GetClanTagFeatureName() = tag_gold\n"},
            {"(GetClanTagFeatureName(300))", "", nullptr},
            {"(GetClanTagFeatureCost(3))", "5", "GetClanTagFeatureCost() = 5\n"},
            {"(GetClanTagFeaturePlevel(7))", "2", "GetClanTagFeaturePlevel() = 2\n"},
            {"(IsClanTagFeatureLocked(7))", "1", "IsClanTagFeatureLocked() = 1\n"},
            {"(IsClanTagFeatureLocked(0))", "0", nullptr},
            {"(IsClanTagFeaturePurchased(0))", "1", "IsClanTagFeaturePurchased() = 1\n"},
            {"(IsClanTagFeaturePurchased(3))", "0", nullptr},
        });
    // The item was open in the table; taking the one local client out of use turns the same
    // question around.
    Com_LocalClient_SetBeingUsed(0, false);
    EXPECT_EQ("1", EvalText("(IsItemLockedForAll(1))", nullptr, nullptr)) << "local client 0 not in use";
    Dvar_SetFromStringByName("uiscript_debug", "0");
}

TEST_F(ExpressionUnlockables, ItemsUnlocksAndLoadouts)
{
    // The three places take the left button, the faction's localized name and the right button, so
    // the order in the result follows this text.
    LocTest_LinkLocalize("MPUI_CAC_FACTION_NAME_WITH_BUTTONS", "&&1 &&2 &&3");
    LocTest_LinkLocalize("FACTION_SEALS", "Seals");
    g_liveStatsUnlocks.unlockedItems[0] = ITEM_SMG;
    g_liveStatsUnlocks.unlockedItems[1] = ITEM_GUNFIGHTER;
    g_liveStatsUnlocks.unlockedItems[2] = ITEM_PISTOL;
    g_liveStatsUnlocks.unlockedItemCount = 3;
    // 0x4 is bit 2, so attachment 2 of this item is new and attachment 1 is not.
    g_liveStatsUnlocks.recentAttachmentMask[ITEM_SMG] = 0x4;
    g_liveStatsUnlocks.recentUnlockCount = 3;
    // Loadout 1 carries the second submachine gun in its primary slot. Its item index is 8, which
    // is why the questions below expect 8 there.
    SetSlot(1, 0, ITEM_SMG_TWO);
    m_tables.Table("mp/classbonustable.csv", {{"stats", ""}, {"0", ""}});
    // Weapon number 1 in the list of unlocked items is item 2, the pistol, because the entry
    // between the two guns is no weapon; a number past the end or below 0 gives 0. Types count in
    // the loadout questions: item 8 given as text is not found equipped, and the slot has to be
    // named, since primary gives 8 but the number 0 gives 0.
    CheckCases({
        {"(GetItemRef(1))", "smg_one", nullptr},
        {"(GetItemRef(300))", "", nullptr},
        {"(GetItemName(1))", "SMG_ONE", nullptr},
        {"(GetItemImage(1))", "image_SMG_ONE", nullptr},
        {"(GetItemImage(0))", "image_weapon_null", nullptr},
        {"(GetItemImage(300))", "", nullptr},
        {"(GetItemDesc(300))", "", nullptr},
        {"(GetItemUnlockLevel(1))", "0", nullptr},
        {"(GetItemUnlockPLevel(300))", "0", nullptr},
        {"(GetItemMomentumCost(300))", "0", nullptr},
        {"(GetItemAllocationCost(1))", "1", nullptr},
        {"(GetItemCost(11))", "3", nullptr},
        {"(GetItemCost(300))", "0", nullptr},
        {"(GetItemDualWieldCost(2))", "4", nullptr},
        {"(GetItemCount(300))", "-1", nullptr},
        {"(GetItemDualWieldIndex(2))", "3", nullptr},
        {"(GetItemDualWieldIndex(1))", "-1", nullptr},
        {"(GetItemDualWieldBaseIndex(3))", "2", nullptr},
        {"(ItemHasDualWield(2))", "1", nullptr},
        {"(ItemIsDualWield(3))", "1", nullptr},
        {"(ItemIsDualWield(2))", "0", nullptr},
        {"(GetItemGroup(2))", "weapon_pistol", nullptr},
        {"(GetItemGroup(300))", "", nullptr},
        {"(GetItemIndex(\"smg_two\"))", "8", nullptr},
        {"(GetItemIndex(\"nothing\"))", "-1", nullptr},
        {"(GetItemGroupByIndex(5))", "weapon_pistol", nullptr},
        {"(GetItemGroupByIndex(20))", "", nullptr},
        {"(GetUnlockIndexFromGroupName(\"weapon_pistol\"))", "0", nullptr},
        {"(GetUnlockLocString(5))", "MPUI_GUNS", nullptr},
        {"(GetUnlockLocString(14))", "", nullptr},
        {"(IsItemPurchased(11))", "0", nullptr},
        {"(GetWeaponOptionUnlockLvl(-1))", "0", nullptr},
        {"(GetWeaponOptionUnlockPLevel(100000))", "0", nullptr},
        {"(HasRecentItemAttachmentsUnlocked(1))", "1", nullptr},
        {"(HasRecentItemAttachmentsUnlocked(64))", "0", nullptr},
        {"(IsItemAttachmentRecentlyUnlocked(1, 2))", "1", nullptr},
        {"(IsItemAttachmentRecentlyUnlocked(1, 1))", "0", nullptr},
        {"(IsItemAttachmentRecentlyUnlocked(1))", "0", "Expected 2 parameters to IsItemAttachmentRecentlyUnlocked()\n"},
        {"(GetUnlockedWeaponItemIndex(1))", "2", nullptr},
        {"(GetUnlockedWeaponItemIndex(5))", "0", nullptr},
        {"(GetUnlockedWeaponItemIndex(-1))", "0", nullptr},
        {"(GetUnlockedFeatureItemIndex(0))", "0", nullptr},
        {"(GetCacFactionNameWithButtons(\"FACTION_SEALS\"))", "^BBUTTON_LB_LEFT^ Seals ^BBUTTON_LB_RIGHT^", nullptr},
        {"(GetRecentUnlocks(9))", "3", nullptr},
        {"(GetNumItemGroups())", "20", nullptr},
        {"(GetNumBulletWeapons())", "64", nullptr},
        {"(GetNumSortedItemsEquipped())", "0", nullptr},
        {"(GetItemAttachment(1, 2))", "12", nullptr},
        {"(GetItemAttachment(1))", "0", "Expected 2 parameters to GetItemAttachment()\n"},
        {"(GetNumItemAttachmentsWithAttachPoint(1))", "0", "Expected 2 parameters to GetNumItemAttachmentsWithAttachPoint()\n"},
        {"(GetNumItemAttachmentsWithAttachPoint(300, 1))", "0", nullptr},
        {"(GetDefaultClassSlot(\"CLASS_SNIPER\", \"primary\"))", "0", nullptr},
        {"(GetDefaultClassSlot(\"nothing\"))", "0", "Expected 2 parameters to GetDefaultClassSlot()\n"},
        {"(IsItemEquipped(8, 1))", "1", nullptr},
        {"(IsItemEquipped(1, 1))", "0", nullptr},
        {"(IsItemEquipped(\"8\", 1))", "0", nullptr},
        {"(IsItemEquipped(8))", "0", "UI Expression Error: Expected 2 parameters to IsItemEquipped()\n"},
        {"(GetCACItemIndex(1, \"primary\"))", "8", nullptr},
        {"(GetCACItemIndex(1, 0))", "0", nullptr},
        {"(GetCACItemIndex(0))", "0", "Expected 2 parameters to getCACItemIndex()\n"},
        {"(GetClassBonus(\"class_smg\"))", "0", nullptr},
        {"(GetClassBonus(1, 2))", "0", "Expected 1 params to function GetClassBonus, found 2\n"},
    });
}

TEST_F(ExpressionUnlockables, EmblemLayersIconsBackgroundsAndFilters)
{
    LocTest_LinkLocalize("MENU_EMBLEM_UNLOCKED", "Unlocked");
    LocTest_LinkLocalize("EM_CATEGORY_ALL", "All");
    LocTest_LinkLocalize("PERKS_UNLOCKED_AT_LV", "Unlocked at level &&1");
    // One bought layer covers layer 0. Layer 1 is then for sale, and there is no free bought layer
    // to duplicate into.
    SetStat({"emblemStats", "layersPurchased"}, 1);
    // The editor's state is written directly and not through commands, so the test can select
    // layer 2, which is still locked by rank.
    g_emblemEditor.selectedLayer = 2;
    g_emblemEditor.backgroundId = 1;
    g_emblemEditor.emblem.layers[0].icon = 0;
    // Icon states: 4 for no icon, 3 for free, 2 for for sale, 1 for locked by rank, 0 for waiting
    // on other purchases, whose name is hidden as classified. Rank 5 is shown to the player as
    // level 6. In the grid rows, up and down stop at the edge of the page, so 1 stays at 1 and 4
    // at 4, while paging from 7 wraps around to 1; an unknown direction leaves the place as it is.
    CheckCases({
        {"(EmblemSelectedLayer())", "2", nullptr},
        {"(GetSelectedEmblemLayer())", "2", nullptr},
        {"(EmblemSelectedBackground())", "1", nullptr},
        {"(EmblemBackgroundCount())", "2", nullptr},
        {"(EmblemPurchasedLayerCount())", "1", nullptr},
        {"(EmblemIsModified())", "0", nullptr},
        {"(EmblemLayerName(0))", "icon_0", nullptr},
        {"(EmblemLayerName(1))", "", nullptr},
        {"(EmblemLayerState(0))", "3", nullptr},
        {"(EmblemLayerState(1))", "1", nullptr},
        {"(EmblemLayerState(2))", "0", nullptr},
        {"(EmblemLayerCanOutline(0))", "1", nullptr},
        {"(EmblemLayerCanOutline(1))", "0", nullptr},
        {"(EmblemLayerCanDuplicate(0))", "0", nullptr},
        {"(EmblemLayerCost(1))", "100", nullptr},
        {"(EmblemLayerCost(9))", "0", nullptr},
        {"(EmblemLayerUnlockLevel(2))", "5", nullptr},
        {"(EmblemIconName(0))", "icon_0", nullptr},
        {"(EmblemIcon(0))", "icon_0", nullptr},
        {"(EmblemIconName(2))", "@MENU_CLASSIFIED", nullptr},
        {"(EmblemIconName(99))", "", nullptr},
        {"(EmblemIconUnlockDesc(3))", "Unlocked at level 6", nullptr},
        {"(EmblemIconCost(1))", "10", nullptr},
        {"(EmblemIconCost(99))", "-1", nullptr},
        {"(EmblemIconCost(32768))", "-1", nullptr},
        {"(EmblemIconState(-1))", "4", nullptr},
        {"(EmblemIconState(0))", "3", nullptr},
        {"(EmblemIconState(1))", "2", nullptr},
        {"(EmblemIconState(2))", "0", nullptr},
        {"(EmblemIconState(3))", "1", nullptr},
        {"(EmblemBackgroundIsLocked(0))", "0", nullptr},
        {"(EmblemBackgroundIsLocked(1))", "1", nullptr},
        {"(EmblemBackgroundIsLocked(3))", "1", nullptr},
        {"(EmblemBackgroundIsClassified(1))", "1", nullptr},
        {"(EmblemBackgroundIsClassified(0))", "0", nullptr},
        {"(EmblemBackgroundIsPurchased(0))", "1", nullptr},
        {"(EmblemBackgroundIsPurchased(1))", "0", nullptr},
        {"(EmblemBackgroundMaterial(0))", "emblem_bg_0", nullptr},
        {"(EmblemBackgroundMaterial(1))", "", nullptr},
        {"(EmblemBackgroundName(0))", "bg_0", nullptr},
        {"(EmblemBackgroundName(1))", "MENU_CLASSIFIED", nullptr},
        {"(EmblemBackgroundUnlockDesc(-1))", nullptr, nullptr},
        {"(EmblemBackgroundCost(1))", "5", nullptr},
        {"(EmblemBackgroundCost(3))", "-1", nullptr},
        {"(EmblemPlayerBackgroundMaterial(1, 2))", "emblem_bg_default", nullptr},
        {"(EmblemPlayerBackgroundMaterial(1))", "", nullptr},
        {"(EmblemStateDisplay(1))", "Unlocked", nullptr},
        {"(EmblemStateDisplay(5))", "Unlocked", nullptr},
        {"(EmblemCategoryDisplay(0))", "All (4)", nullptr},
        {"(EmblemFilterCount(0, 0))", "4", nullptr},
        {"(EmblemFilterCount(1))", "0", nullptr},
        {"(EmblemFilterIconID(0, 0, 0))", "2", nullptr},
        {"(EmblemFilterIconID(0, 0, 3))", "3", nullptr},
        {"(EmblemFilterIconID(0, 0))", "0", nullptr},
        // Grid moves over pages of 2 x 3 cells among 10 items.
        {"(GridMove(2, 3, 10, 9, \"right\"))", "3", nullptr},
        {"(GridMove(2, 3, 10, 0, \"left\"))", "8", nullptr},
        {"(GridMove(2, 3, 10, 1, \"up\"))", "1", nullptr},
        {"(GridMove(2, 3, 10, 4, \"UP\"))", "1", nullptr},
        {"(GridMove(2, 3, 10, 1, \"down\"))", "4", nullptr},
        {"(GridMove(2, 3, 10, 4, \"down\"))", "4", nullptr},
        {"(GridMove(2, 3, 10, 7, \"page_right\"))", "1", nullptr},
        {"(GridMove(2, 3, 10, 1, \"page_left\"))", "7", nullptr},
        {"(GridMove(2, 3, 10, 1, \"sideways\"))", "1", nullptr},
        {"(GridMove(0, 3, 10, 7, \"down\"))", "0", nullptr},
        {"(GridMove(2, -1, 10, -2147483647 - 1, \"down\"))", "0", nullptr},
    });
    // A bought empty layer beside a used one can be duplicated into.
    SetStat({"emblemStats", "layersPurchased"}, 2);
    // Buying layer 1 without giving it an icon moves its state from 1 to 2, and layer 0 now has a
    // place for its copy.
    EXPECT_EQ("2", EvalText("(EmblemLayerState(1))", nullptr, nullptr)) << "bought but empty";
    EXPECT_EQ("1", EvalText("(EmblemLayerCanDuplicate(0))", nullptr, nullptr));
    // Without a bound set every answer is its fallback.
    BG_EmblemsSetEmblemSet(nullptr);
    // The editor still holds background 1 and icon 0 on layer 0, but without a set no index can be
    // checked, so the answers are the ones for nothing at all.
    EXPECT_EQ("-1", EvalText("(EmblemSelectedBackground())", nullptr, nullptr));
    EXPECT_EQ("0", EvalText("(EmblemBackgroundCount())", nullptr, nullptr));
    EXPECT_EQ("4", EvalText("(EmblemIconState(0))", nullptr, nullptr));
    EXPECT_EQ("-1", EvalText("(EmblemIconCost(1))", nullptr, nullptr));
    EXPECT_EQ("1", EvalText("(EmblemBackgroundIsLocked(0))", nullptr, nullptr));
    EXPECT_EQ("0", EvalText("(EmblemLayerState(0))", nullptr, nullptr));
}

} // namespace

namespace {

// After a migrated level is loaded, the menus wait while the players expected back are at least as
// many as those already in the game; nothing waits while no server runs.
TEST_F(ExpressionState, HostMigrationWaitsForThePlayersExpectedBack)
{
    // The dvar is looked up before it is registered, so one that another test created is used
    // again and keeps its place.
    const dvar_t *running = Dvar_FindByName("sv_running");
    if (!running)
        running = Dvar_RegisterBool("sv_running", false, 0, "Server is running");
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
    // The client arrays have to exist before the next lines write into them; they are freed at the
    // end of the test.
    SV_AllocClientArrays(MAX_CLIENTS);
    svs.clients[0].header.state = CS_ACTIVE;
    // This client has no active state of its own, just a restored one, which marks it as expected
    // back and not as present.
    svs.clients[3].restoredState = CS_ACTIVE;
    EXPECT_EQ("0", Eval("(HostMigrationWaitingForPlayers())")) << "no server runs";
    // One expected against one present counts as waiting, so equal numbers are enough; the second
    // active client below makes it one against two and ends the wait.
    Dvar_SetBoolFromSource(running, true, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ("1", Eval("(HostMigrationWaitingForPlayers())")) << "one in the game, one expected back";
    svs.clients[5].header.state = CS_ACTIVE;
    EXPECT_EQ("0", Eval("(HostMigrationWaitingForPlayers())")) << "more in the game than expected";
    // The server is marked as stopped before its clients are freed, so nothing that asks in
    // between looks into the arrays.
    Dvar_SetBoolFromSource(running, false, DVAR_SOURCE_INTERNAL);
    SV_FreeClientArrays();
    // Clears what is left in the server's static data, including the pointers and counts that
    // belonged to the freed arrays.
    std::memset(&svs, 0, sizeof(svs));
}

} // namespace
