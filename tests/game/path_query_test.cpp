// Queries of the path test map's graph: the tree query, the nearest node (a point on a node,
// unlinked candidates last), the vis relations with run-time nodes, the run-time node limit and
// a player sentient's cached nearest node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/actor_dvars.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/path_graph.h"
#include "game/path_query.h"
#include "game/path_test_support.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "vehicle/vehicle_path.h"

namespace {

class PathQueryTest : public PathMapTest {
protected:
    path_node_t *Nearest(float x, float y, float z)
    {
        const vec3_t point = {x, y, z};
        const path_nearest_params_t params = {-2, 192.0f, false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
        int count = 0;
        return Path_NearestNode(point, g_nearestNodes, PATH_NEAREST_NODES, params, &count);
    }
    path_node_t *Node(int i) { return &g_pathData.nodes[i]; }
};

TEST_F(PathQueryTest, TheTreeQueryKeepsNodesWithinTheRadiusAndTypes)
{
    path_query_result_t results[8];
    const vec3_t centre = {70.0f, 0.0f, 0.0f};
    ASSERT_EQ(3, Path_NodesInRadius(centre, 80.0f, results, 8, -2, 0));
    std::vector<path_node_t *> found;
    for (int i = 0; i < 3; ++i)
        found.push_back(results[i].node);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(found.end(), std::find(found.begin(), found.end(), Node(i))) << i;
    EXPECT_EQ(0, Path_NodesInRadius(centre, 80.0f, results, 8, 1 << NODE_COVER_STAND, 0));
    EXPECT_EQ(1, Path_NodesInRadius(centre, 80.0f, results, 1, -2, 0)) << "a full array ends the walk";
}

TEST_F(PathQueryTest, APointOnANodeIsAnsweredWithoutATrace)
{
    // Just below the node's origin: inside the floor, where no trace could start clear.
    EXPECT_EQ(Node(0), Nearest(10.0f, -10.0f, Node(0)->constant.origin[2] - 0.9f));
    EXPECT_EQ(Node(1), Nearest(70.0f, 0.0f, 40.0f));
}

TEST_F(PathQueryTest, UnlinkedCandidatesComeLast)
{
    Node(1)->dynamic.wLinkCount = 0;
    EXPECT_EQ(Node(2), Nearest(80.0f, 0.0f, 30.0f)) << "node 1 is nearer but has no connected link";
    Node(1)->dynamic.wLinkCount = 2;
    EXPECT_EQ(Node(1), Nearest(80.0f, 0.0f, 30.0f));
}

TEST_F(PathQueryTest, AFlyersNodeIsWhereTheHeightLockSurfaceHoldsIt)
{
    path_node_t *node = Node(1);
    node->constant.spawnflags |= PNF_QUADROTOR;
    const path_nearest_params_t params = {-2, 192.0f, true, ENTITYNUM_NONE, 0.0f, 0.0f, PNF_QUADROTOR};
    // Inside the floor, where no trace starts clear: only standing on the flight level answers.
    const vec3_t point = {node->constant.origin[0], node->constant.origin[1], node->constant.origin[2] - 30.0f};
    int count = 0;
    EXPECT_EQ(nullptr, Path_NearestNode(point, g_nearestNodes, PATH_NEAREST_NODES, params, &count))
        << "no height lock: the default fly height, far above";
    EXPECT_FLOAT_EQ(node->constant.origin[2] + Dvar_GetFloat(g_quadrotorFlyHeight), Path_NodeFlightLevel(node));

    // The world's floor, moved 40 units down as a height-lock surface.
    heli_height_lock_patches[0] = {0, {0.0f, 0.0f, -40.0f}, 0, 1};
    num_heli_height_lock_patches = 1;
    EXPECT_NEAR(node->constant.origin[2] - 40.0f, Path_NodeFlightLevel(node), 0.2f);
    EXPECT_EQ(node, Path_NearestNode(point, g_nearestNodes, PATH_NEAREST_NODES, params, &count));
    num_heli_height_lock_patches = 0;
    heli_height_lock_patches[0] = {};
    node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_QUADROTOR);
}

// The sight test's box is as wide as the unit but no wider than its height allows a capsule:
// a wide and short unit, one narrower than the box's margin, a height below the box's bottom
// and sizes that are no number all find the node.
TEST_F(PathQueryTest, EveryUnitSizeFindsTheNearestNode)
{
    const struct {
        float width;
        float height;
    } sizes[] = {{47.0f, 51.0f}, {3.0f, 0.0f}, {20.0f, 10.0f}, {47.0f, -5.0f},
                 {std::nanf(""), std::nanf("")}, {INFINITY, INFINITY}, {3e38f, 3e38f}};
    const vec3_t point = {82.0f, 0.0f, 30.0f};
    for (const auto &size : sizes)
        EXPECT_EQ(Node(1), Path_NearestNodeFromRadius(point, ENTITYNUM_NONE, size.width, size.height, 0))
            << size.width << " " << size.height;
}

// No node is the nearest to a point outside the world: no sight trace starts there.
TEST_F(PathQueryTest, APointOutsideTheWorldHasNoNearestNode)
{
    EXPECT_EQ(nullptr, Nearest(std::nanf(""), 0.0f, 30.0f));
    EXPECT_EQ(Node(1), Nearest(70.0f, 0.0f, 40.0f));
}

TEST_F(PathQueryTest, VisibilityRelationsAndRunTimeNodes)
{
    PathLumpGraph graph = PathLump_Chain(4, 64.0f);
    graph.vis.assign(2, 0);
    graph.vis[0] = 1u << 1; // bit hi + lo * 4 for the pair (0, 1)
    const std::vector<uint8_t> lump = PathLump_Build(graph);
    ASSERT_TRUE(Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())));
    EXPECT_TRUE(Path_NodesVisible(Node(0), Node(1)));
    EXPECT_TRUE(Path_NodesVisible(Node(1), Node(0)));
    EXPECT_FALSE(Path_NodesVisible(Node(0), Node(2)));
    EXPECT_TRUE(Path_NodesVisible(Node(2), Node(2)));
    EXPECT_TRUE(Path_NodeCoveredFrom(Node(0), Node(2))) << "hidden from it";
    EXPECT_FALSE(Path_NodeCoveredFrom(Node(0), Node(1))) << "a path node in sight covers nothing";

    // Node 3 as if a script had spawned it: outside the map's matrices.
    g_pathData.originalNodeCount = 3;
    EXPECT_TRUE(Path_NodesVisible(Node(3), Node(3)));
    EXPECT_FALSE(Path_NodesVisible(Node(0), Node(3)));
    EXPECT_TRUE(Path_NodesVisible(Node(0), Node(1)));
    g_pathData.originalNodeCount = 4;
}

TEST_F(PathQueryTest, RunTimeNodesAreLimitedTo128)
{
    const TestSpawnVars vars({{"origin", "0 300 0"}, {"radius", "8"}});
    for (int i = 0; i < PATH_MAX_RUNTIME_NODES; ++i)
        ASSERT_NE(nullptr, Path_AddRuntimeNode(&vars.vars, NODE_PATHNODE));
    EXPECT_EQ(4u + PATH_MAX_RUNTIME_NODES, g_pathData.nodeCount);
    EXPECT_EQ("Ran out of dynamically spawned pathnodes 128",
              DropErrorOf([&] { Path_AddRuntimeNode(&vars.vars, NODE_PATHNODE); }));
    g_pathData.nodes[10].constant.type = NODE_BADNODE;
    EXPECT_EQ(&g_pathData.nodes[10], Path_AddRuntimeNode(&vars.vars, NODE_COVER_LEFT)) << "a deleted one is reused";
    EXPECT_EQ(NODE_COVER_LEFT, g_pathData.nodes[10].constant.type);
    g_pathData.nodeCount = 4;
}

TEST_F(PathQueryTest, AHullPutsTheNodesOutsideItLast)
{
    const vec3_t point = {20.0f, 0.0f, 10.0f};
    EXPECT_EQ(Node(0), Nearest(point[0], point[1], point[2]));
    // Inside: x at least 40.
    const float planes[1][4] = {{-1.0f, 0.0f, 0.0f, -40.0f}};
    const path_hull_t hull = {1, 1, planes};
    EXPECT_EQ(Node(1), Path_NearestNodeInHull(point, &hull, ENTITYNUM_NONE, 0.0f, 0.0f, 0));
    game_entity_t *ent = G_Spawn();
    sentient_t *s = Sentient_Alloc(ent);
    Vec3Copy(point, ent->r.currentOrigin);
    EXPECT_EQ(Node(1), Sentient_NearestNodeInHull(s, &hull));
    const path_hull_t unset = {0, 1, planes};
    EXPECT_EQ(Node(0), Sentient_NearestNodeInHull(s, &unset)) << "a hull without flags is no hull";
    Sentient_Free(s);
    G_FreeEntity(ent);
}

TEST_F(PathQueryTest, APlayersNearestNodeIsKeptUntilItMoves100Units)
{
    game_entity_t *ent = G_Spawn();
    ent->client = &g_clients[0];
    sentient_t *s = Sentient_Alloc(ent);
    ASSERT_NE(nullptr, s);
    const vec3_t start = {0.0f, 0.0f, 10.0f};
    Vec3Copy(start, ent->r.currentOrigin);
    EXPECT_EQ(Node(0), Sentient_NearestNode(s)) << "the node under the player";
    EXPECT_EQ(0, s->bNearestNodeBad);
    ent->r.currentOrigin[0] = 90.0f;
    EXPECT_EQ(Node(0), Sentient_NearestNode(s)) << "90 units keep the cached node";
    ent->r.currentOrigin[0] = 110.0f;
    EXPECT_EQ(Node(2), Sentient_NearestNode(s)) << "110 units search again";
    ent->client = nullptr;
    G_FreeEntity(ent);
}

} // namespace
