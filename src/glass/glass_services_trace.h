#pragma once
// What player movement asks of breakable glass before it is built: clipping a sweep against the
// glass pieces.
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

// May lower the fraction and make the hit a glass piece; does nothing unless the mask has
// contents bit 4 and the map has breakable glass. No glass exists yet.
void GlassSv_ClipMoveTrace(const vec3_t mins, const vec3_t maxs, const vec3_t start, const vec3_t end, int contentMask,
                           TraceResults *results);
