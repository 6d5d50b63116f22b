#pragma once
// The view-distance queries of the renderer front end that level-of-detail choice uses. The
// dedicated server renders no view: its LOD parameters stay the identity ramp at the origin
// with no extra camera.

// The distance from the point to the nearest active view position.
float R_DistanceToNearestView(const float *point);
// The view distance times scale mapped through the ramp of the LOD class (0 rigid, 1 skinned);
// outDist receives the scaled distance the result came from.
float R_GetLodDistance(float *outDist, int lodClass, const float *point, float scale);
