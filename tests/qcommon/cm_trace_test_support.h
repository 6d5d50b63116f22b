#pragma once
// What the trace tests share: cleared results, traces of a point or a box in one call, and the
// world of one leaf that every trace reaches whole.
#include <cstring>

#include "qcommon/cm_trace.h"
#include "support/bsp_writer.h"

inline TraceResults CmTest_Cleared(float fraction = 1.0f)
{
    TraceResults trace;
    std::memset(&trace, 0, sizeof(trace));
    trace.fraction = fraction;
    return trace;
}

inline TraceResults CmTest_Trace(const BspVec3 &start, const BspVec3 &end, const BspVec3 &mins = {0, 0, 0},
                                 const BspVec3 &maxs = {0, 0, 0}, clipHandle_t model = 0, int mask = -1,
                                 const IgnoreEntParams *params = nullptr)
{
    TraceResults trace = CmTest_Cleared();
    CM_Trace(&trace, start.data(), end.data(), mins.data(), maxs.data(), model, mask, params);
    return trace;
}

constexpr int kCmTestSolid = 1;
constexpr int kCmTestWater = 32;
