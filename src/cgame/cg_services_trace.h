#pragma once
// What the collision model and the trace layers ask of the client game before it exists: the
// setter that marks what a trace result hit. The client game's own traces are in cg_trace.
#include <cstdint>

#include "qcommon/cm_traceresults.h"

// Writes the hit type and the 16-bit hit id together.
void Trace_SetHit(TraceResults *trace, TraceHitType hitType, uint16_t hitId);

#include "cgame/cg_trace.h"
