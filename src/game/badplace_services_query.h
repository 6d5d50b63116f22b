#pragma once
// Bad-place queries of the path code. Until bad places exist no place is ever created, so no
// segment crosses one and no point lies in one.
#include "universal/q_shared.h"

bool BadPlace_SegmentCrossesCylinder(const vec3_t start, const vec3_t end, int teamFlags);
bool BadPlace_PointInAny(const vec3_t point);
// The frame's bad-place update: expired places go, pending ones apply (none exist yet).
void BadPlace_RunFrame();
// The bad places drawn for the designers (none exist yet).
void BadPlace_Draw();
