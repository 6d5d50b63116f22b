// Bot movement over a path: the stick speed by the yaw error and the lookahead, the sprint
// decision, ladders and mantles, the failsafe node, claims, and goals whose path cannot be
// planned.
#include "game/g_bot_test_support.h"

#include "bgame/bg_pmove.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_bot_goals.h"
#include "game/g_bot_nav.h"
#include "game/pathnode.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_vector.h"

namespace {

class BotNavTest : public BotGameTest {
protected:
    // A two-point path ahead of the bot along +x, the lookahead at the given distance.
    void StraightPath(float lookahead)
    {
        path_t &path = Bot()->path;
        path.wPathLen = 2;
        path.pts[0].iNodeNum = -1;
        path.pts[1].iNodeNum = -1;
        path.fLookaheadDist = lookahead;
        Vec3Set(path.lookaheadDir, 1.0f, 0.0f, 0.0f);
        Vec3Set(path.vFinalGoal, 1000.0f, 0.0f, 0.0f);
    }
    user_cmd_t Move()
    {
        user_cmd_t cmd = {};
        Bot_UpdateMovement(Bot(), &cmd);
        return cmd;
    }
};

TEST_F(BotNavTest, TheStickSpeedFollowsTheYawErrorAndSprintNeedsALongStraightLookahead)
{
    StraightPath(256.0f);
    struct Case {
        float yawError;
        int forward;
        bool sprint;
    };
    for (const Case c : {Case{40.0f, 63, false}, Case{14.0f, 101, false}, Case{0.0f, 127, true}}) {
        Bot()->aim.targetYaw = c.yawError;
        Bot()->aim.viewYaw = 0.0f;
        EXPECT_EQ(c.forward, Bot_GetMoveScale(Bot())) << c.yawError;
        const user_cmd_t cmd = Move();
        EXPECT_EQ(c.forward, cmd.forwardmove) << c.yawError;
        EXPECT_EQ(0, cmd.rightmove) << c.yawError;
        EXPECT_EQ(c.sprint, (cmd.buttons[0] & BUTTON_SPRINT) != 0) << c.yawError;
    }
    // A short lookahead slows the bot down to half speed at most.
    StraightPath(16.0f);
    Bot()->aim.targetYaw = 0.0f;
    EXPECT_EQ(63, Bot_GetMoveScale(Bot()));
    Bot()->path.wPathLen = 0;
    EXPECT_EQ(0, Bot_GetMoveScale(Bot()));
}

TEST_F(BotNavTest, OnALadderTheBotPushesForwardAndWhileMantlingStands)
{
    StraightPath(256.0f);
    Bot()->aim.targetYaw = 60.0f;
    BotPs().pm_flags |= PMF_LADDER;
    user_cmd_t cmd = Move();
    EXPECT_EQ(127, cmd.forwardmove);
    EXPECT_EQ(0, cmd.rightmove);
    BotPs().pm_flags = PMF_MANTLE;
    cmd = Move();
    EXPECT_EQ(0, cmd.forwardmove);
    // The lookahead update leaves the path and levels the view.
    Bot()->aim.smoothedPitch = 30.0f;
    Bot_UpdateLookahead(Bot());
    EXPECT_EQ(0.0f, Bot()->aim.smoothedPitch);
    EXPECT_EQ(2, Bot()->path.wPathLen);
}

TEST_F(BotNavTest, AGoalWithoutAPathFailsAlsoRightAfterAClear)
{
    const unsigned int name = SL_GetString("nav_goal", 0);
    const vec3_t far = {300.0f, 0.0f, 0.0f};
    ASSERT_TRUE(Bot_SetGoal(Bot(), far, nullptr, 32.0f, 1, name));
    Think();
    EXPECT_EQ((std::vector<std::string>{"failed"}), ParamsOf("nav_goal"));
    EXPECT_EQ(nullptr, Bot_GetActiveGoal(Bot()));
    // A path cleared now cannot be planned again for 500 ms.
    StraightPath(128.0f);
    Bot_ClearPath(Bot());
    EXPECT_EQ(level.time, Bot()->path.iPathEndTime);
    level.time += 100;
    ASSERT_TRUE(Bot_SetGoal(Bot(), far, nullptr, 32.0f, 1, name));
    EXPECT_FALSE(Bot_GetPathToGoal(Bot(), far, nullptr, false));
    Think();
    EXPECT_EQ((std::vector<std::string>{"failed", "failed"}), ParamsOf("nav_goal"));
    SL_RemoveRefToString(name);
}

TEST_F(BotNavTest, TheFailsafeNodeSteersTheBotAndReportsArrivalEveryThink)
{
    // Level with the bot's eye, which stands at least 8 units above its feet.
    path_node_t node = {};
    Vec3Set(node.constant.origin, BotPs().origin[0], BotPs().origin[1] + 200.0f, BotPs().origin[2] + 8.0f);
    Bot()->failsafeNode = &node;
    user_cmd_t cmd = {};
    EXPECT_TRUE(Bot_MoveToFailsafeNode(Bot(), &BotPs(), &cmd));
    // The node lies to the left: full stick left, nothing forward.
    EXPECT_EQ(-127, cmd.rightmove);
    EXPECT_EQ(0, cmd.forwardmove);
    Bot()->failsafeNode = nullptr;
    EXPECT_FALSE(Bot_MoveToFailsafeNode(Bot(), &BotPs(), &cmd));
}

TEST_F(BotNavTest, ClaimsCountPerTeamAndStayWithinTheirFourBits)
{
    path_node_t node = {};
    for (int i = 0; i < NODE_CLAIM_MAX; ++i)
        Bot_ClaimNode(&node, 3);
    Bot_ClaimNode(&node, 1);
    EXPECT_EQ(NODE_CLAIM_MAX, Bot_GetNodeClaimCount(&node, 3));
    EXPECT_EQ(1, Bot_GetNodeClaimCount(&node, 1));
    EXPECT_EQ(0, Bot_GetNodeClaimCount(&node, 2));
    // Free-for-all and spectators claim nothing.
    Bot_ClaimNode(&node, 0);
    Bot_ClaimNode(&node, 9);
    EXPECT_EQ(0, Bot_GetNodeClaimCount(&node, 0));
    Bot_UnclaimNode(&node, 1);
    EXPECT_EQ(0, Bot_GetNodeClaimCount(&node, 1));
    EXPECT_EQ(NODE_CLAIM_MAX, Bot_GetNodeClaimCount(&node, 3));
}

// In a zombies session the word holds the nodes' danger marks: a bot's path claims and releases
// nothing there.
TEST_F(BotNavTest, InAZombiesSessionClaimsLeaveTheDangerMarksAlone)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    path_node_t node = {};
    node.dynamic.dangerousNodeTime[1] = 12345;
    Bot_UnclaimNode(&node, 2);
    Bot_ClaimNode(&node, 2);
    const int count = Bot_GetNodeClaimCount(&node, 2);
    const int kept = node.dynamic.dangerousNodeTime[1];
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_EQ(0, count);
    EXPECT_EQ(12345, kept);
}

} // namespace
