// End to end: the client-game frame runs over snapshots of a team match (18 client states, one of
// them out of range, one spectator); the scoreboard menu's feeders and expressions read the
// rebuilt board, and the controller's X key on the open scoreboard mutes and unmutes the selected
// player through the key handling of the client.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "qcommon/cmd.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "ui/ui_active.h"
#include "ui/ui_feeders.h"
#include "ui/ui_menus.h"

namespace {

constexpr uint64_t kXuidBase = 0x8000000000000000ull;

void AddMatch(CgSnapshotFeed &feed, CgFedSnapshot &snap)
{
    const int32_t types[5] = {2, 3, 4, 12, 0};
    std::copy(types, types + 5, snap.matchState.unarchivedState.scoreboardColumnTypes);
    for (int i = 0; i < 17; ++i) {
        const int team = i == 16 ? SCOREBOARD_TEAM_SPECTATOR : 1 + i % 2;
        client_state_t &cs = feed.AddClient(snap, i, team, i + 1);
        cs.score.score = 200 - 10 * i;
        cs.score.scoreboardColumns[1] = i;
        cs.score.scoreboardColumns[2] = i % 3;
        cs.xuid64 = {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(kXuidBase >> 32)};
        std::snprintf(cs.name, sizeof(cs.name), "player%02d", i);
    }
    // A client number no client has: refused by the snapshot's reader.
    feed.AddClient(snap, 40, 1, 18);
}

} // namespace

TEST(ScoreboardEndToEnd, TheFrameFeedsTheScoreboardMenuAndItsKeysMute)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    for (int serverTime : {1000, 1050, 1100}) {
        AddMatch(feed, feed.Add(serverTime));
        CG_DrawActiveFrame(0, serverTime, 0, 0, 0, 1);
    }
    const MatchScoreBoardData &board = matchScoreBoardData[0];
    ASSERT_EQ(17, board.numClients);
    EXPECT_EQ(8, board.team1Count);
    struct Feeder {
        float id;
        int rows;
    };
    for (const Feeder f : {Feeder{82, 17}, Feeder{83, 17}, Feeder{87, 8}, Feeder{88, 8}, Feeder{89, 0}})
        EXPECT_EQ(f.rows, UI_FeederCount(0, 0, f.id, nullptr)) << f.id;
    Material *image = nullptr;
    // All teams: team 1 first, then the others in score order, the spectator last.
    EXPECT_STREQ("player00", UI_FeederItemText(0, 0, nullptr, 82.0f, 0, 4, &image));
    EXPECT_STREQ("player14", UI_FeederItemText(0, 0, nullptr, 82.0f, 7, 4, &image));
    EXPECT_STREQ("player01", UI_FeederItemText(0, 0, nullptr, 82.0f, 8, 4, &image));
    EXPECT_STREQ("player16", UI_FeederItemText(0, 0, nullptr, 83.0f, 16, 4, &image));
    EXPECT_STREQ("", UI_FeederItemText(0, 0, nullptr, 82.0f, 17, 4, &image)) << "no such row";
    EXPECT_STREQ("9223372036854775810", UI_FeederItemText(0, 0, nullptr, 88.0f, 0, 0, &image));
    EXPECT_STREQ("190", UI_FeederItemText(0, 0, nullptr, 88.0f, 0, 5, &image));
    EXPECT_STREQ("3", UI_FeederItemText(0, 0, nullptr, 88.0f, 1, 6, &image));
    EXPECT_STREQ("3.00", UI_FeederItemText(0, 0, nullptr, 88.0f, 1, 8, &image)) << "no deaths count as one";
    EXPECT_STREQ("MPUI_KILLS", CG_ScoreboardGetColumnHeader(0, 1));
    EXPECT_STREQ("", CG_ScoreboardGetColumnHeader(0, 4));
    EXPECT_EQ(3, CG_ScoreboardGetPlaceWithTies(0, 2));
    EXPECT_EQ(5, CG_ScoreboardGetStatByName(0, kXuidBase + 6, "KILLS"));
    EXPECT_EQ(3, CG_ScoreboardGetPlaceForScore(0, 185));
    EXPECT_EQ(SCOREBOARD_TEAM_SPECTATOR, CG_ScoreboardGetRowTeam(0, 16, SCOREBOARD_ORDER_STORED));

    // The scoreboard up on the player's command, the second player selected by the list.
    const uint32_t savedMenu = UI_GetContext(0)->activeMenu;
    cmd_function_t *focus = Cmd_FindCommand("setFocusScoreboard");
    ASSERT_TRUE(focus);
    focus->function();
    ASSERT_TRUE(CG_IsPopupMenuActive(0));
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    CG_GetHudGlobals(0)->selectedPlayerXuid = kXuidBase + 2;
    EXPECT_TRUE(CG_UpdateScoreboard(0));
    CL_KeyEvent(0, SCOREBOARD_KEY_X, 1, 2000);
    EXPECT_EQ(4, CL_GetXuidMuteState(0, kXuidBase + 2)) << "muted";
    CL_KeyEvent(0, SCOREBOARD_KEY_X, 0, 2010);
    CL_KeyEvent(0, SCOREBOARD_KEY_X, 1, 2020);
    EXPECT_EQ(0, CL_GetXuidMuteState(0, kXuidBase + 2)) << "and unmuted";
    CL_KeyEvent(0, SCOREBOARD_KEY_X, 0, 2030);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    UI_GetContext(0)->activeMenu = savedMenu;
    Party_ResetLobbies();
}
