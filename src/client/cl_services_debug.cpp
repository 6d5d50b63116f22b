#include "client/cl_services_debug.h"

#include <cstring>

namespace {

clDebugLine_t s_serverLines[CL_DEBUG_SERVER_LINE_COUNT];
int s_serverLineCount;

} // namespace

void CL_AddDebugLine(const float *start, const float *end, const float *color, int depthTest, int duration)
{
    // A full queue drops what comes after, as the client's own queue does.
    if (s_serverLineCount == CL_DEBUG_SERVER_LINE_COUNT)
        return;
    clDebugLine_t &line = s_serverLines[s_serverLineCount++];
    std::memcpy(line.start, start, sizeof(line.start));
    std::memcpy(line.end, end, sizeof(line.end));
    std::memcpy(line.color, color, sizeof(line.color));
    line.depthTest = depthTest;
    line.duration = duration;
}

void CL_AddDebugStarWithText(const float *, const float *, const float *, const char *, float, int)
{
}

void CL_AddDebugSphere(const float *, float, const float *, int, int)
{
}

int CL_GetServerDebugLineCount()
{
    return s_serverLineCount;
}

const clDebugLine_t *CL_GetServerDebugLines()
{
    return s_serverLines;
}

void CL_ClearServerDebugLines()
{
    s_serverLineCount = 0;
}

void CL_GetSceneViewOrigin(float *out)
{
    out[0] = out[1] = out[2] = 0.0f;
}
