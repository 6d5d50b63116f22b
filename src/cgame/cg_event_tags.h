#pragma once
// The tag and bone look-ups of the entity events, the effects and the footsteps, through the
// entity's client model instance and its pose; effects bolted to a bone; the hidden flag.
#include <cstdint>

// The world position of a tag of the entity's model instance; false without an instance (noDobj
// set) or without the tag.
bool CG_GetEntityTagPosition(int localClientNum, int entnum, const char *tagName, float out[3], bool *noDobj);
// The bone of a tag in the model instance of the pose's entity; false without an instance or tag.
bool CG_GetDObjBoneIndex(int localClientNum, int poseHandle, const char *tagName, int *bone);

struct centity_t;
// A tag's world position by its script string; false without an instance or tag.
bool CG_GetEntityTagPositionById(int localClientNum, const centity_t *cent, unsigned int tag, float out[3]);

struct FxEffectDef;
// Plays the effect bolted to the bone of the pose's model instance at time; nothing without an
// effect or an instance.
// The handle of the effect played, 0 when none (no effect or no model instance).
uint32_t CG_PlayBoltedEffectOnBone(int localClientNum, const FxEffectDef *fx, int poseHandle, int bone, int time);
// Whether the entity's model instance exists and is hidden.
bool CG_IsEntityModelHidden(int localClientNum, int entnum);
