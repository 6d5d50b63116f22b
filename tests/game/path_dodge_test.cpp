// Dodges spliced into a path along a chain of the path test map: a direct rejoin (and its debug
// lines), a dodge end stopped at its start by a listed entity, a full path making room at its goal
// end, and legs that fail leaving the path as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "game/actor_dvars.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/path_dodge.h"
#include "game/path_find.h"
#include "game/path_search_test_support.h"
#include "game/path_trace.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "support/cl_debug_capture.h"
#include "universal/com_vector.h"

namespace {

constexpr float kX0 = -1000.0f;
constexpr float kSpacing = 24.0f;

class PathDodgeTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override { return PathGraph_Chain(31, kX0, kSpacing); }
    // A path from node 0 to node last, the lookahead reaching point lookahead.
    void PathTo(int last, int lookahead)
    {
        PathFindInput input = Input(Node(0)->constant.origin, Node(last)->constant.origin, Node(0), Node(last));
        ASSERT_EQ(1, Path_FindPath(&input));
        m_path.lookaheadNextNode = static_cast<int16_t>(lookahead);
        m_path.fLookaheadDistToNextNode = 0.0f;
    }
    bool Dodge(const vec3_t start, const vec3_t end, int startIndex, bool sideStep)
    {
        int listed[4];
        for (size_t i = 0; i < m_boxes.size(); ++i)
            listed[i] = m_boxes[i]->s.number;
        return Path_AttemptDodge(&m_path, m_pos, start, end, startIndex, listed, static_cast<int>(m_boxes.size()),
                                 ENTITYNUM_NONE, PATH_TRACE_CONTENTS, sideStep);
    }

    vec3_t m_pos = {kX0, 0.0f, 8.0f};
};

TEST_F(PathDodgeTest, ADirectRejoinSplicesTheDodgeStartAndEnd)
{
    PathTo(12, 6);
    const vec3_t start = {kX0 + 30.0f, 40.0f, 8.0f};
    const vec3_t end = {kX0 + 90.0f, 40.0f, 8.0f};
    TestDebug_ClearLines();
    Dvar_SetBool(ai_showDodge, true);
    const bool dodged = Dodge(start, end, 6, false);
    Dvar_SetBool(ai_showDodge, false);
    ASSERT_TRUE(dodged);
    // "ai_showDodge": the three legs tried stay for 25, the two spliced in are drawn 50 up.
    int tried = 0, spliced = 0;
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        tried += line.duration == 25 && line.end[2] < 1.0f;
        spliced += line.duration == 0 && line.start[2] > 50.0f && line.end[2] > 50.0f;
    }
    EXPECT_EQ(3, tried);
    EXPECT_EQ(2, spliced);
    ASSERT_EQ(9, m_path.wPathLen) << "the goal end to the rejoin point, then the end and the start";
    EXPECT_EQ(2, m_path.wDodgeCount);
    EXPECT_EQ(6, m_path.pts[6].iNodeNum);
    EXPECT_EQ(-1, m_path.pts[7].iNodeNum);
    EXPECT_NEAR(end[0], m_path.pts[7].vOrigPoint[0], 0.01f);
    EXPECT_NEAR(start[0], m_path.pts[8].vOrigPoint[0], 0.01f);
    EXPECT_EQ(m_path.pts[8].vOrigPoint[0], m_path.vCurrPoint[0]);
    EXPECT_EQ(0.0f, m_path.pts[8].fOrigLength);
    EXPECT_FLOAT_EQ(60.0f, m_path.fCurrLength);
    EXPECT_LE(m_path.fLookaheadAmount, 512.0f);
}

TEST_F(PathDodgeTest, ADodgeEndStoppedAtItsStartAppendsOnePoint)
{
    PathTo(12, 6);
    SolidBox(kX0 + 30.0f, 65.0f, 5.0f); // right beside the dodge start, in the way to its end
    const vec3_t start = {kX0 + 30.0f, 40.0f, 8.0f};
    const vec3_t end = {kX0 + 30.0f, 120.0f, 8.0f};
    ASSERT_TRUE(Dodge(start, end, 6, false));
    EXPECT_EQ(1, m_path.wDodgeCount);
    ASSERT_EQ(8, m_path.wPathLen);
    EXPECT_NEAR(start[1], m_path.pts[7].vOrigPoint[1], 0.01f);
}

TEST_F(PathDodgeTest, ASideStepOnAFullPathTrimsTheGoalEndFirst)
{
    PathTo(30, 29);
    ASSERT_EQ(31, m_path.wPathLen);
    // The follower 100 units to the side; its lookahead reaches 10 units before point 29.
    m_pos[0] = kX0 + 14.0f;
    m_pos[1] = -100.0f;
    m_path.fLookaheadDistToNextNode = 10.0f;
    m_path.lookaheadDir[0] = 0.0f;
    m_path.lookaheadDir[1] = 1.0f;
    m_path.lookaheadDir[2] = 0.0f;
    m_path.fLookaheadDist = 100.0f;
    SolidBox(kX0 + 34.0f, -22.5f, 2.5f); // in the way of the direct rejoin only
    const vec3_t start = {kX0 + 14.0f, -60.0f, 8.0f};
    const vec3_t end = {kX0 + 14.0f, -50.0f, 8.0f};
    EXPECT_FALSE(Dodge(start, end, 29, false)) << "the direct rejoin is blocked";
    ASSERT_TRUE(Dodge(start, end, 29, true));
    ASSERT_EQ(31, m_path.wPathLen);
    EXPECT_EQ(29, m_path.pts[0].iNodeNum) << "the goal end lost one point";
    EXPECT_EQ(m_path.pts[0].vOrigPoint[0], m_path.vFinalGoal[0]);
    EXPECT_EQ(-1, m_path.pts[29].iNodeNum) << "the lookahead point, split out of its segment";
    EXPECT_NEAR(kX0 + 14.0f, m_path.pts[29].vOrigPoint[0], 0.01f);
    EXPECT_FLOAT_EQ(10.0f, m_path.pts[28].fOrigLength);
    EXPECT_EQ(1, m_path.wDodgeCount) << "the dodge end pulled onto its start";
    EXPECT_LE(m_path.fLookaheadAmount, 512.0f);
}

TEST_F(PathDodgeTest, AFailingLegLeavesThePathUnchanged)
{
    PathTo(12, 6);
    // A wall of listed entities between the dodge end and every point of the path ahead.
    SolidBox(kX0 + 60.0f, 20.0f, 30.0f);
    const vec3_t start = {kX0 + 30.0f, 80.0f, 8.0f};
    const vec3_t end = {kX0 + 60.0f, 80.0f, 8.0f};
    const path_t before = m_path;
    EXPECT_FALSE(Dodge(start, end, 6, false));
    EXPECT_EQ(0, std::memcmp(&before, &m_path, sizeof(m_path)));
}

} // namespace
