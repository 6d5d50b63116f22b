#pragma once
// The traces the collision-map targets run through a map they loaded: boxes, rays, sight lines
// and points across a model's bounds, so that what a load accepted is walked as traces walk it.
#include <algorithm>

#include "qcommon/cm_local.h"
#include "qcommon/cm_sighttrace.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_tracequery.h"

inline float FuzzTraceCoordinate(float value)
{
    return std::clamp(value, -65536.0f, 65536.0f);
}

// Paths between the corners of the model's bounds and through its middle, with a point box and
// a player-sized one.
inline void FuzzTraceModel(clipHandle_t model)
{
    const CollisionModel &bounds = cm.cmodels[model];
    vec3_t lo;
    vec3_t hi;
    vec3_t mid;
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = FuzzTraceCoordinate(bounds.mins[axis]);
        hi[axis] = FuzzTraceCoordinate(bounds.maxs[axis]);
        mid[axis] = 0.5f * lo[axis] + 0.5f * hi[axis];
    }
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const vec3_t boxMins = {-15.0f, -15.0f, 0.0f};
    const vec3_t boxMaxs = {15.0f, 15.0f, 72.0f};
    const vec3_t angles = {0.0f, 45.0f, 0.0f};
    const float *paths[][2] = {{lo, hi}, {hi, lo}, {lo, mid}, {mid, hi}};
    for (const auto &path : paths) {
        TraceResults results;
        if (!model) {
            CM_BoxTrace(&results, path[0], path[1], zero, zero, -1, nullptr);
            CM_BoxTrace(&results, path[0], path[1], boxMins, boxMaxs, -1, nullptr);
        } else {
            CM_TransformedBoxTrace(&results, path[0], path[1], zero, zero, model, -1, zero, zero);
            CM_TransformedBoxTrace(&results, path[0], path[1], boxMins, boxMaxs, model, -1, mid, angles);
        }
        CM_BoxSightTrace(0, path[0], path[1], boxMins, boxMaxs, model, -1);
    }
    CM_PointContents(mid, model);
    CM_PointContents(lo, model);
}
