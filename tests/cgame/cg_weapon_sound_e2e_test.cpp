// End to end through the entity events: a remote player's automatic rifle fires at the snapshot
// rate, the client hears it at the rifle's own fire interval, and a pause in between leaves no
// shot heard while paused and nothing queued behind.
#include <gtest/gtest.h>

#include <vector>

#include "bgame/bg_event_numbers.h"
#include "cg_weapon_sound_fixture.h"
#include "cgame/cg_event.h"
#include "cgame/cg_weapon_minigun.h"
#include "support/cg_autosims_counts.h"
#include "support/engine_env.h"

namespace {

// The tests play the client's frame by hand: they move the shared clock, raise fire events on a
// remote shooter, run the automatic-fire simulation and collect the sounds it started. Events come
// before the simulation in a frame, and collecting comes last, so each shot is recorded in the
// frame that made it. The simulation records and pending shots are global state, which the tests
// count to see that nothing is left running.
constexpr const char *kFire = "cgt_rifle_fire";
constexpr int kFrameMs = 20;
constexpr int kSnapshotMs = 50;
constexpr int kFireTime = 100;
// The pause begins the frame after a simulated shot was queued.
constexpr int kPauseFirst = 18;
// With 20 ms frames the pause runs from 360 ms to 560 ms after the start, ten frames long.
constexpr int kPauseEnd = 28;

using CgWeaponSoundEndToEnd = CgWeaponSoundTest;

TEST_F(CgWeaponSoundEndToEnd, ARemoteRiflesSnapshotEventsSoundAtItsFireInterval)
{
    const Weapon rifle = AddWeapon(Rifle(kFireTime));
    centity_t *cent = Shooter(7, rifle);
    const int start = cgameGlob->time;
    int pauseStart = 0;
    int pauseEnd = 0;
    int events = 0;
    for (int frame = 0; frame < 50; ++frame) {
        const bool paused = frame >= kPauseFirst && frame < kPauseEnd;
        EngineEnv_SetInt("cl_paused", paused ? 1 : 0);
        if (frame == kPauseFirst)
            pauseStart = cgameGlob->time;
        if (frame == kPauseEnd)
            pauseEnd = cgameGlob->time;
        const int before = cgameGlob->time - start;
        // The clock runs on during the pause, so silence has to come from cl_paused and not from a
        // time that stands still.
        cgameGlob->time += kFrameMs;
        const int now = cgameGlob->time - start;
        // A snapshot arrived in this frame; every other one carries the server's shot.
        const bool snapshot = before / kSnapshotMs != now / kSnapshotMs;
        // From 40 to 60 ms the quotient goes from 0 to 1, which is odd, so a shot is sent; at 100
        // ms it is 2 and none is. That makes ten shots in 1000 ms, and the ones at 460 and 560 ms
        // fall in the pause, leaving eight.
        if (snapshot && !paused && (now / kSnapshotMs) % 2 == 1) {
            cent->nextState.eventParm = 0;
            CG_EntityEvent(0, cent, EV_FIRE_WEAPON);
            ++events;
        }
        CG_UpdateAutoSims();
        sounds.Collect();
    }
    ASSERT_EQ(8, events) << "every other snapshot of the 50 frames carried a shot";
    const std::vector<CgSoundRecorder::Entry> shots = sounds.Of(kFire);
    ASSERT_GE(shots.size(), 6u);
    std::vector<int> before;
    std::vector<int> after;
    for (const CgSoundRecorder::Entry &shot : shots) {
        EXPECT_EQ(CG_MakeSoundEntHandle(0, 7), shot.entHandle);
        EXPECT_EQ(507.0f, shot.origin[0]);
        // Both ends are open: a shot at 360 ms belongs to the last frame before the pause, and 580
        // ms is the first frame after it.
        EXPECT_FALSE(shot.time > pauseStart && shot.time < pauseEnd + kFrameMs) << "heard while paused at " << shot.time;
        (shot.time <= pauseStart ? before : after).push_back(shot.time);
    }
    ASSERT_GE(before.size(), 3u);
    ASSERT_GE(after.size(), 3u);
    for (size_t i = 1; i < before.size(); ++i)
        EXPECT_EQ(kFireTime, before[i] - before[i - 1]) << "shot " << i;
    EXPECT_EQ(pauseEnd + kFrameMs, after[0]) << "the shot queued before the pause is heard after it";
    // Starts at 2 because the first shot after the pause is the one that was waiting, so its
    // distance to the next need not be the fire interval.
    for (size_t i = 2; i < after.size(); ++i)
        EXPECT_EQ(kFireTime, after[i] - after[i - 1]) << "shot " << i << " after the pause";
    EXPECT_EQ(1, CgTest_CountActiveAutoSims());
    // Clearing the flags takes away the shooter's firing state; the frames that follow let the
    // simulation notice it and end.
    cent->nextState.lerp.eFlags = 0;
    Frames(2, kFrameMs);
    EXPECT_EQ(0, CgTest_CountActiveAutoSims()) << "the shooter stopped firing";
    EXPECT_EQ(0, CgTest_CountPendingShots()) << "no queued shot outlives the pause";
}

TEST_F(CgWeaponSoundEndToEnd, StopSoundsEndTheShootersSimsAndAPickupClearsALaseOfNoHeldAirburstWeapon)
{
    const Weapon rifle = AddWeapon(Rifle(kFireTime));
    centity_t *cent = Shooter(7, rifle);
    Shooter(8, rifle);
    CG_EntityEvent(0, cent, EV_FIRE_WEAPON);
    CG_EntityEvent(0, CG_GetEntity(0, 8), EV_FIRE_WEAPON);
    ASSERT_EQ(2, CgTest_CountActiveAutoSims());
    CG_EntityEvent(0, cent, EV_STOPSOUNDS);
    ASSERT_EQ(1, CgTest_CountActiveAutoSims());
    // Entity 7 started first and entity 8 second, so the simulation left over is still in slot 1;
    // ending the first does not move it.
    EXPECT_EQ(CG_MakeSoundEntHandle(0, 8), static_cast<uint32_t>(cg_autoSims[1].shot.soundEnt));

    // A nonzero distance is needed to see the pickup clear it.
    CG_GetAirburstState(0)->lasedDistance = 700;
    cgameGlob->nextSnap->ps.heldWeapons[0].weapon = rifle;
    CG_EntityEvent(0, CG_GetEntity(0, kSelf), EV_RAISE_PICKUP_WEAPON);
    EXPECT_EQ(0u, CG_GetAirburstState(0)->lasedDistance);
    // The slot is emptied so that the snapshot does not keep a weapon this test made.
    cgameGlob->nextSnap->ps.heldWeapons[0].weapon = Weapon{0};
}

} // namespace
