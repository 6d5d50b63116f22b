// The path graph at map start without fast files: node entities become nodes dropped to the
// floor, lump 40 gives their links and caches (checked before anything is taken from it), the
// vis run-length code, the spawn keys, the node limits and the spatial tree.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/g_dvars.h"
#include "game/g_spawnvars.h"
#include "game/path_test_support.h"
#include "game/path_generate.h"
#include "game/path_graph.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "server/sv_init.h"
#include "support/path_test_map.h"
#include "support/print_mark.h"

namespace {

TEST_F(PathMapTest, MapStartCreatesTheNodesDropsThemAndLoadsTheirLinks)
{
    ASSERT_EQ(4u, g_pathData.nodeCount);
    EXPECT_EQ(4u, g_path.actualNodeCount);
    EXPECT_EQ(nullptr, Path_GetGraphError());
    for (uint32_t i = 0; i < 4; ++i) {
        const path_node_t &node = g_pathData.nodes[i];
        EXPECT_EQ(NODE_PATHNODE, node.constant.type);
        EXPECT_NEAR(0.0f, node.constant.origin[2], 0.25f) << "dropped onto the floor";
        // The ends of the chain have one neighbour, the two nodes between them have two.
        EXPECT_EQ(i == 0 || i == 3 ? 1 : 2, node.constant.totalLinkCount);
        // totalLinkCount is what the lump gave, wLinkCount what is connected now. At map start
        // nothing has been disconnected, so they agree.
        EXPECT_EQ(node.constant.totalLinkCount, node.dynamic.wLinkCount);
        EXPECT_EQ(-1, node.dynamic.turretEntNum);
        // The base node holds its type as a bit, ready to be tested against a mask, while
        // constant.type holds the plain number.
        EXPECT_EQ(1u << NODE_PATHNODE, g_pathData.basenodes[i].type);
    }
    // Links keep the lump's order, for an inner node of the chain the previous node and then the
    // next.
    EXPECT_EQ(0, g_pathData.nodes[1].constant.Links[0].nodeNum);
    EXPECT_EQ(2, g_pathData.nodes[1].constant.Links[1].nodeNum);
    ASSERT_NE(nullptr, g_pathData.nodeTree);
    // Axis -1 marks a leaf; an inner tree node has the number of the axis it splits.
    EXPECT_EQ(-1, g_pathData.nodeTree->axis) << "four nodes within 192 units are one leaf";
}

TEST_F(PathMapTest, ALumpOfAnotherNodeCountIsADropError)
{
    // Well formed, but made for three nodes while the map has four. That ends in a drop error,
    // unlike the malformed lumps of the next test, for which the loader returns false.
    const std::vector<uint8_t> lump = PathLump_Build(PathLump_Chain(3, 64.0f));
    EXPECT_EQ("Path node count mismatch in bsp file. Recompile the map to fix.",
              DropErrorOf([&] { Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())); }));
}

// Each malformed lump is refused whole: the graph loaded at map start keeps its links.
TEST_F(PathMapTest, MalformedLumpsAreRefusedWithoutChangingTheGraph)
{
    const uint32_t n = 4;
    PathLumpGraph badTarget = PathLump_Chain(4, 64.0f);
    // Node numbers run from 0 to 3, so 4 is the first that is out of range.
    badTarget.nodes[1].links[0].target = 4;
    PathLumpGraph badVis = PathLump_Chain(4, 64.0f);
    badVis.vis.assign(3, 0xff); // 4 nodes carry (4 * 3 + 7) / 8 = 2 vis bytes
    PathLumpGraph badSmooth = PathLump_Chain(4, 64.0f);
    badSmooth.smooth.assign(3, 0); // and 16 / 8 = 2 smooth bytes
    const std::vector<uint8_t> whole = PathLump_Build(PathLump_Chain(4, 64.0f));
    // 22 bytes: 6 for version and node count, 6 for the first node, 7 for its single link, and 3
    // bytes of the second node.
    std::vector<uint8_t> cutInLinks(whole.begin(), whole.begin() + 6 + 6 + 7 + 3);
    std::vector<uint8_t> visRunTooLong = whole;
    visRunTooLong.resize(whole.size() - 8);
    for (uint8_t b : {2, 0, 0, 0, 0x7f, 0xff, 0, 0, 0, 0})
        visRunTooLong.push_back(b); // V = 2, then a zero run of 127
    // A search adds link lengths: one below zero or no number would never let it settle.
    const auto withLength = [](float length) {
        PathLumpGraph graph = PathLump_Chain(4, 64.0f);
        // The second link of node 2, which leads to node 3. The other lengths stay at 64, so this
        // one alone must get the lump refused.
        graph.nodes[2].links[1].dist = length;
        return PathLump_Build(graph);
    };
    const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases = {
        {"link length below zero", withLength(-100.0f)},
        {"link length that is no number", withLength(std::nanf(""))},
        {"infinite link length", withLength(INFINITY)},
        {"cut short in its links", cutInLinks},
        {"link to a node past the count", PathLump_Build(badTarget)},
        {"vis size not the node count's", PathLump_Build(badVis)},
        {"smooth size not the node count's", PathLump_Build(badSmooth)},
        {"vis run past the vis size", visRunTooLong},
        {"cut short in its smooth bytes", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"no bytes", {}},
    };
    // All cases run on the same loaded graph. The counts are checked after each one, so a loader
    // that changed nodes while still reading would be caught at the case that did it.
    for (const auto &[what, lump] : cases) {
        EXPECT_FALSE(Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size()))) << what;
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(i == 0 || i == 3 ? 1 : 2, g_pathData.nodes[i].constant.totalLinkCount) << what;
    }
    // After all the refusals a well-formed lump still loads. Its tables are 2 bytes each, as the
    // sizes worked out above demand, and hold uneven values, so a byte taken from the wrong place
    // would show.
    PathLumpGraph good = PathLump_Chain(4, 64.0f);
    good.vis = {0x3f, 0x00};
    good.smooth = {0x21, 0x84};
    good.nodes[2].spawnflags = PNF_NO_PRONE;
    const std::vector<uint8_t> lump = PathLump_Build(good);
    ASSERT_TRUE(Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())));
    ASSERT_EQ(2u, g_pathData.visBytes);
    EXPECT_EQ(0x3f, g_pathData.pathVis[0]);
    ASSERT_EQ(2u, g_pathData.smoothBytes);
    EXPECT_EQ(0x84, g_pathData.smoothCache[1]);
    EXPECT_EQ(PNF_NO_PRONE, g_pathData.nodes[2].constant.spawnflags);
}

// A lump saved without its tables (vis data ignored when it was made) gets them built at load:
// the four nodes 64 units apart on the open floor see each other and walk straight between them.
TEST_F(PathMapTest, ALumpWithoutTablesHasThemBuiltAtLoad)
{
    PathLumpGraph graph = PathLump_Chain(4, 64.0f);
    graph.withoutTables = true;
    const std::vector<uint8_t> lump = PathLump_Build(graph);
    ASSERT_TRUE(Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())));
    // Vis has one bit for each ordered pair of different nodes, 4 * 3 = 12 bits in 2 bytes.
    // Smoothing has one for each pair including a node with itself, 16 bits in 2 bytes.
    EXPECT_EQ((4u * 3u + 7u) / 8u, g_pathData.visBytes);
    EXPECT_EQ((16u + 7u) / 8u, g_pathData.smoothBytes);
    const path_node_t *nodes = g_pathData.nodes;
    // Nodes 0 and 3 are the farthest apart, 192 units, with the other two on the line between
    // them.
    EXPECT_TRUE(Path_NodesVisible(&nodes[0], &nodes[3]));
    EXPECT_TRUE(Path_NodesSmooth(&nodes[0], &nodes[3]));

    const dvar_t *ignore = EngineEnv_SetBool("g_ignoreVisData", true);
    const bool loaded = Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size()));
    // Set back before anything is asserted: a failed ASSERT leaves the test at once and would
    // leave vis data ignored for the tests after it.
    EngineEnv_SetBool("g_ignoreVisData", false);
    ASSERT_NE(nullptr, ignore);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(0u, g_pathData.visBytes) << "ignored vis data is not built either";
    EXPECT_EQ(2u, g_pathData.smoothBytes);

    // A node the map placed far outside the world sees and smooths to nothing; the others still
    // see each other (no trace or distance is made from it).
    const float x = g_pathData.nodes[3].constant.origin[0];
    // Still a finite float, but its square is not, so distances worked out from it would overflow.
    // The number is put on the loaded node directly and the lump is loaded again to rebuild the
    // tables.
    g_pathData.nodes[3].constant.origin[0] = 3.0e38f;
    const bool farLoaded = Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size()));
    // The answers are stored first and the origin is put back before the assertions, so a failure
    // cannot leave the node out there.
    const bool farVisible = Path_NodesVisible(&nodes[0], &nodes[3]);
    const bool farSmooth = Path_NodesSmooth(&nodes[0], &nodes[3]);
    // The control: nodes 0 and 2 stand where they did, so the far node must not spoil the rest of
    // the table.
    const bool nearVisible = Path_NodesVisible(&nodes[0], &nodes[2]);
    g_pathData.nodes[3].constant.origin[0] = x;
    ASSERT_TRUE(farLoaded);
    EXPECT_FALSE(farVisible);
    EXPECT_FALSE(farSmooth);
    EXPECT_TRUE(nearVisible);
}

// Spawn flags from the lump are used as stored, but a node allows some stance and only the
// graph's run-time linking marks links as a run-time block: a node so marked would have a
// run-time node's link written past its own links, over the next node's.
TEST_F(PathMapTest, TheLumpsSpawnFlagsAllowAStanceAndClaimNoRunTimeBlock)
{
    PathLumpGraph graph = PathLump_Chain(4, 64.0f);
    // All three stances forbidden, which would leave nothing a user of the node could do; the
    // loader prints the message and allows all three.
    graph.nodes[1].spawnflags = PNF_NO_STAND | PNF_NO_CROUCH | PNF_NO_PRONE;
    // The run-time flag must go and the prone flag must stay, which shows that only the one bit is
    // taken out.
    graph.nodes[2].spawnflags = PNF_LINKED_TO_RUNTIME_NODE | PNF_NO_PRONE;
    const std::vector<uint8_t> lump = PathLump_Build(graph);
    PrintMark_Set();
    ASSERT_TRUE(Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())));
    Path_InitLinkCounts();
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("has no allowed stances; allowing all instead\n"));
    EXPECT_EQ(7, Path_GetNodeAllowedStances(&g_pathData.nodes[1]));
    EXPECT_EQ(PNF_NO_PRONE, g_pathData.nodes[2].constant.spawnflags);

    // Stands 40 units to the side of node 2, near enough for a link to be made between them.
    const TestSpawnVars beside({{"origin", "128 40 8"}, {"radius", "8"}});
    // The order of a run-time node: add it, drop it to the floor, then link it from the place
    // where it came to rest.
    path_node_t *added = Path_AddRuntimeNode(&beside.vars, NODE_PATHNODE);
    ASSERT_NE(nullptr, added);
    Path_DropNodeToFloor(added);
    Path_LinkRuntimeNode(added);
    ASSERT_GT(added->constant.totalLinkCount, 0);
    // Node 2 has two links of its own, so a third written behind them would land on node 3's
    // first. That one must still lead to node 2 at 64 units.
    const path_node_t &last = g_pathData.nodes[3];
    EXPECT_EQ(2, last.constant.Links[0].nodeNum) << "node 3's own link is left alone";
    EXPECT_EQ(64.0f, last.constant.Links[0].fDist);
    // Takes the added node out of the count again, so the graph is back to the map's four.
    g_pathData.nodeCount = 4;
}

// The graph saved from the loaded one reads back as it was.
TEST_F(PathMapTest, TheSavedLumpIsTheWrittenOne)
{
    PathLumpGraph graph = PathLump_Chain(4, 64.0f);
    // One zero and one other byte, so the vis code has something to get wrong. Together with the
    // link flag it makes the comparison cover more than default values.
    graph.vis = {0x00, 0x05};
    graph.nodes[0].links[0].flags = PLF_DOUBLE_WIDE;
    const std::vector<uint8_t> lump = PathLump_Build(graph);
    ASSERT_TRUE(Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())));
    // Compared byte for byte, so loading and saving must agree on the order, the sizes and the
    // run-length code.
    EXPECT_EQ(lump, Path_BuildPathLump());
}

TEST_F(PathMapTest, NodeLimits)
{
    // The counts are only pretended to be full. They are put back at the end because the graph
    // really holds four nodes.
    const uint32_t savedCount = g_pathData.nodeCount;
    const TestSpawnVars empty({});
    // The limit for map nodes is lower than the 8192 named in the message. The count printed
    // includes the refused node: 8064 held and this one make 8065.
    g_pathData.nodeCount = PATH_MAX_MAP_NODES;
    PrintMark_Set();
    EXPECT_EQ(nullptr, Path_AddMapNode(&empty.vars, NODE_PATHNODE));
    EXPECT_NE(std::string::npos,
              PrintMark_TextSince().find("PATH_MAX_NODES (8192) exceeded.  Nodecount: 8065\n"));
    // A refused node is not counted.
    EXPECT_EQ(static_cast<uint32_t>(PATH_MAX_MAP_NODES), g_pathData.nodeCount);

    // With fast files the compiled graph holds up to 8192; the entity past them is dropped.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    Dvar_SetBool(useFastFile, true);
    g_pathData.nodeCount = PATH_MAX_NODES;
    g_path.actualNodeCount = PATH_MAX_NODES;
    // Starts at zero so the two drops below print 8192 + 1 and 8192 + 2.
    g_path.droppedNodes = 0;
    PrintMark_Set();
    // Called twice to show that the printed number goes up with each dropped entity while
    // actualNodeCount stays at 8192.
    Path_SpawnNode(&empty.vars, nullptr);
    Path_SpawnNode(&empty.vars, nullptr);
    const std::string printed = PrintMark_TextSince();
    // Switched off as soon as the text is taken, since the other tests here load without fast
    // files.
    Dvar_SetBool(useFastFile, false);
    EXPECT_NE(std::string::npos, printed.find("PATH_MAX_NODES (8192) exceeded.  Nodecount: 8193\n"));
    EXPECT_NE(std::string::npos, printed.find("PATH_MAX_NODES (8192) exceeded.  Nodecount: 8194\n"));
    EXPECT_EQ(static_cast<uint32_t>(PATH_MAX_NODES), g_path.actualNodeCount);
    g_pathData.nodeCount = savedCount;
    g_path.actualNodeCount = savedCount;
}

TEST_F(PathMapTest, SpawnKeysAnglesAndStanceFlags)
{
    path_node_t node = {};
    // Keys are matched without regard to case. 28 is 4 + 8 + 16, the three flags that forbid
    // standing, crouching and prone.
    const TestSpawnVars angled({{"angles", "0 90 0"}, {"SpawnFlags", "28"}, {"radius", "12.5"}});
    Path_InitNodeFromSpawnVars(&angled.vars, &node, NODE_COVER_CROUCH);
    EXPECT_FLOAT_EQ(90.0f, node.constant.yaw);
    // Compared with a tolerance because the cosine of 90 degrees does not come out as exactly zero
    // in floating point.
    EXPECT_NEAR(0.0f, node.constant.forward[0], 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, node.constant.forward[1]);
    // 28 without the 8 that forbids crouching leaves 0x14, so standing and prone stay forbidden.
    // The valid-angle flag is there because the angles key was given.
    EXPECT_EQ(PNF_ANGLEVALID | 0x14u, node.constant.spawnflags) << "a cover crouch node may not forbid crouching";
    EXPECT_FLOAT_EQ(12.5f, node.constant.radius);
    // -1 stands for no overlapping node; 0 would be a real node number.
    EXPECT_EQ(-1, node.constant.wOverlapNode[0]);

    path_node_t plain = {};
    const TestSpawnVars noStance({{"spawnflags", "28"}, {"origin", "1 2 3"}});
    PrintMark_Set();
    Path_InitNodeFromSpawnVars(&noStance.vars, &plain, NODE_PATHNODE);
    EXPECT_NE(std::string::npos,
              PrintMark_TextSince().find("node at (1.000000 2.000000 3.000000) has no allowed stances; allowing all instead\n"));
    EXPECT_EQ(0u, plain.constant.spawnflags) << "no angle given: yaw 0 without the angle flag";
    // One bit for each stance, so 7 is all three.
    EXPECT_EQ(7, Path_GetNodeAllowedStances(&plain));

    // The same keys as the plain node above, but the type decides: a turret node is for crouching
    // alone, whatever the flags asked for, so there is no stance conflict to resolve.
    path_node_t turret = {};
    Path_InitNodeFromSpawnVars(&noStance.vars, &turret, NODE_TURRET);
    EXPECT_EQ(PNF_NO_STAND | PNF_NO_PRONE | PNF_PRIORITY, turret.constant.spawnflags);
    // Only the crouch bit of the 7 is left.
    EXPECT_EQ(2, Path_GetNodeAllowedStances(&turret));
}

TEST_F(PathMapTest, ANodeWithOnlyOneWayLinksBecomesABadNode)
{
    // Node 3's only way out leads to node 2. With it ignored, only the link coming in from node 2
    // remains.
    g_pathData.nodes[3].constant.Links[0].flags = PLF_IGNORED;
    PrintMark_Set();
    Path_CheckOneWayLinks();
    EXPECT_NE(std::string::npos,
              PrintMark_TextSince().find("ERROR: Pathnode (Path) index (3) at (192 0 0.125) has only one-way links\n"));
    EXPECT_EQ(NODE_BADNODE, g_pathData.nodes[3].constant.type);
    // Node 2 keeps its type although its link to node 3 no longer has a way back, since it is
    // still joined both ways with node 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NODE_PATHNODE, g_pathData.nodes[i].constant.type) << i;
}

TEST_F(PathMapTest, UnknownNodeClassIsADropError)
{
    // The lambda hands the error's text back as a string, so the test can go on to look up a class
    // that is known.
    EXPECT_EQ("node_bogus doesn't have a spawn function", DropErrorOf([] { Path_NodeTypeForClassname("node_bogus"); }));
    EXPECT_EQ(NODE_GUARD, Path_NodeTypeForClassname("node_guard"));
}

// A lane whose second node begins a negotiation with a traverse script the game scripts' load did
// not find (its scripts are off).
class PathNegotiationScriptTest : public PathMapTest {
protected:
    // Only the classes and keys of the two middle nodes change; their places stay those of the
    // lane.
    std::vector<PathTestNode> Nodes() const override
    {
        std::vector<PathTestNode> nodes = LaneNodes(4);
        nodes[1].classname = "node_negotiation_begin";
        nodes[1].keys = {{"animscript", "jump_up"}};
        nodes[2].classname = "node_negotiation_end";
        return nodes;
    }
};

TEST_F(PathNegotiationScriptTest, ABeginNodeWhoseTraverseScriptWasNotFoundBecomesABadNode)
{
    // The text comes from the map start in SetUp. The height printed is the map's 8, not the 0.125
    // of a node that was dropped to the floor.
    EXPECT_NE(std::string::npos,
              PrintMark_TextSince().find("ERROR: Pathnode (Begin) at (64 0 8) cannot find animscript 'jump_up'\n"));
    EXPECT_EQ(NODE_BADNODE, g_pathData.nodes[1].constant.type);
    EXPECT_EQ(nullptr, g_pathData.nodes[1].constant.animscriptHandle);
    // Only the begin node is spoiled; its partner keeps the type the map gave it.
    EXPECT_EQ(NODE_NEGOTIATION_END, g_pathData.nodes[2].constant.type);
}

// A wide spread splits at its middle, far coordinates too: their sum would overflow and split
// nothing off.
TEST_F(PathMapTest, TheTreeSplitsWideSpreadsAtTheMiddle)
{
    // The tests share one process-wide graph, so the nodes are copied before their x values are
    // changed and copied back at the end.
    std::vector<path_node_t> saved(g_pathData.nodes, g_pathData.nodes + 4);
    const struct {
        float xs[4];
        float dist;
        // The number of x values below the split. In the first row the middle is 500 with two on
        // each side. In the second 2.0e38 + 3.3e38 is beyond the largest float, about 3.4e38,
        // while half of each adds up to 2.65e38 and leaves three below.
        int leftCount;
    } cases[] = {
        {{0.0f, 10.0f, 990.0f, 1000.0f}, 500.0f, 2},
        {{2.0e38f, 2.1e38f, 2.2e38f, 3.3e38f}, 2.65e38f, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xs[3]);
        for (int i = 0; i < 4; ++i)
            g_pathData.nodes[i].constant.origin[0] = c.xs[i];
        // Out of order on purpose: the sides must come from the coordinates, not from the order of
        // the indices.
        uint16_t indices[4] = {3, 0, 2, 1};
        const path_tree_node_t *root = Path_AllocPathnodeTree(indices, 4);
        // Axis 0 is x, the only coordinate in which the nodes are spread out.
        ASSERT_EQ(0, root->axis);
        EXPECT_FLOAT_EQ(c.dist, root->dist);
        // The axis is asserted before u.s is read, because the union holds the node list in a leaf
        // and the children in an inner node.
        ASSERT_EQ(-1, root->u.child[0]->axis);
        ASSERT_EQ(c.leftCount, root->u.child[0]->u.s.nodeCount);
        EXPECT_EQ(4 - c.leftCount, root->u.child[1]->u.s.nodeCount);
        // The count alone could be right with the wrong nodes in it, so each node of the left leaf
        // is checked against the split.
        for (int i = 0; i < c.leftCount; ++i)
            EXPECT_LT(g_pathData.nodes[root->u.child[0]->u.s.nodes[i]].constant.origin[0], c.dist);
    }
    std::copy(saved.begin(), saved.end(), g_pathData.nodes);
}

TEST_F(PathMapTest, CoordinatesThatAreNoNumberStillEndInATree)
{
    std::vector<path_node_t> saved(g_pathData.nodes, g_pathData.nodes + 4);
    // Nodes 0 and 1 have no number for x, nodes 2 and 3 are at 2000 and 3000. A comparison with
    // NaN is false, so no split can sort the first two to a side by their values.
    for (int i = 0; i < 4; ++i)
        g_pathData.nodes[i].constant.origin[0] = i < 2 ? std::nanf("") : 1000.0f * static_cast<float>(i);
    uint16_t indices[4] = {0, 1, 2, 3};
    // Returning at all is part of the test: splitting must stop even when the nodes cannot be
    // separated.
    EXPECT_NE(nullptr, Path_AllocPathnodeTree(indices, 4));
    std::copy(saved.begin(), saved.end(), g_pathData.nodes);
}

// Nodes that cannot stand where the map puts them become bad nodes: above no floor, in solid, or
// outside the world (far out or not at a number), refused before any trace starts from there.
struct BadPlace {
    float origin[3];
    // The whole line expected in the output, with the coordinates as the map gave them.
    const char *error;
};
// Two rows float, one is in solid and three are outside the world. The counts in the test below
// depend on this mix.
const BadPlace kBadPlaces[] = {
    {{64.0f, 0.0f, 300.0f}, "ERROR: Pathnode (Path) at (64 0 300) is floating\n"},
    {{kPathDropX + 64.0f, 0.0f, 8.0f}, "ERROR: Pathnode (Path) at (320 0 8) is floating\n"}, // 308 above its floor
    {{-1030.0f, 0.0f, 8.0f}, "ERROR: Pathnode (Path) at (-1030 0 8) is in solid\n"},       // inside the wall
    {{1e38f, 0.0f, 8.0f}, "ERROR: Pathnode (Path) at (1e+38 0 8) is outside the world\n"},
    {{128.0f, 3.3e38f, 8.0f}, "ERROR: Pathnode (Path) at (128 3.3e+38 8) is outside the world\n"},
    {{192.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}, "ERROR: Pathnode (Path) at (192 0 nan) is outside the world\n"},
};
constexpr int kBadPlaceCount = static_cast<int>(std::size(kBadPlaces));

class PathBadPlaceNodeTest : public PathMapTest {
protected:
    std::vector<PathTestNode> Nodes() const override
    {
        // One node more than there are bad places: node 0 stays on the lane as the good one, and
        // row i goes to node i + 1.
        std::vector<PathTestNode> nodes = LaneNodes(1 + kBadPlaceCount);
        for (int i = 0; i < kBadPlaceCount; ++i)
            std::copy(kBadPlaces[i].origin, kBadPlaces[i].origin + 3, nodes[static_cast<size_t>(i + 1)].origin);
        return nodes;
    }
    // The lump must describe as many nodes as the map has, or the map start would end in a drop
    // error before any place is judged.
    std::vector<uint8_t> Lump() const override { return PathLump_Build(PathLump_Chain(1 + kBadPlaceCount, 64.0f)); }
};

TEST_F(PathBadPlaceNodeTest, NodesThatCannotStandWhereTheyAreBecomeBadNodes)
{
    const std::string printed = PrintMark_TextSince();
    EXPECT_EQ(NODE_PATHNODE, g_pathData.nodes[0].constant.type);
    for (int i = 0; i < kBadPlaceCount; ++i) {
        EXPECT_NE(std::string::npos, printed.find(kBadPlaces[i].error)) << kBadPlaces[i].error;
        EXPECT_EQ(NODE_BADNODE, g_pathData.nodes[i + 1].constant.type) << i;
    }
    // Counts how often a text occurs, moving one character on after each hit.
    const auto count = [&](const std::string &text) {
        int n = 0;
        for (size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1))
            ++n;
        return n;
    };
    // The row inside the wall accounts for it. A second one would mean that a trace had been
    // started from one of the far places.
    EXPECT_EQ(1, count("is in solid")) << "no trace from outside the world";
    EXPECT_EQ(2, count("is floating"));

    ASSERT_NE(nullptr, g_pathData.nodeTree);
    // Room for more than the seven nodes there are, so a node found wrongly raises the count and
    // is not cut off by the limit.
    path_query_result_t found[8];
    const vec3_t centre = {0.0f, 0.0f, 0.0f};
    // The four are node 0, the two floating nodes and the one in solid. The type mask -1 has all
    // bits set and so takes bad nodes too. The three outside the world are not found.
    EXPECT_EQ(4, Path_NodesInRadius(centre, 1e30f, found, 8, -1, 0)) << "every type at any distance in the world";
}

class PathOldLumpTest : public PathMapTest {
protected:
    std::vector<uint8_t> Lump() const override
    {
        PathLumpGraph graph = PathLump_Chain(4, 64.0f);
        // One below the version 10 that saved lumps carry; the content is otherwise that of a good
        // lump.
        graph.version = 9;
        return PathLump_Build(graph);
    }
};

TEST_F(PathOldLumpTest, AnOldLumpLeavesTheMapWithoutPaths)
{
    // Asserted before the next line, which builds a string from the pointer and needs it not to be
    // null.
    ASSERT_NE(nullptr, Path_GetGraphError());
    EXPECT_NE(std::string::npos, std::string(Path_GetGraphError()).find("Map does not have paths generated."));
    // The nodes come from the map's entities and are still there; it is their links that are
    // missing, both those given and those connected.
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        EXPECT_EQ(0, g_pathData.nodes[i].constant.totalLinkCount);
        EXPECT_EQ(0, g_pathData.nodes[i].dynamic.wLinkCount);
    }
}

class PathCutLumpTest : public PathMapTest {
protected:
    std::vector<uint8_t> Lump() const override
    {
        std::vector<uint8_t> lump = PathLump_Build(PathLump_Chain(4, 64.0f));
        // Long enough for the version and the node count to pass, too short for the links.
        lump.resize(20);
        return lump;
    }
};

TEST_F(PathCutLumpTest, ALumpCutShortInItsLinksLeavesADisconnectedGraph)
{
    // The entities made all four nodes although the lump was refused.
    ASSERT_EQ(4u, g_pathData.nodeCount);
    EXPECT_NE(nullptr, Path_GetGraphError());
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(0, g_pathData.nodes[i].constant.totalLinkCount);
}

// Vis bits code as zero runs (count, next byte) and literal runs (255 - length, bytes).
TEST(PathVisCode, RunsCodeAndDecodeExactly)
{
    // A zero run of count n stands for n zeros and one more byte, and a count reaches 127 at most:
    // 200 zeros are 127 + 1 and 71 + 1. A literal run of three starts with 255 - 3 = 252. A single
    // zero between other bytes stays inside the literal run, two zeros in a row start a run of
    // their own.
    const std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> cases = {
        {std::vector<uint8_t>(200, 0), {127, 0, 71, 0}},
        {{5, 0, 7}, {252, 5, 0, 7}},
        {{0}, {254, 0}},
        {{9, 0, 0, 4}, {254, 9, 2, 4}},
    };
    for (const auto &[bits, code] : cases) {
        std::vector<uint8_t> coded;
        Path_EncodeVis(bits.data(), static_cast<uint32_t>(bits.size()), &coded);
        EXPECT_EQ(code, coded);
        // The fixture builds the lumps that the loader tests read, so its coder is held to the
        // same bytes.
        EXPECT_EQ(code, PathLump_EncodeVis(bits)) << "the fixture's coder agrees";
        std::vector<uint8_t> decoded(bits.size());
        uint32_t used = 0;
        ASSERT_TRUE(Path_DecodeVis(coded.data(), static_cast<uint32_t>(coded.size()), &used, decoded.data(),
                                   static_cast<uint32_t>(decoded.size())));
        // The decoder must stop exactly at the end of the code, because in a lump other data
        // follows it.
        EXPECT_EQ(coded.size(), used);
        EXPECT_EQ(bits, decoded);
    }
    // 600 bytes with a value at each multiple of 7 and a group of three at the start of each 131,
    // so literal runs and zero runs of different lengths follow one another.
    std::vector<uint8_t> mixed(600);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = (i % 7 == 0 || i % 131 < 3) ? static_cast<uint8_t>(i) : 0;
    std::vector<uint8_t> coded;
    Path_EncodeVis(mixed.data(), static_cast<uint32_t>(mixed.size()), &coded);
    EXPECT_EQ(PathLump_EncodeVis(mixed), coded);
    std::vector<uint8_t> decoded(mixed.size());
    uint32_t used = 0;
    ASSERT_TRUE(Path_DecodeVis(coded.data(), static_cast<uint32_t>(coded.size()), &used, decoded.data(),
                               static_cast<uint32_t>(decoded.size())));
    EXPECT_EQ(mixed, decoded);
    // With the last byte of the code missing the decoder has to report failure and not fill the
    // table from beyond the end.
    EXPECT_FALSE(Path_DecodeVis(coded.data(), static_cast<uint32_t>(coded.size()) - 1, &used, decoded.data(),
                                static_cast<uint32_t>(decoded.size())));
}

} // namespace

namespace {

// Off a multiplayer map the smoothing bytes are dropped; with vis data ignored so are those.
class PathNonMultiplayerMapTest : public PathMapTest {
protected:
    // A static function of this name hides the one in the base class, and the test framework calls
    // only this one, so the base's set-up is called from here.
    static void SetUpTestSuite()
    {
        GameTest::SetUpTestSuite();
        // Without the mp_ prefix the map does not count as a multiplayer map. The name is set for
        // the suite, before the first test starts its map.
        PathTestMapName::Set("zm_paths");
    }
};

TEST_F(PathNonMultiplayerMapTest, SmoothingIsForMultiplayerMapsAndVisDataCanBeIgnored)
{
    // Both tables are present and of the right size, so the missing smoothing below is due to the
    // kind of map and not to a refused lump.
    PathLumpGraph graph = PathLump_Chain(4, 64.0f);
    graph.vis = {0x3f, 0x00};
    graph.smooth = {0x21, 0x84};
    const std::vector<uint8_t> lump = PathLump_Build(graph);
    ASSERT_TRUE(Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())));
    EXPECT_EQ(nullptr, g_pathData.smoothCache);
    EXPECT_EQ(0u, g_pathData.smoothBytes);
    EXPECT_EQ(2u, g_pathData.visBytes);

    const dvar_t *ignore = EngineEnv_SetBool("g_ignoreVisData", true);
    const bool loaded = Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size()));
    // Put back before the assertions, which could leave the test early.
    EngineEnv_SetBool("g_ignoreVisData", false);
    ASSERT_NE(nullptr, ignore);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(nullptr, g_pathData.pathVis);
    // The two nodes are neighbours on the open floor, but without vis data the answer is no for
    // them as well.
    EXPECT_FALSE(Path_NodesVisible(&g_pathData.nodes[0], &g_pathData.nodes[1]));
}

} // namespace

namespace {

// A map without paths started with g_connectpaths 1: the map start for play left no map file
// loaded, and the generated graph goes into the map's file on disk.
class PathConnectRunTest : public PathMapTest {
protected:
    static constexpr const char *kMapFile = "main_shared/maps/mp/mp_paths.d3dbsp";
    std::vector<uint8_t> Lump() const override { return {}; }
    void BeforeGameStart() override
    {
        // The map has to exist as a file, because saving the generated graph rewrites it on disk.
        const std::vector<uint8_t> image = BuildMap();
        GameFiles().Write(kMapFile, std::string(image.begin(), image.end()));
        // Drops the map held in memory, so that the save has to work from the file.
        Com_UnloadBsp();
        // The engine's pointer is kept and a dvar of the test's own takes its place, which the
        // test reads after the save.
        m_savedMapCrc = sv_mapcrc;
        sv_mapcrc = EngineEnv_SetInt("mapcrc", 0);
        // Registered first, because g_connectpaths is the pointer the next line sets through.
        G_RegisterPathDvars();
        EngineEnv_SetDvar(g_connectpaths, 1);
    }
    void TearDown() override
    {
        // Turned off before the base class tears the map down, so that it cannot carry over into
        // another test. The checksum pointer goes back last.
        EngineEnv_SetDvar(g_connectpaths, 0);
        PathMapTest::TearDown();
        sv_mapcrc = m_savedMapCrc;
    }
    const dvar_t *m_savedMapCrc = nullptr;
};

TEST_F(PathConnectRunTest, TheSavedGraphIsTheMapsAndItsChecksumTheRewrittenFiles)
{
    // The generation and the save ran during the map start in SetUp, so their text is already
    // there.
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("Saving paths done.\n"));
    EXPECT_EQ(0, Dvar_GetInt(g_connectpaths)) << "the run goes on playing";
    EXPECT_FALSE(Com_IsBspLoaded()) << "the next map start loads its map file again";
    const std::string file = GameFiles().Read(kMapFile);
    // The checksum runs over the whole file as it is on disk now. One taken before the save would
    // not match, since the new lump changed the bytes.
    EXPECT_EQ(static_cast<int>(CRC32_Update(file.data(), static_cast<int>(file.size()), 0)), Dvar_GetInt(sv_mapcrc));

    // Without links the comparison below could pass on an empty graph.
    ASSERT_GT(g_pathData.nodes[1].constant.totalLinkCount, 0) << "the nodes 64 apart were linked";
    Com_LoadBspFromMemory("maps/mp/mp_paths.d3dbsp", file.data(), static_cast<uint32_t>(file.size()));
    uint32_t size = 0;
    // With an element size of 1, size comes back in bytes. The pointer leads into the loaded map,
    // so the bytes are compared before it is unloaded.
    const uint8_t *saved = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_PATH_CONNECTIONS, 1, &size));
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ(Path_BuildPathLump(), std::vector<uint8_t>(saved, saved + size));
    // Leaves no map file loaded, as it was when the test began.
    Com_UnloadBsp();
}

} // namespace
