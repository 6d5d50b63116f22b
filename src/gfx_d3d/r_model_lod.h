#pragma once
// Level-of-detail distances: the distance from a point to the view (and to each extra camera in
// use) mapped through the view's LOD ramps, for the model, dynamic-entity, visibility and pose
// code. The frame's refdef set-up makes rg.lodParms valid before any of these run.

enum : int {
    GFX_LOD_CLASS_RIGID = 0,
    GFX_LOD_CLASS_SKINNED = 1,
};

// The smallest distance from the point to the LOD origin and to every extra camera in use.
float R_DistanceToNearestView(const float *point);
// scale x the view distance through ramp set 0 of the LOD class; an extra camera in use whose
// distance (times r_extracam_lod_scale) maps lower through ramp set 1 wins. outDist receives the
// scaled distance the result came from.
float R_GetLodDistance(float *outDist, int lodClass, const float *point, float scale);
// distance x ramp-0 scale + ramp-0 bias of the LOD class.
float R_LodDistanceFromDistance(float distance, int lodClass);
// R_LodDistanceFromDistance for a rigid or skinned kind once a view has set the ramps; the
// distance as it is before then (always in a dedicated server) and for any other kind.
float R_ScaleLodDist(float distance, int kind);
