#pragma once
// Read-only operations on models: field getters, bone lookup, level-of-detail choice with the
// process-wide distance overrides, bounds, contents and physics collision maps; and the line
// traces against a model's hit-trace surfaces.
#include <cstdint>

#include "xanim/xmodel.h"

struct TraceResults;

const char *XModelGetName(const XModel *model);
const uint16_t *XModelGetBoneNames(const XModel *model);
int XModelNumBones(const XModel *model);
const DObjAnimMat *XModelGetBasePose(const XModel *model);
float XModelGetRadius(const XModel *model);
void XModelGetBounds(const XModel *model, float *mins, float *maxs);
uint32_t XModelGetFlags(const XModel *model);
int XModelGetLodScaleClass(const XModel *model);
int XModelGetNumLods(const XModel *model);
const XModelLod *XModelGetLodInfo(const XModel *model, int lod);
int XModelGetSurfCount(const XModel *model, int lod);
Material **XModelGetSkins(const XModel *model, int lod);
// The LOD's surface count, its first surface through surfaces; 0 when it has none.
int XModelGetSurfaces(const XModel *model, XSurface **surfaces, int lod);
// The distance of the farthest LOD that has one.
float XModelGetLodOutDist(const XModel *model);
// True with index = offset + the bone's position when the model has a bone of that name.
bool XModelGetBoneIndex(const XModel *model, unsigned int name, unsigned int offset, uint8_t *index);
// The name of the bone's parent; 0 for a root bone or a name the model lacks.
unsigned int XModelGetParentBoneName(const XModel *model, unsigned int name);

// The LOD to draw at the distance, -1 beyond the last.
int XModelGetLodForDist(const XModel *model, float dist);
// The LOD for the first distance, else the second; with fallback, a coarse LOD rather than -1.
int XModelGetLodForDists(const XModel *model, float dist, float secondDist, bool fallback);
// A distance of 0 or more replaces that LOD's distance in every model's choice; a negative one
// clears the override.
void XModelSetLodDistOverride(int lodLevel, float dist);

int XModelGetContents(const XModel *model);
bool XModelHasPhysCollmap(const XModel *model);
bool XModelHasCollision(const XModel *model);
// Every hit-trace surface with contents moves with a bone of the model (traces pose and mark it by
// that bone).
bool XModelCollSurfacesOnBones(const XModel *model);
CollmapGeomList *XModelGetPhysCollmap(const XModel *model, int index);
CollmapGeomList *XModelGetBonePhysCollmap(const XModel *model, int boneIndex);

// The box of the hit-trace surfaces under the axis; false without any.
bool XModelGetStaticBounds(const XModel *model, const float (*axis)[3], float *mins, float *maxs);
// The box of LOD 0's render vertices under the axis.
void R_GetXModelBounds(const XModel *model, const float (*axis)[3], float *mins, float *maxs);
void XModelDebugText(const float *position, const char *text);

// Hit traces: the segment (model space) against the surfaces whose contents meet the mask; a hit
// nearer than results->fraction lowers it. Each returns the model-local bone hit, or -1.
int XModelTraceLine(const XModel *model, TraceResults *results, const float *start, const float *end,
                    int contentMask);
// The same against the model's current pose: boneMatrices are its bones' model-space matrices,
// and bones hidden in the instance are never hit.
int XModelTraceLineAnimated(const DObj *obj, int modelIndex, int baseBoneIndex, TraceResults *results,
                            const DObjAnimMat *boneMatrices, const float *start, const float *end, int contentMask);
// Sets the instance bit of every bone of the model that carries a matching hit-trace surface and
// is not hidden.
void XModelGetTraceParts(const DObj *obj, int modelIndex, int baseBoneIndex, int contentMask, uint32_t *partBits);

// Called with the three vertex positions and the three packed-normal parts of a triangle;
// false stops the visit.
typedef bool (*XSurfaceTriangleCallback)(void *userData, const float *positions[3], const uint8_t *normals[3]);
// Visits the triangles of the vertex list's collision tree whose cells overlap the box; false
// when a callback stopped it or its node queue overflowed.
bool XSurfaceVisitTriangles(const XSurface *surface, int vertListIndex, const float *mins, const float *maxs,
                            XSurfaceTriangleCallback callback, void *userData);
