/*
 * Turns entity flags, weapon data and stance into a weight per IK layer, then solves legs and arms
 * towards foot and hand targets and blends the result into the post-IK local matrices.
 * IK_UpdateLayerWeights steps the weights once per time value; each step passes through the vetoes
 * and the layer's own rule. IK_UpdateFrameState refreshes the condition word and entity transform
 * and reduces the weights to one maximum for legs and one for arms. IK_ProcessLayers then reads
 * the targets from the skeleton, lets the stance, hand, obstruction and terrain steps run, and
 * solves the limbs with those maxima. These stages share their results through IKState.
 */
#include "ik/ik_layers.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons_def.h"
#include "ik/ik_import.h"
#include "ik/ik_math.h"
#include "ik/ik_system.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : uint32_t {
    G_LEGS = 1,
    G_ARMS = 2,
};

// Seconds for a full fade between 0 and 1, the limbs whose solve the layer feeds, and whether the
// layer shrinks with upperLayerScale.
struct IKLayerInfo {
    float lerpTime;
    uint32_t groups;
    bool scaled;
};

// Indexed by layer number, so the row order must match the layer numbers used in the vetoes and
// rules. Layers with no group can still have weight but never cause a limb solve.
const IKLayerInfo s_layers[IK_LAYER_COUNT] = {
    {0.3f, 0, false},
    {0.3f, 0, false},
    {1.5f, 0, false},
    {0.7f, 0, false},
    {0.4f, 0, false},
    {0.05f, 0, false},
    {0.5f, 0, false},
    {0.4f, 0, false},
    {0.3f, 0, false},
    {0.3f, G_LEGS, true},
    {0.1f, G_LEGS, true},
    {0.3f, G_ARMS, true},
    {0.15f, G_ARMS, false},
    {0.3f, G_ARMS, false},
    {0.3f, G_LEGS | G_ARMS, false},
    {0.0f, G_ARMS, true},
    {0.1f, G_LEGS | G_ARMS, true},
    {0.2f, G_ARMS, true},
    {0.3f, 0, false},
    {0.3f, G_LEGS, false},
    {1.0f, 0, false},
    {0.3f, G_LEGS, true},
    {0.3f, 0, true},
    {0.3f, G_LEGS | G_ARMS, true},
    {0.3f, G_ARMS, true},
};

// The set bit of a layer; the highest layer, 24, still fits in 32 bits.
constexpr uint32_t L(int n)
{
    return 1u << n;
}

constexpr float IK_STILL_MS = 200.0f;

bool IK_LayerInSet(int layer, uint32_t set)
{
    return (set & L(layer)) != 0;
}

// A dvar that has not been registered in the table reads as off.
bool IK_GlobalDvarBool(IKDvar dvar)
{
    const dvar_t *d = g_ikSystem.dvars[dvar];
    return d && Dvar_GetBool(d);
}

// With lastMovingTime 1000 this first holds at time 1201, and then only if a still time later than
// 1000 was recorded.
bool IK_StillForAWhile(const IKState *state)
{
    return static_cast<float>(state->time) - IK_STILL_MS > static_cast<float>(state->lastMovingTime) &&
           state->lastStillTime > state->lastMovingTime;
}

// Layers 9 up: the vetoes of the entity's flags. While a veto's condition holds only the layers
// of its set stay on; layers 15 and 17 start off and are turned on by the sets that name them.
bool IK_ApplyVetoes(const IKState *state, int layer, int32_t flags, bool on)
{
    const bool orForm = layer == 15 || layer == 17;
    const bool vehicle = (flags & EF_VEHICLE) && !(flags & EF_VEHICLE_ANIMATING) && !IKImport_StanceFlag(state);
    const struct {
        bool holds;
        uint32_t set;
    } vetoes[] = {
        {(flags & EF_FAST_MOVE) != 0, L(19) | L(20)},
        {vehicle, L(15)},
        {(flags & EF_TURRET) != 0, L(10) | L(16) | L(17)},
        {(flags & EF_PRONE) != 0, L(14) | L(18)},
        {(flags & EF_MANTLE) != 0, 0},
        {state->entityNum >= IK_FIRST_ACTOR_ENTITY, L(10) | L(19) | L(20) | L(24)},
    };
    for (const auto &veto : vetoes) {
        if (!veto.holds)
            continue;
        if (orForm)
            on = on || IK_LayerInSet(layer, veto.set);
        else
            on = on && IK_LayerInSet(layer, veto.set);
    }
    return on;
}

// Keeps the current left-hand offset and rotation along with the previous pair and the time of the
// change. Unchanged values return early, so repeated calls do not restart the change time.
void IK_RefreshHandData(IKState *state)
{
    if (const WeaponVariantDef *variant = IKImport_GetWeaponVariantDef(state))
        std::memcpy(state->weaponOffset, &variant->ikLeftHandIdlePosF, sizeof(vec3_t));
    // Zeroed because the call below yields nothing without a weapon variant.
    vec3_t offset = {}, rotation = {};
    IKImport_GetWeaponHandOffsets(state, offset, rotation);
    if (IK_StateHandTuning(state) > 1) {
        vec3_t tunedOffset, tunedRotation;
        IK_StateHandOffsetVec(state, tunedOffset);
        IK_StateHandRotationVec(state, tunedRotation);
        Vec3Copy(tunedOffset, &state->ikSystem->handData[0]);
        Vec3Copy(tunedRotation, &state->ikSystem->handData[3]);
        // Tuned values replace the weapon's as a pair when either vector is nonzero; with both
        // zero the weapon's own values stand.
        if (!IK_Vec3IsZero(tunedOffset) || !IK_Vec3IsZero(tunedRotation)) {
            Vec3Copy(tunedOffset, offset);
            Vec3Copy(tunedRotation, rotation);
        }
    }
    if (IK_Vec3Equal(offset, state->handOffset) && IK_Vec3Equal(rotation, state->handRotation))
        return;
    // The first change has no earlier pose to come from, so previous and current are made equal.
    // The time 1 just marks that a change has happened, since 0 means none yet.
    if (!state->handChangeTime) {
        Vec3Copy(offset, state->prevHandOffset);
        Vec3Copy(rotation, state->prevHandRotation);
        state->handChangeTime = 1;
    } else {
        Vec3Copy(state->handOffset, state->prevHandOffset);
        Vec3Copy(state->handRotation, state->prevHandRotation);
        state->handChangeTime = state->time;
    }
    Vec3Copy(offset, state->handOffset);
    Vec3Copy(rotation, state->handRotation);
}

// Deciding this rule also refreshes the hand data, so a layer that is vetoed before its rule runs
// leaves that data untouched. A hand tuning level of 2 or more skips the animation and AI checks,
// but not the enable dvar or the need for a weapon variant.
bool IK_HandRule(IKState *state)
{
    const bool player = IKImport_IsPlayer(state);
    bool on = player ? IK_StateDvar(state, IKDVAR_ENABLE_PLAYER_HAND).enabled
                     : IK_StateDvar(state, IKDVAR_ENABLE_AI_HAND).enabled;
    if (on && IK_StateHandTuning(state) < 2)
        on = IKImport_HandAllowedByAnim(state) && (player || IKImport_IsAIAllowed(state));
    if (!on)
        return false;
    IK_RefreshHandData(state);
    return IKImport_GetWeaponVariantDef(state) != nullptr;
}

// The layer's own condition, asked after the vetoes for the upper layers and alone for the lower
// ones.
bool IK_LayerRule(IKState *state, int layer, int32_t flags)
{
    switch (layer) {
    case 0:
        return (flags & EF_CROUCHING) != 0;
    case 1:
    case 2:
        return (flags & EF_PRONE) != 0;
    case 3:
    case 4:
    case 5:
        return IK_StillForAWhile(state);
    case 6:
        return state->weaponHoldType == 3;
    case 7:
        return state->weaponHandFlag == 1;
    case 9:
        return IK_GlobalDvarBool(IKDVAR_PELVIS_TEST);
    case 10:
        // On a turret the followed-entity test is skipped; the support and terrain tests still
        // apply.
        return !(IKImport_GetEntityFlags2(state) & EF2_MARK) && IKImport_IsSupported(state) &&
               !IKImport_TerrainDisabled(state) && ((flags & EF_TURRET) || !IKImport_IsFollowedEntity(state));
    case 11:
        return IK_GlobalDvarBool(IKDVAR_HAND_TEST);
    case 12:
    case 24:
        return IK_HandRule(state);
    case 14: {
        if (!IKImport_IsPlayer(state))
            return false;
        const WeaponDef *def = IKImport_GetWeaponDef(state);
        // Having no weapon counts as allowed.
        return !def || (def->weaponClass != 5 && def->weaponType != 8);
    }
    case 15:
    case 21:
    case 23:
        return true;
    case 16:
        // Uses the condition word stored by IK_UpdateFrameState, not a fresh evaluation.
        return (flags & EF_TURRET) && (state->conditions & IKCOND_GROUND_FLAG);
    case 17:
        return (flags & EF_TURRET) != 0;
    case 18:
        return IKImport_IsPlayer(state);
    default: // 8, 13, 19, 20, 22: inputs nothing sets, or never
        return false;
    }
}

float IK_LayerScale(const IKState *state, int layer)
{
    if (layer < IK_LAYER_SCALED_FIRST || state->upperLayerScale == 1.0f || !s_layers[layer].scaled)
        return 1.0f;
    return state->upperLayerScale;
}

// The stored weight stays linear; scale and easing are applied on the way out. An upper scaled
// layer at 0.5 with upperLayerScale 0.5 gives 0.25, which eases to about 0.146.
float IK_ReturnedWeight(const IKState *state, int layer, float w)
{
    const float scaled = w * IK_LayerScale(state, layer);
    return layer < IK_LAYER_SCALED_FIRST ? scaled : IK_EaseWeight(scaled);
}

bool IK_DecideLayerOn(IKState *state, int layer, int32_t flags, float *lerpTime)
{
    // Layers 15 and 17 start off, so without their veto condition the rule is never asked.
    bool on = layer != 15 && layer != 17;
    if (layer >= IK_LAYER_SCALED_FIRST) {
        on = IK_ApplyVetoes(state, layer, flags, on);
        on = on && IK_LayerRule(state, layer, flags);
    } else {
        on = IK_LayerRule(state, layer, flags);
    }
    const int trType = IKImport_GetTrajectoryType(state);
    // These trajectory types force the layer off and replace the caller's fade time. Even layer
    // 15, whose table time of 0 would snap, then fades out over 0.1 seconds.
    if (on && trType >= 12 && trType <= 14) {
        on = false;
        *lerpTime = 0.1f;
    }
    // Disabling IK for the state acts as an off decision, so the weights fade down at their usual
    // rate.
    return on && IK_StateEnabled(state);
}

// Group maxima of the limb solves over the layers that have weight.
void IK_UpdateBlendMaxima(IKState *state)
{
    state->legsFlag = state->armsFlag = 0;
    state->legsWeight = state->armsWeight = 0.0f;
    for (int layer = 0; layer < IK_LAYER_COUNT; ++layer) {
        const float w = state->layers[layer].weight;
        if (w == 0.0f)
            continue;
        if (s_layers[layer].groups & G_LEGS) {
            state->legsFlag = 1;
            state->legsWeight = std::fmax(state->legsWeight, w);
        }
        if (s_layers[layer].groups & G_ARMS) {
            state->armsFlag = 1;
            state->armsWeight = std::fmax(state->armsWeight, w);
        }
    }
}

// The tests run in order and the first match wins, so the class tests take precedence over the
// type tests. Type 0 remains when there is no weapon, for the excluded cases, and when nothing
// matches.
void IK_UpdateHoldType(IKState *state, const WeaponDef *def)
{
    state->weaponHoldType = 0;
    if (Com_SessionMode_IsZombiesGame() && (!def || (def->weaponType == 2 && def->weaponClass == 0)))
        return;
    if (!def || def->inventoryType == 3)
        return;
    if (def->weaponClass == 1)
        state->weaponHoldType = 3;
    else if (def->weaponClass == 4 || def->weaponClass == 13)
        state->weaponHoldType = 1;
    else if (def->weaponType == 1 && def->offhandClass)
        state->weaponHoldType = 4;
    else if (def->weaponType == 2 && def->weaponClass != 0 && def->weaponClass != 5)
        state->weaponHoldType = 2;
}

// The left hand relative to the right hand.
void IK_StoreLeftHandRelative(IKState *state)
{
    IK_MatrixRelative(state->handTargets[0], state->handTargets[1], state->leftHandRelRight);
}

// Together with IK_HandsFrom this carries the hand targets along with a moving frame: store them
// relative to the frame, move it, then bring them back to world space.
void IK_HandsRelativeTo(IKState *state, const float frame[4][4])
{
    for (auto &hand : state->handTargets)
        IK_MatrixRelative(hand, frame, hand);
}

void IK_HandsFrom(IKState *state, const float frame[4][4])
{
    for (auto &hand : state->handTargets) {
        // The product needs its own matrix because the hand is also an input.
        float world[4][4];
        IK_MatrixMultiply(hand, frame, world);
        IK_MatrixCopy(world, hand);
    }
}

// One solved joint stored as a local matrix under its parent, blended by the group weight.
void IK_StoreSolvedJoint(IKState *state, int ikBone, const float solved[4][4], const float parent[4][4], float weight)
{
    float local[4][4];
    IK_MatrixRelative(solved, parent, local);
    IK_CheckMatrix(local);
    if (weight < 1.0f) {
        float blended[4][4];
        IK_LerpMatrix(state->matArrayPreIK[ikBone], local, weight, blended);
        IK_MatrixCopy(blended, local);
    }
    IK_MatrixCopy(local, state->matArrayPostIK[ikBone]);
    IK_InvalidateWorldCache(state, ikBone);
    state->appliedMask |= 1u << ikBone;
}

void IK_SolveLimb(IKState *state, int chain, const IKJointVars *joints, float target[4][4], bool mirror, bool leg)
{
    const IKLimbChain &c = state->ikSystem->chains[chain];
    // Without ready limbs or an animated effector the chain keeps its current matrices.
    if (!state->limbsReady || !IK_IsBoneAnimated(state, c.effector))
        return;
    float top[4][4], middle[4][4];
    IK_MatrixIdentity(top);
    IK_MatrixIdentity(middle);
    // The solve reads only the target's position, so its mirroring is folded away.
    const bool solved = leg ? IK_SolveTwoBoneLeg(state, chain, joints, target[3], top, middle, mirror)
                            : IK_SolveTwoBoneArm(state, chain, joints, target[3], top, middle, mirror);
    if (!solved)
        return;
    const float weight = leg ? state->legsWeight : state->armsWeight;
    float parentWorld[4][4];
    // Taken from the post-IK array so that the limb hangs from the parent as the earlier steps
    // left it.
    IK_GetBoneWorldMatrix(state, c.topParent, state->matArrayPostIK, parentWorld);
    // Each joint is made local to the fully solved joint above it, not to the blended one. The
    // effector takes the whole target matrix, so the target's rotation reaches the foot or hand
    // although the solve used its position alone.
    IK_StoreSolvedJoint(state, c.top, top, parentWorld, weight);
    IK_StoreSolvedJoint(state, c.middle, middle, top, weight);
    IK_StoreSolvedJoint(state, c.effector, target, middle, weight);
}

} // namespace

// Half a sine wave from 0 to 1 with a flat start and end: 0.25 gives about 0.146 and 0.5 gives
// 0.5. Input outside the range is clamped.
float IK_EaseWeight(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    return (std::sin(static_cast<float>(M_PI) * x - static_cast<float>(M_PI) / 2.0f) + 1.0f) * 0.5f;
}

float IK_GetLayerLerpTime(int layer)
{
    return s_layers[layer].lerpTime;
}

// Advances the layer's weight to the state's time and returns it scaled and eased. A second call
// at the same time returns the stored result without deciding again, so its fade time and flags
// have no effect. Negative flags mean they are fetched here.
float IK_GetLayerWeight(IKState *state, int layer, float lerpTime, int32_t flags)
{
    ASSERT_MSG(lerpTime >= 0.0f, "(layerLerpTime >= 0.f)");
    IKLayer *l = &state->layers[layer];
    int dt = state->time - l->lastTime;
    if (dt == 0)
        return IK_ReturnedWeight(state, layer, l->weight);
    // When time runs backwards a timed fade holds its weight for this call, and lastTime restarts
    // from the earlier time.
    if (dt < 0)
        dt = 0;
    if (flags < 0)
        flags = IKImport_GetEntityFlags(state);
    const bool on = IK_DecideLayerOn(state, layer, flags, &lerpTime);
    float w = l->weight;
    if (lerpTime > 0.0f) {
        // Milliseconds to seconds, then to a share of the fade: 50 ms with a 0.3 second fade moves
        // the weight by about 0.167.
        const float step = static_cast<float>(dt) * 0.001f / lerpTime;
        w = std::fmax(0.0f, std::fmin(1.0f, on ? w + step : w - step));
    } else {
        w = on ? 1.0f : 0.0f;
    }
    l->on = on ? 1 : 0;
    l->weight = w;
    l->lastTime = state->time;
    // Layers 1 and 2 follow the prone flag, with fades of 0.3 and 1.5 seconds. Going prone, layer
    // 1 lowers the scale quickly; on rising from a full weight, the doubled layer 2 keeps it at 0
    // until that weight falls below 0.5, about 0.75 seconds later. Layer 1 must be updated before
    // layer 2, and the scaled layers after both.
    if (layer == 2) {
        const float reduce = std::fmax(2.0f * w, state->layers[1].weight);
        state->upperLayerScale = 1.0f - std::fmax(0.0f, std::fmin(1.0f, reduce));
    }
    return IK_ReturnedWeight(state, layer, w);
}

float IK_GetLayerWeightDefault(IKState *state, int layer)
{
    return IK_GetLayerWeight(state, layer, s_layers[layer].lerpTime);
}

float IK_GetUpperLayerWeight(IKState *state)
{
    float result = 0.0f;
    for (int layer = IK_LAYER_SCALED_FIRST; layer < IK_LAYER_COUNT; ++layer) {
        if (IK_GetLayerWeightDefault(state, layer) > result)
            result = state->layers[layer].weight;
    }
    return result;
}

void IK_UpdateLayerWeights(IKState *state)
{
    if (state->time == state->lastLayerUpdateTime)
        return;
    IKImport_GetVelocity(state);
    const WeaponDef *def = IKImport_GetWeaponDef(state);
    // Must precede the layer loop, because the rules of layers 6 and 7 read the hold type and the
    // hand flag.
    IK_UpdateHoldType(state, def);
    state->weaponHandFlag = def && (def->weaponClass == 3 || def->weaponClass == 13) ? 1 : 0;
    IK_UpdateDvarCache(state);
    const int32_t flags = IKImport_GetEntityFlags(state);
    bool active = false;
    // Ascending order matters: layer 2 sets the scale that the upper layers use in the same pass.
    for (int layer = 0; layer < IK_LAYER_COUNT; ++layer) {
        const float w = IK_GetLayerWeight(state, layer, s_layers[layer].lerpTime, flags);
        if (layer >= IK_LAYER_SCALED_FIRST && w > 0.0f)
            active = true;
    }
    state->active = active ? 1 : 0;
    state->lastLayerUpdateTime = state->time;
}

void IK_UpdateFrameState(IKState *state)
{
    // Refreshed on each call, even when the rest is skipped for an unchanged time.
    state->boneControllersFound = IKImport_GetBoneControllers(state) ? 1 : 0;
    if (state->time == state->lastConditionUpdateTime)
        return;
    state->conditions = IKImport_ComputeConditions(state);
    // The entity's place first: a box around last frame's origin would miss the ground under an
    // entity that jumped.
    IKImport_UpdateEntityTransform(state);
    // The collision cache is updated only while terrain layer 10 has weight, including during its
    // fade-out.
    if (IK_GetLayerWeight(state, 10, 0.1f) > 0.0f)
        IKImport_UpdateCollisionCache(state);
    IK_UpdateBlendMaxima(state);
    state->lastConditionUpdateTime = state->time;
}

void IK_ProcessLayers(IKState *state)
{
    IKProfileScope profile("IK_ProcessLayers");
    if (!state->limbsReady)
        return;
    ASSERT_MSG(IK_IsBoneAnimated(state, IKBONE_LFOOT), "(IK_IsBoneAnimated( ikState, IKBONE_LFOOT ))");
    ASSERT_MSG(IK_IsBoneAnimated(state, IKBONE_RFOOT), "(IK_IsBoneAnimated( ikState, IKBONE_RFOOT ))");
    ASSERT_MSG(IK_IsBoneAnimated(state, IKBONE_LHAND), "(IK_IsBoneAnimated( ikState, IKBONE_LHAND ))");
    ASSERT_MSG(IK_IsBoneAnimated(state, IKBONE_RHAND), "(IK_IsBoneAnimated( ikState, IKBONE_RHAND ))");
    IK_GetBoneWorldMatrix(state, IKBONE_LFOOT, state->matArrayPostIK, state->footTargets[0]);
    IK_GetBoneWorldMatrix(state, IKBONE_RFOOT, state->matArrayPostIK, state->footTargets[1]);
    IK_GetBoneWorldMatrix(state, IKBONE_LHAND, state->matArrayPostIK, state->handTargets[0]);
    IK_GetBoneWorldMatrix(state, IKBONE_RHAND, state->matArrayPostIK, state->handTargets[1]);
    // Taken from the animated pose, before the steps below can move either hand.
    IK_StoreLeftHandRelative(state);
    if (IKImport_IsPlayer(state)) {
        IK_UpdateLeftHandTarget(state);
        IK_UpdateStanceLegs(state, 0);
        float spine[4][4];
        IK_GetBoneWorldMatrix(state, IKBONE_SPINE4, state->matArrayPostIK, spine);
        // The bone controllers may turn the spine. Holding the hands relative to it across that
        // call makes them follow the spine instead of staying behind at their old world positions.
        IK_HandsRelativeTo(state, spine);
        IK_ApplyBoneControllers(state);
        IK_GetBoneWorldMatrix(state, IKBONE_SPINE4, state->matArrayPostIK, spine);
        IK_HandsFrom(state, spine);
        IK_UpdateStanceLegs(state, 1);
        IK_UpdateObstruction(state);
    }
    IK_TerrainMapping(state);
    IK_DebugHandTuning(state);
    // With no upper layer weighted the limbs are not solved, though the target steps above have
    // already run.
    if (!state->active)
        return;
    if (state->legsFlag) {
        IKProfileScope legs("Solve legs");
        IK_SolveLeg(state, IK_CHAIN_LEFT_LEG, &state->joints[IK_CHAIN_LEFT_LEG], state->footTargets[0], false);
        IK_SolveLeg(state, IK_CHAIN_RIGHT_LEG, &state->joints[IK_CHAIN_RIGHT_LEG], state->footTargets[1], true);
    }
    if (state->armsFlag) {
        IKProfileScope arms("Solve arms");
        IK_SolveArm(state, IK_CHAIN_LEFT_ARM, &state->joints[IK_CHAIN_LEFT_ARM], state->handTargets[0], false);
        IK_SolveArm(state, IK_CHAIN_RIGHT_ARM, &state->joints[IK_CHAIN_RIGHT_ARM], state->handTargets[1], true);
    }
}

void IK_SolveLeg(IKState *state, int chain, const IKJointVars *joints, float target[4][4], bool mirror)
{
    IK_SolveLimb(state, chain, joints, target, mirror, true);
}

void IK_SolveArm(IKState *state, int chain, const IKJointVars *joints, float target[4][4], bool mirror)
{
    IK_SolveLimb(state, chain, joints, target, mirror, false);
}
