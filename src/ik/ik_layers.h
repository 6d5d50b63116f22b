#pragma once
// The 25 IK layers: each fades its weight in and out over its lerp time as its condition turns
// on and off; the layer solvers move targets and bones in the post-IK matrices, and the limbs
// are re-solved as two-bone chains blended by the strongest weight of their group.
#include <cstdint>

struct IKState;
struct IKJointVars;

enum : int {
    IK_LAYER_SCALED_FIRST = 9, // layers from here on return eased weights
};

// Advances and returns one layer's weight; flags < 0 reads the entity's flags word.
float IK_GetLayerWeight(IKState *state, int layer, float lerpTime, int32_t flags = -1);
float IK_GetLayerWeightDefault(IKState *state, int layer);
float IK_GetLayerLerpTime(int layer);
float IK_GetUpperLayerWeight(IKState *state);
float IK_EaseWeight(float x);
void IK_UpdateLayerWeights(IKState *state);
void IK_UpdateFrameState(IKState *state);
void IK_ProcessLayers(IKState *state);
void IK_SolveLeg(IKState *state, int chain, const IKJointVars *joints, float target[4][4], bool mirror);
void IK_SolveArm(IKState *state, int chain, const IKJointVars *joints, float target[4][4], bool mirror);

// The layer solvers of the terrain and the upper body.
void IK_TerrainMapping(IKState *state);
void IK_UpdateLeftHandTarget(IKState *state);
void IK_ApplyBoneControllers(IKState *state);
void IK_UpdateStanceLegs(IKState *state, int mode);
void IK_UpdateObstruction(IKState *state);
void IK_DebugHandTuning(IKState *state);
void IK_GetPitchHandOffset(IKState *state, bool positivePitch, float *out);
