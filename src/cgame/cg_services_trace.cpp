/*
 * Writes the hit type and id of a trace result together, leaving its other fields alone.
 */
#include "cgame/cg_services_trace.h"

#include "universal/assertive.h"

void Trace_SetHit(TraceResults *trace, TraceHitType hitType, uint16_t hitId)
{
    ASSERT(trace);
    trace->hitType = hitType;
    trace->hitId = hitId;
}
