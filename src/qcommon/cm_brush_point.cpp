/*
 * Moves the point in two passes over out, where each side plane measures the result of the one
 * before.
 */
#include "qcommon/cm_brush_point.h"

#include <algorithm>

#include "qcommon/cm_local.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"

void CM_BrushClosestPoint(const vec3_t point, const CollisionBrush *brush, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(point[i], brush->mins[i], brush->maxs[i]);
    for (uint32_t i = 0; i < brush->numsides; ++i) {
        const CollisionPlane *plane = brush->sides[i].plane;
        const float outside = Vec3Dot(out, plane->normal) - plane->dist;
        // A point 5 units outside moves 5 back along the normal.
        if (outside > 0.0f)
            Vec3Mad(out, -outside, plane->normal, out);
    }
}
