#pragma once
// The tag and bone look-ups of the entity events, the effects and the footsteps: through the
// entity's client model instance and its pose.

// The world position of a tag of the entity's model instance; false without an instance (noDobj
// set) or without the tag.
bool CG_GetEntityTagPosition(int localClientNum, int entnum, const char *tagName, float out[3], bool *noDobj);
// The bone of a tag in the model instance of the pose's entity; false without an instance or tag.
bool CG_GetDObjBoneIndex(int localClientNum, int poseHandle, const char *tagName, int *bone);

struct centity_t;
// A tag's world position by its script string; false without an instance or tag.
bool CG_GetEntityTagPositionById(int localClientNum, const centity_t *cent, unsigned int tag, float out[3]);
