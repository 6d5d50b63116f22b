#pragma once
// What the collision model and the trace layers ask of the client game before it exists: the
// setter that marks what a trace result hit.
#include <cstdint>

#include "qcommon/cm_traceresults.h"

// Writes the hit type and the 16-bit hit id together.
void Trace_SetHit(TraceResults *trace, TraceHitType hitType, uint16_t hitId);

// The client game's capsule trace; the dedicated server runs no client game, so it meets nothing.
void CG_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                     int passEntityNum, int contentmask);
