// The path record over the zombies test map's path nodes: a new record, trims of the goal end
// (through the negotiation begin point, down to the follower's own point), the backup and its
// negotiation user, the repath test of a truncated path, goal clipping and segment maths.
#include <gtest/gtest.h>

#include <cstring>

#include "game/actor_navigation.h"
#include "game/actor_test_support.h"
#include "game/pathnode.h"
#include "universal/com_vector.h"

namespace {

class PathRecordTest : public ZombieGameTest {
protected:
    // A path of `count` points along -x from the goal at x = 0, node numbers from `nodes` (or -1),
    // the follower at its start point.
    void Build(int count, const int *nodes = nullptr)
    {
        Path_Init(&m_path);
        m_path.wPathLen = static_cast<int16_t>(count);
        m_path.wOrigPathLen = m_path.wPathLen;
        for (int i = 0; i < count; ++i) {
            pathpoint_t &pt = m_path.pts[i];
            pt.vOrigPoint[0] = -16.0f * static_cast<float>(i);
            pt.iNodeNum = nodes ? nodes[i] : -1;
        }
        for (int i = 0; i + 1 < count; ++i)
            m_path.pts[i].fOrigLength = Path_CalcSegment(&m_path.pts[i], m_path.pts[i + 1].vOrigPoint);
        Vec3Copy(m_path.pts[count - 1].vOrigPoint, m_path.vCurrPoint);
        m_path.fCurrLength = count > 1 ? m_path.pts[count - 2].fOrigLength : 0.0f;
        m_path.lookaheadNextNode = static_cast<int16_t>(count - 1);
    }
    // Marks point `index` as the negotiation begin point, taking its node's user.
    void AddNegotiation(int index)
    {
        m_path.wNegotiationStartNode = static_cast<int16_t>(index);
        Path_IncrementNegotiationUsers(&m_path);
    }

    path_t m_path = {};
};

TEST_F(PathRecordTest, ANewPathIsEmptyWithTheFullLookaheadAndNoDodgeOrOwner)
{
    std::memset(&m_path, 0x55, sizeof(m_path));
    Path_Init(&m_path);
    EXPECT_FALSE(Path_Exists(&m_path));
    EXPECT_EQ(32768.0f, m_path.fLookaheadAmount);
    EXPECT_EQ(1023, m_path.wDodgeEntity);
    EXPECT_EQ(1023, m_path.owner);
    EXPECT_EQ(0u, m_path.flags);
}

TEST_F(PathRecordTest, TrimmingThroughTheNegotiationBeginPointReleasesItsUser)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    pathnode_t *begin = m_nodes->Node(2);
    AddNegotiation(1);
    ASSERT_EQ(1, begin->dynamic.userCount);
    Path_TrimGoalEnd(&m_path, 1, false);
    EXPECT_EQ(0, m_path.wNegotiationStartNode);
    EXPECT_EQ(0, begin->dynamic.userCount);
    EXPECT_EQ(3, m_path.wPathLen);
    EXPECT_EQ(2, m_path.pts[0].iNodeNum);
    EXPECT_EQ(m_path.pts[0].vOrigPoint[0], m_path.vFinalGoal[0]);
}

TEST_F(PathRecordTest, TrimmingAllButOnePointLeavesTheFollowersPoint)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    m_path.vCurrPoint[0] = -40.0f;
    m_path.flags = PATH_TRUNCATED;
    Path_TrimGoalEnd(&m_path, 3, true);
    EXPECT_EQ(1, m_path.wPathLen);
    EXPECT_EQ(1, m_path.wOrigPathLen);
    EXPECT_EQ(-40.0f, m_path.pts[0].vOrigPoint[0]);
    EXPECT_EQ(-1, m_path.pts[0].iNodeNum);
    EXPECT_EQ(0.0f, m_path.fCurrLength);
    EXPECT_EQ(0u, m_path.flags & PATH_TRUNCATED);
}

TEST_F(PathRecordTest, RestoringABackedUpNegotiationTakesItsUserOnce)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    AddNegotiation(1);
    Path_Backup(&m_path);
    Path_Clear(&m_path);
    EXPECT_EQ(0, m_nodes->Node(2)->dynamic.userCount);
    EXPECT_EQ(level.time, m_path.iPathEndTime);
    Path_Restore(&m_path);
    EXPECT_EQ(4, m_path.wPathLen);
    EXPECT_EQ(1, m_nodes->Node(2)->dynamic.userCount);
    Path_Clear(&m_path);
}

TEST_F(PathRecordTest, ATruncatedPathNeedsARepathAtEightPoints)
{
    Build(9);
    m_path.flags = PATH_TRUNCATED;
    EXPECT_FALSE(Path_NeedsRepath(&m_path));
    m_path.wPathLen = 8;
    EXPECT_TRUE(Path_NeedsRepath(&m_path));
    m_path.flags = 0;
    EXPECT_FALSE(Path_NeedsRepath(&m_path));
}

TEST_F(PathRecordTest, ADisconnectedCurrentLinkNeedsARepath)
{
    const int nodes[] = {1, 0};
    Build(2, nodes);
    EXPECT_FALSE(Path_NeedsRepath(&m_path));
    pathnode_t *start = m_nodes->Node(0);
    start->constant.Links[0].disconnectCount = 1;
    start->dynamic.wLinkCount = 0;
    EXPECT_TRUE(Path_CurrentLinkDisconnected(&m_path));
    EXPECT_TRUE(Path_NeedsRepath(&m_path));
}

TEST_F(PathRecordTest, ClippingToAGoalEndsThePathAtItsLastPointInside)
{
    Build(5);
    actor_goal_t goal = {};
    goal.pos[0] = -64.0f;
    goal.radius = 40.0f;
    goal.height = 80.0f;
    EXPECT_TRUE(Path_ClipToGoal(&m_path, &goal));
    EXPECT_EQ(3, m_path.wPathLen) << "the points at x = -32 and 0 lie outside";
    EXPECT_EQ(-32.0f, m_path.pts[0].vOrigPoint[0]);
    goal.pos[0] = 200.0f;
    EXPECT_FALSE(Path_ClipToGoal(&m_path, &goal)) << "the follower is outside the goal";
}

TEST_F(PathRecordTest, SegmentsHaveUnitDirectionsAndLineDistances)
{
    pathpoint_t pt = {};
    pt.vOrigPoint[0] = 3.0f;
    pt.vOrigPoint[1] = 4.0f;
    const vec3_t from = {0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(5.0f, Path_CalcSegment(&pt, from));
    EXPECT_FLOAT_EQ(0.6f, pt.fDir2D[0]);
    EXPECT_FLOAT_EQ(0.8f, pt.fDir2D[1]);
    const vec3_t aside = {4.0f, -3.0f, 0.0f};
    EXPECT_NEAR(5.0f, Path_DistToPointLine(&pt, aside), 1e-5f);
}

TEST_F(PathRecordTest, GrowingTheLookaheadIsCappedAndTheCurrentSegmentMovesTheDodgeCount)
{
    Build(6);
    m_path.wDodgeCount = 2;
    Path_SetCurrentSegment(&m_path, 2);
    EXPECT_EQ(4, m_path.wPathLen);
    EXPECT_EQ(0, m_path.wDodgeCount);
    Path_SetLengthAndGrowLookahead(&m_path, 4, 1000.0f);
    EXPECT_EQ(32768.0f + 750.0f, m_path.fLookaheadAmount);
    EXPECT_TRUE(m_path.flags & PATH_PROGRESS_MOVED_BACK);
    Path_SetLengthAndGrowLookahead(&m_path, 4, 100000.0f);
    EXPECT_EQ(65536.0f, m_path.fLookaheadAmount);
}

} // namespace
