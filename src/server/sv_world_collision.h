#pragma once
// The collision queries world linking and traces use that the collision model does not offer
// yet: the walks through the world sectors that hand each candidate entity to the server's
// per-entity tests, traces and sight tests against a model placed at an origin with angles, the
// world's sight tests, and the static-model queries. Each is one small function here so that
// the collision model's own forms replace them one for one.
#include "server/sv_world.h"

// The sector walks: every linked entity whose bounds the path's box touches and whose contents
// meet the mask goes to SV_ClipMoveToEntity, SV_PointTraceToEntity (after the filter) or
// SV_SightTraceToEntity; the sight walk returns the first blocking result.
void SV_ClipMoveToEntities(const moveclip_t *clip, TraceResults *results);
void SV_PointTraceToEntities(const pointtrace_t *clip, TraceResults *results);
int SV_SightTraceToEntities(const sightclip_t *clip);

// A trace into the caller's results against the model placed at origin, turned by angles (the
// box itself is not turned); a nearer hit's normal comes back in world space.
void SV_TransformedBoxTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                            const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                            const vec3_t angles);
// Non-zero when the placed model blocks the box's path.
int SV_TransformedBoxSightTrace(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                                clipHandle_t model, int contentmask, const vec3_t origin, const vec3_t angles);
// Non-zero when the world blocks the box's or the point's path; hint is the previous result.
int SV_WorldBoxSightTrace(int hint, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                          int contentmask);
int SV_WorldPointSightTrace(int hint, const vec3_t start, const vec3_t end, const IgnoreEntParams *params);

// The map's static models (none is loaded for collision here).
void SV_TraceStaticModels(TraceResults *results, const vec3_t start, const vec3_t end, int contentmask);
// True when no static model blocks the path.
bool SV_SightTraceStaticModels(const vec3_t start, const vec3_t end, int contentmask);
