/*
 * Checks which clients a lag rewind moves, how far it moves them, and that the restore puts them
 * back. One test passes client times of zero and below and expects no slot to be marked as moved.
 * The other archives a player sliding along x, then rewinds and restores it for several shot
 * delays, reading the result from the entity's origin. The store filled by a rewind is what the
 * matching restore reads, so the two calls come in pairs there.
 */
#include "game/g_antilag.h"

#include <gtest/gtest.h>

#include "game/g_main.h"
#include "game/g_test_support.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_antilag.h"
#include "server/sv_archive_test_support.h"
#include "server/sv_world.h"

namespace {

using AntiLagTest = GameTest;

// The rewind time is the client's own word: zero or below moves nobody and asserts nothing.
TEST_F(AntiLagTest, AClientGameTimeOfZeroOrBelowRewindsNobody)
{
    ASSERT_NE(nullptr, g_antilag);
    const bool before = Dvar_GetBool(g_antilag);
    Dvar_SetBool(g_antilag, true);
    level.time = kStartTime + 600;
    for (const int gameTime : {0, -500}) {
        antilagClientStore store;
        G_AntiLagRewindClientPos(gameTime, &store);
        for (const bool moved : store.clientMoved)
            EXPECT_FALSE(moved) << gameTime;
    }
    Dvar_SetBool(g_antilag, before);
}

} // namespace


namespace {

// Players rewound from the server's position ring, never more than 400 ms back.
class ClientRewindTest : public SnapshotArchiveTest {
protected:
    // The client, entity and server slots are globals that outlive the fixture, so slot 0 is
    // emptied by hand before the base teardown runs.
    void TearDown() override
    {
        svs.clients[0].header.state = CS_FREE;
        svs.clients[0].gentity = nullptr;
        SV_UnlinkEntity(&g_entities[0]);
        g_clients[0].sess.connected = CON_DISCONNECTED;
        g_clients[0].sess.sessionState = SESS_STATE_PLAYING;
        g_entities[0].client = nullptr;
        g_entities[0].r.inuse = 0;
        SnapshotArchiveTest::TearDown();
    }
};

TEST_F(ClientRewindTest, AShot600MsLateRewindsPlayers400AndFiftyMovesNobody)
{
    const bool before = Dvar_GetBool(g_antilag);
    Dvar_SetBool(g_antilag, true);
    game_entity_t *ent = &g_entities[0];
    FillArchive(20, [ent](int i) {
        svs.clients[0].header.state = CS_ACTIVE;
        svs.clients[0].gentity = ent;
        PlaceEntity(0, static_cast<float>(i) * 10.0f);
        ent->s.eType = ET_PLAYER;
        G_GetPlayerState(0)->otherFlags |= 1 << 2;
    });
    ent->client = &g_clients[0];
    ent->client->sess.connected = CON_CONNECTED;
    ent->client->sess.sessionState = SESS_STATE_PLAYING;
    ent->r.inuse = 1;
    // Matches the last archived frame, 19 * 10, so the live position continues the recorded track.
    ent->r.currentOrigin[0] = 190.0f;
    level.time = svs.time;
    level.maxclients = 1;
    const float now = ent->r.currentOrigin[0];
    struct Case {
        int late;
        bool moved;
        float wantX;
    };
    // Frame i is at x = 10 i, one frame each 50 ms: 400 ms back is 80 units back.
    const Case cases[] = {{600, true, now - 80.0f}, {400, true, now - 80.0f}, {51, true, now - 10.2f},
                          {50, false, now}};
    // 51 ms is one 50 ms frame plus 1 ms, which gives 10 + 0.2 = 10.2 units.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.late);
        antilagClientStore store;
        G_AntiLagRewindClientPos(level.time - c.late, &store);
        EXPECT_EQ(c.moved, store.clientMoved[0]);
        EXPECT_NEAR(c.wantX, ent->r.currentOrigin[0], 1e-3f);
        G_AntiLagRestoreClientPos(&store);
        // Exact equality matters because the next case starts from this position.
        EXPECT_EQ(now, ent->r.currentOrigin[0]);
    }
    Dvar_SetBool(g_antilag, before);
}

} // namespace
