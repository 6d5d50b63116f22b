// Game clients: names cleaned from the user info, a bad user info, the bot id of a slot, the
// record a connect makes, spawn and disconnect with the spectators that watch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bgame/bg_state.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_test_support.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "server/sv_init.h"

namespace {

// Takes clients through connect, begin, spawn and disconnect on server client arrays made for each
// test. Connect prepares the server's slot first, since the game reads the user info from there,
// and returns the game's record for the test to inspect or change. G_ClientBegin has to follow
// before a client counts as connected. Whatever a test leaves connected is disconnected in
// TearDown, so tests need not clean up their clients.
class GameClientTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        SV_AllocClientArrays(MAX_CLIENTS);
    }
    void TearDown() override
    {
        // Slots in use are disconnected while the game and the client arrays both still exist. The
        // arrays are freed only after the game's own teardown, and svs is wiped last, once nothing
        // in it is needed for the freeing.
        for (int i = 0; i < MAX_CLIENTS; ++i) {
            if (g_entities[i].r.inuse)
                ClientDisconnect(i);
            svs.clients[i].header.state = CS_FREE;
        }
        GameTest::TearDown();
        SV_FreeClientArrays();
        std::memset(&svs, 0, sizeof(svs));
    }
    game_client_t *Connect(int clientNum, const char *userinfo)
    {
        // The state and the user info must be in place before the connect call. A null result
        // means the client was accepted; a refusal fails the test but still returns the record.
        svs.clients[clientNum].header.state = CS_CONNECTED;
        SV_SetUserinfo(clientNum, userinfo);
        EXPECT_EQ(nullptr, G_ClientConnect(clientNum, 1));
        return &level.clients[clientNum];
    }
};

TEST(ClientCleanName, ColourCodesLeadingBlanksAndLongRunsOfBlanksAreDropped)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // A caret goes together with the digit after it, and a caret without one is dropped alone, as
    // in "end^". Five blanks in a row shrink to three. A name with nothing left, such as "^1 ^2
    // ", becomes "UnnamedPlayer", so a client is never nameless.
    const Case cases[] = {
        {"Player", "Player"},     {"  lead", "lead"},         {"a     b", "a   b"},  {"^1red^7white", "redwhite"},
        {"^1 ^2  ", "UnnamedPlayer"}, {"", "UnnamedPlayer"}, {"end^", "end"},      {"^^x", "x"},
    };
    for (const Case &c : cases) {
        char out[32];
        ClientCleanName(c.in, out, sizeof(out));
        EXPECT_STREQ(c.out, out) << c.in;
    }
    // Six bytes hold five characters and the terminator, so a long name is cut rather than written
    // past the buffer.
    char shortOut[6];
    ClientCleanName("abcdefghij", shortOut, sizeof(shortOut));
    EXPECT_STREQ("abcde", shortOut);
}

TEST_F(GameClientTest, AConnectMakesASpectatorWithItsEntityAndUserInfo)
{
    game_client_t *client = Connect(5, "\\name\\  ^3Five\\clanAbbrev\\TAG\\xuid\\ffffffffffffffff\\cg_predictItems\\1");
    EXPECT_EQ(CON_CONNECTING, client->sess.connected);
    EXPECT_EQ(SESS_STATE_SPECTATOR, client->sess.sessionState);
    // Both use -1 for nobody, because 0 is a valid client and entity number.
    EXPECT_EQ(-1, client->sess.killCamEntity);
    EXPECT_EQ(-1, client->sess.spectatorClient);
    EXPECT_EQ(5, client->ps.clientNum);
    EXPECT_EQ(ENTITYNUM_NONE, client->ps.vehicleState.entity);
    EXPECT_STREQ("Five", client->sess.cs.name);
    EXPECT_STREQ("TAG", client->sess.cs.clanAbbrev);
    EXPECT_EQ(1, client->sess.predictItemPickup);
    // A test client's id: its client number in the low byte.
    EXPECT_EQ(0xFFFFFF05u, client->sess.cs.xuid64.low);
    EXPECT_EQ(0xFFFFFFFFu, client->sess.cs.xuid64.high);
    const game_entity_t *ent = &g_entities[5];
    EXPECT_TRUE(ent->r.inuse);
    EXPECT_EQ(client, ent->client);
    EXPECT_NE(nullptr, ent->sentient);
    EXPECT_STREQ("Five", level_bgs.clientinfo[5].name);
    EXPECT_TRUE(level_bgs.clientinfo[5].infoValid);

    // A user info with a quote or a semicolon reads as "\name\badinfo".
    SV_SetUserinfo(5, "\\name\\Five;quit\\clanAbbrev\\TAG");
    // New user info on the server changes nothing in the session until this call reads it. The bad
    // info is replaced whole, so the clan tag goes along with the name.
    G_ClientUpdateUserinfo(5);
    EXPECT_STREQ("badinfo", client->sess.cs.name);
    EXPECT_STREQ("", client->sess.cs.clanAbbrev);
}

TEST_F(GameClientTest, ASpawnRebuildsTheRecordButKeepsTheSession)
{
    game_client_t *client = Connect(2, "\\name\\Two");
    G_ClientBegin(2);
    EXPECT_EQ(CON_CONNECTED, client->sess.connected);
    // These values are planted to tell what a spawn keeps from what it resets: the spawn count
    // goes from 4 to 5, the session's 150 is copied into the stats, the two flag bits are cleared,
    // and lastServerTime is carried over although it lies outside the session.
    client->sess.maxHealth = 150;
    client->ps.stats[PS_STAT_SPAWN_COUNT] = 4;
    client->ps.eFlags = 0x2 | 0x8;
    client->lastServerTime = 777;
    const vec3_t origin = {10.0f, 20.0f, 30.0f};
    // The roll of 45 is there to be dropped: a spawned view keeps its yaw of 90 but starts level.
    const vec3_t angles = {5.0f, 90.0f, 45.0f};
    ClientSpawn(&g_entities[2], origin, angles);
    EXPECT_EQ(5, client->ps.stats[PS_STAT_SPAWN_COUNT]);
    EXPECT_EQ(150, client->ps.stats[PS_STAT_MAX_HEALTH]);
    EXPECT_EQ(0, client->ps.eFlags & 0x2);
    EXPECT_EQ(0, client->ps.eFlags & 0x8);
    EXPECT_EQ(777, client->lastServerTime);
    EXPECT_EQ(CON_CONNECTED, client->sess.connected);
    EXPECT_EQ(60, client->ps.viewHeightTarget);
    EXPECT_EQ(10.0f, client->ps.origin[0]);
    EXPECT_EQ(90.0f, client->ps.viewangles[1]);
    EXPECT_EQ(0.0f, client->ps.viewangles[2]);
    const game_entity_t *ent = &g_entities[2];
    // The connect left the session in the spectator state and nothing changed it, so the spawn
    // picks the spectator handler.
    EXPECT_EQ(ENT_HANDLER_CLIENT_SPECTATOR, ent->handler);
    EXPECT_EQ(70.0f, ent->r.maxs[2]);
    EXPECT_EQ(1, ent->s.lerp.useCount);
}

TEST_F(GameClientTest, ADisconnectStopsLiveSpectatorsAndLeavesDelayedOnesFollowing)
{
    Connect(0, "\\name\\Watched");
    game_client_t *live = Connect(1, "\\name\\Live");
    game_client_t *delayed = Connect(3, "\\name\\Delayed");
    G_ClientBegin(1);
    G_ClientBegin(3);
    live->currentSpectatingClient = 0;
    delayed->currentSpectatingClient = 0;
    // A nonzero archive time is what makes this view delayed: it shows frames already archived, so
    // it can go on after the watched player has left.
    delayed->sess.archiveTime = 2500;
    // One bit per client: 0x3 hides the objective from clients 0 and 1. The disconnect of client 0
    // clears its bit alone, leaving 0x2.
    level.objectiveHiddenMask[4][0] = 0x3;
    ClientDisconnect(0);
    EXPECT_EQ(0x2u, level.objectiveHiddenMask[4][0]) << "the slot's objectives are shown to its next client";
    level.objectiveHiddenMask[4][0] = 0;
    EXPECT_EQ(-1, live->currentSpectatingClient);
    EXPECT_EQ(0, live->sess.archiveTime);
    EXPECT_EQ(0, delayed->currentSpectatingClient);
    EXPECT_EQ(2500, delayed->sess.archiveTime);
    EXPECT_FALSE(g_entities[0].r.inuse);
    // The entity keeps its pointer to the client record even when out of use, so a set pointer
    // does not prove that a client is there; r.inuse and the connected state do.
    EXPECT_EQ(&level.clients[0], g_entities[0].client);
    EXPECT_EQ(CON_DISCONNECTED, level.clients[0].sess.connected);
    EXPECT_STREQ("", level.clients[0].sess.cs.name);
}

TEST_F(GameClientTest, OnlyClientsOfOneNonZeroTeamAreOnTheSameTeam)
{
    game_client_t *a = Connect(1, "\\name\\A");
    game_client_t *b = Connect(2, "\\name\\B");
    // Both are still on team 0 after the connect. Equal zeros do not count as a shared team, so
    // two clients without one are not taken for teammates.
    EXPECT_FALSE(OnSameTeam(&g_entities[1], &g_entities[2]));
    a->sess.cs.team = b->sess.cs.team = 2;
    EXPECT_TRUE(OnSameTeam(&g_entities[1], &g_entities[2]));
    b->sess.cs.team = 1;
    EXPECT_FALSE(OnSameTeam(&g_entities[1], &g_entities[2]));
    // Entity 300 lies beyond the client slots and has no client, which must give false whatever
    // team the other one is on.
    EXPECT_FALSE(OnSameTeam(&g_entities[1], &g_entities[300]));
}

} // namespace
