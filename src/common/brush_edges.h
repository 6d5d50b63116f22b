#pragma once
// Brush face windings: the corners of one face of a convex brush put in order around the face,
// as the list of the planes that bound it. Corners come from intersecting plane triples, so
// where more than three planes meet one spot holds several corner records; those are pruned to
// one path around the face first.
#include "universal/q_shared.h"

enum : int {
    BRUSH_FACE_MAX_CORNERS = 1024,
    BRUSH_WINDING_MAX_SIDES = 32,
};

// A point where three planes of the brush meet.
struct BrushCorner {
    vec3_t xyz;
    int planeIndex[3];
};

// sides[k] separates corner k - 1 from corner k (sides[0] the last corner from the first);
// oriented so that the corners turn about the face normal.
struct BrushWinding {
    int numsides;
    int sides[BRUSH_WINDING_MAX_SIDES];
};

// The winding of face plane f among the corners; false when the face has none (too few distinct
// corners, degenerate, or more sides than sideLimit). fileName names the map in messages.
bool BrushFaceWindings(const char *fileName, const float *facePlane, int f, const BrushCorner *corners,
                       int cornerCount, BrushWinding *winding, int sideLimit);

// The plane of the corner that is neither f nor e.
int ThirdPlane(const BrushCorner *corner, int f, int e);
bool IsPtFormedByThisPlane(int plane, const BrushCorner *corner);
