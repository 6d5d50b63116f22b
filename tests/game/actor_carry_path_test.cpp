// An actor's path on nodes that ride a mover, through the actor's think on the zombies test map:
// with moving paths on, every point of a path whose nodes all stand on the mover follows the
// mover's last step; with a node on the world among them, or moving paths off, nothing moves.
#include <gtest/gtest.h>

#include "bgame/bg_movers.h"
#include "game/actor_test_support.h"
#include "game/g_utils.h"
#include "game/pathnode.h"
#include "game/pathnode_parented.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

actor_think_result_t StayPut(actor_t *)
{
    return ACTOR_THINK_DONE;
}

class ActorCarryPathTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_type->SetModel(m_actor->ent);
        // The state think leaves the path alone: only the carry moves it.
        m_think = AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink;
        AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink = StayPut;
        ASSERT_GE(g_pathData.nodeCount, 3u);
        m_mover = G_Spawn();
        m_mover->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
        const vec3_t zero = {0.0f, 0.0f, 0.0f};
        const vec3_t moved = {10.0f, 0.0f, 0.0f};
        BG_MoverHistoryRecord(m_mover, zero, zero, level.time - 50);
        BG_MoverHistoryRecord(m_mover, moved, zero, level.time);
        for (int i = 0; i < 2; ++i)
            Ride(i);
        // Registered by the physics settings, which this game start leaves out.
        m_savedMovingPaths = enable_moving_paths;
        if (!enable_moving_paths)
            enable_moving_paths = Dvar_FindByName("enable_moving_paths")
                                      ? Dvar_FindByName("enable_moving_paths")
                                      : Dvar_RegisterInt("enable_moving_paths", 1, 0, 1, 0, "test");
        m_savedMovingPathsValue = Dvar_GetInt(enable_moving_paths);
    }
    void TearDown() override
    {
        Dvar_SetInt(enable_moving_paths, m_savedMovingPathsValue);
        enable_moving_paths = m_savedMovingPaths;
        Path_ClearDynamicLinkMaps(false);
        for (uint32_t i = 0; i < 3; ++i)
            g_pathData.nodes[i].constant.spawnflags = m_savedFlags[i];
        AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink = m_think;
        G_FreeEntity(m_mover);
        ZombieGameTest::TearDown();
    }
    void Ride(int node)
    {
        path_node_t *n = &g_pathData.nodes[node];
        m_savedFlags[node] = n->constant.spawnflags;
        n->constant.spawnflags |= PNF_CAN_PARENT;
        const vec3_t offset = {0.0f, 0.0f, 0.0f};
        Path_AddParentedNode(n, m_mover->s.number, offset);
    }
    // A path of two points over the given nodes.
    void GivePath(int first, int second)
    {
        path_t &path = m_actor->navigation.Path;
        path.wPathLen = 2;
        path.wOrigPathLen = 2;
        path.wNegotiationStartNode = 0;
        path.lookaheadNextNode = 0;
        path.fCurrLength = 0.0f;
        const int nodes[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            Vec3Set(path.pts[i].vOrigPoint, 100.0f * static_cast<float>(i), 5.0f, 0.0f);
            path.pts[i].iNodeNum = nodes[i];
            path.pts[i].fOrigLength = 100.0f * static_cast<float>(1 - i);
        }
        Vec3Set(path.vFinalGoal, 0.0f, 5.0f, 0.0f);
    }

    actor_t *m_actor = nullptr;
    game_entity_t *m_mover = nullptr;
    actor_think_result_t (*m_think)(actor_t *) = nullptr;
    int m_savedFlags[3] = {};
    const dvar_t *m_savedMovingPaths = nullptr;
    int m_savedMovingPathsValue = 1;
};

TEST_F(ActorCarryPathTest, APathOnOneMoverFollowsItsLastStep)
{
    struct Case {
        int second;   // the node of the second point
        bool enabled; // enable_moving_paths
        float x;      // the first point afterwards
    };
    // Node 2 stands on the world.
    const Case cases[] = {{1, true, 10.0f}, {2, true, 0.0f}, {1, false, 0.0f}};
    for (const Case &c : cases) {
        Dvar_SetInt(enable_moving_paths, c.enabled ? 1 : 0);
        GivePath(0, c.second);
        Think(m_actor->ent);
        const path_t &path = m_actor->navigation.Path;
        ASSERT_EQ(2, path.wPathLen);
        EXPECT_FLOAT_EQ(c.x, path.pts[0].vOrigPoint[0]) << c.second << c.enabled;
        EXPECT_FLOAT_EQ(c.x + 100.0f, path.pts[1].vOrigPoint[0]);
        EXPECT_FLOAT_EQ(c.x, path.vFinalGoal[0]);
        EXPECT_FLOAT_EQ(5.0f, path.pts[0].vOrigPoint[1]);
    }
}

} // namespace
