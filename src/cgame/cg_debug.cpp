/*
 * Passes debug lines and stars on to the client's debug-draw calls, giving each star no text and a
 * 1.0f argument.
 */
#include "cgame/cg_debug.h"

#include "client/cl_services_debug.h"

void CG_DebugLine(const float *start, const float *end, const float *color, int depthTest, int duration)
{
    CL_AddDebugLine(start, end, color, depthTest, duration);
}

void CG_DebugStar(const float *point, const float *color, int duration)
{
    CL_AddDebugStarWithText(point, color, nullptr, nullptr, 1.0f, duration);
}
