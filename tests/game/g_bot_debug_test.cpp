// Bot debug drawing through the server's debug-line queue: slot 0 and slot 3 are bots.
#include "game/g_bot_test_support.h"

#include <cmath>

#include "support/cl_debug_capture.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_bot_debug.h"
#include "game/g_bot_goals.h"
#include "qcommon/dvar.h"

namespace {

class BotDebugTest : public BotGameTest {
protected:
    void SetUp() override
    {
        BotGameTest::SetUp();
        AddPlayer(3, true, 1, 500.0f, 0.0f);
        m_name = SL_GetString("dbg", 0);
        const vec3_t near0 = {100.0f, 0.0f, 0.0f};
        const vec3_t near3 = {600.0f, 0.0f, 0.0f};
        ASSERT_TRUE(Bot_SetGoal(Bot_GetRecord(0), near0, nullptr, 20.0f, 1, m_name));
        ASSERT_TRUE(Bot_SetGoal(Bot_GetRecord(3), near3, nullptr, 20.0f, 1, m_name));
        TestDebug_ClearLines();
    }
    void TearDown() override
    {
        for (const char *name : {"bot_DebugPaths", "bot_DebugThreat", "bot_DebugDanger"})
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        TestDebug_ClearLines();
        BotGameTest::TearDown();
    }
    void ReleaseTestData() override
    {
        SL_RemoveRefToString(m_name);
        BotGameTest::ReleaseTestData();
    }
    static void Set(const char *name, int value) { Dvar_SetInt(Dvar_FindVar(name), value); }
    // Lines drawn within 30 units of a point.
    static int LinesNear(float x)
    {
        int count = 0;
        const TestDebugLine *lines = TestDebug_Lines();
        for (int i = 0; i < TestDebug_LineCount(); ++i)
            count += std::fabs(lines[i].start[0] - x) < 30.0f && std::fabs(lines[i].start[1]) < 30.0f;
        return count;
    }

    unsigned int m_name = 0;
};

TEST_F(BotDebugTest, PathsOfOneBotOrOfEveryBot)
{
    Bot_DrawDebug();
    EXPECT_EQ(0, TestDebug_LineCount());
    Set("bot_DebugPaths", 3);
    Bot_DrawDebug();
    EXPECT_GT(LinesNear(600.0f), 0);
    EXPECT_EQ(0, LinesNear(100.0f));
    TestDebug_ClearLines();
    Set("bot_DebugPaths", 18);
    Bot_DrawDebug();
    EXPECT_GT(LinesNear(600.0f), 0);
    EXPECT_GT(LinesNear(100.0f), 0);
    // A dead bot draws nothing.
    TestDebug_ClearLines();
    g_entities[3].health = 0;
    Bot_DrawDebug();
    EXPECT_EQ(0, LinesNear(600.0f));
}

TEST_F(BotDebugTest, TheViewConeIsNineGreenLinesAndNoDangerTeamDrawsNothing)
{
    Set("bot_DebugDanger", 0);
    Set("bot_DebugThreat", 0);
    Bot_DrawDebug();
    ASSERT_EQ(9, TestDebug_LineCount());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(1.0f, TestDebug_Lines()[i].color[1]);
}

TEST_F(BotDebugTest, APulseMixesTheColoursByTheLevelTime)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float out[4];
    level.time = 0;
    Bot_PulseColor(black, white, out);
    EXPECT_EQ(0.0f, out[0]);
    level.time = 49 * 50 + 49;
    Bot_PulseColor(black, white, out);
    EXPECT_FLOAT_EQ(std::fabs(std::sin(4.9f)), out[0]);
    EXPECT_EQ(1.0f, out[3]);
}

} // namespace
