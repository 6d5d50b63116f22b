/*
 * Runs one IK pass for an entity: layer weights advance first, then the pass takes the bones'
 * local matrices, lets the layers edit a copy, and turns the difference into per-bone output
 * matrices for the skeleton. The working arrays live on the stack of IK_Process and are reached
 * through pointers in the IKState, so helpers that use them work only between bind and unbind.
 * Passes on one state must not nest.
 */
#include "ik/ik_pass.h"

#include <cstring>

#include "ik/ik_import.h"
#include "ik/ik_layers.h"
#include "ik/ik_math.h"
#include "ik/ik_system.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

constexpr int IK_ZERO_TIME_STANDIN = 10000;

// The scratch arrays of one pass.
struct IKPassArrays {
    float preIK[IKBONE_COUNT][4][4];
    float postIK[IKBONE_COUNT][4][4];
    float output[IKBONE_COUNT][4][4];
    float postCache[IKBONE_COUNT][4][4];
    float preCache[IKBONE_COUNT][4][4];
};

// Zeroing the caches marks their entries as empty for IK_GetBoneWorldMatrix. The three matrix
// arrays are not initialised here; postIK is filled by copying preIK.
void IK_BindArrays(IKState *state, IKPassArrays *arrays)
{
    state->matArrayPreIK = arrays->preIK;
    state->matArrayPostIK = arrays->postIK;
    state->matArrayOutput = arrays->output;
    state->worldCachePostIK = arrays->postCache;
    state->worldCachePreIK = arrays->preCache;
    std::memset(arrays->postCache, 0, sizeof(arrays->postCache));
    std::memset(arrays->preCache, 0, sizeof(arrays->preCache));
    state->postIKCacheValid = 0;
}

// The arrays end with IK_Process, so pointers left behind would dangle. The null post-IK pointer
// also satisfies the assertion at the start of the next pass.
void IK_UnbindArrays(IKState *state)
{
    state->matArrayPreIK = nullptr;
    state->matArrayPostIK = nullptr;
    state->matArrayOutput = nullptr;
    state->worldCachePostIK = nullptr;
    state->worldCachePreIK = nullptr;
}

bool IK_AnyBoneAnimated(const IKState *state)
{
    // Bone 0 is not counted: on its own it does not start a pass.
    for (int i = 1; i < IKBONE_COUNT; ++i) {
        if (state->objBone[i] != IK_NO_OBJ_BONE && IK_IsBoneAnimated(state, i))
            return true;
    }
    return false;
}

void IK_DebugMarker(const IKState *state)
{
    if (IK_StateDebug(state) != 1 || state->entityNum < IK_FIRST_ACTOR_ENTITY)
        return;
    // The server's line spans 100 to 120 above the origin and the client's 80 to 100, so the two
    // meet end to end without overlapping.
    const float low = state->isServer ? 100.0f : 80.0f;
    vec3_t from, to;
    Vec3Copy(state->origin, from);
    Vec3Copy(state->origin, to);
    from[2] += low;
    to[2] += low + 20.0f;
    IK_DebugDrawLine(from, to, state->isServer ? 0 : 1);
}

} // namespace

void IK_UpdateBones(int entityNum, DObj *obj, bool enable, const uint32_t *calcBones)
{
    IKProfileScope profile("IK - update bones");
    if (!enable)
        return;
    IKState *state = IK_GetIKState(entityNum, obj, false);
    if (!state)
        return;
    ASSERT_MSG(state->ikSystem && state->ikSystem->bInitialized, "(ikState->ikSystem && ikState->ikSystem->bInitialized)");
    if (!state->bonesValid)
        return;
    // The caller's array must be at least as large as state->calcBones.
    std::memcpy(state->calcBones, calcBones, sizeof(state->calcBones));
    if (IK_IsBoneAnimated(state, IKBONE_MAINROOT)) {
        // Weights advance even when the end bones needed for a pass are missing, so fades keep
        // moving meanwhile.
        IK_UpdateLayerWeights(state);
        IK_UpdateFrameState(state);
        if (IKImport_HasRequiredEndBones(state)) {
            // From here on the pass does not see a time of zero. The weight update above still saw
            // the original value.
            if (!state->time)
                state->time = IK_ZERO_TIME_STANDIN;
            IK_Process(state);
        }
    }
    IK_DebugMarker(state);
}

bool IK_GeneratePreIKMatrices(IKState *state)
{
    IKProfileScope profile("IK_GeneratePreIKMatrices");
    return IKImport_GetBoneMatrixArrayLocalBones(state);
}

void IK_Process(IKState *state)
{
    IKProfileScope profile("IK_Process");
    ASSERT_MSG(!state->matArrayPostIK, "(!ikState->matArrayPostIK)");
    IKPassArrays arrays;
    IK_BindArrays(state, &arrays);
    if (IK_AnyBoneAnimated(state)) {
        // Collects the bones changed in this pass; IK_RotateBone sets bits in it.
        state->appliedMask = 0;
        if (IK_GeneratePreIKMatrices(state)) {
            // Layers edit postIK while preIK keeps the animated pose, which the output is later
            // measured against.
            std::memcpy(arrays.postIK, arrays.preIK, sizeof(arrays.postIK));
            if (!state->limbsReady)
                IK_SetupLimbs(state);
            IK_ProcessLayers(state);
            // The output array is filled only for an active state, while the apply call below is
            // made either way.
            if (state->active)
                IK_GenerateIKXformMatrices(state);
            IKImport_ApplyIKToSkeleton(state);
            if (IK_DebugLevel() == 2)
                IK_DebugDrawBones(state);
        }
    }
    IK_UnbindArrays(state);
}

// The rotation is post times the transpose of pre, so output times pre gives post again. The
// translation is a plain difference in the parent's axes, unlike IK_MatrixRelative, which would
// turn it into the bone's own. A bone the layers left alone yields identity, within rounding.
void IK_GenerateIKXformMatrices(IKState *state)
{
    IKProfileScope profile("IK_GenerateIKXformMatrices");
    const float w = IK_GetUpperLayerWeight(state);
    float identity[4][4];
    IK_MatrixIdentity(identity);
    for (int i = 0; i < IKBONE_COUNT; ++i) {
        float(*out)[4] = state->matArrayOutput[i];
        if (state->objBone[i] == IK_NO_OBJ_BONE) {
            IK_MatrixIdentity(out);
            continue;
        }
        const float(*post)[4] = state->matArrayPostIK[i];
        const float(*pre)[4] = state->matArrayPreIK[i];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                out[r][c] = post[r][0] * pre[c][0] + post[r][1] * pre[c][1] + post[r][2] * pre[c][2];
            out[r][3] = 0.0f;
            out[3][r] = post[3][r] - pre[3][r];
        }
        out[3][3] = 1.0f;
        // Fades the change, not the pose: at w = 0.25 a turn of 40 degrees becomes 10 and an
        // offset of (4, 0, 0) becomes (1, 0, 0).
        if (w < 1.0f) {
            float blended[4][4];
            IK_LerpMatrix(identity, out, w, blended);
            IK_MatrixCopy(blended, out);
        }
        IK_CheckMatrix(out);
    }
}
