// The match score board: places, column widths, orders, cells, statistics and the local player;
// the scoreboard's scroll start, scale, visibility and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cgame/cg_servercmds.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "hud_fixture.h"
#include "live/live_base.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
#include "support/gametype_settings_ddl.h"
#include "support/loc_test_support.h"
#include "support/live_test_support.h"
#include "ui/ui_active.h"
#include "ui/ui_feeders.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"

namespace {

// Fills the client game's records by hand, then compares what the scoreboard functions return with
// expected rows, texts and colours. Tests of the board's contents call Add for each client, then
// Rebuild, then read; the scroll and key tests work on the client records without a rebuild. The
// active menu and the connection state outlive a test, so SetUp saves them and TearDown puts them
// back before the base fixture goes.
class ScoreboardTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_ScoreboardClearData(0);
        // CG_MAX_CLIENTS marks an unused slot. Zero would not do, because 0 is a real client
        // number.
        for (int32_t &client : Cg().sortedClients)
            client = CG_MAX_CLIENTS;
        m_savedMenu = UI_GetContext(0)->activeMenu;
        m_savedConnection = CL_GetLocalClientConnectionState(0);
    }
    void TearDown() override
    {
        UI_GetContext(0)->activeMenu = m_savedMenu;
        CL_SetLocalClientConnectionState(0, m_savedConnection);
        Party_ResetLobbies();
        CG_ScoreboardClearData(0);
        HudTest::TearDown();
    }
    // The next client of the score order.
    cg_client_info_t &Add(int clientNum, int team, int score, uint64_t xuid = 0, const char *name = "")
    {
        // Nothing is sorted here: the call order becomes the score order, so callers add the
        // highest score first. The returned reference lets a test change the record afterwards,
        // but clearing infoValid that way leaves the client counted in numScores and teamCount.
        cg_client_info_t &ci = Cg().clientinfo[clientNum];
        ci.infoValid = 1;
        ci.clientNum = clientNum;
        ci.team = team;
        ci.score = score;
        ci.xuid = xuid;
        std::snprintf(ci.name, sizeof(ci.name), "%s", name);
        Cg().sortedClients[Cg().numScores++] = clientNum;
        ++Cg().teamCount[team];
        return ci;
    }
    // Needed after a change to the client records that the board should show, as when a test sets
    // a clan tag flag or an id and then reads again.
    void Rebuild() { CG_ScoreboardUpdateData(0); }
    const MatchScoreBoardData &Board() const { return matchScoreBoardData[0]; }

    uint32_t m_savedMenu = 0;
    connstate_t m_savedConnection = CA_DISCONNECTED;
};

TEST_F(ScoreboardTest, EqualScoresShareThePlaceAndInvalidClientsAreLeftOut)
{
    Add(4, 1, 50);
    Add(2, 1, 40);
    // The invalid client stands between two valid ones with the same score, so counting it would
    // shift the places and rows behind it.
    Add(7, 2, 40).infoValid = 0;
    Add(1, 2, 40);
    Add(3, 2, 30);
    Rebuild();
    ASSERT_EQ(4, Board().numClients) << "the invalid client is not counted";
    EXPECT_EQ(2, Board().team1Count);
    // A place is one more than the number of valid clients with a higher score: 50, 40, 40, 30
    // give 1, 2, 2, 4, and the tie uses up place 3.
    const int places[4] = {1, 2, 2, 4};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(places[row], CG_ScoreboardGetPlaceWithTies(0, row)) << row;
    EXPECT_EQ(3, Board().clients[3].clientNum) << "the last valid client keeps its record";
    EnginePrintCapture print;
    // Row 4 is one past the last of the four rows; the answer is then place 1 together with a
    // printed message.
    EXPECT_EQ(1, CG_ScoreboardGetPlaceWithTies(0, 4));
    EXPECT_TRUE(print.Saw("Tried to access invalid location in match score board!\n"));
    // No client needs to hold the score asked about: only 50 is above 45, so the place is 2. For
    // 30 the valid scores above are 50, 40 and 40, which gives 4.
    EXPECT_EQ(2, CG_ScoreboardGetPlaceForScore(0, 45));
    EXPECT_EQ(4, CG_ScoreboardGetPlaceForScore(0, 30)) << "the invalid client is stepped over";
    EXPECT_STREQ("0", CG_ScoreboardGetCellText(0, 0, 1, 2, SCOREBOARD_ORDER_NAME)) << "sorting reads valid records";
    EXPECT_STREQ("", CG_ScoreboardGetCellText(0, 0, 2, 2, SCOREBOARD_ORDER_NAME)) << "team 2 has two valid records";
}

TEST_F(ScoreboardTest, StatisticColumnsShareTheWidthTheLayoutLeaves)
{
    // The types 0 and 1 get no column, so the slots holding 3, 4 and 12 become the board's columns
    // 4, 5 and 6, after four fixed ones.
    const int32_t types[5] = {3, 0, 4, 1, 12};
    std::memcpy(Cg().scoreboardColumnTypes, types, sizeof(types));
    for (bool ping : {false, true}) {
        SetBoolDvar("cg_scoreboardPingText", ping);
        Rebuild();
        // The fixed columns take 0.48, leaving 0.52 / 3, about 0.173, for each statistic. The ping
        // column takes another 0.1, which leaves 0.42 / 3 = 0.14.
        const float used = 0.07f + 0.05f + 0.31f + 0.05f + (ping ? 0.1f : 0.0f);
        ASSERT_EQ(ping ? 8 : 7, Board().numColumns);
        for (int column = 4; column < 7; ++column) {
            EXPECT_EQ(SCOREBOARD_KIND_STAT, Board().columns[column].kind);
            EXPECT_FLOAT_EQ((1.0f - used) / 3.0f, Board().columns[column].width) << ping;
        }
        EXPECT_STREQ("MPUI_RATIO", Board().columns[6].header);
        if (ping) {
            EXPECT_STREQ("CGAME_SB_PING", Board().columns[7].header);
        }
    }
    // The index here counts the five type slots, not the board's columns: slot 2 holds type 4,
    // slot 1 holds 0 and has no header, and 5 is past the last slot.
    EXPECT_STREQ("MPUI_DEATHS", CG_ScoreboardGetColumnHeader(0, 2));
    EXPECT_STREQ("", CG_ScoreboardGetColumnHeader(0, 1));
    EXPECT_STREQ("", CG_ScoreboardGetColumnHeader(0, 5));
}

TEST_F(ScoreboardTest, OrdersListTheirTeamsAndMissingRowsAreEmpty)
{
    // In both teams the score order is the reverse of the name order and of the client number
    // order, so a list that ignored the requested order would fail. The capital in "Charlie"
    // matters too: a plain byte comparison would put it before "alpha".
    Add(5, 2, 90, 11, "delta");
    Add(3, 1, 80, 12, "Charlie");
    Add(1, 2, 70, 13, "bravo");
    Add(0, 1, 60, 14, "alpha");
    Rebuild();
    struct Case {
        int team;
        int order;
        const char *xuids[4];
    };
    // Column 0 holds the id, which identifies the row. The stored order puts team 1 first, so 12
    // with score 80 comes before 11 with score 90. All teams together have no name order, and each
    // row of that case is empty.
    const Case cases[] = {
        {SCOREBOARD_TEAM_ALL, SCOREBOARD_ORDER_STORED, {"12", "14", "11", "13"}},
        {2, SCOREBOARD_ORDER_STORED, {"11", "13", "", ""}},
        {1, SCOREBOARD_ORDER_NAME, {"14", "12", "", ""}},
        {2, SCOREBOARD_ORDER_CLIENT, {"13", "11", "", ""}},
        {SCOREBOARD_TEAM_ALL, SCOREBOARD_ORDER_NAME, {"", "", "", ""}},
    };
    for (const Case &c : cases) {
        for (int row = 0; row < 4; ++row)
            EXPECT_STREQ(c.xuids[row], CG_ScoreboardGetCellText(0, 0, row, c.team, c.order))
                << c.team << " " << c.order << " " << row;
    }
    EXPECT_STREQ("", CG_ScoreboardGetCellText(0, 0, -1, SCOREBOARD_TEAM_ALL, 0));
    EXPECT_STREQ("", CG_ScoreboardGetCellText(0, 4, 4, SCOREBOARD_TEAM_ALL, 0));
    // A missing row gives -1, since 0 is itself a team that has a feeder.
    EXPECT_EQ(-1, CG_ScoreboardGetRowTeam(0, 4, 0));
    EXPECT_EQ(2, CG_ScoreboardGetRowTeam(0, 2, 0));
    EXPECT_EQ(0, CG_ScoreboardGetRowWagerWinnings(0, 9, SCOREBOARD_TEAM_ALL, 0));
    EXPECT_EQ(2, CG_ScoreboardGetTeamCount(0, 1));
    EXPECT_EQ(4, CG_ScoreboardGetTeamCount(0, SCOREBOARD_TEAM_ALL));
    // The menus' scoreboard feeders: all clients, then teams 1, 2 and 0.
    Material *image = nullptr;
    // Pairs of feeder number and expected row count.
    const int feeders[5][2] = {{82, 4}, {83, 4}, {87, 2}, {88, 2}, {89, 0}};
    for (const auto &feeder : feeders)
        EXPECT_EQ(feeder[1], UI_FeederCount(0, 0, static_cast<float>(feeder[0]), nullptr)) << feeder[0];
    EXPECT_STREQ("Charlie", UI_FeederItemText(0, 0, nullptr, 82.0f, 0, 4, &image));
    EXPECT_STREQ("bravo", UI_FeederItemText(0, 0, nullptr, 88.0f, 1, 4, &image));
    EXPECT_STREQ("", UI_FeederItemText(0, 0, nullptr, 89.0f, 0, 4, &image));
}

TEST_F(ScoreboardTest, CellsShowIdsNamesAndColumnValues)
{
    const int32_t types[5] = {2, 3, 12, 17, 4};
    std::memcpy(Cg().scoreboardColumnTypes, types, sizeof(types));
    // This id is above the signed 64-bit range, so printing it as a signed number would show a
    // negative value.
    cg_client_info_t &ci = Add(0, 1, 250, (1ull << 63) + 5, "name");
    // Each word belongs to the type in the same slot. The first is 0 while the cell shows 250, so
    // the score comes from the client's score field. The 9 under type 17 is shown times ten, as
    // 90.
    const int32_t columns[5] = {0, 7, 0, 9, 0};
    std::memcpy(ci.scoreWords, columns, sizeof(columns));
    std::snprintf(ci.clanAbbrev, sizeof(ci.clanAbbrev), "TAG");
    Rebuild();
    EXPECT_STREQ("9223372036854775813", CG_ScoreboardGetCellText(0, 0, 0, 1, 0));
    EXPECT_STREQ("9223372036854775813", CG_ScoreboardGetRowXuidText(0, 0, 1));
    EXPECT_STREQ("", CG_ScoreboardGetRowXuidText(0, 0, 2));
    EXPECT_STREQ("[TAG]name", CG_ScoreboardGetCellText(0, 4, 0, 1, 0));
    EXPECT_STREQ("250", CG_ScoreboardGetCellText(0, 5, 0, 1, 0)) << "the score column shows the score";
    EXPECT_STREQ("7", CG_ScoreboardGetCellText(0, 6, 0, 1, 0));
    EXPECT_STREQ("7.00", CG_ScoreboardGetCellText(0, 7, 0, 1, 0)) << "no deaths count as one";
    EXPECT_STREQ("90", CG_ScoreboardGetCellText(0, 8, 0, 1, 0));
    EXPECT_STREQ("", CG_ScoreboardGetCellText(0, 3, 0, 1, 0));
    // With this set, the tag is coloured ^3, and ^7 returns for the brackets and the name.
    cgArray->clientinfo[0].clanAbbrevZV = 1;
    Rebuild();
    EXPECT_STREQ("^7[^3TAG^7]name", CG_ScoreboardGetCellText(0, 4, 0, 1, 0));
}

TEST_F(ScoreboardTest, StatisticsByNameAndTheLocalPlayer)
{
    const int32_t types[5] = {3, 17, 5, 0, 0};
    std::memcpy(Cg().scoreboardColumnTypes, types, sizeof(types));
    cg_client_info_t &ci = Add(2, 1, 10, 77);
    // The words line up with types 3, 17 and 5: kills read 6, x2score reads 4 * 10 = 40, and the
    // -3 for assists is raised to 0.
    const int32_t columns[5] = {6, 4, -3, 0, 0};
    std::memcpy(ci.scoreWords, columns, sizeof(columns));
    Add(5, 1, 5, 0);
    Rebuild();
    EXPECT_EQ(6, CG_ScoreboardGetStatByName(0, 77, "Kills"));
    EXPECT_EQ(40, CG_ScoreboardGetStatByName(0, 77, "x2score"));
    EXPECT_EQ(0, CG_ScoreboardGetStatByName(0, 77, "assists")) << "negative values give 0";
    EXPECT_EQ(0, CG_ScoreboardGetStatByName(0, 78, "kills")) << "no such player";
    EXPECT_EQ(0, CG_ScoreboardGetStatByName(0, 77, "nonsense"));
    EnginePrintCapture print;
    // Unlike "nonsense", this is a known statistic, but its type is not among the columns. Both
    // give 0; only here is a message expected.
    EXPECT_EQ(0, CG_ScoreboardGetStatByName(0, 77, "deaths"));
    EXPECT_TRUE(print.Saw("Scoreboard column type deaths was accessed but is not valid for current gametype.\n"));
    print.Clear();
    // Client 5 is on the board with id 0, and even so no row may match while no user is signed in.
    EXPECT_EQ(-1, CG_ScoreboardFindLocalPlayer(0, 0)) << "nobody signed in";
    EXPECT_TRUE(print.Saw("Couldn't find local player in match scoreboard!\n"));
    LiveTestSignIn signIn;
    // The same message is expected twice, so the first one must be cleared or it would satisfy the
    // second check.
    print.Clear();
    EXPECT_EQ(-1, CG_ScoreboardFindLocalPlayer(0, 0)) << "no row has the signed-in user's id";
    EXPECT_TRUE(print.Saw("Couldn't find local player in match scoreboard!\n"));
    Cg().clientinfo[5].xuid = Live_GetXuid(0);
    Rebuild();
    // The result is the row on the board, not the client number: client 5 stands in row 1.
    EXPECT_EQ(1, CG_ScoreboardFindLocalPlayer(0, 0)) << "the signed-in user's row";
}

// The scoreboard lists colour the local player's own row and tint the teams.
TEST_F(ScoreboardTest, ListColoursMarkTheOwnRowAndTheTeams)
{
    // The sign-in comes first because the id given to client 5 below is read from it.
    LiveTestSignIn signIn;
    Add(3, 1, 50, 21);
    Add(5, 1, 0, Live_GetXuid(0));
    Add(6, 2, 0, 23);
    Rebuild();
    listBoxDef list{};
    const float focus[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float disable[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    std::memcpy(list.focusColor, focus, sizeof(focus));
    std::memcpy(list.disableColor, disable, sizeof(disable));
    focusItemDef focusDef{};
    // The colours are reached through a chain: item to text, text to focus item, focus item to
    // list box. The structs are locals linked by pointer, so they must live until the last colour
    // call.
    focusDef.focusTypeData.listBox = &list;
    textDef text{};
    text.textTypeData.focusItem = &focusDef;
    ItemDef item{};
    item.type = item.dataType = ITEM_TYPE_LISTBOX;
    item.typeData.text = &text;
    const float fore[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    std::memcpy(item.window.foreColor, fore, sizeof(fore));
    struct Case {
        int feeder;
        int row;
        int column;
        float expected[4];
    };
    // In feeders 82 and 83, row 0 is client 3 of team 1, row 1 is the own row and row 2 is client
    // 6 of team 2. In feeder 88 client 6 is alone, so it is row 0 there.
    const Case cases[] = {
        {82, 0, 0, {0.45f, 0.375f, 0.375f, 0.5f}}, // team 1, even row: darkened
        {82, 1, 0, {0.9f, 0.8f, 0.7f, 1.0f}},      // own row
        {82, 2, 0, {0.375f, 0.4125f, 0.45f, 0.5f}},
        {82, 0, 1, {0.0f, 0.0f, 0.0f, 0.1f}},
        {82, 0, 2, {0.5f, 0.5f, 0.5f, 0.5f}},     // generic: not focused
        {83, 0, 0, {0.9f, 0.8f, 0.7f, 1.0f}},
        {83, 1, 2, {0.1f, 0.2f, 0.3f, 0.4f}},     // own row: focus colour
        {83, 2, 4, {0.4f, 0.4f, 0.4f, 1.0f}},     // no score
        {83, 0, 4, {0.5f, 0.5f, 0.5f, 0.5f}},
        {87, 0, 1, {0.8f, 0.8f, 0.9f, 0.5f}},
        {88, 0, 1, {0.9f, 0.8f, 0.8f, 0.5f}},
        {87, 0, 3, {0.0f, 0.0f, 0.0f, 0.15f}},
        {87, 1, 6, {0.95f, 0.72f, 0.21f, 1.0f}},
        {87, 0, 7, {1.0f, 1.0f, 1.0f, 1.0f}},
        {87, 0, 8, {0.25f, 0.25f, 0.25f, 0.25f}}, // unchanged
    };
    for (const Case &c : cases) {
        // No other case expects 0.25, so the last case can tell a colour left alone from one that
        // was written.
        float colour[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        UI_FeederItemColor(0, 0, &item, static_cast<float>(c.feeder), c.row, c.column, colour, false);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.expected[i], colour[i]) << c.feeder << " row " << c.row << " column " << c.column;
    }
}

TEST_F(ScoreboardTest, TheScrollStartKeepsTheLocalPlayerOnThePage)
{
    SetDvar("cg_scoreboardHeight", "200");
    SetDvar("cg_scoreboardBannerHeight", "20");
    SetDvar("cg_scoreboardItemHeight", "20");
    struct Case {
        int ahead;
        int localTeam;
        int start;
    };
    // A page of trunc((200 - 54 - 20 - 20) / 22) = 4 rows.
    const Case cases[] = {{7, 1, 7}, {3, 1, 1}, {7, SCOREBOARD_TEAM_SPECTATOR, 1}};
    for (const Case &c : cases) {
        // Clears the scores and team counts of the previous case, as Add appends to them. This
        // also zeroes the sorted list, which would then name client 0 in each slot, so the unused
        // marker is written again.
        Cg() = CgameGlobals{};
        for (int32_t &client : Cg().sortedClients)
            client = CG_MAX_CLIENTS;
        for (int i = 0; i < c.ahead; ++i) {
            Add(i + 1, c.localTeam, 100 - i);
            // Mixes the other team into the order, with only its first four clients valid. With at
            // most 7 clients ahead, the numbers 10 to 16 do not repeat.
            Add(10 + i % 8, 2, 0).infoValid = i < 4;
        }
        Add(0, c.localTeam, 0);
        Cg().clientNum = 0;
        // None of the cases expects -1, so a start that was never computed cannot pass.
        Cg().selectedScoreRow = -1;
        CG_ScoreboardComputeScrollStart(0);
        EXPECT_EQ(c.start, Cg().selectedScoreRow) << c.ahead << " " << c.localTeam;
    }
    // The language settings exist once the localization starts.
    SEH_InitLanguage();
    const dvar_t *language = Dvar_FindByName("loc_language");
    ASSERT_TRUE(language);
    const int savedLanguage = Dvar_GetInt(language);
    EXPECT_FLOAT_EQ(1.0f, CG_ScoreboardGetScale());
    Dvar_SetInt(language, 9);
    EXPECT_FLOAT_EQ(0.85f, CG_ScoreboardGetScale()) << "polish";
    Dvar_SetInt(language, savedLanguage);
}

TEST_F(ScoreboardTest, TheScoreboardStaysShownForItsFadeAfterItIsHidden)
{
    Cg().time = 5000;
    EXPECT_FALSE(CG_UpdateScoreboard(0));
    UI_GetContext(0)->activeMenu = SCOREBOARD_MENU;
    Cg().selectedScoreRow = -1;
    EXPECT_TRUE(CG_UpdateScoreboard(0));
    // No client was added in this test, and the start is still at least 1.
    EXPECT_GE(Cg().selectedScoreRow, 1) << "the scroll start is computed on the first shown frame";
    EXPECT_TRUE(CG_IsPopupMenuActive(0));
    UI_GetContext(0)->activeMenu = SCOREBOARD_MENU_NONE;
    // The fade is counted from this time: the board still shows 99 ms later and is gone after 101
    // ms.
    Cg().menuNotifyTime[6] = 5000;
    for (int t : {5000, 5099})
        EXPECT_TRUE((Cg().time = t, CG_UpdateScoreboard(0))) << t;
    Cg().time = 5101;
    EXPECT_FALSE(CG_UpdateScoreboard(0));
    // Back inside the fade, where the board would show, so only the pause can hide it.
    Cg().time = 5050;
    // The pause setting as the engine registers it (an int), when no start-up ran before.
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    SetDvar("cl_paused", "1");
    EXPECT_FALSE(CG_UpdateScoreboard(0)) << "a paused client shows nothing";
}

TEST_F(ScoreboardTest, KeysMoveTheSelectionAndMuteTheSelectedPlayer)
{
    Add(1, 1, 30);
    Add(2, 1, 20);
    Add(3, 2, 10);
    CgHudGlobals *hud = CG_GetHudGlobals(0);
    EXPECT_FALSE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_DPAD_DOWN)) << "not in the game yet";
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    // Rows: 3 scores and the two teams' headers.
    EXPECT_EQ(5, CG_ScoreboardGetRowCount(0));
    // Eight presses are more than the five rows, so the selection has to stop at the limit; each
    // press still counts as handled.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_DPAD_DOWN));
    EXPECT_EQ(5, Cg().selectedGamerIndex) << "down stops on the row count";
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_DPAD_UP));
    EXPECT_EQ(2, Cg().selectedGamerIndex) << "up stops below the first header";
    EXPECT_FALSE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_X)) << "nobody selected";
    EXPECT_FALSE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_A));
    // None of the added clients has this id, so muting depends on the selected id alone and not on
    // a row.
    hud->selectedPlayerXuid = 99;
    ASSERT_TRUE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_X));
    EXPECT_EQ(4, CL_GetXuidMuteState(0, 99)) << "muted through the player mute list";
    ASSERT_TRUE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_X));
    EXPECT_EQ(0, CL_GetXuidMuteState(0, 99)) << "and unmuted";
    // Online, a game without its server session lets the key through.
    const bool wasOnline = Com_SessionMode_IsOnlineGame();
    Com_SessionMode_SetOnlineGame(true);
    // Both the online mode and the session flag are global and are put back after the checks.
    const bool session = g_serverSession.dyn.sessionHandle;
    g_serverSession.dyn.sessionHandle = false;
    EXPECT_FALSE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_X));
    EXPECT_FALSE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_Y)) << "only demo playback takes Y";
    EXPECT_TRUE(CG_ScoreboardHandleKey(0, SCOREBOARD_KEY_DPAD_UP));
    g_serverSession.dyn.sessionHandle = session;
    Com_SessionMode_SetOnlineGame(wasOnline);
    // The key refused without a session must not have changed the mute state on its way.
    EXPECT_EQ(0, CL_GetXuidMuteState(0, 99));
}

TEST_F(ScoreboardTest, ASecondStartKeepsTheFirstFocusCommand)
{
    // Remembered so that the test removes the command only when it was the one to add it.
    const bool existed = Cmd_FindCommand("setFocusScoreboard") != nullptr;
    CG_ScoreboardAddCommands();
    cmd_function_t *first = Cmd_FindCommand("setFocusScoreboard");
    ASSERT_TRUE(first);
    // The capture starts after the first call, because that call prints the same message if the
    // command already existed.
    EnginePrintCapture print;
    CG_ScoreboardAddCommands();
    EXPECT_TRUE(print.Saw("Cmd_AddCommand: setFocusScoreboard already defined\n"));
    EXPECT_EQ(first, Cmd_FindCommand("setFocusScoreboard")) << "the first record stays";
    first->function();
    EXPECT_EQ(SCOREBOARD_MENU, UI_GetActiveMenu(0));
    if (!existed)
        Cmd_RemoveCommand("setFocusScoreboard");
}

} // namespace

namespace {

// The objective text the menus show is the one the server sets as its client value 2, with the
// game type's score limit put in when there is one.
TEST_F(ScoreboardTest, TheObjectiveTextIsTheServersWithTheScoreLimit)
{
    GametypeSettingsTest_Install();
    GametypeSettingsTest_Reset();
    LocTest_LinkLocalize("OBJ_SCOREBOARD_TEST", "Reach &&1 points");
    // The server command is read from the pushed arguments: the command, the index 2 and the
    // text's name. They must stay pushed until CG_ServerCommand returns.
    Cmd_PushArgs("^ 2 OBJ_SCOREBOARD_TEST");
    CG_ServerCommand(0);
    Cmd_PopArgs();
    ASSERT_TRUE(Com_GametypeSettings_SetValueByName("scoreLimit", 30));
    EXPECT_STREQ("Reach 30 points", CG_ScoreboardGetObjectiveText(0));
    // A limit of 0 means none, so the &&1 marker stays in the text.
    ASSERT_TRUE(Com_GametypeSettings_SetValueByName("scoreLimit", 0));
    EXPECT_STREQ("Reach &&1 points", CG_ScoreboardGetObjectiveText(0)) << "translated, with nothing put in";
    GametypeSettingsTest_Reset();
}

} // namespace
