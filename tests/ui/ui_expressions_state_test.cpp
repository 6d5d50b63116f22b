// The built-in functions that read the process, the party and the online user, the theater,
// items and emblems, the HUD, menu items and the stats: one table a family through command text,
// against the stand-ins' recorded state; and a painted menu that follows those functions.
#include <cstdio>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "client/cl_rank.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "live/live_base.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/ddl_builder.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/menu_fixtures.h"
#include "support/rank_tables.h"
#include "support/ui_draw_recorder.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_expressions.h"
#include "ui/ui_feeders.h"
#include "ui/ui_frame.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_services_client.h"
#include "ui/ui_services_emblem.h"
#include "ui/ui_services_online.h"
#include "ui/ui_services_party.h"
#include "ui/ui_services_theater.h"
#include "win32/win_critsect.h"

namespace {

int s_now;
int TestNow()
{
    return s_now;
}

void ResetStandIns()
{
    UI_ResetClientStandIn();
    UI_ResetOnlineStandIn();
    UI_ResetPartyStandIn();
    UI_ResetTheaterStandIn();
    UI_EmblemEditorReset();
    Party_ResetLobbies();
    Demo_SetState(DEMO_STATE_IDLE);
    Live_SetSignedInForTest(0, false);
    Com_GameMode_ResetModes();
    UI_ClearVisibilityBits(0);
    LiveStorage_ClearStats(0);
}

// The lobby dvars are the lobby's (not built here): registered with a neutral default, then set.
void SetFloatDvar(const char *name, float value)
{
    Dvar_RegisterFloat(name, 0.0f, 0.0f, 100.0f, 0, "test");
    Dvar_SetFromStringByName(name, std::to_string(value).c_str());
}

void SetIntDvar(const char *name, int value)
{
    Dvar_RegisterInt(name, 0, -1000, 1000, 0, "test");
    Dvar_SetFromStringByName(name, std::to_string(value).c_str());
}

void Join(PartyData *party, int member, uint64_t xuid, const char *name = "member")
{
    party->members[member].status = PARTY_MEMBER_JOINING + 1;
    party->members[member].xuid = xuid;
    std::snprintf(party->members[member].name, sizeof(party->members[member].name), "%s", name);
}

// Empty stats of the test DDL for controller 0; their buffer.
uint8_t *InstallEmptyStats()
{
    const ddlDef_t *ddl = StatsDdlTest_Install();
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    EXPECT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    return LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL);
}

// The "statValue" of a player stat.
ddlState_t PlayerStatValue(const char *stat)
{
    ddlState_t root{};
    ddlState_t state{};
    EXPECT_TRUE(LiveStats_GetStatsDDLState(&root));
    EXPECT_TRUE(DDL_MoveToPath(&root, &state, 3, "PlayerStatsList", stat, "statValue"));
    return state;
}

struct Case {
    const char *text;
    const char *result;  // null: not checked
    const char *message; // printed text, or null when nothing need be printed
};

class ExpressionState : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        Expression_Init();
        Expression_Shutdown();
        s_now = 100000;
        Sys_SetTestClock(TestNow);
        ResetStandIns();
    }
    void TearDown() override
    {
        ResetStandIns();
        Sys_SetTestClock(nullptr);
        Expression_Shutdown();
    }
    static std::string Eval(const std::string &text, std::string *printed = nullptr, ItemDef *item = nullptr)
    {
        alignas(4) static char scratch[EXPRESSION_SCRATCH_SIZE];
        FilesPrintCapture prints;
        const char *cursor = text.c_str();
        const std::string result =
            Expression_EvaluateRuntimeText(0, reinterpret_cast<itemDef *>(item), &cursor, scratch, sizeof(scratch));
        if (printed)
            *printed = prints.Stop();
        return result;
    }
    static void Check(const std::vector<Case> &cases, ItemDef *item = nullptr)
    {
        for (const Case &c : cases) {
            // Past the message flood limit of the previous row.
            s_now += 10000;
            std::string printed;
            const std::string result = Eval(c.text, &printed, item);
            if (c.result) {
                EXPECT_EQ(c.result, result) << c.text;
            }
            if (c.message) {
                EXPECT_NE(std::string::npos, printed.find(c.message)) << c.text << "\n" << printed;
            }
        }
    }
};

TEST_F(ExpressionState, LocalClientsSessionAndUiState)
{
    UI_GetContext(0)->visibilityBits = 1ull << 63;
    Com_GameMode_SetMode(1, true);
    g_uiClientStandIn.uiActive = true;
    Check({
        {"(IsVisibilityBitSet(63))", "1", nullptr},
        {"(IsVisibilityBitSet(64))", "0", nullptr},
        {"(IsVisibilityBitSet(62))", "0", nullptr},
        {"(IsVisibilityBitSet(63 + 256))", "1", nullptr},
        {"(GameMode_IsMode(33))", "1", "GameMode_IsMode needs a valid gamemode passed in.\n"},
        {"(GameMode_IsMode(0))", "0", "GameMode_IsMode needs a valid gamemode passed in.\n"},
        {"(GameMode_IsMode(1))", "1", nullptr},
        {"(GameMode_IsMode(2))", "0", nullptr},
        {"(GetMachineID())", "????????????????????", nullptr},
        {"(GetCurrentPlatform())", "pc", nullptr},
        {"(GetCurrentExe())", "multiplayer", nullptr},
        {"(MaxRecommendedPlayers())", "18", nullptr},
        {"(GetTimeUntilNewContracts())", "-1", nullptr},
        {"(LbVal())", "0.000000", nullptr},
        {"(IsSplitscreen())", "0", nullptr},
        {"(ui_active())", "1", nullptr},
        {"(IsViewportLarge())", "1", nullptr},
        {"(GetLocalClientNum())", "0", nullptr},
        {"(MenuHasFocus())", "0", nullptr},
        {"(GetUsedControllerCount() <= 1)", "1", nullptr},
        {"(ShowBusyDotsIndicator())", "   ", nullptr},
        {"(IsVisibilityBitSet(1, 2))", nullptr, "expected to find one operand but instead found 2"},
    });
}

TEST_F(ExpressionState, PartyLobbyAndTheSignedInUser)
{
    SetFloatDvar("party_readyPercentRequired", 0.5f);
    SetIntDvar("party_minplayers", 4);
    UI_FeederRegisterDvars();
    Dvar_SetFromStringByName("ui_friendsListOpen", "1");
    g_lobbyData.inParty = true;
    for (int member = 0; member < 3; ++member)
        Join(&g_lobbyData, member, 100 + member);
    g_uiPartyStandIn.memberReady[0] = true;
    g_partyData.inParty = true;
    Join(&g_partyData, 0, 200);
    Join(&g_partyData, 1, 201);
    g_uiPartyStandIn.memberLocal[0] = g_uiPartyStandIn.memberLocal[1] = true;
    g_uiOnlineStandIn.hasFriend = true;
    g_uiOnlineStandIn.friendInfo.xuid = 77;
    g_uiOnlineStandIn.friendInfo.presenceFlags = 0x3;
    Check({
        {"(HowManyReadiesNeeded())", "1", nullptr},
        {"(GetXUID())", "0", nullptr},
        {"(GetXUID_ull())", "0", nullptr},
        {"(GetSelfGamertag())", "", nullptr},
        {"(InLobby())", "1", nullptr},
        {"(AloneInLobby())", "0", nullptr},
        {"(AloneInPartyIgnoreSplitscreen(1))", "1", nullptr},
        {"(AloneInPartyIgnoreSplitscreen(0))", "0", nullptr},
        {"(IsPlayerJoinable(\"77\"))", "1", nullptr},
        {"(IsPlayerInTitle(\"77\"))", "1", nullptr},
        {"(IsPlayerJoinable(\"0\"))", "0", nullptr},
        {"(IsPlayerJoinable(\"101\"))", "0", nullptr},
        {"(PartyMissingMapPackError())", "", nullptr},
        {"(GetClanName())", "", nullptr},
        {"(GetCurrentMapName())", "", nullptr},
        {"(FriendsOnline())", "0", nullptr},
    });
    // The signed-in user's own id (0 for a test sign-in) is never joinable.
    Live_SetSignedInForTest(0, true);
    EXPECT_EQ("0", Eval("(IsPlayerJoinable(\"0\"))"));
    EXPECT_EQ("1", Eval("(IsPlayerJoinable(\"77\"))"));
    Join(&g_lobbyData, 5, 77);
    EXPECT_EQ("0", Eval("(IsPlayerJoinable(\"77\"))")) << "a lobby member is not joined again";
    g_lobbyData.inParty = false;
    EXPECT_EQ("-1", Eval("(HowManyReadiesNeeded())"));
    Dvar_SetFromStringByName("ui_friendsListOpen", "0");
}

TEST_F(ExpressionState, RankNameLooksTheXpUpAsARank)
{
    RankTables tables({{0, 0, 100, ""}, {1, 100, 300, ""}, {2, 300, 1000, "", {{5, "RANK_SERGEANT"}}}}, 10);
    uint8_t *buffer = InstallEmptyStats();
    const ddlState_t xp = PlayerStatValue("RANKXP");
    DDL_SetUInt(&xp, 500, buffer);
    EXPECT_EQ("RANK_SERGEANT", Eval("(GetRank())"));
    LiveStorage_ClearStats(0);
}

TEST_F(ExpressionState, DemoTheaterAndTransfers)
{
    SEH_InitLanguage();
    LocTest_SetFastFiles(true);
    LocTest_ForgetAssets();
    LocTest_SetWarnings(false, false);
    LocTest_LinkLocalize("MENU_TIMEREMAINING_HMS", "&&1h &&2m &&3s");
    LocTest_LinkLocalize("MENU_TIMEREMAINING_S", "&&1s");
    std::snprintf(demo.footer.info.name, sizeof(demo.footer.info.name), "%s", "Film");
    demo.footer.startTime = 0;
    demo.footer.endTime = 125000;
    Check({
        {"(IsDemoPlaying())", "0", nullptr},
        {"(GetDemoTitleName())", "", nullptr},
        {"(GetDemoDuration())", "", nullptr},
        {"(GetHighlightedCameraMarker())", "-1", nullptr},
        {"(GetDollyCamMarkerInformationForTime(\"markerNum\"))", "", nullptr},
        {"(DoAllPlayersHaveMapForDemo(\"mp_room\"))", "1", nullptr},
        {"(GetDemoSegmentInformation(1))", "", "Expected 2 parameters to getDemoSegmentInformation()\n"},
    });
    Demo_SetState(DEMO_STATE_PLAYING);
    Check({
        {"(IsDemoPlaying())", "1", nullptr},
        {"(GetDemoTitleName())", "Film", nullptr},
        {"(GetDemoDuration())", "02:05", nullptr},
        {"(IsClipModified())", "0", nullptr},
    });

    // 5400 s left at 10 bytes a second.
    g_uiOnlineStandIn.uploadTotal = 54000;
    g_uiOnlineStandIn.uploadRate = 10;
    g_uiOnlineStandIn.uploaded = 0;
    EXPECT_EQ("1h 30m 0s", Eval("(GetUploadTimeRemaining())"));
    g_uiOnlineStandIn.uploaded = 53410;
    EXPECT_EQ("1h 30m 0s", Eval("(GetUploadTimeRemaining())")) << "kept for a second";
    s_now += 1000;
    EXPECT_EQ("59s", Eval("(GetUploadTimeRemaining())"));
    g_uiOnlineStandIn.uploaded = 0;
    g_uiOnlineStandIn.uploadTotal = 864000;
    s_now += 1000;
    EXPECT_EQ("", Eval("(GetUploadTimeRemaining())"));
    g_uiOnlineStandIn.uploadRate = 0;
    s_now += 1000;
    EXPECT_EQ("0s", Eval("(GetUploadTimeRemaining())")) << "no rate, no estimate";
    EXPECT_EQ("0", Eval("(GetUploadProgress())"));
    g_uiOnlineStandIn.uploaded = 432000;
    EXPECT_EQ("50", Eval("(GetUploadProgress())"));
    g_uiTheaterStandIn.uploadTotal = 864000;
    EXPECT_EQ("50", Eval("(GetUploadProgress(\"DEMO\"))"));
    g_uiTheaterStandIn.uploadTotal = 0;
    EXPECT_EQ("100", Eval("(GetUploadProgress(\"demo\"))")) << "the uploaded amount bounds the total";
    demo.footer = DemoFooter{};
    LocTest_ForgetAssets();
}

TEST_F(ExpressionState, ItemsAttachmentsUnlocksAndEmblems)
{
    const bool used = Com_LocalClient_IsBeingUsed(0);
    Com_LocalClient_SetBeingUsed(0, false);
    g_uiOnlineStandIn.recentAttachmentMask[5] = 0x1;
    g_uiOnlineStandIn.recentUnlockCount = 3;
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
        {"(EmblemIconState(-1))", "4", nullptr},
        {"(EmblemPlayerBackgroundMaterial(1, 2))", "emblem_bg_default", nullptr},
        {"(EmblemPlayerBackgroundMaterial(1))", "", nullptr},
        {"(EmblemFilterCount(1))", "0", nullptr},
        {"(EmblemLayerName(40))", "", nullptr},
        {"(EmblemBackgroundIsLocked(3))", "1", nullptr},
        {"(EmblemBackgroundCost(3))", "-1", nullptr},
        {"(EmblemIconCost(5))", "-1", nullptr},
    });
    Com_LocalClient_SetBeingUsed(0, used);
}

TEST_F(ExpressionState, PlayerHudAndScoreboard)
{
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *saved = cgArray;
    cgArray = cgame.get();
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
    std::snprintf(cgame->clientinfo[1].clanAbbrev, sizeof(cgame->clientinfo[1].clanAbbrev), "AB");
    for (int place = 3; place < 18; ++place)
        cgame->sortedClients[place] = 18;
    cgame->numScores = 3;
    cgame->bombTimer[1] = 7000;
    g_uiClientStandIn.clientDead[2] = true;
    g_uiClientStandIn.uiFlags = 0x20;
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
    g_uiClientStandIn.uiFlags = 0;
    EXPECT_EQ("0.000000", Eval("(HudFade(\"scoreboard\"))")) << "no HUD, no fade";
    cgArray = saved;
    EXPECT_EQ("0", Eval("(GetScoreForClient(1))")) << "no client game";
}

TEST_F(ExpressionState, PlayerTeamAndHudState)
{
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *saved = cgArray;
    cgArray = cgame.get();
    const int scores[4] = {30, 20, 20, 10};
    const int teams[4] = {1, 2, 1, 9};
    for (int client = 0; client < 4; ++client) {
        cg_client_info_t &info = cgame->clientinfo[client];
        info.infoValid = 1;
        info.team = teams[client];
        info.score = scores[client];
        info.kills = 10 + client;
        info.deaths = client;
        info.ping = 40 + client;
        std::snprintf(info.name, sizeof(info.name), "player%d", client);
        cgame->sortedClients[client] = client;
    }
    for (int place = 4; place < 18; ++place)
        cgame->sortedClients[place] = 18;
    cgame->numScores = 4;
    cgame->clientNum = 2;
    cgame->predictedPlayerState.clientNum = 1;
    cgame->teamScores[1] = 75;
    cgame->teamScores[2] = 60;
    cgame->sideHasMeat2 = 1;
    cgame->predictedPlayerState.locationSelectionInfo = 0x23;
    cgame->predictedPlayerState.weapLockFlags = 0x1;
    cgame->predictedPlayerState.weapLockedEntnum = 5;
    cgame->predictedPlayerState.airburstDistance = 1000;
    g_uiClientStandIn.crosshairTraceDistance = 1000;
    g_uiClientStandIn.spectatorFlags = 0x8;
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
        {"(Team(\"ffaname\"))", "TEAM_ALLIES", nullptr},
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
    // "OtherTeam" of team 2 is 1; of a spectator 9 it is the spectators again; of any other, 0.
    for (const auto &[team, other] : {std::pair{2, "1"}, {9, "9"}, {0, "0"}}) {
        cgame->clientinfo[2].team = team;
        EXPECT_EQ(other, Eval("(OtherTeam(\"index\"))")) << team;
    }
    cgame->predictedPlayerState.locationSelectionInfo = 0xF;
    EXPECT_EQ("0", Eval("(IsSelectingLocationalKillStreak())")) << "all four low bits: no selection";
    g_uiClientStandIn.crosshairTraceDistance = 0;
    EXPECT_EQ("0.000000", Eval("(GetCrosshairTraceMeters())"));
    cgArray = saved;
    EXPECT_EQ("", Eval("(Player(\"name\"))")) << "no client game";
    EXPECT_EQ("0", Eval("(Team(\"score\"))"));
}

TEST_F(ExpressionState, SignInOnlineServicesAndParty)
{
    Live_SetSignedInForTest(0, true);
    g_uiClientStandIn.mutedXuid = 42;
    Join(&g_lobbyData, 0, 55);
    g_uiPartyStandIn.memberRank[0] = 7;
    g_uiOnlineStandIn.groupName = "online";
    g_uiOnlineStandIn.groupUserCount = 1234;
    Check({
        {"(GetMutedStatus(\"0\"))", "255", nullptr},
        {"(GetMutedStatus(\"42\"))", "1", nullptr},
        {"(GetMutedStatus(\"43\"))", "0", nullptr},
        {"(GetRankByXUID(\"0\"))", "0", nullptr},
        {"(GetRankByXUID(\"55\"))", "7", nullptr},
        {"(GetRankByXUID(\"56\"))", "0", nullptr},
        {"(GetDisplayLevelByXUID(\"56\"))", "", nullptr},
        {"(IsPlayerInvitable(\"0\"))", "0", nullptr},
        {"(IsPlayerInvitable(\"88\"))", "1", nullptr},
        {"(CanSwitchToLobby(1))", "0", "Expected 2 parameters to CanSwitchToLobby( <max players>, <max local players>)\n"},
        {"(CanSwitchToLobby(18, 4))", "1", nullptr},
        {"(IsSignedIn())", "1", nullptr},
        {"(AnySignedInToLive())", "1", nullptr},
        {"(AreContractsFetched())", "0", nullptr},
        {"(IsContentRatingAllowed())", "1", nullptr},
        {"(IsFacebookLinked())", "0", nullptr},
        {"(CanShowContentFromUser(3))", "1", nullptr},
        {"(GetLiveGroupCount(\"online\"))", "1234", nullptr},
        {"(IsTaskInProgress(\"LiveFileShareSearch\"))", "0", nullptr},
        {"(GetToastPopupTitle())", "", nullptr},
    });
    g_lobbyData.active = true;
    EXPECT_EQ("0", Eval("(CanSwitchToLobby(0, 4))")) << "the active lobby has one member";
}

class ExpressionItemState : public ExpressionState {
protected:
    void SetUp() override
    {
        ExpressionState::SetUp();
        m_items[0].window.name = "owner";
        m_items[0].window.rect = {10.0f, 20.0f, 120.0f, 30.0f, 0, 0};
        m_items[1].window.name = "other";
        m_items[1].window.rect = {0.0f, 0.0f, 50.0f, 40.0f, 0, 0};
        m_list[0] = &m_items[0];
        m_list[1] = &m_items[1];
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
        },
        &m_items[0]);
    Window_AddDynamicFlags(0, &m_items[1].window, WF_HASFOCUS);
    EXPECT_EQ("1", Eval("(HasFocus(\"OTHER\"))", nullptr, &m_items[0]));
    Window_AddDynamicFlags(0, &m_menu.window, WF_HASFOCUS);
    EXPECT_EQ("1", Eval("(MenuHasFocus())", nullptr, &m_items[0]));
}

TEST_F(ExpressionState, PlayerStatsContractsAndLeaderboards)
{
    uint8_t *buffer = InstallEmptyStats();
    const ddlState_t points = PlayerStatValue("VRNPOINTS");
    ddlState_t root;
    ddlState_t clanName;
    ASSERT_TRUE(LiveStats_GetStatsDDLState(&root));
    ASSERT_TRUE(DDL_MoveToPath(&root, &clanName, 2, "clanTagStats", "clanName"));
    DDL_SetUInt(&points, 250, buffer);
    DDL_SetString(&clanName, "abc", buffer);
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
        {"(GetContractName(3))", "", nullptr},
        {"(GetContractRewardText(1, 2))", "", nullptr},
        {"(IsContractActive(1))", "0", nullptr},
        {"(GetIndexForActiveContract(1))", "-1", nullptr},
    });
    g_uiOnlineStandIn.leaderboardCache[0] = 12;
    g_uiOnlineStandIn.leaderboardCacheCount = 1;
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
        m_env.SetUp();
        Dvar_RegisterBool("ui_drawOldUI", true, 0, "Draw the old UI");
        Dvar_RegisterFloat("ui_animSpeedScale", 1.0f, 0.001f, 1000.0f, 0, "Scales the UI animation speed.");
        Dvar_SetFromStringByName("ui_drawOldUI", "1");
        Dvar_SetFromStringByName("ui_animSpeedScale", "1");
        ResetStandIns();
    }
    void TearDown() override
    {
        ResetStandIns();
        m_env.TearDown();
    }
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
    MenuList *list = m_env.Parse(
        "menuDef { name lobbyinfo rect 0 0 640 480 visible 1 "
        "itemDef { name lobby type 1 rect 10 10 100 20 forecolor 1 1 1 1 visible when ( InLobby() ) text \"LOBBY\" } "
        "itemDef { name film type 1 rect 10 40 100 20 forecolor 1 1 1 1 visible when ( IsDemoPlaying() ) "
        "exp text ( GetDemoTitleName() ) } "
        "itemDef { name points type 1 rect 10 70 100 20 forecolor 1 1 1 1 visible 1 "
        "exp text ( GetLowestLocalCP() + 1000 ) } }");
    ASSERT_TRUE(list);
    ASSERT_EQ(1, list->menuCount);
    Menus_AddList(0, &uiInfoArray, list, 0);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "lobbyinfo");

    Frame();
    EXPECT_EQ(0, m_draws.CountText("LOBBY"));
    EXPECT_EQ(0, m_draws.CountText("Finale"));
    EXPECT_EQ(1, m_draws.CountText("1000"));

    g_lobbyData.inParty = true;
    std::snprintf(demo.footer.info.name, sizeof(demo.footer.info.name), "%s", "Finale");
    Demo_SetState(DEMO_STATE_PLAYING);
    Frame();
    EXPECT_EQ(1, m_draws.CountText("LOBBY"));
    EXPECT_EQ(1, m_draws.CountText("Finale"));

    uint8_t *buffer = InstallEmptyStats();
    const ddlState_t points = PlayerStatValue("VRNPOINTS");
    DDL_SetUInt(&points, 75, buffer);
    Demo_SetState(DEMO_STATE_IDLE);
    Frame();
    EXPECT_EQ(0, m_draws.CountText("Finale"));
    EXPECT_EQ(1, m_draws.CountText("1075"));
    demo.footer = DemoFooter{};
    LiveStorage_ClearStats(0);
}

} // namespace
