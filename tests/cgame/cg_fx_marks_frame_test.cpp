// The client game's frame and the effects it keeps between frames: impact marks the kill camera
// or a film asks to be emptied go at the start of the next frame, their clock moves on by each
// frame's time, and a frame whose clock went back takes the running effects back with it.
#include <gtest/gtest.h>

#include "cgame/cg_fx_frame.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_test_support.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"

namespace {

class CgFxMarksFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        FX_InitSystem(0);
        FX_InitMarksSystem(0);
        feed.Add(100);
    }
    void TearDown() override
    {
        FX_InitMarksSystem(0);
        FX_KillAllEffects(0);
        FX_RunGarbageCollection(FX_GetSystem(0));
        FX_ShutdownSystem(0);
    }
    static int Frame(int serverTime) { return CG_DrawActiveFrame(0, serverTime, 0, 0, 0, 1); }

    CgHarness harness;
    CgSnapshotFeed feed;
};

TEST_F(CgFxMarksFrameTest, AskedForMarksGoWithTheNextFrameAndTheirClockFollowsTheFrames)
{
    ASSERT_EQ(Frame(100), 1);
    const float origin[3] = {60.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0));
    ASSERT_EQ(FxTest_LiveMarks(), 1);
    const int timerBefore = FX_GetMarksSystem(0)->gridTimer;
    ASSERT_EQ(Frame(130), 1);
    EXPECT_EQ(FX_GetMarksSystem(0)->frameTime, 30);
    EXPECT_EQ(FX_GetMarksSystem(0)->gridTimer, timerBefore + 30);
    EXPECT_EQ(FxTest_LiveMarks(), 1) << "nothing asked for the marks to go";

    CG_RefreshImpactMarks(0);
    EXPECT_EQ(FxTest_LiveMarks(), 1) << "the request waits for the frame";
    ASSERT_EQ(Frame(140), 1);
    EXPECT_EQ(FxTest_LiveMarks(), 0);
    EXPECT_FALSE(CG_GetLocalClientGlobals(0)->marksResetRequested);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(CgFxMarksFrameTest, AFrameWhoseClockWentBackRewindsTheEffects)
{
    FxSystem *system = FX_GetSystem(0);
    ASSERT_EQ(Frame(100), 1);
    ASSERT_EQ(Frame(150), 1);
    FX_SetNextUpdateTime(0, 150, 150);
    // The clock goes back: the effects are taken back to its time (nothing else moves their clock
    // in a frame without a renderer).
    Frame(110);
    EXPECT_EQ(system->msecNow, 110);
    EXPECT_EQ(system->msecDraw, 0);
}

} // namespace
