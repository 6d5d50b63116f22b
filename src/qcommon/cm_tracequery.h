#pragma once
// Small questions built on the trace: a trace against a brush model placed at an origin with a
// rotation, a point trace that reports where it stopped and the surface it hit, the height of the
// water surface at a point, the nearest helicopter height-lock patch above or below a point, the
// undertow at a point, the nearest point of a brush, and two tests of a box and a point against a
// trace path. Placed-model traces never use a primitive list or an entity filter.
#include <cstdint>

#include "qcommon/cm_trace.h"

struct heli_height_lock_patch_t;

// The height CM_GetWaterHeight gives where it finds no water.
constexpr float CM_NO_WATER_HEIGHT = -131072.0f;

// Clears the result (fraction 1; unlike CM_BoxTrace the part stays 0), then traces the model
// placed at origin, turned by angles.
void CM_TransformedBoxTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                            const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                            const vec3_t angles);
// The same into the caller's result as it stands.
void CM_TransformedBoxTraceInternal(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                                    const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                                    const vec3_t angles);
// The model placed at origin with the axis (rows forward, left, up): the path is carried into
// the model's frame, the box is not turned, and a nearer hit's normal comes back to world space.
void CM_TransformedTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                         const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                         const vec3_t axis[3]);

// A point through the world's brushes and meshes. When it hits a surface whose flags meet
// surfaceMask: endPos = the point reached, and the surface's flags are returned. When it starts
// in solid: endPos = start, and the flags are returned. Otherwise 0 and endPos is untouched.
// fraction and normal (each may be null) receive the trace's.
int32_t CM_PointTraceToEndPos(const vec3_t start, const vec3_t end, int contentmask, int surfaceMask, vec3_t endPos,
                              float *fraction, vec3_t normal);
// The highest water surface (the world's, or the entity the dvar "waterbrush_entity" names)
// between point + up and point + down on the vertical; CM_NO_WATER_HEIGHT when none.
float CM_GetWaterHeight(const vec3_t point, float up, float down);
// The height of the height-lock patch surface nearest to the point, looking dist above and below
// it; only enabled patches unless includeAll.
bool CM_TraceBrushModelsVertical(const vec3_t point, float dist, float *height, uint8_t includeAll);
// The same over another list of patches, whose models are brush models of the loaded map.
bool CM_TraceHeliPatchesVertical(const vec3_t point, float dist, float *height, uint8_t includeAll,
                                 const heli_height_lock_patch_t *patches, int count);
// Whether the model index names one of the loaded map's brush models (none while no map is loaded).
bool CM_IsBrushModelHandle(int model);
// The enabled patch surface nearest to the point within 200 units, else within 3000 (the
// height-mesh search of flying vehicles); height is left alone when neither finds one.
bool CM_FindHeightLockHeight(const vec3_t point, float *height);
// The first undertow volume holding the point gives its direction and force.
bool CM_UndertowAtPoint(const vec3_t point, vec3_t dir, float *force);
// True with a unit direction and a force (a speed) when the point lies inside a push volume. The
// maps this clip map reads carry no push volume, so no point lies inside one.
bool CM_PointPushForce(const vec3_t point, vec3_t outDirection, float *outForce);
// The point clamped into the brush's box, then moved back onto each non-axial side it lies in
// front of, in order (one pass).
void CM_ProjectPointIntoBrush(const vec3_t point, const CollisionBrush *brush, vec3_t out);
// Whether the point lies closer than radius to the path up to the fraction limit.
bool CM_PointNearTracePath(const TraceExtents *extents, const vec3_t point, float radius, float fractionLimit);
