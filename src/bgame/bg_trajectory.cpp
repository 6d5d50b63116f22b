/*
 * Computes where a trajectory is, or how fast it changes, from its type, base, delta, start time
 * and duration. The public functions check the trajectory's numbers and then switch on its type,
 * with one switch for values and another for rates. Both switches share the helpers for elapsed
 * time, sine phase and gravity, so a change to one of these moves values and rates together. Times
 * come in as milliseconds, and the helpers turn them into seconds before they meet a delta.
 */
#include "bgame/bg_trajectory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "bgame/bg_dvars.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

// Every exponent bit set: infinities count too.
static bool IS_NAN(float value)
{
    return (std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0x7F800000u;
}

static void BG_AssertTrajectoryNumbers(const trajectory_t *tr)
{
    ASSERT(!IS_NAN((tr->trBase)[0]) && !IS_NAN((tr->trBase)[1]) && !IS_NAN((tr->trBase)[2]));
    ASSERT(!IS_NAN((tr->trDelta)[0]) && !IS_NAN((tr->trDelta)[1]) && !IS_NAN((tr->trDelta)[2]));
}

static void BG_AssertTrajectoryType(const trajectory_t *tr)
{
    ASSERT_MSG((tr->trType < NUM_TRTYPES), "(tr->trType) = %i", tr->trType);
}

// The subtraction is done on integers, so a large clock value loses no milliseconds to float
// rounding. From 1000 to 1500 gives 0.5.
static float BG_TrajectorySeconds(int fromTime, int toTime)
{
    return static_cast<float>(toTime - fromTime) * 0.001f;
}

// Seconds from trTime to atTime, but no further than the end of the duration.
static float BG_TrajectoryStopSeconds(const trajectory_t *tr, int atTime)
{
    // With trTime 1000 and trDuration 500, an atTime of 2000 is cut to 1500 and gives 0.5. A time
    // before trTime gives a negative result.
    return BG_TrajectorySeconds(tr->trTime, std::min(atTime, tr->trTime + tr->trDuration));
}

// One full turn per trDuration, which must not be 0; callers test that first. A quarter of the way
// through, the phase is pi/2 and the sine is 1.
static float BG_TrajectorySinePhase(const trajectory_t *tr, int atTime)
{
    return static_cast<float>(atTime - tr->trTime) / static_cast<float>(tr->trDuration) * 3.1415927f * 2.0f;
}

// The gravity of a falling type, read at each evaluation.
static float BG_TrajectoryGravity(int trType)
{
    if (trType == TR_LOW_GRAVITY)
        return Dvar_GetFloat(bg_lowGravity);
    if (trType == TR_MOON_GRAVITY)
        return Dvar_GetFloat(bg_moonGravity);
    // TR_GRAVITY and TR_RAGDOLL_GRAVITY both end up here.
    return Dvar_GetFloat(bg_gravity);
}

// False, after the division-by-zero report, for a type that divides by a zero duration.
static bool BG_TrajectoryHasDuration(const trajectory_t *tr)
{
    if (tr->trDuration != 0)
        return true;
    ASSERT_MSG((tr->trDuration != 0), "div by 0");
    return false;
}

// Accelerating and decelerating types: the acceleration and the unit direction of trDelta.
static float BG_TrajectoryAcceleration(const trajectory_t *tr, vec3_t dir)
{
    // The length of trDelta is the speed gained or lost over the whole duration. A length of 100
    // over 2000 ms gives 50 units per second squared. The duration must not be 0.
    const float speed = Vec3NormalizeTo(tr->trDelta, dir);
    return speed / (static_cast<float>(tr->trDuration) * 0.001f);
}

// Handles the types that move. Those that stand still have no case here and must be answered
// before the call, as BG_EvaluateTrajectoryFast does.
static void BG_EvaluateTrajectoryValue(const trajectory_t *tr, int atTime, vec3_t result)
{
    const float dt = BG_TrajectorySeconds(tr->trTime, atTime);
    vec3_t dir;
    switch (tr->trType) {
    case TR_LINEAR:
    case TR_LINEAR_VALUE_ONLY:
    case TR_RAGDOLL:
        Vec3Mad(tr->trBase, dt, tr->trDelta, result);
        return;
    case TR_LINEAR_STOP:
        // The lower bound holds the value at trBase before the start, and the capped time holds it
        // at the end point afterwards.
        Vec3Mad(tr->trBase, std::max(BG_TrajectoryStopSeconds(tr, atTime), 0.0f), tr->trDelta, result);
        return;
    case TR_SINE:
        if (!BG_TrajectoryHasDuration(tr)) {
            Vec3Copy(tr->trBase, result);
            return;
        }
        // trDelta is the amplitude here, not a speed: the value swings between trBase - trDelta
        // and trBase + trDelta.
        Vec3Mad(tr->trBase, std::sin(BG_TrajectorySinePhase(tr, atTime)), tr->trDelta, result);
        return;
    case TR_GRAVITY:
    case TR_LOW_GRAVITY:
    case TR_RAGDOLL_GRAVITY:
    case TR_MOON_GRAVITY:
        Vec3Mad(tr->trBase, dt, tr->trDelta, result);
        // Gravity pulls along z only. At a gravity of 800, half a second takes 0.5 * 800 * 0.25 =
        // 100 units off the straight path.
        result[2] -= 0.5f * BG_TrajectoryGravity(tr->trType) * dt * dt;
        return;
    case TR_ACCELERATE: {
        if (!BG_TrajectoryHasDuration(tr)) {
            Vec3Copy(tr->trBase, result);
            return;
        }
        const float accel = BG_TrajectoryAcceleration(tr, dir);
        const float dtStop = BG_TrajectoryStopSeconds(tr, atTime);
        // Starts from rest. With a trDelta of length 100 and 2000 ms, the full run covers 0.5 * 50
        // * 4 = 100 units, and later times stay there because dtStop is capped.
        Vec3Mad(tr->trBase, accel * 0.5f * dtStop * dtStop, dir, result);
        return;
    }
    case TR_DECELERATE: {
        if (!BG_TrajectoryHasDuration(tr)) {
            Vec3Copy(tr->trBase, result);
            return;
        }
        const float accel = BG_TrajectoryAcceleration(tr, dir);
        const float dtStop = BG_TrajectoryStopSeconds(tr, atTime);
        Vec3Mad(tr->trBase, dtStop, tr->trDelta, result);
        // Takes the braking distance off the run at full speed. For the same numbers that is 100 *
        // 2 - 100 = 100 units, the point where the speed reaches zero.
        Vec3Mad(result, -0.5f * accel * dtStop * dtStop, dir, result);
        return;
    }
    default:
        Com_Error(ERR_DROP, "\x15" "BG_EvaluateTrajectory: unknown trType: %i", tr->trType);
        return;
    }
}

void BG_EvaluateTrajectory(const trajectory_t *tr, int atTime, vec3_t result)
{
    BG_AssertTrajectoryType(tr);
    BG_AssertTrajectoryNumbers(tr);
    BG_EvaluateTrajectoryValue(tr, atTime, result);
    BG_AssertTrajectoryNumbers(tr);
}

void BG_EvaluateTrajectoryFast(const trajectory_t *tr, int atTime, vec3_t result)
{
    BG_AssertTrajectoryType(tr);
    BG_AssertTrajectoryNumbers(tr);
    switch (tr->trType) {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
    case TR_PHYSICS:
    case TR_RAGDOLL_INTERPOLATE:
        Vec3Copy(tr->trBase, result);
        break;
    default:
        BG_EvaluateTrajectoryValue(tr, atTime, result);
        break;
    }
    BG_AssertTrajectoryNumbers(tr);
}

static void BG_EvaluateTrajectoryRate(const trajectory_t *tr, int atTime, vec3_t result)
{
    const float dt = BG_TrajectorySeconds(tr->trTime, atTime);
    // The comparison is strict, so at exactly trTime + trDuration the motion still counts as
    // running.
    const bool ended = atTime > tr->trTime + tr->trDuration;
    switch (tr->trType) {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
        Vec3Clear(result);
        return;
    case TR_LINEAR:
        Vec3Copy(tr->trDelta, result);
        return;
    case TR_LINEAR_STOP:
        if (ended)
            Vec3Clear(result);
        else
            Vec3Copy(tr->trDelta, result);
        return;
    case TR_SINE:
        // Without a duration the phase has no meaning: the rate is zero.
        if (tr->trDuration == 0)
            Vec3Clear(result);
        else
            Vec3Scale(tr->trDelta, std::cos(BG_TrajectorySinePhase(tr, atTime)) * 0.5f, result);
        return;
    case TR_GRAVITY:
    case TR_LOW_GRAVITY:
    case TR_MOON_GRAVITY:
        Vec3Copy(tr->trDelta, result);
        // The fall speed grows linearly with time: at a gravity of 800, half a second takes 400
        // units per second off the starting z speed.
        result[2] -= BG_TrajectoryGravity(tr->trType) * dt;
        return;
    case TR_ACCELERATE:
        if (ended)
            Vec3Clear(result);
        else
            Vec3Scale(tr->trDelta, dt * dt, result);
        return;
    case TR_DECELERATE:
        if (ended)
            Vec3Clear(result);
        else
            Vec3Scale(tr->trDelta, dt, result);
        return;
    // The physics and ragdoll types have a value but no rate, so asking for one ends here.
    default:
        Com_Error(ERR_DROP, "\x15" "BG_EvaluateTrajectoryDelta: unknown trType: %i", tr->trType);
        return;
    }
}

void BG_EvaluateTrajectoryDelta(const trajectory_t *tr, int atTime, vec3_t result)
{
    BG_AssertTrajectoryNumbers(tr);
    BG_EvaluateTrajectoryRate(tr, atTime, result);
    BG_AssertTrajectoryNumbers(tr);
}
