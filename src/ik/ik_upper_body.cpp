// The layer solvers of the upper body: the left hand on the weapon (layer 12), the player's bone
// controllers on spine, neck, head and root (layer 18), the stance offsets that follow the view
// pitch (layer 14) and the pull back from an obstacle ahead of the head (layer 21).
#include <cmath>
#include <cstring>

#include "ik/ik_import.h"
#include "ik/ik_layers.h"
#include "ik/ik_math.h"
#include "ik/ik_system.h"
#include "universal/com_vector.h"

namespace {

// Distance along the hand's first axis from the hand origin to the point that counts as its grip.
// The distance check in IK_UpdateLeftHandTarget starts from that point.
constexpr float IK_GRIP_AHEAD = 2.3f;
// Tied to the 0.01 factor in IK_CurrentHandOffsets, which is one divided by this length; change
// both together.
constexpr int IK_HAND_BLEND_MS = 100;
constexpr float IK_OBSTRUCTION_REACH = 12.0f;
constexpr float IK_OBSTRUCTION_HEAD_LIMIT = 14.0f;
constexpr int IK_OBSTRUCTION_RETRY_MS = 200;

// The hand-offset rows of one hold type: the first and second pairs, each blended by w0.
struct IKPitchHandRow {
    // Index 0 is the offset at w0 = 0, index 1 the one at w0 = 1.
    float first[2][3];
    float second[2][3];
};

// Indexed by hold type 0 to 4. IK_GetPitchHandOffset maps any other value to row 0, so a new hold
// type needs a row in both tables and a wider range check there.
const IKPitchHandRow s_pitchHandPositive[5] = {
    {{{0, -3, 7}, {-2, -5, 10}}, {{0, 0, 0}, {0, 0, 8}}},
    {{{0, 0, 0}, {-5, -5, 5}}, {{0, 0, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{4, 0, 0}, {4, 0, 0}}},
    {{{3, -3, 5}, {2, -4, 2}}, {{0, -2, 0}, {4, -2, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
};

const IKPitchHandRow s_pitchHandNegative[5] = {
    {{{-4, 0, -2}, {-7, 0, -4}}, {{0, 0, 0}, {0, 0, 0}}},
    {{{-3, 0, -2}, {-7, 0, -4}}, {{-3, 0, -2}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{4, 0, 0}, {4, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
};

// Same order as state->boneControllers, so controller i turns bone i. The root has to stay at the
// index named by IK_ROOT_CONTROLLER, which gets special handling.
const int s_boneControllerBones[6] = {IKBONE_SPINELOWER, IKBONE_SPINEUPPER, IKBONE_SPINE4,
                                      IKBONE_NECK,       IKBONE_HEAD,       IKBONE_MAINROOT};
constexpr int IK_ROOT_CONTROLLER = 5;

void IK_Lerp3(const float *a, const float *b, float t, float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

// Returns the current pair unless a recent change is still blending in. A change time of 0 or 1
// counts as no change, so the previous pair is ignored then. 25 ms after a change t is 0.25, a
// quarter of the way from the previous values.
void IK_CurrentHandOffsets(const IKState *state, float *offset, float *rotation)
{
    Vec3Copy(state->handOffset, offset);
    Vec3Copy(state->handRotation, rotation);
    const int since = state->time - state->handChangeTime;
    if (state->handChangeTime <= 1 || since >= IK_HAND_BLEND_MS)
        return;
    const float t = Clamp01(static_cast<float>(since) * 0.01f);
    IK_Lerp3(state->prevHandOffset, state->handOffset, t, offset);
    IK_Lerp3(state->prevHandRotation, state->handRotation, t, rotation);
}

// A non-zero weaponOffset replaces the hold type's point, it is not added to it. The point is in
// the weapon tag's frame.
void IK_HoldTypeHandPoint(const IKState *state, float *out)
{
    if (!IK_Vec3IsZero(state->weaponOffset)) {
        Vec3Copy(state->weaponOffset, out);
        return;
    }
    switch (state->weaponHoldType) {
    case 2:
        Vec3Set(out, -18.0f, 1.6f, 0.0f);
        return;
    case 4:
        Vec3Set(out, 1.0f, 7.0f, 0.4f);
        return;
    default:
        Vec3Set(out, -4.0f, 0.1f, -3.4f);
        return;
    }
}

// Full weight inside r1, none from r2 on, linear between. With w7 = 0 the band runs from 3 to 8,
// so a distance of 5 gives 1 - 2 / 5 = 0.6; with w7 = 1 it runs from 8 to 13. The band is 5 wide
// whatever w7 is, so the divisor stays clear of zero.
float IK_HandWeight(const IKState *state, float distance, float w7)
{
    if (IK_StateHandTuning(state) == 3)
        return 1.0f;
    const float r1 = 3.0f + 5.0f * w7;
    const float r2 = 8.0f + 5.0f * w7;
    if (distance < r1)
        return 1.0f;
    if (distance >= r2)
        return 0.0f;
    return 1.0f - (distance - r1) / (r2 - r1);
}

// Fills 15 floats: the grip, the hand's origin and angles, then the same origin and angles again.
// The caller passes the hand relative to the weapon tag, not in model space.
void IK_WriteHandData(IKState *state, const float *grip, const float hand[4][4])
{
    float *data = state->ikSystem->handData;
    Vec3Copy(grip, &data[0]);
    Vec3Copy(hand[3], &data[3]);
    const float axis[3][3] = {{hand[0][0], hand[0][1], hand[0][2]},
                              {hand[1][0], hand[1][1], hand[1][2]},
                              {hand[2][0], hand[2][1], hand[2][2]}};
    vec3_t angles;
    AxisToAngles(axis, angles);
    Vec3Copy(angles, &data[6]);
    Vec3Copy(hand[3], &data[9]);
    Vec3Copy(angles, &data[12]);
}

// A line between two points of the weapon tag's frame, in world space.
void IK_DrawTagLine(const IKState *state, const float tag[4][4], const float *from, const float *to)
{
    vec3_t ends[2];
    const float *points[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        float local[4][4], model[4][4], world[4][4];
        IK_MatrixIdentity(local);
        Vec3Copy(points[i], local[3]);
        // The left factor applies first: the point goes from the tag's frame to model space and
        // then to world space.
        IK_MatrixMultiply(local, tag, model);
        IK_MatrixMultiply(model, state->entityWorldMat, world);
        Vec3Copy(world[3], ends[i]);
    }
    IK_DebugDrawLine(ends[0], ends[1], 3);
}

// Pitch goes onto all six bones before any yaw or roll. The layer weights scale pitch, while w18
// does not scale yaw and roll: they go in whole once the caller has found w18 above zero.
void IK_TurnBoneControllers(IKState *state, float w18)
{
    const float w0 = IK_GetLayerWeightDefault(state, 0);
    const float w1 = IK_GetLayerWeightDefault(state, 1);
    const float w2 = IK_GetLayerWeightDefault(state, 2);
    for (int i = 0; i < 6; ++i) {
        const float pitch = state->boneControllers[i][0];
        if (std::fabs(pitch) <= 0.1f)
            continue;
        float scale = ((1.0f - w1) * 0.6f + w1) * w18;
        // Layer 2 takes the pitch away at twice its own weight: 0.25 halves it, and from 0.5 on
        // none is left.
        if (w2 > 0.0f)
            scale *= 1.0f - std::fmin(1.0f, 2.0f * w2);
        const vec3_t turn = {pitch * scale, 0.0f, 0.0f};
        IK_RotateBone(state, s_boneControllerBones[i], turn, 0);
    }
    for (int i = 0; i < 6; ++i) {
        const float yaw = state->boneControllers[i][1];
        const float roll = state->boneControllers[i][2];
        if (std::fabs(yaw) <= 0.1f && std::fabs(roll) <= 0.1f)
            continue;
        // The root's yaw and roll are split between lower spine and root, and the two shares add
        // up to the whole. With w0 = 0.25 and a yaw of 40 the spine takes 10 and the root 30.
        if (i == IK_ROOT_CONTROLLER && w0 > 0.0f) {
            const vec3_t spine = {0.0f, yaw * w0, roll * w0};
            IK_RotateBone(state, IKBONE_SPINELOWER, spine, 0);
            if (w0 < 1.0f) {
                const vec3_t root = {0.0f, yaw * (1.0f - w0), roll * (1.0f - w0)};
                IK_RotateBone(state, IKBONE_MAINROOT, root, 0);
            }
            continue;
        }
        const vec3_t turn = {0.0f, yaw, roll};
        IK_RotateBone(state, s_boneControllerBones[i], turn, 0);
    }
    // The feet get their share of the full root yaw, however much of it went to the spine: 40
    // gives 12 on the left and 24 on the right.
    const float rootYaw = state->boneControllers[IK_ROOT_CONTROLLER][1];
    const vec3_t left = {0.0f, 0.3f * rootYaw, 0.0f};
    const vec3_t right = {0.0f, 0.6f * rootYaw, 0.0f};
    IK_RotateBone(state, IKBONE_LFOOT, left, 0);
    IK_RotateBone(state, IKBONE_RFOOT, right, 0);
}

void IK_StanceHands(IKState *state, float p, float w14, float w1, float m)
{
    // Reaches w14 at 90 degrees. At p = 0 it is 0, so it does not matter that the negative table
    // is chosen there.
    const float k = std::pow(std::fabs(p) / 90.0f, 1.1f) * w14;
    vec3_t offset;
    IK_GetPitchHandOffset(state, p > 0.0f, offset);
    for (auto &hand : state->handTargets)
        Vec3Mad(hand[3], k, offset, hand[3]);
    if (p >= 0.0f)
        return;
    float head[4][4];
    IK_GetBoneWorldMatrix(state, IKBONE_HEAD, state->matArrayPostIK, head);
    // The right hand target is held relative to the head while neck and head turn, then rebuilt
    // from the new head matrix, so it moves with the head. In between, handTargets[1] is not in
    // model space.
    IK_MatrixRelative(state->handTargets[1], head, state->handTargets[1]);
    // Runs from 0.3 to 1 as w1 * m goes from 0 to 1. With p = -60, w14 = 1 and w1 * m = 0 the neck
    // turns by -12.6 and the head by -5.4.
    const float f = (1.0f - w1 * m) * 0.3f + w1 * m;
    const vec3_t neck = {p * 0.7f * w14 * f, 0.0f, 0.0f};
    const vec3_t headTurn = {p * 0.3f * w14 * f, 0.0f, 0.0f};
    IK_RotateBone(state, IKBONE_NECK, neck, 0);
    IK_RotateBone(state, IKBONE_HEAD, headTurn, 0);
    IK_GetBoneWorldMatrix(state, IKBONE_HEAD, state->matArrayPostIK, head);
    float back[4][4];
    IK_MatrixMultiply(state->handTargets[1], head, back);
    IK_MatrixCopy(back, state->handTargets[1]);
}

// Adds up two shifts of the main root, one from the view pitch and one from
// boneControllerExtra[1]. Only the pitch part scales with w14; w1 = 1 cancels both.
void IK_StancePelvis(IKState *state, float p, float w14, float w0, float w1, float m, float v)
{
    const float w6 = IK_GetLayerWeightDefault(state, 6);
    const float a = std::pow(std::fabs(p) / 90.0f, 1.5f);
    vec3_t offset;
    if (p >= 0.0f)
        Vec3Set(offset, -4.5f - 2.0f * w0, 0.0f, 1.7f * w0 - 1.7f);
    else
        Vec3Set(offset, 5.1f * (1.0f - w6), 0.0f, (7.0f * w0 - 2.5f) * (1.0f - w6));
    offset[2] *= m;
    Vec3Scale(offset, (1.0f - w1) * a * w14, offset);
    // Stops growing at 90. With w0 and w1 at 0, that full value adds 6 to x and takes 1 from z; at
    // w0 = 1 it adds nothing.
    const float b = std::fmin(1.0f, std::pow(std::fabs(state->boneControllerExtra[1]) / 90.0f, 1.3f));
    const float c = (1.0f - w1) * b;
    offset[0] += (6.0f - 6.0f * w0) * c;
    offset[2] += (w0 - 1.0f) * c;
    Vec3Add(state->matArrayPostIK[IKBONE_MAINROOT][3], offset, state->matArrayPostIK[IKBONE_MAINROOT][3]);
    // The root matrix was edited in place, so world matrices cached from it no longer match.
    IK_InvalidateWorldCache(state, IKBONE_MAINROOT);
    state->appliedMask |= 1u << IKBONE_MAINROOT;
    if (v <= 0.0f)
        return;
    // The feet follow horizontally in proportion to speed: at rest they stay planted while the
    // body shifts, at v = 1 they keep pace with it. Their height is left alone.
    for (auto &foot : state->footTargets) {
        foot[3][0] += offset[0] * v;
        foot[3][1] += offset[1] * v;
    }
}

} // namespace

// Blends along w0 inside each pair, then along w4 from the second pair to the first. Hold type 0
// with positive pitch and w0 = 0.5 gives first (-1, -4, 8.5) and second (0, 0, 4); w4 = 0.5 then
// yields (-0.5, -2, 6.25).
void IK_GetPitchHandOffset(IKState *state, bool positivePitch, float *out)
{
    const int hold = state->weaponHoldType >= 0 && state->weaponHoldType < 5 ? state->weaponHoldType : 0;
    const IKPitchHandRow &row = positivePitch ? s_pitchHandPositive[hold] : s_pitchHandNegative[hold];
    const float w0 = IK_GetLayerWeightDefault(state, 0);
    const float w4 = IK_GetLayerWeightDefault(state, 4);
    vec3_t first, second;
    IK_Lerp3(row.first[0], row.first[1], w0, first);
    IK_Lerp3(row.second[0], row.second[1], w0, second);
    for (int i = 0; i < 3; ++i)
        out[i] = second[i] + w4 * (first[i] - second[i]);
}

// Pulls the left hand target to its place on the weapon, less the farther the grip already is from
// the expected point. A hand that the pose has taken well away from the weapon is therefore left
// where it is.
void IK_UpdateLeftHandTarget(IKState *state)
{
    const float weight = IK_GetLayerWeight(state, 12, 0.15f);
    if (weight <= 0.0f || state->objBone[IKBONE_LHAND] == IK_NO_OBJ_BONE ||
        state->objBone[IKBONE_WEAPON] == IK_NO_OBJ_BONE || !state->limbsReady ||
        !IK_IsBoneAnimated(state, IKBONE_LHAND))
        return;
    float tag[4][4];
    IK_GetBoneWorldMatrix(state, IKBONE_WEAPON, state->matArrayPostIK, tag);
    vec3_t offset, rotation;
    IK_CurrentHandOffsets(state, offset, rotation);
    float handInTag[4][4];
    IK_MatrixRelative(state->handTargets[0], tag, handInTag);
    vec3_t grip;
    Vec3Mad(handInTag[3], IK_GRIP_AHEAD, handInTag[0], grip);
    // While hand data is being recorded the target stays unblended.
    if (IK_HandGetDataEnabled()) {
        IK_WriteHandData(state, grip, handInTag);
        return;
    }
    vec3_t point;
    IK_HoldTypeHandPoint(state, point);
    if (!state->isServer && IK_StateHandTuning(state))
        IK_DrawTagLine(state, tag, point, grip);
    const float w7 = IK_GetLayerWeightDefault(state, 7);
    const float effective = IK_HandWeight(state, Vec3Distance(grip, point), w7) * weight;
    if (effective < 0.01f)
        return;
    vec3_t axis[3];
    AnglesToAxis(rotation, axis);
    float grip4[4][4], placed[4][4], blended[4][4];
    IK_MatrixFromAxisOrigin(grip4, offset, axis, 1.0f);
    IK_MatrixMultiply(grip4, tag, placed);
    IK_LerpMatrix(state->handTargets[0], placed, effective, blended);
    IK_MatrixCopy(blended, state->handTargets[0]);
    // Has to follow the blend, or the stored relation would describe the hand before it moved.
    IK_MatrixRelative(state->handTargets[0], state->handTargets[1], state->leftHandRelRight);
    // The wrist takes 90 percent of the weighted pitch as roll of opposite sign: rotation[0] = 20
    // at effective = 0.5 gives -9.
    const vec3_t twist = {0.0f, 0.0f, -0.9f * effective * rotation[0]};
    IK_RotateBone(state, IKBONE_LWRISTTWIST, twist, 0);
}

void IK_ApplyBoneControllers(IKState *state)
{
    const float w18 = IK_GetLayerWeightDefault(state, 18);
    if (w18 <= 0.0f || !state->boneControllersFound)
        return;
    IK_TurnBoneControllers(state, w18);
}

// Each call does one half of the stance: mode 0 the hands, any other mode the pelvis and feet.
void IK_UpdateStanceLegs(IKState *state, int mode)
{
    const float w14 = IK_GetLayerWeightDefault(state, 14);
    if (w14 <= 0.0f)
        return;
    const float p = state->viewAngles[0];
    const float v = std::fmax(0.0f, std::fmin(1.0f, IKImport_HorizontalSpeed(state) / 100.0f));
    const float m = std::fmax(IK_GetLayerWeightDefault(state, 3), IK_GetLayerWeightDefault(state, 5));
    const float w0 = IK_GetLayerWeightDefault(state, 0);
    const float w1 = IK_GetLayerWeightDefault(state, 1);
    if (mode == 0)
        IK_StanceHands(state, p, w14, w1, m);
    else
        IK_StancePelvis(state, p, w14, w0, w1, m, v);
}

// A trace that hits nothing suspends the check for IK_OBSTRUCTION_RETRY_MS. A hit sets no pause,
// so the pull back is worked out anew on the next call.
void IK_UpdateObstruction(IKState *state)
{
    const float w21 = IK_GetLayerWeightDefault(state, 21);
    if (w21 <= 0.0f || state->time < state->obstructionRetryTime)
        return;
    float head[4][4], world[4][4];
    IK_GetBoneWorldMatrix(state, IKBONE_HEAD, state->matArrayPostIK, head);
    const float horizontal = std::sqrt(head[3][0] * head[3][0] + head[3][1] * head[3][1]);
    // Limits how far out the trace starts, keeping direction and height: a head at (21, 28) is 35
    // out and becomes (8.4, 11.2). This is a local copy, so the pose itself is not changed.
    if (horizontal > IK_OBSTRUCTION_HEAD_LIMIT) {
        head[3][0] *= IK_OBSTRUCTION_HEAD_LIMIT / horizontal;
        head[3][1] *= IK_OBSTRUCTION_HEAD_LIMIT / horizontal;
    }
    IK_MatrixMultiply(head, state->entityWorldMat, world);
    vec3_t end, hit, normal;
    Vec3Mad(world[3], IK_OBSTRUCTION_REACH, world[0], end);
    float fraction = 1.0f;
    if (!IKImport_Trace(state, world[3], end, 0.0f, hit, normal, -1, &fraction, false)) {
        state->obstructionRetryTime = state->time + IK_OBSTRUCTION_RETRY_MS;
        return;
    }
    // The pull back is along the entity's forward direction, in model space its x axis.
    const float back = (1.0f - fraction) * -IK_OBSTRUCTION_REACH;
    // A fraction of 0.25 gives back = -9, the blocked part of the reach. Root, feet and hands
    // shift by the same amount, so the limbs keep their relation to the body.
    state->matArrayPostIK[IKBONE_MAINROOT][3][0] += back;
    for (auto &foot : state->footTargets)
        foot[3][0] += back;
    for (auto &hand : state->handTargets)
        hand[3][0] += back;
    IK_InvalidateWorldCache(state, IKBONE_MAINROOT);
    state->appliedMask |= 1u << IKBONE_MAINROOT;
}

void IK_DebugHandTuning(IKState *state)
{
    // Drawn for client states only; the server draws nothing here.
    if (state->isServer || !IK_StateHandTuning(state) || state->objBone[IKBONE_LHAND] == IK_NO_OBJ_BONE ||
        state->objBone[IKBONE_WEAPON] == IK_NO_OBJ_BONE || !state->limbsReady ||
        !IK_IsBoneAnimated(state, IKBONE_LHAND))
        return;
    float tag[4][4], world[4][4];
    IK_GetBoneWorldMatrix(state, IKBONE_WEAPON, state->matArrayPostIK, tag);
    vec3_t moved;
    IK_RotateVector(state->weaponOffset, tag, moved);
    // The offset is in the tag's frame and must be rotated into model space before it is added to
    // the origin.
    Vec3Add(tag[3], moved, tag[3]);
    IK_MatrixMultiply(tag, state->entityWorldMat, world);
    IK_DebugDrawAxis(world, 1.0f);
}
