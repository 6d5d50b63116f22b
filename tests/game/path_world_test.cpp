// The graph of a map loaded from a fast file: the world asset's path data becomes the level's
// graph at map start, the entity string decorates its nodes, and a world asset whose indices run
// past its nodes leaves the map without nodes instead of reaching the queries.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"
#include "database/db_test_support.h"
#include "database/db_assettypes.h"
#include "game/path_graph.h"
#include "game/path_query.h"
#include "game/path_test_support.h"
#include "qcommon/dvar.h"
#include "support/asset_registry_reset.h"
#include "support/path_world_writer.h"
#include "support/print_mark.h"

namespace {

class PathWorldAsset : public FastFileTest {
protected:
    void SetUp() override
    {
        FastFileTest::SetUp();
        m_useFastFile = Dvar_FindByName("useFastFile");
        ASSERT_NE(m_useFastFile, nullptr);
        m_usedFastFiles = Dvar_GetBool(m_useFastFile);
    }
    void TearDown() override
    {
        if (g_pathData.nodes)
            Path_Shutdown();
        Dvar_SetBool(m_useFastFile, m_usedFastFiles);
        // As the game's script system does when the game ends.
        SL_ShutdownUser(SCR_SYS_GAME);
        memset(&gameWorldMp, 0, sizeof(gameWorldMp));
        FastFileTest::TearDown();
    }
    // The zone's strings: index 1 names the first node.
    std::string LoadWorld(const PathWorld &world)
    {
        return LoadZone(ZoneStream_Build({"", "lane_a"}, {}, {ZoneAsset_PathWorld(world)}));
    }
    // The map start's path steps, fast files on, with one node entity per pair list.
    void StartMap(const std::vector<TestSpawnVars> &entities)
    {
        Dvar_SetBool(m_useFastFile, true);
        Path_Init(false);
        for (const TestSpawnVars &entity : entities)
            Path_SpawnNode(&entity.vars, nullptr);
        Path_InitDynamicState();
        Path_FinishSpawning();
        Path_InitGraph();
    }

    const dvar_t *m_useFastFile = nullptr;
    bool m_usedFastFiles = false;
};

PathWorld Lane(int n)
{
    PathWorld world;
    for (int i = 0; i < n; ++i) {
        PathWorldNode node;
        node.origin[0] = 64.0f * static_cast<float>(i);
        node.yaw = 90.0f;
        if (i > 0)
            node.links.push_back({static_cast<uint16_t>(i - 1), 0, 64.0f});
        if (i + 1 < n)
            node.links.push_back({static_cast<uint16_t>(i + 1), 0, 64.0f});
        world.nodes.push_back(node);
    }
    world.nodes[0].targetname = 1;
    world.vis.assign((n * (n - 1) + 7) / 8, 0xFF);
    return world;
}

TEST_F(PathWorldAsset, TheWorldAssetsGraphIsTheLevelsAndTheEntityStringDecoratesIt)
{
    ASSERT_EQ(LoadWorld(Lane(3)), "");
    PrintMark_Set();
    StartMap({TestSpawnVars({{"targetname", "LANE_A"}, {"origin", "0 0 0"}}),
              TestSpawnVars({{"targetname", "gate"}, {"radius", "24"}})});
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("There 1 less path nodes in the entity string"));

    ASSERT_EQ(3u, g_pathData.nodeCount);
    EXPECT_EQ(gameWorldMp.path.nodes, g_pathData.nodes);
    EXPECT_EQ(3u, g_path.actualNodeCount);
    const path_node_t *nodes = g_pathData.nodes;
    EXPECT_STREQ("lane_a", SL_ConvertToString(nodes[0].constant.targetname)) << "a name differing in case stays";
    EXPECT_STREQ("gate", SL_ConvertToString(nodes[1].constant.targetname));
    EXPECT_EQ(24.0f, nodes[1].constant.radius);
    EXPECT_EQ(2, nodes[1].dynamic.wLinkCount);
    EXPECT_NEAR(1.0f, nodes[2].constant.forward[1], 1e-6f);

    path_query_result_t found[8];
    const vec3_t nearSecond = {70.0f, 0.0f, 0.0f};
    ASSERT_EQ(1, Path_NodesInRadius(nearSecond, 16.0f, found, 8, -1, 0));
    EXPECT_EQ(&g_pathData.nodes[1], found[0].node);
    EXPECT_EQ(3, Path_NodesInRadius(nearSecond, 200.0f, found, 8, -1, 0));
    EXPECT_TRUE(Path_NodesVisible(&nodes[0], &nodes[2]));

    // The game's names go with the game; the asset keeps its own.
    Path_Shutdown();
    Dvar_SetBool(m_useFastFile, false);
    EXPECT_EQ(0, gameWorldMp.path.nodes[1].constant.targetname);
    EXPECT_STREQ("lane_a", SL_ConvertToString(gameWorldMp.path.nodes[0].constant.targetname));
    EXPECT_EQ(nullptr, g_pathData.nodes);
}

// A negotiation begin node whose traverse script the game scripts' load did not find is taken out
// of use at spawn; one with a type-field bit needs none, and what the asset stored in its
// script's place is no script.
TEST_F(PathWorldAsset, ANegotiationNodeWithoutItsTraverseScriptIsABadNode)
{
    PathWorld world = Lane(3);
    world.nodes[0].type = NODE_NEGOTIATION_BEGIN;
    world.nodes[0].animscript = 1;
    world.nodes[1].type = NODE_NEGOTIATION_BEGIN;
    world.nodes[1].animscript = 1;
    world.nodes[1].spawnflags = 0x400000;
    world.nodes[1].animscriptHandle = 0xDEADBEEF; // no script the game loaded
    ASSERT_EQ(LoadWorld(world), "");
    PrintMark_Set();
    const TestSpawnVars none({});
    StartMap({none, none, none});
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("ERROR: Pathnode (Begin) at (0 0 0) cannot find animscript 'lane_a'"));
    EXPECT_EQ(NODE_BADNODE, g_pathData.nodes[0].constant.type);
    EXPECT_EQ(NODE_NEGOTIATION_BEGIN, g_pathData.nodes[1].constant.type);
    EXPECT_EQ(nullptr, g_pathData.nodes[1].constant.animscriptHandle) << "a stored handle is none";
}

// Values a search or an actor takes from a node are made usable: a stance allowed, no run-time
// link block claimed, an angle that is a number; overlap nodes that list each other are kept.
TEST_F(PathWorldAsset, StoredFlagsAndAnglesAreMadeUsable)
{
    PathWorld world = Lane(3);
    world.nodes[0].overlaps[0] = 1;
    world.nodes[1].overlaps[0] = 0;
    world.nodes[1].spawnflags = PNF_NO_STAND | PNF_NO_CROUCH | PNF_NO_PRONE | PNF_LINKED_TO_RUNTIME_NODE;
    world.nodes[2].yaw = std::nanf("");
    world.nodes[2].spawnflags = PNF_ANGLEVALID;
    ASSERT_EQ(LoadWorld(world), "");
    PrintMark_Set();
    StartMap({});
    const std::string printed = PrintMark_TextSince();
    ASSERT_EQ(3u, g_pathData.nodeCount);
    EXPECT_NE(std::string::npos, printed.find("node at (64.000000 0.000000 0.000000) has no allowed stances"));
    EXPECT_EQ(0u, g_pathData.nodes[1].constant.spawnflags);
    EXPECT_NE(std::string::npos, printed.find("ERROR: Pathnode (Path) at (128 0 0) has an angle that is no number"));
    EXPECT_EQ(0.0f, g_pathData.nodes[2].constant.yaw);
    EXPECT_EQ(1.0f, g_pathData.nodes[2].constant.forward[0]);
    EXPECT_EQ(0u, g_pathData.nodes[2].constant.spawnflags & PNF_ANGLEVALID);
    EXPECT_EQ(1, g_pathData.nodes[0].constant.wOverlapNode[0]);
}

struct BrokenWorld {
    const char *what;
    PathWorld world;
};

std::vector<BrokenWorld> BrokenWorlds()
{
    std::vector<BrokenWorld> cases = {{"link past the nodes", Lane(3)},
                                      {"tree index past the nodes", Lane(3)},
                                      {"vis data too short", Lane(5)},
                                      {"node type past the table", Lane(3)},
                                      {"link length below zero", Lane(3)},
                                      {"link length that is no number", Lane(3)},
                                      {"overlap index below -1", Lane(3)},
                                      {"overlap not listed back", Lane(3)},
                                      {"node overlapping itself", Lane(3)},
                                      {"one node overlapped twice", Lane(3)}};
    cases[0].world.nodes[2].links.push_back({3, 0, 10.0f});
    cases[1].world.leafIndexBias = 1;
    cases[2].world.vis.pop_back();
    cases[3].world.nodes[1].type = 21;
    cases[4].world.nodes[1].links[0].dist = -100.0f;
    cases[5].world.nodes[1].links[1].dist = std::nanf("");
    cases[6].world.nodes[0].overlaps[1] = -2;
    cases[7].world.nodes[0].overlaps[0] = 1;
    cases[8].world.nodes[2].overlaps[0] = 2;
    cases[9].world.nodes[0].overlaps[0] = cases[9].world.nodes[0].overlaps[1] = 1;
    cases[9].world.nodes[1].overlaps[0] = 0;
    return cases;
}

TEST_F(PathWorldAsset, AGraphThatDoesNotHoldTogetherLeavesTheMapWithoutNodes)
{
    for (const BrokenWorld &c : BrokenWorlds()) {
        SCOPED_TRACE(c.what);
        memset(&gameWorldMp, 0, sizeof(gameWorldMp));
        AssetRegistryTest_Reset();
        ASSERT_EQ(LoadWorld(c.world), "");
        PrintMark_Set();
        StartMap({});
        EXPECT_NE(std::string::npos, PrintMark_TextSince().find("path graph is unusable"));
        EXPECT_EQ(0u, g_pathData.nodeCount);
        path_query_result_t found[8];
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        EXPECT_EQ(0, Path_NodesInRadius(origin, 500.0f, found, 8, -1, 0));
        Path_Shutdown();
        Dvar_SetBool(m_useFastFile, false);
    }
}

} // namespace
