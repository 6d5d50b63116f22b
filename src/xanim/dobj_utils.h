#pragma once
// Read-only queries over a model instance: the parent and children of a bone inside its model,
// the per-bone boxes, the first model's root bones, collision, and the level of detail of every
// model for a view with the surfaces and bones those levels need; and the line traces that
// finish a bullet against the instance's posed bones, in the instance's own space.
#include <cstdint>

#include "xanim/dobj.h"

struct CollmapGeomList;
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

// The result of a trace against an instance. fraction is the bound to beat going in and the hit
// fraction coming out; partIndex is the hit bone within its model, 254 when nothing was hit.
struct DObjTrace {
    float fraction;
    int32_t sflags;
    float normal[3];
    uint16_t modelIndex;
    uint16_t partName; // script string: the bone's name
    uint16_t partGroup; // the bone's part class after inheritance (hit-box test)
    int32_t partIndex;
};
static_assert(sizeof(DObjTrace) == 32);

// Priority-map values by part class (the game gives the others: higher wins).
enum : uint8_t {
    DOBJ_PRIORITY_NEVER = 0,
    DOBJ_PRIORITY_INHERIT = 1,       // the parent's resolved class and its priority
    DOBJ_PRIORITY_BLOCK_CONFIRMED = 101, // blocks when the model's triangles are hit too
    DOBJ_PRIORITY_BLOCK = 102,
};

// Hit boxes of the posed bones ranked by the priority map over their part classes; the segment
// lies in the instance's space and the bones of DObjTracelinePartBits must be final.
void DObjTraceline(const DObj *obj, const float *start, const float *end, const uint8_t *priorityMap,
                   DObjTrace *results);
void DObjTracelinePartBits(DObj *obj, uint32_t *partBits);
// The models' hit-trace triangles whose contents meet the mask.
void DObjGeomTraceline(const DObj *obj, const float *start, const float *end, int contentMask, DObjTrace *results);
void DObjGeomTracelinePartBits(DObj *obj, int contentMask, uint32_t *partBits);
bool DObjHasContents(const DObj *obj, int contentMask);
int DObjGetContents(const DObj *obj);
// Of the first model: whether it has physics collision maps, and its first one.
bool DObjHasPhysCollmap(const DObj *obj);
CollmapGeomList *DObjGetPhysCollmap(const DObj *obj);
