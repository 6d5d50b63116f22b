// Terrain mapping (layer 10): the feet are placed on the ground under them, the pelvis is lowered
// or raised so that both can reach it, and the feet turn to the ground's slope.
#include <cmath>

#include "demo/demo.h"
#include "ik/ik_import.h"
#include "ik/ik_layers.h"
#include "ik/ik_math.h"
#include "ik/ik_system.h"
#include "universal/com_vector.h"

namespace {

// Compared with a squared distance: a move of 64 units or more between calls turns smoothing off.
constexpr float IK_SNAP_DIST_SQ = 64.0f * 64.0f;
constexpr float IK_FOOT_SPREAD_MAX = 18.0f;
constexpr float IK_TRACE_RADIUS = 3.0f;
constexpr float IK_NORMAL_TOLERANCE = 0.1f;
// Limits the horizontal part of a smoothed normal. The Z below completes the unit vector: 0.16 +
// 0.84 = 1.
constexpr float IK_SMOOTHED_TILT_MAX = 0.4f;
constexpr float IK_SMOOTHED_TILT_Z = 0.9165f;

// Working values of one IK_TerrainMapping call. w0, w10 and w17 are layer weights; lowest and
// highest are world heights, while the drop and raise limits are distances from the origin's
// height.
struct TerrainFrame {
    float dt;
    bool smooth;
    float w0, w10, w17;
    float rise;         // r
    float downReach;    // D
    float dropLimit;    // B
    float raiseLimit;   // U
    float pelvisRaise;  // P
    float lowest;
    float highest;
};

bool IK_IsUnit(const float *n)
{
    return std::fabs(Vec3Length(n) - 1.0f) < IK_NORMAL_TOLERANCE;
}

// A v that is not a number comes out as hi, since fmin returns its other operand.
float IK_Clamp(float v, float lo, float hi)
{
    return std::fmax(lo, std::fmin(hi, v));
}

// Read from the pre-IK matrices, so the offset IK_PlacePelvis adds to the post-IK ones does not
// feed back. Callers add origin[2] to get a world height.
float IK_AnimatedPelvisHeight(IKState *state)
{
    float pelvis[4][4];
    IK_GetBoneWorldMatrix(state, IKBONE_MAINROOT, state->matArrayPreIK, pelvis);
    return pelvis[3][2];
}

void IK_ResetTerrainMemory(IKState *state)
{
    Vec3Copy(state->origin, state->lastOrigin);
    // These zeros are not used as heights: the caller also turns smoothing off, so IK_PlaceFoot
    // overwrites them first.
    state->prevFootHeights[0] = state->prevFootHeights[1] = 0.0f;
    state->pelvisHeight = state->origin[2] + IK_AnimatedPelvisHeight(state);
}

void IK_FootTestMotion(IKState *state)
{
    // The lifts below are added to the targets, so a second call at the same time must not add
    // them again.
    if (state->lastTerrainTime == state->time)
        return;
    state->lastTerrainTime = state->time;
    // Runs from 1000 down to 0 and back every 2000 ms, lifting the feet in turn by up to 6 units.
    // At time 250 it is 750: left 4.5, right 1.5.
    const float phase = std::fabs(static_cast<float>(state->time % 2000 - 1000));
    if (IK_IsBoneAnimated(state, IKBONE_LFOOT))
        state->footTargets[0][3][2] += phase * 6.0f * 0.001f;
    if (IK_IsBoneAnimated(state, IKBONE_RFOOT))
        state->footTargets[1][3][2] += (1.0f - phase * 0.001f) * 6.0f;
}

// The time step and the smoothing switch of this call; false when there is nothing to do.
void IK_TerrainTimeStep(IKState *state, TerrainFrame *f)
{
    // Milliseconds to seconds. A repeated call at the same time gets 0 outside a demo, and the
    // smoothing steps then hold their previous values.
    f->dt = static_cast<float>(state->time - state->lastTerrainTime) * 0.001f;
    if (f->dt <= 0.0f)
        f->dt = Demo_IsPlaying() ? 0.1f : 0.0f;
    state->lastTerrainTime = state->time;
    // Must run before IK_TerrainLimits, which overwrites lastOrigin with the current origin.
    f->smooth = Vec3DistanceSq(state->origin, state->lastOrigin) < IK_SNAP_DIST_SQ;
    // After a long gap the old heights are stale: 0.3 s is cut to 0.1 and the feet snap, and
    // beyond 0.5 s the remembered pelvis height is rebuilt too.
    if (f->dt > 0.2f) {
        if (f->dt > 0.5f)
            IK_ResetTerrainMemory(state);
        f->dt = 0.1f;
        f->smooth = false;
    }
}

// Blends the limits by speed, with v reaching 1 at 300 units per second. At speed 150 with w0 at
// 0, rise is 4, downReach 30 and dropLimit 6 + 15 = 21.
void IK_TerrainLimits(IKState *state, TerrainFrame *f)
{
    const float v = std::fmin(1.0f, IKImport_HorizontalSpeed(state) / 300.0f);
    const float w0 = f->w0;
    const float w17 = f->w17;
    f->rise = 1.0f + 6.0f * v;
    f->downReach = 20.0f * (1.0f - v) + 40.0f * v;
    f->dropLimit = (12.0f * (1.0f - w0) + 15.0f * w0) * (1.0f - v) + 30.0f * v;
    f->raiseLimit = 27.0f * w17 + 17.0f * (1.0f - w17);
    f->pelvisRaise = 16.0f * w17 + (1.0f - w17) * (13.0f * w0 + 6.0f * (1.0f - w0));
    Vec3Copy(state->origin, state->lastOrigin);
}

// The ground height under one foot (world space), with its normal.
float IK_TraceFootGround(IKState *state, int foot, const float world[4][4], const TerrainFrame &f)
{
    // The cached trace point is remembered only under the terrain flag, which nothing sets: every
    // call traces.
    const float originZ = state->origin[2];
    const float side = foot == 0 ? 4.0f : -4.0f;
    vec3_t start, end;
    Vec3Mad(world[3], side, world[1], start);
    // The trace spans the origin's height. Standing still with w17 at 0 and an ankle height of
    // 5.8, it runs from 24 above to 25.8 below.
    start[2] = originZ + (30.0f * f.w17 + 24.0f * (1.0f - f.w17));
    Vec3Copy(start, end);
    end[2] = originZ - state->ankleHeight - f.downReach;
    vec3_t hit, normal;
    float height = originZ;
    // A miss counts as flat ground at the origin's height, which leaves the foot where the
    // animation has it.
    if (!IKImport_Trace(state, start, end, IK_TRACE_RADIUS, hit, normal, 2 * foot, nullptr, true)) {
        Vec3Set(state->footNormals[foot], 0.0f, 0.0f, 1.0f);
        state->groundHeights[foot] = height;
        return height;
    }
    // A normal of the wrong length is ignored and the previous one stays.
    if (IK_IsUnit(normal))
        Vec3Copy(normal, state->footNormals[foot]);
    // Still the smoothed normal of the previous call, because IK_SmoothFootNormal runs after the
    // feet are placed.
    const float *s = state->smoothedFootNormals[foot];
    const float *left = world[1];
    float t = IK_Clamp(-(s[0] * left[0] + s[1] * left[1]), 0.0f, 1.0f);
    if (foot == 1)
        t = IK_Clamp(s[0] * left[0] + s[1] * left[1], 0.0f, 1.0f);
    // With a smoothed normal leaning 0.4 against the left axis, t is 0.4 for the left foot and 0
    // for the right: the hit height changes by -3 + 0.4 - 2 = -4.6 and by -2.6.
    height = hit[2] - 3.0f + std::sqrt(s[0] * s[0] + s[1] * s[1]) - 5.0f * t;
    const float targetZ = state->footTargets[foot][3][2];
    // A foot the animation already lifts needs less raising. Lifted 4 above the ankle height over
    // ground 8 above the origin, it loses 4 * 0.5 = 2 and ends at 6.
    if (targetZ > state->ankleHeight && height > originZ)
        height -= (targetZ - state->ankleHeight) * std::fmin(1.0f, (height - originZ) * 0.0625f);
    state->groundHeights[foot] = height;
    if (IK_StateDebug(state) == 1) {
        const vec3_t a0 = {hit[0] - 4.0f, hit[1], hit[2]}, a1 = {hit[0] + 4.0f, hit[1], hit[2]};
        const vec3_t b0 = {hit[0], hit[1] - 4.0f, hit[2]}, b1 = {hit[0], hit[1] + 4.0f, hit[2]};
        IK_DebugDrawLine(a0, a1, 3);
        IK_DebugDrawLine(b0, b1, 3);
    }
    return height;
}

// Moves the height toward its goal by a share of the gap, but by at least 30 units per second so
// that it arrives. With rise 1 and dt 0.05, a gap of 10 moves 3, and a gap of 2 moves 1.5 instead
// of 0.6. A step past the goal ends on it, and a gap over 128 snaps.
float IK_SmoothFootHeight(const IKState *state, int foot, float height, const TerrainFrame &f)
{
    const float previous = state->prevFootHeights[foot];
    if (!f.smooth || std::fabs(height - previous) > 128.0f)
        return height;
    const float rate = std::fmin(8.0f, f.rise) * f.dt;
    float step = rate * 6.0f * (height - previous);
    const float minStep = 30.0f * f.dt;
    if (std::fabs(step) < minStep)
        step = height >= previous ? minStep : -minStep;
    const float next = previous + step;
    if ((step > 0.0f && next > height) || (step < 0.0f && next < height))
        return height;
    return next;
}

void IK_PlaceFoot(IKState *state, int foot, TerrainFrame *f)
{
    float *n = state->footNormals[foot];
    if (!IK_IsUnit(n))
        Vec3Set(n, 0.0f, 0.0f, 1.0f);
    float world[4][4];
    IK_MatrixMultiply(state->footTargets[foot], state->entityWorldMat, world);
    float height = IK_TraceFootGround(state, foot, world, *f);
    const float originZ = state->origin[2];
    // Limited before smoothing, so the smoothing heads for a height within the limits.
    height = IK_Clamp(height, originZ - f->dropLimit, originZ + f->raiseLimit);
    height = IK_SmoothFootHeight(state, foot, height, *f);
    state->footTargets[foot][3][2] += (height - originZ) * f->w10;
    f->lowest = std::fmin(f->lowest, height);
    f->highest = std::fmax(f->highest, height);
    state->prevFootHeights[foot] = height;
}

// Raises the lower foot when the two differ by more than 18. At full weight, heights 0 and 24 lift
// the lower one by 6. lowest rises with it because IK_PlacePelvis works from that value.
void IK_LimitFootSpread(IKState *state, TerrainFrame *f)
{
    const float diff = state->prevFootHeights[0] - state->prevFootHeights[1];
    if (std::fabs(diff) <= IK_FOOT_SPREAD_MAX)
        return;
    const int lower = diff < 0.0f ? 0 : 1;
    const float lift = (std::fabs(diff) - IK_FOOT_SPREAD_MAX) * f->w10;
    state->footTargets[lower][3][2] += lift;
    state->prevFootHeights[lower] += lift;
    f->lowest += lift;
}

void IK_PlacePelvis(IKState *state, const TerrainFrame &f)
{
    if (!IK_IsBoneAnimated(state, IKBONE_MAINROOT))
        return;
    const IKJointVars &leg = state->joints[IK_CHAIN_LEFT_LEG];
    const float animated = IK_AnimatedPelvisHeight(state);
    const float animatedZ = state->origin[2] + animated;
    // The highest pelvis from which a nearly straight leg reaches the lower foot; the left leg's
    // lengths serve for both. With legs of 34, ankle 5.8 and lowest at -6 this is 33.3, so an
    // animated height of 38 is lowered.
    float target = f.lowest + (leg.UpperLength + leg.LowerLength + state->ankleHeight - 0.5f);
    // The leg reaches from the animated height, so the pelvis is not lowered. It rises only if the
    // higher foot plus pelvisRaise comes above that height.
    if (target - state->origin[2] >= animated) {
        target = f.highest + f.pelvisRaise;
        if (target <= animatedZ)
            target = animatedZ;
    }
    float delta = target - state->pelvisHeight;
    if (f.smooth) {
        const float f3 = IK_Clamp(IK_GetLayerWeightDefault(state, 3), 0.75f, 1.0f);
        // With rise 1, dt 0.05 and f3 0.75 the pelvis covers 0.3 of the remaining gap in this
        // call.
        delta *= std::fmin(1.0f, f.rise * f.dt * f3 * 8.0f);
    }
    state->pelvisHeight += delta;
    const float offset = (state->pelvisHeight - animatedZ) * f.w10;
    state->matArrayPostIK[IKBONE_MAINROOT][3][2] += offset;
    if (!(state->conditions & IKCOND_FLAGS_BITS8AND9)) {
        state->handTargets[0][3][2] += offset;
        state->handTargets[1][3][2] += offset;
    }
    // The root matrix just changed, so cached world matrices are out of date; IK_KeepFeetInReach
    // reads the hips next.
    IK_InvalidateWorldCache(state, IKBONE_MAINROOT);
    state->appliedMask |= 1u << IKBONE_MAINROOT;
}

void IK_KeepFeetInReach(IKState *state)
{
    if (state->layers[1].on)
        return;
    for (int foot = 0; foot < 2; ++foot) {
        const int chain = foot == 0 ? IK_CHAIN_LEFT_LEG : IK_CHAIN_RIGHT_LEG;
        const IKJointVars &j = state->joints[chain];
        float hip[4][4];
        IK_GetBoneWorldMatrix(state, state->ikSystem->chains[chain].top, state->matArrayPostIK, hip);
        float *p = state->footTargets[foot][3];
        const float dx = p[0] - hip[3][0], dy = p[1] - hip[3][1], dz = p[2] - hip[3][2];
        const float horizontal = std::sqrt(dx * dx + dy * dy);
        const float reach = j.UpperLength + j.LowerLength - 0.5f;
        if (horizontal >= std::fabs(dz) || std::sqrt(horizontal * horizontal + dz * dz) <= reach)
            continue;
        // Keeps the foot's horizontal place and raises it until the leg fits. With reach 33.5,
        // horizontal distance 10 and the hip at 38, a foot at 0 moves up to 38 - sqrt(1022.25),
        // about 6.
        const float root = reach * reach - horizontal * horizontal;
        if (root > 0.1f)
            p[2] = hip[3][2] - std::sqrt(root);
    }
}

void IK_SmoothFootNormal(IKState *state, int foot, const TerrainFrame &f)
{
    const float *target = state->footTargets[foot][3];
    // A lifted foot follows the slope less: 2 units above the ankle height halves the tilt, and 4
    // units remove it.
    const float tilt = IK_Clamp((target[2] - state->ankleHeight) * 0.25f, 0.0f, 1.0f);
    const float k = 1.0f - tilt;
    vec3_t n;
    Vec3Copy(state->footNormals[foot], n);
    n[0] *= k;
    n[1] *= k;
    n[2] = (n[2] - 1.0f) * k + 1.0f;
    if (n[2] < 0.2f)
        Vec3Set(n, 0.0f, 0.0f, 1.0f);
    Vec3Normalize(n);
    float *s = state->smoothedFootNormals[foot];
    if (!f.smooth || IK_Vec3IsZero(s) || !IK_IsUnit(s)) {
        Vec3Copy(n, s);
    } else {
        const float t = IK_Clamp(f.dt * 5.0f, 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
            s[i] += (n[i] - s[i]) * t;
        Vec3Normalize(s);
    }
    // Caps the lean while keeping its direction: (0.6, 0, 0.8) becomes (0.4, 0, 0.9165).
    const float horizontal = std::sqrt(s[0] * s[0] + s[1] * s[1]);
    if (horizontal > IK_SMOOTHED_TILT_MAX) {
        s[0] *= IK_SMOOTHED_TILT_MAX / horizontal;
        s[1] *= IK_SMOOTHED_TILT_MAX / horizontal;
        s[2] = IK_SMOOTHED_TILT_Z;
        Vec3Normalize(s);
    }
}

// Turns the foot target so that its up axis follows the smoothed normal.
void IK_OrientFoot(IKState *state, int foot, float w10)
{
    vec3_t n;
    Vec3Copy(state->smoothedFootNormals[foot], n);
    // Below full weight the normal is blended toward straight up, so the foot turns only in part.
    if (w10 < 1.0f) {
        n[0] *= w10;
        n[1] *= w10;
        n[2] = (n[2] - 1.0f) * w10 + 1.0f;
        Vec3Normalize(n);
    }
    const vec3_t x = {1.0f, 0.0f, 0.0f};
    vec3_t left, forward;
    // An upright n gives left (0, 1, 0) and forward (1, 0, 0), which leaves the foot unturned. The
    // cap on the smoothed normal keeps n away from x, where this product would vanish.
    Vec3Cross(n, x, left);
    Vec3Normalize(left);
    Vec3Cross(left, n, forward);
    Vec3Normalize(forward);
    const float frame[3][3] = {{forward[0], forward[1], forward[2]}, {left[0], left[1], left[2]}, {n[0], n[1], n[2]}};
    float(*m)[4] = state->footTargets[foot];
    for (int i = 0; i < 3; ++i) {
        // The row is copied because its elements are overwritten while still needed. Row 3, the
        // position, stays as it is.
        const vec3_t row = {m[i][0], m[i][1], m[i][2]};
        for (int j = 0; j < 3; ++j)
            m[i][j] = row[0] * frame[0][j] + row[1] * frame[1][j] + row[2] * frame[2][j];
    }
}

} // namespace

void IK_TerrainMapping(IKState *state)
{
    IKProfileScope profile("Terrain mapping");
    TerrainFrame f = {};
    f.w10 = IK_GetLayerWeight(state, 10, 0.1f);
    if (f.w10 == 0.0f) {
        // With the layer off, the remembered height follows the animation, so a later blend starts
        // without a jump.
        state->pelvisHeight = state->origin[2] + IK_AnimatedPelvisHeight(state);
        return;
    }
    if (!state->limbsReady || state->objBone[IKBONE_LFOOT] == IK_NO_OBJ_BONE ||
        state->objBone[IKBONE_RFOOT] == IK_NO_OBJ_BONE)
        return;
    if (IK_FootTestEnabled()) {
        IK_FootTestMotion(state);
        return;
    }
    if (!IK_IsBoneAnimated(state, IKBONE_LFOOT) && !IK_IsBoneAnimated(state, IKBONE_RFOOT))
        return;
    IK_TerrainTimeStep(state, &f);
    f.w0 = IK_GetLayerWeightDefault(state, 0);
    f.w17 = IK_GetLayerWeightDefault(state, 17);
    IK_TerrainLimits(state, &f);
    f.lowest = 1.0e30f;
    f.highest = -1.0e30f;
    // Both feet come before the pelvis, which needs the lowest and highest of the two; the reach
    // check then needs the moved pelvis.
    for (int foot = 0; foot < 2; ++foot)
        IK_PlaceFoot(state, foot, &f);
    IK_LimitFootSpread(state, &f);
    IK_PlacePelvis(state, f);
    IK_KeepFeetInReach(state);
    for (int foot = 0; foot < 2; ++foot) {
        IK_SmoothFootNormal(state, foot, f);
        IK_OrientFoot(state, foot, f.w10);
    }
}
