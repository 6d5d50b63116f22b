// Bot debug drawing through the server's debug-line queue: slot 0 and slot 3 are bots.
#include "game/g_bot_test_support.h"

#include <cmath>
#include <string>
#include <vector>

#include "support/cl_debug_capture.h"
#include "support/console_test_support.h"
#include "support/ui_draw_recorder.h"
#include "cgame/cg_media.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_bot_debug.h"
#include "game/g_bot_goals.h"
#include "game/g_bot_nav.h"
#include "game/pathnode.h"
#include "qcommon/dvar.h"

namespace {

// Two bots whose goals lie at x = 100 (slot 0) and x = 600 (slot 3), far enough apart that the
// place of a drawn line tells whose goal it belongs to.
class BotDebugTest : public BotGameTest {
protected:
    void SetUp() override
    {
        BotGameTest::SetUp();
        AddPlayer(3, true, 1, 500.0f, 0.0f);
        // Both goals share this string. The reference taken here is held until ReleaseTestData
        // gives it back.
        m_name = SL_GetString("dbg", 0);
        const vec3_t near0 = {100.0f, 0.0f, 0.0f};
        const vec3_t near3 = {600.0f, 0.0f, 0.0f};
        ASSERT_TRUE(Bot_SetGoal(Bot_GetRecord(0), near0, nullptr, 20.0f, 1, m_name));
        ASSERT_TRUE(Bot_SetGoal(Bot_GetRecord(3), near3, nullptr, 20.0f, 1, m_name));
        TestDebug_ClearLines();
    }
    void TearDown() override
    {
        // Dvars outlive a test, so a value left set here would make later tests draw.
        for (const char *name : {"bot_DebugPaths", "bot_DebugThreat", "bot_DebugDanger", "bot_Debug"})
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
        // Tests the start point alone, on x and y separately: the area is a square around (x, 0)
        // at any height, and a line that merely ends there is not counted.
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
    // The value is a client slot: 3 draws for the bot in slot 3 and leaves slot 0 out.
    Set("bot_DebugPaths", 3);
    Bot_DrawDebug();
    EXPECT_GT(LinesNear(600.0f), 0);
    EXPECT_EQ(0, LinesNear(100.0f));
    TestDebug_ClearLines();
    // 18 picks no single bot: the paths of both appear.
    Set("bot_DebugPaths", 18);
    Bot_DrawDebug();
    EXPECT_GT(LinesNear(600.0f), 0);
    EXPECT_GT(LinesNear(100.0f), 0);
    // A dead bot draws nothing.
    TestDebug_ClearLines();
    // The dvar is still 18, so slot 0 may go on drawing; the check looks at slot 3's goal alone.
    g_entities[3].health = 0;
    Bot_DrawDebug();
    EXPECT_EQ(0, LinesNear(600.0f));
}

// The goal labels are world texts in the server's debug list: "[name]" 15 units above the goal
// point in the goal's priority colour, for the watched bot only.
TEST_F(BotDebugTest, GoalLabelsAreQueuedAboveTheGoalPoint)
{
    // Texts are queued apart from lines, and SetUp clears just the lines.
    TestDebug_ClearStrings();
    Set("bot_DebugPaths", 3);
    Bot_DrawDebug();
    std::vector<const TestDebugString *> labels;
    for (int i = 0; i < TestDebug_StringCount(); ++i) {
        if (std::string(TestDebug_Strings()[i].text) == "[dbg]")
            labels.push_back(&TestDebug_Strings()[i]);
    }
    // Slot 0's goal has the same name, so a count of one also proves that the unwatched bot got no
    // label. The assert guards the indexing below.
    ASSERT_EQ(1u, labels.size());
    EXPECT_EQ(600.0f, labels[0]->origin[0]);
    EXPECT_EQ(0.0f, labels[0]->origin[1]);
    EXPECT_EQ(15.0f, labels[0]->origin[2]);
    EXPECT_EQ(0.0f, labels[0]->color[0]);
    EXPECT_EQ(1.0f, labels[0]->color[1]);
    EXPECT_EQ(1.0f, labels[0]->color[3]);
}

TEST_F(BotDebugTest, TheViewConeIsNineGreenLinesAndNoDangerTeamDrawsNothing)
{
    Set("bot_DebugDanger", 0);
    Set("bot_DebugThreat", 0);
    Bot_DrawDebug();
    // The total covers both switches: a single line added by the danger drawing would break the
    // count.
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
    // 2499 ms holds 49 whole steps of 50 ms, and the 49 ms left over must not count: the expected
    // angle is 49 * 0.1 = 4.9, whose sine is about -0.98, made positive. Mixing from black to
    // white makes out[0] the mix fraction itself.
    level.time = 49 * 50 + 49;
    Bot_PulseColor(black, white, out);
    EXPECT_FLOAT_EQ(std::fabs(std::sin(4.9f)), out[0]);
    EXPECT_EQ(1.0f, out[3]);
}

// The overlay's lines as the client game's full-screen debug pass queues them on the renderer's
// command list: 'H' for a header colour, 'W' for white, then the text.
std::vector<std::string> OverlayLines(std::vector<float> *ys = nullptr)
{
    FixedFont font;
    Font *saved = cgMedia.smallDevFont;
    // The font is a local, so the saved pointer goes back as soon as the drawing is done.
    cgMedia.smallDevFont = &font.font;
    UiDrawRecorder recorder;
    CG_DrawFullScreenDebugOverlays(0);
    cgMedia.smallDevFont = saved;
    std::vector<std::string> lines;
    for (const RecordedDraw &d : recorder.Draws()) {
        if (d.kind != CL_DRAW_TEXT)
            continue;
        // The expected half goes through DrawnColour so that it compares equal to the recorded
        // channel.
        const bool header = d.colour[0] == 0.0f && d.colour[1] == DrawnColour(0.5f) && d.colour[2] == DrawnColour(0.5f);
        const bool white = d.colour[0] == 1.0f && d.colour[1] == 1.0f && d.colour[2] == 1.0f;
        // A colour that is neither of the two gets '?', which makes the caller's prefix comparison
        // fail.
        lines.push_back(std::string(header ? "H " : white ? "W " : "? ") + d.text);
        // Pushed in step with lines, so the same index gives a line's text and its height.
        if (ys)
            ys->push_back(d.y);
    }
    return lines;
}

TEST_F(BotDebugTest, TheOverlayShowsTheWatchedBotsMovementGoalThreatAndCombatState)
{
    EXPECT_TRUE(OverlayLines().empty()) << "off";
    Set("bot_Debug", 0);
    // This flag is what the overlay prints as 0x2 in the FLAGS line, and the view height of 40
    // below reads as crouched.
    Bot()->flags = BOT_FLAG_ALLOW_ATTACK;
    BotPs().viewHeightTarget = 40;
    std::vector<float> ys;
    const std::vector<std::string> lines = OverlayLines(&ys);
    const std::vector<std::string> expected = {
        "H MOVEMENT", "W STANCE: Crouched", "W SPRINTING: <NO>", "W SPRINT TIME LEFT: ", "W ADS: <NO>",
        "W FLAGS: 0x2", "H GOAL", "W GOAL RADIUS: 128.0", "W SIGHT DIST: ", "W LOOK AHEAD DIST: 0.0",
        "H THREAT", "W ENEMY: <None>", "H COMBAT", "W HEALTH: 100", "W WEAPON: ", "W AMMO: ",
    };
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // rfind with position 0 is a starts-with test, so entries such as "W AMMO: " leave the
        // value after the label unchecked.
        EXPECT_EQ(0u, lines[i].rfind(expected[i], 0)) << lines[i];
        if (i > 0) {
            EXPECT_NEAR(ys[1] - ys[0], ys[i] - ys[i - 1], 0.01f) << "one step a line";
        }
    }
    EXPECT_GT(ys[1] - ys[0], 0.0f);
    // The view height target is still 40, so this shows that death takes precedence over the
    // crouched stance.
    BotEnt()->health = 0;
    EXPECT_EQ("W STANCE: Dead", OverlayLines()[1]);
    Set("bot_Debug", 1);
    EXPECT_TRUE(OverlayLines().empty()) << "slot 1 holds a human";
}

class BotDebugPathTest : public BotPathGameTest {
protected:
    void TearDown() override
    {
        Dvar_Reset(Dvar_FindVar("bot_DebugPaths"), DVAR_SOURCE_INTERNAL);
        TestDebug_ClearLines();
        BotPathGameTest::TearDown();
    }
};

// Two teams claim the same node, so two boxes share one place and their edges are told apart by
// colour alone.
TEST_F(BotDebugPathTest, EachClaimedNodeIsABoxInTheColourOfEveryTeamClaimingIt)
{
    path_node_t *node = &g_pathData.nodes[2];
    Bot_ClaimNode(node, 1);
    Bot_ClaimNode(node, 2);
    Dvar_SetInt(Dvar_FindVar("bot_DebugPaths"), 0);
    TestDebug_ClearLines();
    Bot_DrawDebug();
    int teamOne = 0, teamTwo = 0, other = 0;
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        // Box corners lie 16 units from the node on x and y; the extra 0.01 absorbs rounding.
        // Lines that start farther away are other drawing and are skipped.
        if (std::fabs(lines[i].start[0] - node->constant.origin[0]) > 16.01f ||
            std::fabs(lines[i].start[1] - node->constant.origin[1]) > 16.01f)
            continue;
        // Blue without red counts for team 1 and red without blue for team 2; a blend of the two
        // would land in other.
        if (lines[i].color[0] == 0.0f && lines[i].color[2] == 1.0f)
            ++teamOne;
        else if (lines[i].color[0] == 1.0f && lines[i].color[2] == 0.0f)
            ++teamTwo;
        else
            ++other;
    }
    EXPECT_EQ(12, teamOne) << "a box of twelve edges";
    EXPECT_EQ(12, teamTwo);
    EXPECT_EQ(0, other);
    // Each team's claim is withdrawn separately, as each was made separately.
    Bot_UnclaimNode(node, 1);
    Bot_UnclaimNode(node, 2);
    TestDebug_ClearLines();
    Bot_DrawDebug();
    // Looks at x alone, which is stricter than the filter above: a line starting level with the
    // node on x fails even if it is far away on y.
    for (int i = 0; i < TestDebug_LineCount(); ++i)
        EXPECT_GT(std::fabs(TestDebug_Lines()[i].start[0] - node->constant.origin[0]), 16.01f) << "no claim, no box";
}

} // namespace
