#pragma once
// The collision brushes drawn for debugging. Brushes are stored only as planes, so each face's
// polygon is rebuilt: every triple of the brush's planes is intersected, the points inside the
// brush are kept, and each face's points are put in order around it. The caller's callback gets
// each polygon with a colour. One winding buffer serves every face: draw from one thread.
#include <cstdint>

#include "qcommon/cm_local.h"

enum : int {
    // Points of one brush, and of one face's winding.
    MAX_BRUSH_POINTS = 1024,
    MAX_WINDING_POINTS = 1024,
};

typedef void (*ShowCollisionCallback)(int pointCount, const float (*points)[3], const float *colour);

// Every brush of the map whose contents meet the mask, in index order, each in the next colour
// of an eight-step cycle (r, g, b from the step's bits 0, 1, 2; alpha 0.5); those wholly behind
// a frustum plane take their colour but are not drawn.
void CM_ShowBrushCollision(int contentMask, const CollisionPlane *frustumPlanes, int frustumPlaneCount,
                           ShowCollisionCallback callback);
// The polygon of every face that has one: the six axial faces (minus x, plus x, minus y, plus y,
// minus z, plus z), then the non-axial sides in order.
void CM_ShowSingleBrushCollision(const CollisionBrush *brush, const float *colour, ShowCollisionCallback callback);
