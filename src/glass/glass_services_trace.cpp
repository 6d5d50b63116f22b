/*
 * The caller's results come back unchanged whatever the content mask holds.
 */
#include "glass/glass_services_trace.h"

void GlassSv_ClipMoveTrace(const vec3_t mins, const vec3_t maxs, const vec3_t start, const vec3_t end, int contentMask,
                           TraceResults *results)
{
}
