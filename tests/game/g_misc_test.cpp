// Common game helpers: the sorted client list of the scoreboard and the time prefix of the
// animation-script debug lines.
#include <gtest/gtest.h>

#include <vector>

#include "bgame/bg_state.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_misc.h"
#include "game/g_team.h"
#include "game/g_test_support.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "support/engine_env.h"

namespace {

// These two values go into scoreboardColumnTypes[0], the first column's type, by which the tests
// choose what G_CalculateSortedClients ranks players on.
constexpr int kScoreColumnType = 2;
constexpr int kKdRatioColumnType = 12;

// Points svs.clients at an array owned by the fixture while a test fills level.clients by hand, so
// no server has to run. A test calls Connect for each slot it wants, then Sorted.
class SortedClientsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_savedClients = svs.clients;
        svs.clients = m_serverClients;
    }
    void TearDown() override
    {
        // The array dies with the fixture, so the global pointer must be put back first. Sessions
        // that Connect filled are then cleared in every slot, or a later test could count them.
        svs.clients = m_savedClients;
        for (int i = 0; i < MAX_GENTITY_CLIENTS; ++i)
            level.clients[i].sess = {};
        GameTest::TearDown();
    }
    // Returns the client so that a test can change one more field in the same statement, such as
    // the score or a connection state other than CON_CONNECTED.
    static game_client_t *Connect(int clientNum, int team, int kills = 0, int deaths = 0)
    {
        game_client_t *client = &level.clients[clientNum];
        client->sess.connected = CON_CONNECTED;
        client->sess.cs.team = team;
        client->sess.cs.score.kills = kills;
        client->sess.cs.score.deaths = deaths;
        return client;
    }
    // Copies the first numConnectedClients entries, the part of the order that the calculation
    // filled, so slots compare by value.
    static std::vector<int> Sorted()
    {
        G_CalculateSortedClients();
        EXPECT_TRUE(level.sortedClientsValid);
        return {level.sortedClients, level.sortedClients + level.numConnectedClients};
    }

    server_client_t m_serverClients[MAX_GENTITY_CLIENTS] = {};
    server_client_t *m_savedClients = nullptr;
};

TEST_F(SortedClientsTest, PlayersComeBeforeSpectatorsWhoKeepTheirSlotOrder)
{
    level.matchState.unarchivedState.scoreboardColumnTypes[0] = kScoreColumnType;
    Connect(1, TEAM_SPECTATOR);
    Connect(3, TEAM_SPECTATOR);
    // A score of -4 is below the spectators' 0, so the team and not the score must put slot 5
    // first.
    Connect(5, TEAM_ALLIES)->sess.cs.score.score = -4;
    Connect(6, TEAM_AXIS)->sess.connected = CON_CONNECTING;
    EXPECT_EQ((std::vector<int>{5, 1, 3, 6}), Sorted()) << "a client still connecting goes last";
    EXPECT_EQ(4, level.numConnectedClients);
    EXPECT_EQ(1, level.numVotingClients) << "connected players only";
    // Places count from 1 in sorted order: slot 5 at index 0 gets 1, slot 6 at index 3 gets 4.
    EXPECT_EQ(1, level.clients[5].sess.cs.score.place);
    EXPECT_EQ(4, level.clients[6].sess.cs.score.place);
}

TEST_F(SortedClientsTest, TheFirstColumnsTypeChoosesTheValueAndFewerDeathsBreakTies)
{
    level.matchState.unarchivedState.scoreboardColumnTypes[0] = kKdRatioColumnType;
    Connect(0, TEAM_AXIS, 15, 2);
    Connect(1, TEAM_AXIS, 10, 0);
    Connect(2, TEAM_ALLIES, 30, 4);
    Connect(3, TEAM_ALLIES, 15, 2);
    // Slot 1 leads with 10. Slots 0 and 3 (15/2) and slot 2 (30/4) tie at 7.5, so slot 2 goes last
    // for its 4 deaths, and the identical 0 and 3 stay in slot order.
    EXPECT_EQ((std::vector<int>{1, 0, 3, 2}), Sorted()) << "10 kills without deaths count as 10";

    level.matchState.unarchivedState.scoreboardColumnTypes[0] = 0;
    for (int i = 0; i < 4; ++i)
        level.clients[i].sess.cs.score.scoreboardColumns[0] = i == 2 ? 50 : 7;
    // Slot 2 wins on 50 despite having the most deaths; among the three 7s, slot 1 has no deaths,
    // and 0 and 3 have two each.
    EXPECT_EQ((std::vector<int>{2, 1, 0, 3}), Sorted()) << "the first column's value, then fewer deaths";
}

TEST_F(GameTest, TheDebugTimePrefixIsForTheNamedClientOnTheServerSide)
{
    const dvar_t *dvar = g_debugPlayerAnimScript;
    ASSERT_TRUE(dvar);
    Dvar_SetInt(dvar, 3);
    EnginePrintCapture prints;
    EXPECT_FALSE(G_DebugPrintTimePrefix(3)) << "outside the server's shared-game state";
    bgs = &level_bgs;
    EXPECT_FALSE(G_DebugPrintTimePrefix(2));
    EXPECT_TRUE(G_DebugPrintTimePrefix(3));
    bgs = nullptr;
    // Three calls were made but just one prefix is captured, so a call that returns false also
    // prints nothing.
    EXPECT_EQ("(" + std::to_string(level.time) + ") ", prints.Text());
    Dvar_SetInt(dvar, -1);
}

} // namespace
