#pragma once
// The client game's traces: the world first, then the client entities filed in the collision
// tree, keeping the nearest hit (1022 stands for the world). The point trace can hit characters'
// hit boxes and model geometry, static models, ropes and glass, and takes the params' ignore
// record and filter; the capsule trace tests snapshot entities by their boxes, brush models or
// physics collision maps, then glass.
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

// params may be null: a record with the content mask is made.
void CG_TracePointDefaultFilter(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum,
                                int contentmask, bool checkRopesAndGlass, const IgnoreEntParams *params);
void CG_TracePoint(const IgnoreEntParams *params, const vec3_t start, const vec3_t end, TraceResults *results,
                   int passEntityNum, int contentmask, bool locational, bool checkStaticModels,
                   bool checkRopesAndGlass);
// The params' ignore record and filter are not used for entities.
void CG_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                     int passEntityNum, int contentmask, const IgnoreEntParams *params);
void CG_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                     int passEntityNum, int contentmask);
