#pragma once
// Read-only queries over a model instance: the parent and children of a bone inside its model,
// the per-bone boxes, the first model's root bones, collision, and the level of detail of every
// model for a view with the surfaces and bones those levels need.
#include <cstdint>

#include "xanim/dobj.h"

struct XBoneBounds;

// The object bone index of the bone's parent in its own model; -1 for a root bone (the
// attachment to another model is not followed).
int DObjGetParentBone(const DObj *obj, int bone);
// The bone's children in its own model, in increasing order, at most limit of them.
int DObjGetChildBones(const DObj *obj, int bone, uint8_t *children, int limit);
// For every object bone in order, its model's box entry.
void DObjGetBoneBoundsList(const DObj *obj, const XBoneBounds **bounds);
int DObjGetRootBoneCount(const DObj *obj);
bool DObjHasCollision(const DObj *obj);
// One byte per model: its LOD for the view of origin at that scale, 255 when it is not drawn.
void DObjGetLods(const DObj *obj, const float *origin, float scale, uint8_t *lods);
// The surface count of the models' LODs (negative LOD: not drawn) and the bones they need.
int DObjGetLodSurfaceInfo(const DObj *obj, uint32_t *partBits, const int8_t *lods);
