#pragma once
// The point of a brush nearest to a point: clamped to the brush's bounds, then moved back onto
// each further side plane it lies outside of, in the brush's plane order.
#include "universal/q_shared.h"

struct CollisionBrush;

void CM_BrushClosestPoint(const vec3_t point, const CollisionBrush *brush, vec3_t out);
