// Graph generation on the flat part of the path test map, and the debug display of the graph it
// makes: links between nodes in reach, none beyond it or past a door node, the isolated node's
// error, and what each display mode draws.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cl_debug_capture.h"
#include "game/actor_dvars.h"
#include "game/g_dvars.h"
#include "game/path_debug.h"
#include "game/path_dynamic.h"
#include "game/path_generate.h"
#include "game/path_test_support.h"
#include "qcommon/dvar.h"
#include "support/print_mark.h"

namespace {

// Indices into Nodes() and, since the nodes keep that order, into g_pathData.nodes.
enum : int { A = 0, B = 1, LONELY = 2, P = 3, DOOR = 4, Q = 5 };

class PathGenerateTest : public PathMapTest {
protected:
    std::vector<PathTestNode> Nodes() const override
    {
        std::vector<PathTestNode> nodes(6);
        // A and B are 200 apart, LONELY is 300 from A and about 361 from B. P, DOOR and Q stand in
        // a row 100 apart, so P and Q are also 200 apart: a distance that links A and B, which
        // leaves the door as the reason when P and Q are not linked.
        const float at[6][2] = {{-300, 0}, {-100, 0}, {-300, 300}, {-600, -500}, {-500, -500}, {-400, -500}};
        for (int i = 0; i < 6; ++i) {
            nodes[i].origin[0] = at[i][0];
            nodes[i].origin[1] = at[i][1];
            nodes[i].origin[2] = 8.0f;
        }
        // Yaw 0 faces +x, along the row from P to Q.
        nodes[DOOR].keys = {{"spawnflags", "4096"}, {"angles", "0 0 0"}};
        // The pair for the dog spawn check: LONELY is the spawn node and A the exit it cannot
        // reach.
        nodes[LONELY].keys = {{"script_noteworthy", "spawn"}};
        nodes[A].keys = {{"script_noteworthy", "exit"}};
        return nodes;
    }
    // No saved links, so what the tests find was made by Path_ConnectPaths.
    std::vector<uint8_t> Lump() const override { return {}; }
    void SetUp() override
    {
        PathMapTest::SetUp();
        // With the removal of redundant links off, a missing link was never made or was cut, and
        // not taken out later for being redundant.
        Dvar_SetBool(g_removeRedundantLinks, false);
        PrintMark_Set();
        Path_SetNodeExposureFlags();
        Path_ConnectPaths();
        Path_InitLinkCounts();
        // Kept in a member because tests set the print mark again, after which the text of the
        // generation could no longer be read from it.
        m_printed = PrintMark_TextSince();
    }
    void TearDown() override
    {
        // The dvars outlive the fixture, so the values changed by SetUp and the tests are put back
        // before the next test starts.
        Dvar_SetBool(g_removeRedundantLinks, true);
        Dvar_SetInt(ai_showNodes, 0);
        Dvar_SetFloat(ai_showNodesDist, 384.0f);
        TestDebug_ClearLines();
        PathMapTest::TearDown();
    }
    static const pathlink_t *Link(int from, int to)
    {
        // Looks at links leaving the first node only, so a two-way connection needs two calls. It
        // goes by totalLinkCount, which still covers disconnected links, and gives null when there
        // is none.
        const path_node_t &node = g_pathData.nodes[from];
        for (int l = 0; l < node.constant.totalLinkCount; ++l) {
            if (node.constant.Links[l].nodeNum == to)
                return &node.constant.Links[l];
        }
        return nullptr;
    }
    // Debug lines drawn between the two nodes' raised origins, either way.
    static int LinesBetween(int a, int b)
    {
        const float *pa = g_pathData.nodes[a].constant.origin;
        const float *pb = g_pathData.nodes[b].constant.origin;
        int count = 0;
        const TestDebugLine *lines = TestDebug_Lines();
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            // Only x and y are compared, since the lines are drawn at a raised height.
            const auto near = [](const float *p, const float *q) {
                return std::fabs(p[0] - q[0]) < 0.5f && std::fabs(p[1] - q[1]) < 0.5f;
            };
            if ((near(lines[i].start, pa) && near(lines[i].end, pb)) || (near(lines[i].start, pb) && near(lines[i].end, pa)))
                ++count;
        }
        return count;
    }
    // The red crosses drawn on the node: two red lines through the point 1 unit above it.
    static int CrossLinesAt(int node)
    {
        const float *o = g_pathData.nodes[node].constant.origin;
        int count = 0;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            // The middle of each line is compared, because both arms of a cross are centred on the
            // node. A link's line has its middle between two nodes and is not counted. One whole
            // cross gives 2.
            const float mid[3] = {(line.start[0] + line.end[0]) * 0.5f, (line.start[1] + line.end[1]) * 0.5f,
                                  (line.start[2] + line.end[2]) * 0.5f};
            const bool red = line.color[0] == 1.0f && line.color[1] == 0.0f && line.color[2] == 0.0f;
            if (red && std::fabs(mid[0] - o[0]) < 0.01f && std::fabs(mid[1] - o[1]) < 0.01f &&
                std::fabs(mid[2] - (o[2] + 1.0f)) < 0.01f)
                ++count;
        }
        return count;
    }
    std::string m_printed;
};

TEST_F(PathGenerateTest, NodesInReachLinkBothWaysAndOthersNot)
{
    ASSERT_NE(nullptr, Link(A, B)) << m_printed;
    ASSERT_NE(nullptr, Link(B, A));
    EXPECT_FLOAT_EQ(200.0f, Link(A, B)->fDist);
    EXPECT_EQ(nullptr, Link(A, LONELY)) << "300 units apart";
    EXPECT_NE(std::string::npos,
              m_printed.find("ERROR: Pathnode (Path) at (-300 300 0.125) has no connections leaving it\n"))
        << m_printed;
    EXPECT_NE(std::string::npos, m_printed.find("Connecting paths done.\n")) << "generation went on";

    // Copies are moved, so the graph itself stays as generated. The distance is sqrt(50² + 130²),
    // about 139, less than the 200 that linked A and B, so it is the height that refuses the link.
    path_node_t low = g_pathData.nodes[A];
    path_node_t high = g_pathData.nodes[A];
    high.constant.origin[2] += 130.0f;
    high.constant.origin[0] += 50.0f;
    bool negotiation = false;
    float distance = 0.0f;
    EXPECT_FALSE(Path_CanLinkNodes(&negotiation, &low, &high, &distance, 1.0f)) << "130 above never links";
}

TEST_F(PathGenerateTest, ALinkPastADoorNodeIsCut)
{
    EXPECT_NE(nullptr, Link(P, DOOR));
    EXPECT_NE(nullptr, Link(DOOR, Q));
    EXPECT_EQ(nullptr, Link(P, Q)) << "cut, not only marked redundant";
    EXPECT_EQ(nullptr, Link(Q, P));
    EXPECT_TRUE(g_pathData.nodes[P].constant.spawnflags & PNF_NEAR_CHOKE);
}

TEST_F(PathGenerateTest, TheDisplayHidesDisconnectedLinksUntilModeThree)
{
    Dvar_SetFloat(ai_showNodesDist, 0.0f);
    // Each direction is a link of its own and is disconnected separately. The link comes first
    // here, while Path_ConnectPath takes the node first.
    Path_DisconnectPath(const_cast<pathlink_t *>(Link(A, B)), &g_pathData.nodes[A]);
    Path_DisconnectPath(const_cast<pathlink_t *>(Link(B, A)), &g_pathData.nodes[B]);
    Dvar_SetInt(ai_showNodes, 1);
    TestDebug_ClearLines();
    Path_DrawDebug();
    EXPECT_EQ(0, LinesBetween(A, B));
    // B was the only node A was linked to, so A now has no connected link and gets one cross,
    // which is two red lines.
    EXPECT_EQ(2, CrossLinesAt(A)) << "no connected link";
    EXPECT_EQ(1, LinesBetween(P, DOOR)) << "a two-way link is drawn once";
    EXPECT_EQ(0, CrossLinesAt(P));
    // A bad node is in use: it stands marked where it is.
    g_pathData.nodes[LONELY].constant.type = NODE_BADNODE;
    // Drawn lines add up in the list, so it is emptied before each draw whose lines are counted.
    TestDebug_ClearLines();
    Path_DrawDebug();
    EXPECT_EQ(2, CrossLinesAt(LONELY));
    g_pathData.nodes[LONELY].constant.type = NODE_PATHNODE;
    Dvar_SetInt(ai_showNodes, 3);
    TestDebug_ClearLines();
    Path_DrawDebug();
    EXPECT_EQ(1, LinesBetween(A, B));
    EXPECT_EQ(0, CrossLinesAt(A)) << "its links in mode 3";
    // Link still finds both after the disconnect, and connecting them leaves the graph as SetUp
    // made it.
    Path_ConnectPath(&g_pathData.nodes[A], const_cast<pathlink_t *>(Link(A, B)));
    Path_ConnectPath(&g_pathData.nodes[B], const_cast<pathlink_t *>(Link(B, A)));
}

TEST_F(PathGenerateTest, AnUnknownTestPathModeGoesBackToZeroWithTheHelp)
{
    // 7 is no known mode. Path_DrawDebug itself sets the dvar back and prints the list of modes.
    Dvar_SetInt(ai_debugFindPath, 7);
    PrintMark_Set();
    Path_DrawDebug();
    EXPECT_EQ(0, Dvar_GetInt(ai_debugFindPath));
    // The ^5 is a colour code; the 1 after it is the mode being explained.
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("^51 continuously copies your position to path start\n"));
}

TEST_F(PathGenerateTest, ADogSpawnNodeThatCannotReachAnExitIsReported)
{
    // A new mark leaves out the text of the generation, so the error must come from this call.
    PrintMark_Set();
    Path_CheckDogSpawns();
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("ERROR: Dog at SpawnNode (-300 300 0.125) is not connected "
                                                            "to ExitNode (-300 0 0.125)\n"))
        << PrintMark_TextSince();
}

} // namespace
