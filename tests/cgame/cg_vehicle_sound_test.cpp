// Vehicle sounds: the engine's gears and RPM, the engine loop curves and the drive-by schedule.
#include <gtest/gtest.h>

#include <cmath>

#include "cgame/cg_vehicle_sound.h"
#include "vehicle/vehicle_def.h"

namespace {

// Builds an engine with an idle of 800 and a top of 6000 for the gear tests. The second number of
// each gear rises by 500, so two gears get 3000 and 3500, both well under the engine's own 6000.
// That gap lets a test tell a gear's limit from the engine's. Passing 0 gears leaves the list
// zeroed.
VehicleEngine GearedEngine(int gears, bool loopLastGear)
{
    VehicleEngine engine{};
    engine.idleRpms = 800.0f;
    engine.maxRpms = 6000.0f;
    engine.maxTorque = 3000.0f;
    engine.brakingCoeff = 0.5f;
    engine.numGears = gears;
    engine.loopLastGear = loopLastGear;
    for (int i = 0; i < gears; ++i)
        engine.gears[i] = {1500.0f, 3000.0f + 500.0f * static_cast<float>(i), 1.0f};
    return engine;
}

TEST(CgVehicleSound, WithoutGearsTheEngineRunsAtMaxTimesThrottleAboveIdle)
{
    VehicleEngine engine = GearedEngine(0, false);
    // A throttle of 0.1 would give 600, below idle, so 800 holds; 0.5 gives 0.5 * 6000 = 3000.
    const std::pair<float, float> cases[] = {{0.0f, 800.0f}, {0.1f, 800.0f}, {0.5f, 3000.0f}, {1.0f, 6000.0f}};
    for (const auto &[x, rpm] : cases) {
        // A fresh zeroed state for each case shows that a single step reaches the speed, with no
        // run-up from the case before.
        CgVehicleEngineState state{};
        CG_VehicleEngineStep(engine, &state, x, false);
        EXPECT_FLOAT_EQ(state.rpm, rpm) << x;
    }
}

TEST(CgVehicleSound, TheLastGearHoldsItsMaximumUnlessItLoops)
{
    for (const bool loop : {false, true}) {
        VehicleEngine engine = GearedEngine(2, loop);
        CgVehicleEngineState state{};
        state.rpm = 800.0f;
        state.mayShiftUp = 1;
        // Shifting is a passing state that the last frame may not show, so it is looked for after
        // every step.
        bool sawShift = false;
        for (int frame = 0; frame < 600; ++frame) {
            CG_VehicleEngineStep(engine, &state, 1.0f, false);
            sawShift = sawShift || (state.gear == 1 && state.gearState == CG_GEAR_SHIFTING);
            ASSERT_GE(state.rpm, engine.idleRpms);
            ASSERT_LE(state.rpm, engine.maxRpms);
        }
        EXPECT_EQ(state.gear, 1) << "never past the last gear";
        if (!loop) {
            EXPECT_EQ(state.gearState, CG_GEAR_ACCELERATING);
            // The gear's limit of 3500 holds here, not the engine's 6000.
            EXPECT_FLOAT_EQ(state.rpm, engine.gears[1].maxRPM);
        } else {
            EXPECT_TRUE(sawShift) << "a looping last gear shifts again and again";
        }
        // Letting go returns to idle.
        CG_VehicleEngineStep(engine, &state, 0.0f, false);
        EXPECT_EQ(state.gearState, CG_GEAR_IDLE);
    }
}

TEST(CgVehicleSound, AnEngineOfNoRpmRangeIsLeftAlone)
{
    VehicleEngine engine = GearedEngine(3, false);
    engine.maxRpms = 0.0f;
    CgVehicleEngineState state{};
    // 123 lies below the idle of 800, so even a clamp to idle would show as a change.
    state.rpm = 123.0f;
    // Far past the three gears: once the range is valid, the step has to bring the index down to 2
    // before it can pick a gear.
    state.gear = 40;
    CG_VehicleEngineStep(engine, &state, 1.0f, false);
    EXPECT_EQ(state.rpm, 123.0f);
    engine.maxRpms = 6000.0f;
    CG_VehicleEngineStep(engine, &state, 1.0f, false);
    EXPECT_EQ(state.gear, 2) << "a gear index past the gears is the last one";
}

TEST(CgVehicleSound, EngineLoopsFadeInHoldAndFadeOut)
{
    VehicleEngineSound sound{};
    sound.fadeInStart = 0.2f;
    sound.fadeInEnd = 0.4f;
    sound.fadeOutStart = 0.6f;
    sound.fadeOutEnd = 0.8f;
    // 0.3 and 0.7 each lie halfway through a fade, where the quarter sine gives sin(pi / 4), about
    // 0.707, rather than a linear 0.5.
    const std::pair<float, float> cases[] = {{0.1f, 0.0f},           {0.3f, std::sin(0.5f * 3.14159f * 0.5f)},
                                             {0.5f, 1.0f},           {0.7f, std::sin(0.5f * 3.14159f * 0.5f)},
                                             {0.9f, 0.0f}};
    for (const auto &[f, volume] : cases)
        EXPECT_NEAR(CG_VehicleEngineSoundCurve(sound, f), volume, 1e-5f) << f;
}

// The load cross-fades the on-load and off-load loops; a load that is not a number (a smoothed
// load that went bad stays so) plays as no load rather than handing NaN volumes to the loops.
TEST(CgVehicleSound, TheLoadCrossFadesTheOnAndOffLoadLoops)
{
    struct Case {
        float load, on, off;
    };
    // The volumes at load 0 fit linear fades at a scaled load of 0.5: (0.5 - 0.2) / 0.4 = 0.75 on
    // and (0.8 - 0.5) / 0.4 = 0.75 off. Both loops sound together there because the two fades
    // overlap.
    const Case cases[] = {
        {-0.5f, 0.0f, 1.0f}, {0.0f, 0.75f, 0.75f}, {1.0f, 1.0f, 0.0f}, {std::nanf(""), 0.0f, 1.0f}};
    VehicleEngine engine{};
    engine.loadScale = 1.0f;
    // On-load fades in over 0.2 to 0.6 of the scaled load, off-load out over 0.4 to 0.8.
    engine.onLoadFadeInStart = 0.2f;
    engine.onLoadFadeInEnd = 0.6f;
    engine.offLoadFadeOutStart = 0.4f;
    engine.offLoadFadeOutEnd = 0.8f;
    for (const Case &c : cases) {
        // -1 is no expected volume, so an output left unwritten fails the case.
        float on = -1.0f, off = -1.0f;
        CG_VehicleEngineLoadVolumes(engine, c.load, &on, &off);
        EXPECT_FLOAT_EQ(on, c.on) << c.load;
        EXPECT_FLOAT_EQ(off, c.off) << c.load;
    }
}

TEST(CgVehicleSound, ADriveByIsScheduledOnlyForAnApproachAndPlaysOnceAtItsApex)
{
    const float listener[3] = {0.0f, 0.0f, 0.0f};
    float t = 0.0f;
    // The path toward the listener runs along x and passes him 10 units to the side.
    const float origin[3] = {-1000.0f, 10.0f, 0.0f};
    const float away[3] = {-100.0f, 0.0f, 0.0f};
    EXPECT_FALSE(CG_VehicleDriveByApproach(origin, away, listener, 200.0f, &t)) << "moving away";
    const float still[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(CG_VehicleDriveByApproach(origin, still, listener, 200.0f, &t));
    const float toward[3] = {100.0f, 0.0f, 0.0f};
    ASSERT_TRUE(CG_VehicleDriveByApproach(origin, toward, listener, 200.0f, &t));
    EXPECT_GT(t, 0.0f);

    VehicleDef def{};
    def.driveBySounds[0].apex = 200;
    // The cast drops the fraction of t, so this apex lies between 99 and 100 ms past the approach,
    // which is the wait counted below.
    def.driveBySounds[1].apex = static_cast<int32_t>(t) + 100;
    // A pending of -1 means no sound is scheduled, just as a returned -1 means none plays this
    // frame.
    CgVehicleDriveBy driveBy{-1, 0.0f, 0.0f};
    EXPECT_EQ(CG_VehicleDriveByFrame(&def, 0, &driveBy, false, 0.0f), -1);
    EXPECT_EQ(driveBy.pending, -1) << "nothing pending without an approach";
    EXPECT_EQ(CG_VehicleDriveByFrame(&def, 0, &driveBy, true, t), -1);
    EXPECT_EQ(driveBy.pending, 1) << "the first entry whose apex lies past the approach";
    // The count starts at 1 for the scheduling call above, and the loop's increment also runs
    // after the call that plays, so that one is counted too.
    int played = -1, frames = 1;
    for (; frames < 100 && played < 0; ++frames)
        played = CG_VehicleDriveByFrame(&def, 0, &driveBy, true, t);
    EXPECT_EQ(played, 1);
    EXPECT_EQ(frames, 6) << "the scheduling frame and five more: 100 ms in frames of 16.67 ms";
    EXPECT_FLOAT_EQ(driveBy.coolDown, 2.0f * static_cast<float>(def.driveBySounds[1].apex));
    // The approach is still reported, yet nothing new is scheduled while the cooldown runs, which
    // keeps one pass from playing twice.
    EXPECT_EQ(CG_VehicleDriveByFrame(&def, 0, &driveBy, true, t), -1) << "cooling down";
    EXPECT_EQ(driveBy.pending, -1);
}

} // namespace
