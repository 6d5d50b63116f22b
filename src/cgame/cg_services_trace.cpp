#include "cgame/cg_services_trace.h"

#include "universal/assertive.h"

void Trace_SetHit(TraceResults *trace, TraceHitType hitType, uint16_t hitId)
{
    ASSERT(trace);
    trace->hitType = hitType;
    trace->hitId = hitId;
}

void CG_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                     int passEntityNum, int contentmask)
{
    results->fraction = 1.0f;
    results->hitType = TRACE_HITTYPE_NONE;
}
