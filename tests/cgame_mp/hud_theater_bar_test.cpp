// The theater's control bar lays out what demo playback reports: the play position, the elapsed
// and total time and the slow-motion button, which shows the time scale below normal speed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_theater_bar_mp.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_playback.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"
#include "hud_fixture.h"

namespace {

// Fixture that puts a 60-second film into the global demo state and draws the control bar over it.
// The film exists only as the fields set in SetUp, so a test changes one of them and draws again
// to see its effect.
class HudTheaterBarTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Each picture of the bar is linked under its own name, so that CountMaterial can tell the
        // buttons apart by their material.
        for (const char *name : {"demo_timeline_faded", "demo_timeline_solid", "demo_timeline_arrow",
                                 "demo_timeline_bookmark", "demo_pause", "demo_play", "demo_stop", "demo_step",
                                 "demo_forward_fast", "demo_forward_slow", "demo_button_outline"})
            LinkMaterial(name);
        playback = std::make_unique<DemoPlayback>();
        // A snapshot time of -1 marks a keyframe as unused. Tests that count markers then see only
        // the keyframes they fill in themselves.
        for (DemoKeyframe &key : playback->keyFrame)
            key.keyframeSnapshotTime = -1;
        playback->timeScale = 1.0f;
        demo.playback = playback.get();
        demo.playbackInited = 1;
        // The length is end minus start, 61000 - 1000 = 60000 ms, which the bar prints as 01:00. A
        // start other than 0 also shows that times are taken relative to it.
        demo.footer.startTime = 1000;
        demo.footer.endTime = 61000;
        Demo_SetState(DEMO_STATE_PLAYING);
        // A film left paused by an earlier test in the process would show the play button.
        if (demo_pause)
            Dvar_SetBool(demo_pause, false);
    }
    void TearDown() override
    {
        // The global state holds only a plain pointer to the playback. It has to be cleared before
        // the fixture is destroyed, or later tests would follow a pointer to freed memory.
        Demo_SetState(DEMO_STATE_IDLE);
        demo.playbackInited = 0;
        demo.playback = nullptr;
        demo.footer.startTime = 0;
        demo.footer.endTime = 0;
        HudTest::TearDown();
    }
    // Clears the recorder and draws one frame, so the counts in a test always belong to the latest
    // Draw and not to a sum over several.
    void Draw()
    {
        Draws().Clear();
        const rectDef_s rect{100.0f, 380.0f, 440.0f, 90.0f, 0, 0};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        CG_DrawDemoControlBar(0, &rect, white);
    }
    int CountMaterial(const char *name) const
    {
        int count = 0;
        // Draws without a material are passed over first. Registering the same name again gives
        // the linked material, so comparing pointers is enough to recognise a picture, and each
        // match adds one.
        for (const RecordedDraw &d : m_recorder->Draws())
            count += d.material && d.material == Material_Register(name, 7, true, -1);
        return count;
    }

    // Owns the playback that demo.playback points to. Tests may set the global pointer to null and
    // back without losing the object.
    std::unique_ptr<DemoPlayback> playback;
};

TEST_F(HudTheaterBarTest, TheSlowButtonShowsATimeScaleBelowNormalSpeed)
{
    struct Case {
        float timeScale;
        int textCount;
        // Below normal speed the button shows the scale as text in place of its icon. At 0.5 that
        // is the text alone, and at 1.0 and 2.0 the icon alone. At 0.2 both counts are 0 because
        // the label reads "0.2x", which is checked after the loop.
        int slowIcons;
    } cases[] = {{0.5f, 1, 0}, {0.2f, 0, 0}, {1.0f, 0, 1}, {2.0f, 0, 1}};
    for (const Case &c : cases) {
        playback->timeScale = c.timeScale;
        Draw();
        EXPECT_EQ(Draws().CountText("0.5x"), c.textCount) << c.timeScale;
        EXPECT_EQ(CountMaterial("demo_forward_slow"), c.slowIcons) << c.timeScale;
    }
    playback->timeScale = 0.2f;
    Draw();
    EXPECT_EQ(Draws().CountText("0.2x"), 1);
}

TEST_F(HudTheaterBarTest, AtTheEndTheElapsedTimeIsTheTotalAndPlayStops)
{
    Draw();
    EXPECT_EQ(Draws().CountText("01:00"), 1) << "the total only";
    EXPECT_EQ(Draws().CountText("00:00"), 1) << "nothing elapsed yet";
    EXPECT_EQ(CountMaterial("demo_pause"), 1);
    // Only the completed flag changes and no play time is moved, yet the elapsed time must now
    // equal the total. So "01:00" appears twice, and the stop picture replaces the pause button.
    playback->completed = 1;
    Draw();
    EXPECT_EQ(Draws().CountText("01:00"), 2);
    EXPECT_EQ(CountMaterial("demo_stop"), 1);
    EXPECT_EQ(CountMaterial("demo_pause"), 0);
}

TEST_F(HudTheaterBarTest, NothingIsDrawnWithoutPlayback)
{
    // Each condition is broken alone while the others hold: first the state, then the pointer,
    // then the rectangle, then the hide flag. An empty result therefore points at a single check,
    // which is why the state and the pointer are put back in between.
    Demo_SetState(DEMO_STATE_IDLE);
    Draw();
    EXPECT_TRUE(Draws().Draws().empty());
    Demo_SetState(DEMO_STATE_PLAYING);
    demo.playback = nullptr;
    Draw();
    EXPECT_TRUE(Draws().Draws().empty());
    demo.playback = playback.get();
    CG_DrawDemoControlBar(0, nullptr, nullptr);
    EXPECT_TRUE(Draws().Draws().empty());
    // The player hid the controls.
    playback->hideControlsHud = 1;
    Draw();
    EXPECT_TRUE(Draws().Draws().empty());
}

TEST_F(HudTheaterBarTest, TheBarGivesWayToTheReelAndToAnOpenScoreboard)
{
    // The bar is drawn once before and once after the two blocking conditions, so the empty frames
    // between them cannot come from a set-up that never draws.
    Draw();
    EXPECT_FALSE(Draws().Draws().empty());
    playback->highlightReelGenerating = 1;
    Draw();
    EXPECT_TRUE(Draws().Draws().empty()) << "the theater HUD is hidden while the reel generates";
    playback->highlightReelGenerating = 0;
    UI_SetActiveMenu(0, 8);
    Draw();
    // The menu is closed before the check, which is harmless because the recorder already holds
    // the frame drawn under it.
    UI_SetActiveMenu(0, 0);
    EXPECT_TRUE(Draws().Draws().empty()) << "a pop-up covers the theater HUD";
    Draw();
    EXPECT_FALSE(Draws().Draws().empty());
}

TEST_F(HudTheaterBarTest, TheOwnerDrawIdDrawsTheBar)
{
    float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Goes through the general owner-draw entry with id 351 and the same rectangle that Draw uses.
    // One timeline and one total time show that the id reached the bar exactly once.
    CG_OwnerDraw(0, nullptr, 100.0f, 380.0f, 440.0f, 90.0f, 0, 0, 351, 0, white, nullptr);
    EXPECT_EQ(CountMaterial("demo_timeline_faded"), 1);
    EXPECT_EQ(Draws().CountText("01:00"), 1);
}

TEST_F(HudTheaterBarTest, KeyframeMarkersAreFaintInAZombiesSession)
{
    // Two keyframes inside the film, at 30 s and 40 s from its start. The count of 2 below is one
    // faint marker for each.
    playback->keyFrame[0].keyframeSnapshotTime = 31000;
    playback->keyFrame[1].keyframeSnapshotTime = 41000;
    // A faint marker is recognised by its colour alone, half grey at a quarter alpha. The exact
    // comparison works because the expected values pass through DrawnColour as well.
    auto faintMarkers = [this] {
        int count = 0;
        for (const RecordedDraw &d : m_recorder->Draws())
            count += d.colour[0] == DrawnColour(0.5f) && d.colour[1] == DrawnColour(0.5f) && d.colour[2] == DrawnColour(0.5f) &&
                     d.colour[3] == DrawnColour(0.25f);
        return count;
    };
    Draw();
    EXPECT_EQ(faintMarkers(), 0);
    // The session mode is shared by the whole process, so it is put back directly after the draw,
    // before any check.
    const bool wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    Draw();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);
    EXPECT_EQ(faintMarkers(), 2);
}

// The saved segments fill the bar from the film's start, the segment being recorded ends at the
// play head; a saved clip shows neither.
TEST_F(HudTheaterBarTest, TheRecordedRangeShowsTheSavedSegmentsAndTheOneBeingRecorded)
{
    // Picks out the recorded spans by their full red and their alpha of 0.6, in the order drawn:
    // the saved part first, then the segment being recorded.
    auto recorded = [this] {
        std::vector<RecordedDraw> out;
        for (const RecordedDraw &d : m_recorder->Draws())
            if (d.colour[0] == 1.0f && d.colour[3] == 0.6f)
                out.push_back(d);
        return out;
    };
    Draw();
    EXPECT_TRUE(recorded().empty());

    playback->segmentCount = 2;
    // The saved segments total 6000 + 9000 = 15000 ms, a quarter of the 60 s film. The running
    // segment is 45000 - 15000 = 30000 ms, a half. With the play head at the end it covers the bar
    // from its middle to its right edge.
    playback->segments[0].duration = 6000;
    playback->segments[1].duration = 9000;
    playback->clipState = DEMO_CLIP_STATE_RECORDING;
    playback->clipTimeAtSegmentStart = 15000;
    playback->clipTime = 45000;
    playback->completed = 1; // the play head at the film's end
    Draw();
    std::vector<RecordedDraw> spans = recorded();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[1].w / spans[0].w, 2.0f, 0.01f) << "30 s recording against 15 s saved";
    const float barStart = spans[0].x;
    const float quarter = spans[0].w;
    // The film runs 60 s: the saved quarter of the bar and, at the end, a half reaching the head.
    EXPECT_NEAR(spans[1].x + spans[1].w, barStart + 4.0f * quarter, 0.5f);

    // The recording cannot reach before the film's start.
    playback->clipTime = 15000 + 600000;
    Draw();
    spans = recorded();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_GE(spans[1].x, barStart - 0.01f);
    playback->completed = 0;
    playback->clipState = DEMO_CLIP_STATE_IDLE;
    playback->segmentCount = 0;
}

TEST(CgDemoTimeline, RecordedWidthIsAShareOfTheFilmWithinItsLimit)
{
    struct Case {
        int recorded, duration;
        float limit, width;
    } cases[] = {{15000, 60000, 400.0f, 100.0f}, {0, 60000, 400.0f, 0.0f},   {-5, 60000, 400.0f, 0.0f},
                 {90000, 60000, 400.0f, 400.0f}, {1000, 0, 400.0f, 0.0f},    {30000, 60000, 50.0f, 25.0f},
                 {30000, 60000, -3.0f, 0.0f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(CG_DemoRecordedWidth(c.recorded, c.duration, c.limit), c.width) << c.recorded;
}

TEST(CgDemoTimeline, FractionOfTheClip)
{
    struct Case {
        int start, end, now;
        bool atEnd;
        float fraction;
    } cases[] = {
        {1000, 61000, 31000, false, 0.5f}, {1000, 61000, 1000, false, 0.0f}, {1000, 61000, 90000, false, 1.0f},
        {1000, 61000, 2000, true, 1.0f},   {1000, 61000, 0, false, 0.0f},    {5000, 5000, 5000, false, 0.0f},
        {5000, 1000, 3000, false, 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(CG_DemoTimelineFraction(c.start, c.end, c.now, c.atEnd), c.fraction)
            << c.start << " " << c.end << " " << c.now;
}

} // namespace
