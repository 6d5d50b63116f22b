// Path following on the path test map: the lookahead on the last segment, the budget grown by
// clear prediction traces and cut by blocked ones, and the progress point held before a
// negotiation.
#include <gtest/gtest.h>

#include <cmath>

#include "game/actor.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/path_search_test_support.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

namespace {

// Node i of the chain stands at x = -800 + 24 * i, so node 11 is at -536. The budget and segment
// numbers of the lookahead tests rest on this spacing.
constexpr float kX0 = -800.0f;
constexpr float kSpacing = 24.0f;

class PathLookaheadTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override { return PathGraph_Chain(12, kX0, kSpacing); }
    // A path along the chain from node 0 to node 11, the follower at pos with the lookahead along +x.
    void PathAlongChain(const vec3_t pos, float amount)
    {
        // A void helper, because the ASSERT macros return from the function they stand in. A
        // failed one leaves only this helper, not the test that called it.
        PathFindInput input = Input(pos, Node(11)->constant.origin, Node(0), Node(11));
        ASSERT_EQ(1, Path_FindPath(&input));
        ASSERT_EQ(12, m_path.wPathLen);
        const vec3_t ahead = {1.0f, 0.0f, 0.0f};
        Vec3Copy(ahead, m_path.lookaheadDir);
        m_path.fLookaheadAmount = amount;
        // Both raised flags start clear, so a test that wants one set must set it after this
        // helper has run.
        m_path.flags &= ~(static_cast<uint32_t>(PATH_LOOKAHEAD_RAISED) | PATH_LOOKAHEAD_RAISED_TWICE);
    }
};

TEST_F(PathLookaheadTest, OnTheLastSegmentItAimsAtTheProgressPoint)
{
    // Start and goal share node 4, so the path has two points, the goal and the position it
    // started from. The goal lies 40 units off to the side in y, which makes aiming at the one or
    // the other give different numbers.
    const float *node = Node(4)->constant.origin;
    const vec3_t goal = {node[0], node[1] + 40.0f, node[2]};
    PathFindInput input = Input(node, goal, Node(4), Node(4));
    ASSERT_EQ(1, Path_FindPath(&input));
    ASSERT_EQ(2, m_path.wPathLen);
    // Cleared first, so the expectations below can only be met by a call that comes after this.
    m_path.flags &= ~(PATH_LOOKAHEAD_AT_END | PATH_LOOKAHEAD_AT_END_ALT);
    const vec3_t pos = {node[0] - 30.0f, node[1], node[2]};
    Path_TrimGoalEnd(&m_path, 1, true); // the follower is on its last segment
    ASSERT_EQ(1, m_path.wPathLen);
    Path_UpdateLookahead(&m_path, pos, false, false, false, false);
    EXPECT_TRUE(m_path.flags & PATH_LOOKAHEAD_AT_END);
    EXPECT_TRUE(m_path.flags & PATH_LOOKAHEAD_AT_END_ALT);
    EXPECT_EQ(0, m_path.lookaheadNextNode);
    // From pos the progress point is 30 away along +x, while the goal is sqrt(30² + 40²) = 50 away
    // with a direction x of 0.6. So 30 and 1.0 rule out the goal as the target.
    EXPECT_FLOAT_EQ(30.0f, m_path.fLookaheadDist);
    EXPECT_FLOAT_EQ(1.0f, m_path.lookaheadDir[0]) << "toward the progress point";
}

TEST_F(PathLookaheadTest, EachClearTraceGrowsTheBudgetUpToItsCap)
{
    // On the line of the chain, 1 unit before node 0. Nothing is swept to the side, so the budget
    // is not used up before the path ends.
    const vec3_t pos = {kX0 - 1.0f, 0.0f, 8.0f};
    PathAlongChain(pos, 1000.0f);
    Path_UpdateLookahead(&m_path, pos, false, false, false, false);
    // 1000 * 1.1764705 + 6.4 = 1182.87: one clear trace multiplies the budget and adds a fixed
    // amount.
    EXPECT_FLOAT_EQ(1000.0f * 1.1764705f + 6.4f, m_path.fLookaheadAmount);
    EXPECT_TRUE(m_path.flags & PATH_LOOKAHEAD_RAISED);
    EXPECT_TRUE(m_path.flags & PATH_LOOKAHEAD_AT_END) << "a straight path fits the budget";
    Path_UpdateLookahead(&m_path, pos, false, false, false, false);
    EXPECT_TRUE(m_path.flags & PATH_LOOKAHEAD_RAISED_TWICE);

    // A dog's path grows twice as fast.
    actor_t dog = {};
    dog.species = AI_SPECIES_DOG;
    // The slot's actor is kept and put back below, because the dog lives on this test's stack and
    // the entity table outlasts it.
    actor_t *saved = g_entities[6].actor;
    g_entities[6].actor = &dog;
    m_path.owner = 6;
    m_path.fLookaheadAmount = 1000.0f;
    Path_IncreaseLookaheadAmount(&m_path);
    // The factor is twice the ordinary 1.1764705, the added 6.4 stays the same: 2359.34.
    EXPECT_FLOAT_EQ(1000.0f * 2.352941f + 6.4f, m_path.fLookaheadAmount);
    g_entities[6].actor = saved;

    // With no owner the ordinary factor applies: 60000 * 1.1764705 + 6.4 is about 70595, above the
    // cap, so the result is exactly 65536.
    m_path.owner = ENTITYNUM_NONE;
    m_path.fLookaheadAmount = 60000.0f;
    Path_IncreaseLookaheadAmount(&m_path);
    EXPECT_EQ(65536.0f, m_path.fLookaheadAmount);
}

TEST_F(PathLookaheadTest, ABlockedTraceCutsTheBudgetAndAfterAGrowthKeepsTheOldLookahead)
{
    // The follower 10 units beside the chain: each segment sweeps 240, so a budget of 1000 stops
    // inside the fifth segment; a blocker just ahead fails the trace.
    const vec3_t pos = {kX0 - 1.0f, 10.0f, 8.0f};
    SolidBox(kX0 + 30.0f, 8.0f, 5.0f);
    struct Case {
        uint32_t flags;
        int dodgeEntity;
        float factor;
        // True in the rows that carry PATH_LOOKAHEAD_RAISED: the first blocked trace after a
        // growth cuts the budget but leaves the lookahead point where it was.
        bool keeps;
    };
    // The cut is 0.8 after a growth, 0.75 when the lookahead was already reduced, and 0.75 * 0.75
    // = 0.5625 without a growth. An entity being dodged takes the 0.5625 cut even after a growth.
    const Case cases[] = {
        {PATH_LOOKAHEAD_RAISED, ENTITYNUM_NONE, 0.8f, true},
        {static_cast<uint32_t>(PATH_LOOKAHEAD_RAISED) | PATH_REDUCED_LOOKAHEAD, ENTITYNUM_NONE, 0.75f, true},
        {PATH_REDUCED_LOOKAHEAD, ENTITYNUM_NONE, 0.5625f, false},
        {PATH_LOOKAHEAD_RAISED, 3, 0.5625f, true},
    };
    for (const Case &c : cases) {
        PathAlongChain(pos, 1000.0f);
        // Added after PathAlongChain, which clears the raised flags.
        m_path.flags |= c.flags;
        m_path.wDodgeEntity = static_cast<int16_t>(c.dodgeEntity);
        // Marker values that differ from what a new lookahead would give here, so finding them
        // again shows that the old one was kept.
        m_path.fLookaheadDist = 7.0f;
        m_path.lookaheadNextNode = 10;
        m_path.fLookaheadDistToNextNode = 3.0f;
        Path_UpdateLookahead(&m_path, pos, false, false, false, false);
        EXPECT_FLOAT_EQ(1000.0f * c.factor, m_path.fLookaheadAmount) << c.flags;
        EXPECT_FALSE(m_path.flags & PATH_LOOKAHEAD_RAISED);
        if (c.keeps) {
            EXPECT_EQ(7.0f, m_path.fLookaheadDist) << c.flags;
            EXPECT_EQ(10, m_path.lookaheadNextNode) << c.flags;
        } else {
            // Points are stored from the goal backwards, so the first segment leads to point 10
            // and the fifth to point 6. Four segments use 960 of the 1000, the fifth would need
            // 1200.
            EXPECT_EQ(6, m_path.lookaheadNextNode) << "set at the budget's point, in the fifth segment";
        }
    }
}

// A chain whose nodes 3 and 4 are a negotiation.
class PathNegotiationTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override
    {
        // Six nodes 48 apart, which puts the begin node 3 at x = -800 + 3 * 48 = -656.
        PathGraphSpec spec = PathGraph_Chain(6, kX0, 48.0f);

        PathTestNode begin;
        begin.classname = "node_negotiation_begin";
        begin.keys = {{"spawnflags", "4194304"}}; // a traversal kind: no animation script needed
        PathTestNode end;
        end.classname = "node_negotiation_end";
        spec.special = {{3, begin}, {4, end}};
        return spec;
    }
};

TEST_F(PathNegotiationTest, TrimmingNeverPassesTheNegotiationBeginPoint)
{
    PathFindInput input = Input(Node(0)->constant.origin, Node(5)->constant.origin, Node(0), Node(5));
    input.bAllowSpecialNegotiationLinks = 1;
    ASSERT_EQ(1, Path_FindPath(&input));
    ASSERT_EQ(6, m_path.wPathLen);
    // Counted from the goal: node 5 is point 0, node 4 point 1 and the begin node 3 point 2.
    ASSERT_EQ(2, m_path.wNegotiationStartNode);
    EXPECT_EQ(1, Node(3)->dynamic.userCount);
    const float beginX = Node(3)->constant.origin[0];
    const vec3_t ahead = {1.0f, 0.0f, 0.0f};
    // The positions run from -800 to -570, well past the begin point at -656, so the later steps
    // try to drag the progress point over it.
    for (float x = kX0; x < kX0 + 5 * 48.0f; x += 10.0f) {
        Vec3Copy(ahead, m_path.lookaheadDir);
        const vec3_t pos = {x, 0.0f, 8.0f};
        Path_TrimCompletedPath(&m_path, pos);
        EXPECT_LE(m_path.vCurrPoint[0], beginX) << x;
        // At least four points stay: the begin node's point 2 and the point before it, so the
        // segment leading up to the negotiation is not trimmed away.
        EXPECT_GE(m_path.wPathLen, m_path.wNegotiationStartNode + 2) << x;
        EXPECT_LE(m_path.fCurrLength, m_path.pts[m_path.wPathLen - 2].fOrigLength);
    }
    // The last step before the begin point is x = -660, which lies within 10 units of -656.
    EXPECT_GT(m_path.vCurrPoint[0], beginX - 10.0f) << "it follows up to the last position before the begin point";

    // A fresh input without bAllowSpecialNegotiationLinks; the nodes are the same as in the search
    // that succeeded.
    input = Input(Node(0)->constant.origin, Node(5)->constant.origin, Node(0), Node(5));
    EXPECT_EQ(0, Path_FindPath(&input)) << "negotiations not allowed";
    EXPECT_EQ(1, Node(3)->dynamic.userCount) << "a failed search leaves the path alone";
    Path_Clear(&m_path);
    EXPECT_EQ(0, Node(3)->dynamic.userCount) << "the cleared path gave its user back";
}

} // namespace
