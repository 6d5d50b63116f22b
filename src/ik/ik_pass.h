#pragma once
// One IK pass over the skeleton of a model instance: called by the skeleton evaluation after it
// has the local matrices of the first model and before it carries them into model space.
#include <cstdint>

struct DObj;
struct IKState;

// calcBones: the bones this evaluation computes (five words, bone b at 0x80000000 >> (b & 31)).
void IK_UpdateBones(int entityNum, DObj *obj, bool enable, const uint32_t *calcBones);
void IK_Process(IKState *state);
void IK_GenerateIKXformMatrices(IKState *state);
bool IK_GeneratePreIKMatrices(IKState *state);
