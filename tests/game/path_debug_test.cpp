// The test-path tool of the path debug display on the path test map: the width search keeps its
// path on the side its offset names (the plain search when asked, the side and offset kept while
// locked), the line it keeps near is drawn, the walker of modes 4 and 5 follows the path and starts
// again at its end, mode 4 searches once and mode 5 every frame, and a path searched every frame
// holds its negotiation's user once.
#include <gtest/gtest.h>

#include <vector>

#include "game/actor_dvars.h"
#include "game/actor_test_support.h"
#include "game/g_scr_const.h"
#include "game/pathnode.h"
#include "game/g_local.h"
#include "game/path_debug.h"
#include "game/path_search_test_support.h"
#include "qcommon/dvar.h"
#include "support/cl_debug_capture.h"
#include "support/zombie_path_lane.h"

namespace {

constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

class PathDebugToolTest : public PathSearchTest {
protected:
    void TearDown() override
    {
        Dvar_SetInt(ai_debugFindPath, 0);
        Dvar_SetBool(ai_debugFindPathDirect, false);
        Dvar_SetBool(ai_debugFindPathLock, false);
        Dvar_SetFloat(ai_debugFindPathWidth, 0.0f);
        Path_DrawDebug();
        Path_ClearDebugPath();
        TestDebug_ClearLines();
        PathSearchTest::TearDown();
    }
    // Sets the goal at the node (mode 2) and the start at the other (mode 1), then the mode.
    void Between(int from, int to, int mode)
    {
        Dvar_SetInt(ai_debugFindPath, 2);
        Vec3Copy(Node(to)->constant.origin, g_entities[0].r.currentOrigin);
        Path_DrawDebug();
        Dvar_SetInt(ai_debugFindPath, 1);
        Vec3Copy(Node(from)->constant.origin, g_entities[0].r.currentOrigin);
        Path_DrawDebug();
        Dvar_SetInt(ai_debugFindPath, mode);
    }
    static std::vector<int> DebugPathNodes()
    {
        const path_t *path = Path_DebugPathBuffer();
        std::vector<int> nodes;
        for (int i = path->wPathLen - 1; i >= 0; --i)
            nodes.push_back(path->pts[i].iNodeNum);
        return nodes;
    }
    static int LinesOfColor(const float *color)
    {
        int n = 0;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const float *c = TestDebug_Lines()[i].color;
            n += c[0] == color[0] && c[1] == color[1] && c[2] == color[2];
        }
        return n;
    }
    // The middle of the walker's box, from the ends of its green edges.
    static float WalkerX()
    {
        float sum = 0.0f;
        int n = 0;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            if (line.color[0] != kGreen[0] || line.color[1] != kGreen[1] || line.color[2] != kGreen[2])
                continue;
            sum += line.start[0] + line.end[0];
            n += 2;
        }
        return n ? sum / static_cast<float>(n) : -1e9f;
    }
    void Frame()
    {
        TestDebug_ClearLines();
        Path_DrawDebug();
    }
};

// A diamond: from S round the left node L or the right node R to G.
enum : int { S = 0, L = 1, R = 2, G = 3 };

class PathDebugDiamondTest : public PathDebugToolTest {
protected:
    PathGraphSpec Graph() const override
    {
        PathGraphSpec spec;
        spec.points = {{-300.0f, 0.0f}, {-200.0f, 100.0f}, {-200.0f, -100.0f}, {-100.0f, 0.0f}};
        spec.links = {{S, L}, {L, G}, {S, R}, {R, G}};
        return spec;
    }
};

TEST_F(PathDebugDiamondTest, TheWidthSearchKeepsToTheSideItsOffsetNamesUnlessLocked)
{
    Dvar_SetFloat(ai_debugFindPathWidth, 100.0f);
    Between(S, G, 3);
    Frame();
    EXPECT_EQ((std::vector<int>{S, L, G}), DebugPathNodes()) << "100 to the left of S to G";
    // The line it keeps near: 10,000 units long through G moved 100 to the left, along S to G.
    bool sawLine = false;
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        sawLine |= line.color[0] == kRed[0] && line.color[1] == kRed[1] && line.start[1] == 100.0f &&
                   line.end[1] == 100.0f && line.end[0] - line.start[0] == 10000.0f;
    }
    EXPECT_TRUE(sawLine);

    Dvar_SetFloat(ai_debugFindPathWidth, -100.0f);
    Frame();
    EXPECT_EQ((std::vector<int>{S, R, G}), DebugPathNodes()) << "read again each frame";
    Dvar_SetBool(ai_debugFindPathLock, true);
    Dvar_SetFloat(ai_debugFindPathWidth, 100.0f);
    Frame();
    EXPECT_EQ((std::vector<int>{S, R, G}), DebugPathNodes()) << "locked to the earlier offset";
    Dvar_SetBool(ai_debugFindPathLock, false);
    Dvar_SetFloat(ai_debugFindPathWidth, 1e9f);
    Frame();
    EXPECT_EQ((std::vector<int>{S, L, G}), DebugPathNodes()) << "clamped to 5,000 to the left";

    Dvar_SetBool(ai_debugFindPathDirect, true);
    Frame();
    EXPECT_EQ(3u, DebugPathNodes().size()) << "the plain search";
    EXPECT_EQ(0, LinesOfColor(kRed)) << "no width line";
}

// The test path lies in the graph: it goes with it at the game's end.
TEST_F(PathDebugDiamondTest, TheGamesEndDropsTheTestPath)
{
    Between(S, G, 3);
    Frame();
    ASSERT_EQ(3u, DebugPathNodes().size());
    Path_Shutdown();
    EXPECT_EQ(0, Path_DebugPathBuffer()->wPathLen);
}

// Mode 4 walks the path found once at a zombie's 9.5 units a frame and, at its end, starts over on
// the same path; mode 5 searches every frame from where the first client stands.
TEST_F(PathDebugDiamondTest, TheWalkerFollowsThePathAndModeFiveSearchesEveryFrame)
{
    Between(S, G, 4);
    Frame();
    const float first = WalkerX();
    EXPECT_NEAR(Node(S)->constant.origin[0], first, 10.0f);
    Frame();
    EXPECT_GT(WalkerX(), first) << "it walks";
    // The client walks away: mode 4 keeps the path it found.
    g_entities[0].r.currentOrigin[1] += 30.0f;
    Frame();
    EXPECT_EQ(Node(S)->constant.origin[1], Path_DebugPathBuffer()->vStartPos[1]);
    float last = WalkerX();
    bool startedOver = false;
    for (int i = 0; i < 60 && !startedOver; ++i) {
        Frame();
        startedOver = WalkerX() < last;
        last = WalkerX();
    }
    EXPECT_TRUE(startedOver) << "back at the start after the end";
    EXPECT_EQ(Node(S)->constant.origin[1], Path_DebugPathBuffer()->vStartPos[1]) << "on the path found once";

    Dvar_SetInt(ai_debugFindPath, 5);
    Frame();
    EXPECT_EQ(g_entities[0].r.currentOrigin[1], Path_DebugPathBuffer()->vStartPos[1]) << "searched from the client";
    EXPECT_GT(LinesOfColor(kGreen), 0) << "and walked";
}

// A chain whose middle link is a plain negotiation.
class PathDebugNegotiationTest : public PathDebugToolTest {
protected:
    PathGraphSpec Graph() const override
    {
        PathGraphSpec spec = PathGraph_Chain(4, -300.0f, 64.0f);
        PathTestNode begin;
        begin.classname = "node_negotiation_begin";
        begin.keys = {{"target", "debug_jump"}};
        PathTestNode end;
        end.classname = "node_negotiation_end";
        end.keys = {{"targetname", "debug_jump"}};
        spec.special = {{1, begin}, {2, end}};
        return spec;
    }
};

TEST_F(PathDebugNegotiationTest, APathSearchedEveryFrameHoldsItsNegotiationOnce)
{
    // The map start made the begin node bad for want of an animation script; it is given one.
    ASSERT_EQ(NODE_BADNODE, Node(1)->constant.type);
    Node(1)->constant.type = NODE_NEGOTIATION_BEGIN;
    Dvar_SetBool(ai_debugFindPathDirect, true);
    Between(0, 3, 5);
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_GT(Path_DebugPathBuffer()->wNegotiationStartNode, 0);
    EXPECT_EQ(1, Node(1)->dynamic.userCount);
    Dvar_SetInt(ai_debugFindPath, 0);
    Frame();
    Path_Clear(Path_DebugPathBuffer());
    EXPECT_EQ(0, Node(1)->dynamic.userCount);
}

TEST(PathNodeLabel, TheTypeNameAndTheMarksOfItsFlagsInOrder)
{
    const struct {
        int type;
        uint32_t flags;
        const char *label;
    } cases[] = {
        {NODE_PATHNODE, 0, "Path"},
        {NODE_COVER_STAND, PNF_DISABLED | PNF_NO_STAND | PNF_NO_CROUCH | PNF_NO_PRONE, "Cover Stand: DL:DS:DC:DP"},
        {NODE_COVER_PILLAR, 0x800 | 0x400, "Cover Pillar:DR:DL"},
        {NODE_NEGOTIATION_BEGIN, 0x800, "Begin:STRICT"},
        {NODE_NEGOTIATION_END, 0x800 | 0x400, "End:STRICT:BY"},
        {NODE_EXPOSED, 0x800 | 0x400 | PNF_NO_PRONE, "Exposed:DP:BYNR:BY"},
    };
    for (const auto &c : cases) {
        path_node_t node = {};
        node.constant.type = c.type;
        node.constant.spawnflags = c.flags;
        EXPECT_EQ(c.label, Path_NodeLabel(&node));
    }
}

} // namespace

namespace {

// The visibility display on the zombies lane, with a matrix in which only lane nodes 0 and 1 see
// each other.
class PathDebugVisibilityTest : public ZombieLaneGameTest {
protected:
    void SetUp() override
    {
        ZombieLaneGameTest::SetUp();
        m_savedVis = g_pathData.pathVis;
        const uint32_t bit = 1 + 0 * g_pathData.originalNodeCount;
        m_vis[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
        g_pathData.pathVis = m_vis;
    }
    void TearDown() override
    {
        Dvar_SetInt(ai_showVisData, 0);
        g_pathData.pathVis = m_savedVis;
        TestDebug_ClearLines();
        ZombieLaneGameTest::TearDown();
    }
    uint8_t m_vis[64] = {};
    uint8_t *m_savedVis = nullptr;
};

TEST_F(PathDebugVisibilityTest, ANodeMarkedBadIsStillDrawnWithItsRelation)
{
    const float at[3] = {kZombieLane[0][0], kZombieLane[0][1], 0.0f};
    game_entity_t *player = AddPlayer(0, at, 2);
    // Borrowed without a reference of its own: given back before the entity is freed.
    const auto classname = player->classname;
    player->classname = scr_const.player;
    path_node_t *seen = &g_pathData.nodes[1];
    const auto saved = seen->constant.type;
    seen->constant.type = NODE_BADNODE;
    Dvar_SetInt(ai_showVisData, 1);
    TestDebug_ClearLines();
    Path_DrawDebug();
    seen->constant.type = saved;
    player->classname = classname;
    int toSeen = 0;
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        toSeen += line.end[0] == seen->constant.origin[0] && line.end[1] == seen->constant.origin[1] &&
                  line.color[0] == 1.0f && line.color[1] == 1.0f && line.color[2] == 0.0f;
    }
    EXPECT_EQ(1, toSeen) << "one yellow line: visible, not in the second relation";
}

} // namespace
