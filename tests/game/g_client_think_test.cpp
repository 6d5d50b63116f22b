// The game's movement of a client's command on the sample map: the shared movement runs with the
// server's row, the result reaches the client's entity, and stale or future commands are handled
// as the client think handles them. The game start installs the server's row and finalizes the
// client fields.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_services_game.h"
#include "bgame/bg_trajectory.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_client_think.h"
#include "game/g_services_pmove.h"
#include "game/g_test_support.h"
#include "server/sv_world.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class GameClientThinkTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_ent = &g_entities[0];
        m_client = m_ent->client;
        ASSERT_NE(nullptr, m_client);
        m_client->sess.connected = CON_CONNECTED;
        level_bgs.clientinfo[0].infoValid = 1;
        // A connected client's entity is in use, as linking it requires.
        m_ent->r.inuse = 1;
        const vec3_t origin = {-64.5f, 64.5f, 0.125f};
        PmoveFakeWorld::InitPlayerState(&m_client->ps, origin, kStartTime);
        m_ent->s.number = 0;
        bgs = &level_bgs;
    }

    void TearDown() override
    {
        bgs = nullptr;
        GameTest::TearDown();
    }

    void Run(int serverTime)
    {
        user_cmd_t cmd = {};
        cmd.serverTime = serverTime;
        G_RunClientCommand(m_ent, &cmd);
    }

    game_entity_t *m_ent = nullptr;
    game_client_t *m_client = nullptr;
};

TEST_F(GameClientThinkTest, GameStartInstallsTheServerRowAndFinalizesTheClientFields)
{
    EXPECT_EQ(&G_TraceCapsule, pmoveHandlers[PMOVE_HANDLER_SERVER].trace);
    EXPECT_NE(nullptr, pmoveHandlers[PMOVE_HANDLER_SERVER].canStandOn);
    EXPECT_TRUE(level_bgs.clientFields.finalized);
}

TEST_F(GameClientThinkTest, ACommandMovesThePlayerAndWritesItsEntity)
{
    level.time = kStartTime + 50;
    Run(kStartTime + 50);
    const player_state_t *ps = &m_client->ps;
    EXPECT_EQ(kStartTime + 50, ps->commandTime);
    // The room's floor is the world's ground.
    EXPECT_EQ(PMOVE_ENTITYNUM_WORLD, ps->groundEntityNum);
    EXPECT_EQ(TR_INTERPOLATE, m_ent->s.lerp.pos.trType);
    EXPECT_EQ(std::trunc(ps->origin[0] - 0.5f), m_ent->s.lerp.pos.trBase[0]);
    EXPECT_EQ(std::trunc(ps->origin[1] + 0.5f), m_ent->s.lerp.pos.trBase[1]);
    EXPECT_EQ(ps->origin[0], m_ent->r.currentOrigin[0]);
    EXPECT_EQ(ps->origin[2], m_ent->r.currentOrigin[2]);
}

TEST_F(GameClientThinkTest, CommandTimesAreClampedToTheLevelTimeAndStaleOnesDropped)
{
    level.time = kStartTime + 100;
    // Far ahead: run to 200 ms past the level time at most.
    Run(kStartTime + 5000);
    EXPECT_EQ(kStartTime + 300, m_client->ps.commandTime);
    // Not newer than the player state: nothing runs.
    Run(kStartTime + 300);
    EXPECT_EQ(kStartTime + 300, m_client->ps.commandTime);
    // A client not connected runs nothing.
    m_client->sess.connected = CON_CONNECTING;
    level.time = kStartTime + 400;
    Run(kStartTime + 400);
    EXPECT_EQ(kStartTime + 300, m_client->ps.commandTime);
}

TEST_F(GameClientThinkTest, TheEndOfTheGameFrameWritesEachConnectedPlayerIntoItsEntity)
{
    m_ent->r.inuse = 1;
    m_client->ps.origin[0] = 10.5f;
    BG_AddPredictableEventToPlayerstate(EV_JUMP, 0, &m_client->ps);
    bgs = nullptr;
    G_RunFrame(kStartTime + 50);
    bgs = &level_bgs;
    EXPECT_EQ(11.0f, m_ent->s.lerp.pos.trBase[0]);
    EXPECT_EQ(1, m_ent->s.eventSequence);
    EXPECT_EQ(EV_JUMP, m_ent->s.events[0]);
}

} // namespace
