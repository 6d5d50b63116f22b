#pragma once
// Traces through the world sectors: the world trace sees only the map's brushes and meshes, so
// entities and static models are found by walking the sectors along the path. Only sectors whose
// region the path crosses (widened by the moving box's outer size, for box walks) and whose
// contents meet the mask are visited; each thing in them gets the server's test (entities) or the
// model-space trace (static models). Trace walks stop descending past the nearest hit so far;
// sight walks return at the first thing that blocks.
#include "qcommon/cm_traceresults.h"

struct moveclip_t;
struct pointtrace_t;

// The clip's box against the entities whose link contents meet its mask.
void CM_ClipMoveToEntities(const moveclip_t *clip, TraceResults *trace);
// The first non-zero sight test of the clip's box against an entity; 0 when none blocks.
int CM_ClipSightTraceToEntities(const moveclip_t *clip);
// The clip's point path against the entities params' filter accepts.
void CM_PointTraceToEntities(const pointtrace_t *clip, TraceResults *trace, const IgnoreEntParams *params);
// The first non-zero point sight test against an entity, the sectors below a sector's own
// entities first; 0 when none blocks.
int CM_PointSightTraceToEntities(const pointtrace_t *clip);
void CM_PointTraceStaticModels(TraceResults *trace, const vec3_t start, const vec3_t end, int contentmask);
// 0 when a static model blocks the path, else 1.
int CM_PointSightTraceStaticModels(const vec3_t start, const vec3_t end, int contentmask);
