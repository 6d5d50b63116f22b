/*
 * Turns effect element definitions plus a per-element seed into spawn positions, orientations,
 * velocities, rotations and lifespans, then tests the results against frustum planes. The run-mode
 * bits of an element's flags pick the frame it lives in, and the orientation built from that
 * choice feeds the velocity and rotation code. Random values are drawn by seed and an FXRAND key,
 * so nothing drawn is stored here. Two pieces of shared state sit beside this maths: a pair of
 * sight-blocker buffers in FxSystem, one filled while the other is current, and a single wind
 * record that scales lifespans through a 0 to 1 fraction.
 */
#include "EffectsCore/fx_placement.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "EffectsCore/fx_random.h"
#include "qcommon/com_print.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"

// ---- Orientations ----

void FX_FrameToOrientation(const FxSpatialFrame *frame, FxOrientation *orient)
{
    QuatToAxis(frame->quat, orient->axis);
    Vec3Copy(frame->origin, orient->origin);
}

void FX_OrientationToFrame(const FxOrientation *orient, FxSpatialFrame *frame)
{
    AxisToQuat(orient->axis, frame->quat);
    Vec3Copy(orient->origin, frame->origin);
}

void FX_OrientationPosToWorld(const FxOrientation *orient, const float pos[3], float out[3])
{
    // The result is built in a temporary so that out may be the same array as pos.
    float world[3];
    for (int k = 0; k < 3; ++k)
        world[k] = orient->origin[k] + orient->axis[0][k] * pos[0] + orient->axis[1][k] * pos[1] +
                   orient->axis[2][k] * pos[2];
    Vec3Copy(world, out);
}

// Inverts FX_OrientationPosToWorld by projecting onto each axis. This holds only while the axes
// are unit length and mutually perpendicular, because no real matrix inverse is computed.
void FX_OrientationPosFromWorld(const FxOrientation *orient, const float pos[3], float out[3])
{
    float delta[3];
    Vec3Sub(pos, orient->origin, delta);
    for (int k = 0; k < 3; ++k)
        out[k] = Vec3Dot(delta, orient->axis[k]);
}

static void FX_IdentityOrientation(FxOrientation *orient)
{
    Vec3Clear(orient->origin);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            orient->axis[r][c] = r == c ? 1.0f : 0.0f;
    }
}

void FX_GetOrientation(const FxElemDef *elemDef, const FxSpatialFrame *frameAtSpawn, const FxSpatialFrame *frameNow,
                       int seed, FxOrientation *orient)
{
    switch (elemDef->flags & FX_ELEM_RUN_MASK) {
    case FX_ELEM_RUN_RELATIVE_TO_SPAWN:
        FX_FrameToOrientation(frameAtSpawn, orient);
        return;
    case FX_ELEM_RUN_RELATIVE_TO_EFFECT:
        FX_FrameToOrientation(frameNow, orient);
        return;
    case FX_ELEM_RUN_RELATIVE_TO_OFFSET:
        FX_GetOrientationRelativeToOffset(elemDef, frameAtSpawn, seed, orient);
        return;
    case FX_ELEM_RUN_RELATIVE_TO_OFFSET_EFFECT_NOW:
        FX_GetOrientationRelativeToOffset(elemDef, frameNow, seed, orient);
        return;
    default:
        // World, and run modes an effect file may name that do not exist.
        FX_IdentityOrientation(orient);
        return;
    }
}

// Places the origin at the offset spawn point and aims axis[0] from the plain spawn point towards
// it, so an element faces away from the centre of its sphere or cylinder.
void FX_GetOrientationRelativeToOffset(const FxElemDef *elemDef, const FxSpatialFrame *frame, int seed,
                                       FxOrientation *orient)
{
    float spawn[3];
    FX_GetSpawnOrigin(frame, elemDef, seed, spawn);
    Vec3Copy(spawn, orient->origin);
    FX_OffsetSpawnOrigin(frame, elemDef, seed, orient->origin);
    float forward[3];
    Vec3Sub(orient->origin, spawn, forward);
    // An offset mode of none (files may say so) has no offset: it faces along x like a zero one.
    if (Vec3Normalize(forward) <= 0.0001f)
        Vec3Set(forward, 1.0f, 0.0f, 0.0f);
    Vec3Copy(forward, orient->axis[0]);
    // Outside cylinder mode any perpendicular pair will do for the other two axes. A cylinder
    // instead ties them to the frame, so the roll around forward follows the effect.
    if ((elemDef->flags & FX_ELEM_SPAWN_OFFSET_MASK) != FX_ELEM_SPAWN_OFFSET_CYLINDER) {
        Vec3MakeOrthoBasis(forward, orient->axis[1], orient->axis[2]);
        return;
    }
    float frameAxis[3][3];
    QuatToAxis(frame->quat, frameAxis);
    // A cross product with a nearly parallel vector collapses towards zero. That happens when the
    // offset runs along the cylinder's own axis, for instance with zero radius and some height, so
    // the frame's second axis then stands in as the reference.
    const float *reference = std::fabs(Vec3Dot(forward, frameAxis[0])) >= 0.9999f ? frameAxis[1] : frameAxis[0];
    Vec3Cross(reference, forward, orient->axis[1]);
    Vec3Normalize(orient->axis[1]);
    Vec3Cross(forward, orient->axis[1], orient->axis[2]);
}

// For the two offset modes orient must already hold the result of FX_GetOrientation for the same
// element; the other modes ignore it and copy a frame's quaternion or give identity, with w stored
// last.
void FX_GetEffectQuatForRunMode(const FxEffect *effect, const FxSpatialFrame *frame, const FxElemDef *elemDef,
                                const FxOrientation *orient, float quat[4])
{
    switch (elemDef->flags & FX_ELEM_RUN_MASK) {
    case FX_ELEM_RUN_RELATIVE_TO_SPAWN:
        Vec4Copy(effect->frameAtSpawn.quat, quat);
        return;
    case FX_ELEM_RUN_RELATIVE_TO_EFFECT:
        Vec4Copy(frame->quat, quat);
        return;
    case FX_ELEM_RUN_RELATIVE_TO_OFFSET:
    case FX_ELEM_RUN_RELATIVE_TO_OFFSET_EFFECT_NOW:
        AxisToQuat(orient->axis, quat);
        return;
    default:
        quat[0] = quat[1] = quat[2] = 0.0f;
        quat[3] = 1.0f;
        return;
    }
}

// ---- Spawn positions ----

void FX_GetSpawnOrigin(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float out[3])
{
    float offset[3];
    // Adding k to the X key relies on the three origin keys being consecutive.
    for (int k = 0; k < 3; ++k)
        offset[k] = FX_RandomInRange(seed, FXRAND_ORIGIN_X + k, &elemDef->spawnOrigin[k]);
    // Without this flag the offset is applied along world axes, so turning the effect does not
    // turn the spawn box.
    if (!(elemDef->flags & FX_ELEM_SPAWN_RELATIVE_TO_EFFECT)) {
        Vec3Add(frame->origin, offset, out);
        return;
    }
    float axis[3][3];
    QuatToAxis(frame->quat, axis);
    Vec3Copy(frame->origin, out);
    for (int k = 0; k < 3; ++k)
        Vec3Mad(out, offset[k], axis[k], out);
}

// Moves pos in place, so it must already hold the spawn origin. Modes other than sphere and
// cylinder leave it untouched.
void FX_OffsetSpawnOrigin(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float pos[3])
{
    const uint32_t mode = elemDef->flags & FX_ELEM_SPAWN_OFFSET_MASK;
    if (mode != FX_ELEM_SPAWN_OFFSET_SPHERE && mode != FX_ELEM_SPAWN_OFFSET_CYLINDER)
        return;
    const float radius = FX_RandomInRange(seed, FXRAND_OFFSET_RADIUS, &elemDef->spawnOffsetRadius);
    if (mode == FX_ELEM_SPAWN_OFFSET_SPHERE) {
        float dir[3];
        FX_RandomDir(seed, dir);
        Vec3Mad(pos, radius, dir, pos);
        return;
    }
    float axis[3][3];
    QuatToAxis(frame->quat, axis);
    const float angle = FX_RandomFloat(seed, FXRAND_OFFSET_YAW) * 6.2831855f;
    const float height = FX_RandomInRange(seed, FXRAND_OFFSET_HEIGHT, &elemDef->spawnOffsetHeight);
    const float c = std::cos(angle) * radius;
    const float s = std::sin(angle) * radius;
    // The cylinder runs along the frame's axis[0], with the circle in the plane of the other two.
    // With angle 0, radius 5 and height 2 the point moves 5 along axis[1] and 2 along axis[0].
    for (int k = 0; k < 3; ++k)
        pos[k] += axis[1][k] * c + axis[2][k] * s + axis[0][k] * height;
}

void FX_GetSpawnPointWorld(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float outPos[3],
                           float outBasis[2][3])
{
    FX_GetSpawnOrigin(frame, elemDef, seed, outPos);
    FX_OffsetSpawnOrigin(frame, elemDef, seed, outPos);
    float axis[3][3];
    QuatToAxis(frame->quat, axis);
    Vec3Copy(axis[1], outBasis[0]);
    Vec3Copy(axis[2], outBasis[1]);
}

// ---- Motion ----

static void FX_SampleVelocity(const FxElemVelStateInFrame *sample, int seed, float out[3])
{
    // Both neighbouring samples, and both the world and local graphs, are read with the same seed
    // and keys, so an element keeps its place within the amplitude as the graph advances.
    for (int k = 0; k < 3; ++k)
        out[k] = sample->velocity[k] + sample->velocityAmplitude[k] * FX_RandomFloat(seed, FXRAND_VELOCITY_X + k);
}

void FX_GetVelocityAtTime(const FxElemDef *elemDef, int seed, float msecLifeSpan, float msecElapsed,
                          const FxOrientation *orient, const float baseVel[3], float velocity[3])
{
    Vec3Copy(baseVel, velocity);
    const int intervals = elemDef->velIntervalCount;
    // Written as a negated comparison so that a NaN lifespan is rejected along with zero and
    // negative ones, before the division.
    if (!elemDef->velSamples || intervals <= 0 || !(msecLifeSpan > 0.0f))
        return;
    const float t = std::clamp(msecElapsed / msecLifeSpan, 0.0f, 1.0f);
    const float scaled = static_cast<float>(intervals) * t;
    // The cap keeps i + 1 on the last sample at the end of life, so velSamples must hold intervals
    // + 1 entries. With 4 intervals, a 2000 ms life and 750 ms elapsed, scaled is 1.5, giving i =
    // 1 and u = 0.5: halfway between samples 1 and 2. At 2000 ms, i is 3 and u is 1.
    const int i = std::min(static_cast<int>(std::floor(scaled)), intervals - 1);
    const float u = scaled - static_cast<float>(i);
    const float rate = 1000.0f * static_cast<float>(intervals);
    const FxElemVelStateSample *s0 = &elemDef->velSamples[i];
    const FxElemVelStateSample *s1 = &elemDef->velSamples[i + 1];
    float v0[3];
    float v1[3];
    if (elemDef->flags & FX_ELEM_HAS_VELOCITY_GRAPH_WORLD) {
        FX_SampleVelocity(&s0->world, seed, v0);
        FX_SampleVelocity(&s1->world, seed, v1);
        for (int k = 0; k < 3; ++k)
            velocity[k] += rate * ((1.0f - u) * v0[k] + u * v1[k]);
    }
    if (elemDef->flags & FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL) {
        FX_SampleVelocity(&s0->local, seed, v0);
        FX_SampleVelocity(&s1->local, seed, v1);
        for (int a = 0; a < 3; ++a) {
            const float v = rate * ((1.0f - u) * v0[a] + u * v1[a]);
            Vec3Mad(velocity, v, orient->axis[a], velocity);
        }
    }
}

// Angles are pitch, yaw and roll in radians. Zero angles return the orientation's own axes, and a
// yaw of a quarter turn makes axis[0] equal orient->axis[1]. The output must not overlap
// orient->axis, which is still being read while rows are written.
void FX_AnglesToOrientedAxis(const float angles[3], const FxOrientation *orient, float axis[3][3])
{
    const float sp = std::sin(angles[0]), cp = std::cos(angles[0]);
    const float sy = std::sin(angles[1]), cy = std::cos(angles[1]);
    const float sr = std::sin(angles[2]), cr = std::cos(angles[2]);
    const float local[3][3] = {
        {cp * cy, cp * sy, -sp},
        {sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp},
        {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp},
    };
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            axis[r][k] = local[r][0] * orient->axis[0][k] + local[r][1] * orient->axis[1][k] +
                         local[r][2] * orient->axis[2][k];
    }
}

// Unpacks a quaternion stored as three signed fields of 9, 10 and 10 bits, a two-bit position and
// a sign bit. The fourth component is an implied 1 before scaling to unit length, which also keeps
// the root above zero.
void FX_UnpackRotationAxis(uint32_t packed, float axis[3][3])
{
    const auto signExtend = [](uint32_t value, int bits) {
        // Shifts the field's top bit up to bit 31, then back down so the sign fills in: nine set
        // bits become -1.
        return static_cast<float>(static_cast<int32_t>(value << (32 - bits)) >> (32 - bits));
    };
    const float c0 = signExtend(packed & 0x1FFu, 9) / 255.0f;
    const float c1 = signExtend((packed >> 9) & 0x3FFu, 10) / 511.0f;
    const float c2 = signExtend((packed >> 19) & 0x3FFu, 10) / 511.0f;
    const float s = (packed & 0x80000000u) ? -1.0f : 1.0f;
    const float n = s / std::sqrt(c0 * c0 + c1 * c1 + c2 * c2 + 1.0f);
    const float rotated[4] = {c0 * n, c1 * n, c2 * n, n};
    const int k = static_cast<int>((packed >> 29) & 3u);
    // Rotates the components so the implied one lands at index 3 - k. A packed value of 0
    // therefore gives 0, 0, 0, 1, the identity.
    const float quat[4] = {rotated[k & 3], rotated[(k + 1) & 3], rotated[(k + 2) & 3], rotated[(k + 3) & 3]};
    QuatToAxis(quat, axis);
}

void FX_GetElemAxis(const FxElemDef *elemDef, int seed, const FxOrientation *orient, float msecElapsed,
                    float axis[3][3])
{
    float angles[3];
    // Angular velocity is in radians per millisecond, since it is multiplied by elapsed
    // milliseconds without conversion.
    for (int k = 0; k < 3; ++k)
        angles[k] = FX_RandomInRange(seed, FXRAND_ANGLE_PITCH + k, &elemDef->spawnAngles[k]) +
                    FX_RandomInRange(seed, FXRAND_ANGULAR_VELOCITY_PITCH + k, &elemDef->angularVelocity[k]) *
                        msecElapsed;
    FX_AnglesToOrientedAxis(angles, orient, axis);
}

int FX_GetElemLifeSpan(int seed, float windFraction, const FxElemDef *elemDef)
{
    const FxIntRange &range = elemDef->lifeSpanMsec;
    // Scales a 16-bit random value so that both ends of the range can occur. With base 500,
    // amplitude 100 and a draw of 32768, 32768 * 101 >> 16 is 50, giving 550.
    int life = range.base + static_cast<int>((FX_RandomU16(seed, FXRAND_LIFE_SPAN) *
                                              static_cast<uint32_t>(range.amplitude + 1)) >> 16);
    // Blends linearly towards the full-wind lifespan: 550 with a full-wind value of 150 and a
    // fraction of 0.25 gives 450.
    if (elemDef->maxWindStrength)
        life = static_cast<int>((1.0f - windFraction) * static_cast<float>(life) +
                                static_cast<float>(elemDef->lifespanAtMaxWind) * windFraction);
    return life;
}

// ---- Frustum tests ----

bool FX_CullSphere(const FxCamera *camera, int planeCount, const float centre[3], float radius)
{
    if (!camera->isValid)
        return false;
    const int count = std::min(planeCount, 6);
    for (int p = 0; p < count; ++p) {
        if (Vec3Dot(centre, camera->frustum[p]) - camera->frustum[p][3] <= -radius)
            return true;
    }
    return false;
}

bool FX_CullBox(const float (*planes)[4], int planeCount, const float mins[3], const float maxs[3])
{
    for (int p = 0; p < planeCount; ++p) {
        float corner[3];
        // Picks the corner furthest along the plane normal; if even that one is behind the plane,
        // the whole box is. A box merely touching the plane is kept, unlike a sphere.
        for (int k = 0; k < 3; ++k)
            corner[k] = planes[p][k] >= 0.0f ? maxs[k] : mins[k];
        if (Vec3Dot(corner, planes[p]) - planes[p][3] < 0.0f)
            return true;
    }
    return false;
}

// ---- Sight blockers ----

void FX_AddVisBlocker(FxSystem *system, const float position[3], float radius, float opacity)
{
    FxVisState *next = system->visStateNext;
    std::atomic_ref<int32_t> count(next->blockerCount);
    // The atomic increment reserves a distinct slot for each caller, so several threads can add
    // blockers to the same buffer. A caller past the limit gives its increment back and drops the
    // blocker.
    const int32_t index = count.fetch_add(1);
    if (index >= FX_VIS_BLOCKER_LIMIT) {
        count.fetch_sub(1);
        // The exchange lets only the first overflow print; FX_ToggleVisBlockerFrame arms the
        // warning again.
        if (!system->visBlockerWarned.exchange(true))
            Com_PrintWarning(CON_CHANNEL_FX, "More than %i visibility blocking particles exist concurrently\n",
                             FX_VIS_BLOCKER_LIMIT);
        return;
    }
    FxVisBlocker &blocker = next->blockers[index];
    Vec3Copy(position, blocker.origin);
    // Radius is fixed point in sixteenths: 20.5 is stored as 328, and anything from 4095.9375 up
    // saturates.
    blocker.radius = static_cast<uint16_t>(std::clamp(radius * 16.0f, 0.0f, 65535.0f));
    // Stores the share of sight let through, not the opacity. The added half rounds to nearest,
    // and the clamp stops an opacity of 0 from reaching 65535.5.
    blocker.visibility = static_cast<uint16_t>(std::clamp((1.0f - opacity) * 65535.0f + 0.5f, 0.0f, 65535.0f));
}

void FX_ToggleVisBlockerFrame(FxSystem *system)
{
    CriticalSectionScope lock(CRITSECT_FX_VIS);
    // The swap has to come before the reset: the filled buffer becomes current and the older one
    // is emptied for refilling. Only the count is cleared, as entries beyond it are overwritten
    // when reserved.
    std::swap(system->visState, system->visStateNext);
    system->visStateNext->blockerCount = 0;
    system->visBlockerWarned.store(false);
    system->visBlockerClient = system->localClientNum;
}

// ---- Wind ----

static FxWind s_wind;

void FX_SetWind(const FxWind *wind)
{
    s_wind = *wind;
    // Strength is always derived from the vector, so whatever the caller put in that field is
    // discarded. A NaN or infinite component shows up in the length, and the whole record,
    // altitudes included, is then zeroed.
    s_wind.strength = Vec3Length(wind->vector);
    if (!std::isfinite(s_wind.strength))
        s_wind = {};
}

const FxWind *FX_GetWind()
{
    return &s_wind;
}

float FX_WindFraction(const FxElemDef *elemDef)
{
    // Guards the division below and makes elements without a positive maximum ignore wind.
    // Otherwise a strength of 30 against a maximum of 40 gives 0.75, and stronger wind stops at 1.
    if (elemDef->maxWindStrength <= 0)
        return 0.0f;
    return std::clamp(s_wind.strength / static_cast<float>(elemDef->maxWindStrength), 0.0f, 1.0f);
}

void FX_SetWindParams(const vec3_t globalWind, float lowAltitude, float highAltitude, float lowStrengthPercent)
{
    FxWind wind{};
    Vec3Copy(globalWind, wind.vector);
    wind.lowAltitude = lowAltitude;
    wind.highAltitude = highAltitude;
    wind.lowStrengthPercent = lowStrengthPercent;
    FX_SetWind(&wind);
}
