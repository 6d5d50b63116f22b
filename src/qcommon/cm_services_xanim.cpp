/*
 * Clips a segment against a box, using inverse deltas that CM_CalcTraceExtents must have filled in
 * beforehand.
 */
#include "qcommon/cm_services_xanim.h"

#include <cmath>

#include "universal/assertive.h"

void CM_CalcTraceExtents(TraceExtents *extents)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float delta = extents->start[axis] - extents->end[axis];
        // The 0 is never used for a crossing: with equal ends d1 equals d2, so CM_TraceBox either
        // rejects the axis or skips it.
        extents->invDelta[axis] = delta != 0.0f ? 1.0f / delta : 0.0f;
    }
}

bool CM_TraceBox(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, float fractionLimit)
{
    ASSERT(!std::isnan(mins[0]) && !std::isnan(mins[1]) && !std::isnan(mins[2]));
    ASSERT(!std::isnan(maxs[0]) && !std::isnan(maxs[1]) && !std::isnan(maxs[2]));
    float enter = 0.0f;
    float leave = fractionLimit;
    const float *bounds[2] = {mins, maxs};
    // Narrows enter and leave plane by plane, mins first. From x = 0 to x = 10 against a box from
    // 4 to 6, enter becomes 0.4 and leave 0.6; the segment misses once the two meet.
    for (int side = 0; side < 2; ++side) {
        const float sign = side ? 1.0f : -1.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float d1 = (extents->start[axis] - bounds[side][axis]) * sign;
            const float d2 = (extents->end[axis] - bounds[side][axis]) * sign;
            if (d1 > 0.0f) {
                if (d2 > 0.0f)
                    return false;
                const float f = extents->invDelta[axis] * d1 * sign;
                if (leave <= f)
                    return false;
                if (f > enter)
                    enter = f;
            } else if (d2 > 0.0f) {
                const float f = extents->invDelta[axis] * d1 * sign;
                if (enter >= f)
                    return false;
                if (f < leave)
                    leave = f;
            }
        }
    }
    return true;
}
