// Through the client game's frame: a marked mover in front of the local player is listed as an
// aim target and becomes a screen target, and a rumble event of the player's snapshot sets the
// gamepad motors from the rumble's graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_view.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/engine_env.h"
#include "support/gamepad_test_support.h"
#include "support/rumble_files.h"
#include "win32/win_gamepad.h"

namespace {

TEST(AimFrameE2eTest, FrameListsTheTargetInViewAndTheSnapshotsRumbleDrivesTheMotors)
{
    CgHarness harness;
    harness.SetSampleGameState();
    // The start-up registers the rumble of config string 1011 and sets aim assist up.
    RumbleFiles_Add(harness, 1, "quake", {2.0f, 0.0f, false, false});
    harness.Init(0);
    GPadTest_Reset();
    CgSnapshotFeed feed;
    auto fill = [](CgSnapshotFeed &f, CgFedSnapshot &s) {
        f.AddEntity(s, 0, ET_PLAYER); // the local player
        entity_state_t &mover = f.AddEntity(s, 40, ET_SCRIPTMOVER, 200.0f);
        mover.lerp.eFlags = 0x800;
        f.AddEntity(s, 41, ET_SCRIPTMOVER, 220.0f); // not marked for aim assist
        s.ps.unpredictableEventSequence = 1;
        s.ps.unpredictableEvents[0] = EV_PLAY_RUMBLE_ON_ENT;
        s.ps.unpredictableEventParms[0] = 1;
    };
    fill(feed, feed.Add(100));
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    fill(feed, feed.Add(150));
    ASSERT_EQ(CG_DrawActiveFrame(0, 125, 0, 0, 0, 1), 1);

    AimTarget *list = nullptr;
    int count = 0;
    AimTarget_GetTargetList(0, &list, &count);
    std::vector<int> listed;
    for (int i = 0; i < count; ++i)
        listed.push_back(list[i].entIndex);
    EXPECT_EQ(listed, (std::vector<int>{40}));
    ASSERT_EQ(AimAssist_GetScreenTargetCount(0), 1);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 0), 40);

    // The rumble on the player: the high ramp from 1 and the flat low graph at 0.5.
    const ActiveRumble *active = CG_GetActiveRumbles(0);
    ASSERT_GT(active[0].startTime, 0);
    EXPECT_EQ(active[0].rumbleInfo, CG_GetRumbleInfo(0, 1));
    const GamePad *pad = &g_gamePads[0];
    EXPECT_FLOAT_EQ(pad->lowRumble, 0.5f);
    EXPECT_GT(pad->highRumble, 0.9f);
    // The client game's shutdown stops the rumble.
    CG_ClearEventState(0);
    harness.Shutdown();
    EXPECT_LE(active[0].startTime, 0);
    EXPECT_EQ(pad->lowRumble, 0.0f);
    GPadTest_Reset();
}

} // namespace
