#pragma once
// Sun shadows: two nested orthographic partitions along the sun, laid out in the two tiles of the
// sun shadow map, their visibility views and the merge of their caster stages into the view's two
// sun-shadow draw lists.
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_rendercmds.h"

enum : int {
    R_SUNSHADOW_MAP_BASE_SIZE = 1024,
    R_SUNSHADOW_CULL_PLANES = 4,
};

// Forward (against the sun's direction), right and up of the frame's sun.
void R_SetupSunAxis(float axis[3][3]);
// Each point (x, y, z, 1) through the matrix, divided by w; false when some w is not positive.
bool R_ProjectPoints(int count, const float matrix[4][4], const float (*in)[3], float (*out)[3]);
// The depth range along the sun of the world near the view; false when it collapses.
bool R_GetSunShadowDepthRange(const float axis[3][3], const float viewOrigin[3], const float centre[3], float range,
                              float *distMin, float *distMax);
// The hull of up to 8 points in partition coordinates; false when it has no area.
bool R_SetupSunShadowBoundingPoly(GfxSunShadowBoundingPoly *poly, int pointCount, const float (*points)[2],
                                  const float origin[2], const float snappedOrigin[2], float size,
                                  const float offset[2]);
// The edges of a partition's polygon in its shadow-map coordinates (-1..1) for its sample size:
// each from point j to j + 1, the closing one included; partition 1 with a border keeps only
// those touching a near point. Returns their number (at most R_SUNSHADOW_SIDE_PLANES_MAX).
int R_GetSunShadowPartitionEdges(const GfxSunShadowBoundingPoly *poly, float sampleSize, int partitionIndex,
                                 int mapSize, float (*edges)[2][2]);
// Whether partition p is closed by the square border (partition 1 once the scale is computed).
bool R_SunShadowPartitionHasBorder(int partitionIndex);
// Partition 0's texel size in world units and the tile size both are set up with.
float R_GetSunShadowSampleSizeNear();
int R_GetSunShadowMapSize();
// The clip-space side planes of a partition from its polygon; returns their number.
int R_GetSunShadowPartitionSidePlanes(const GfxSunShadowBoundingPoly *poly, float sampleSize, int partitionIndex,
                                      float (*out)[4], int mapSize);
void R_SetupSunShadowPartitionProjection(GfxViewParms *parms, const float offset[2], float sampleSize, float zNear,
                                         float zFar, int mapSize);
// The plane along the view whose value is 1 where the view's footprint fills partition 0.
void R_SetupSunShadowNearPlane(const GfxViewParms *view, float plane[4], float scale);
// The partitions' boundary planes from the near plane: v >= 0 and v <= 1 bound partition 0,
// v >= 0.75 and v <= the ratio partition 1.
void R_SetupSunShadowCullPlanes(const float plane[4]);
const DpvsClipPlane *R_GetSunShadowCullPlanes();
// Windows, snapped origin, sun view matrix, shading rows, partition offsets, polygons and the near
// plane of the view's two partitions; false when the view's footprint cannot be placed.
bool R_SetupSunShadowPartitions(const GfxViewParms *view, const float axis[3][3], GfxSunShadow *sunShadow,
                                int mapSize, float offsets[2][2], float nearPlane[4]);
void R_SetupSunShadowLookup(GfxSunShadow *sunShadow, const float nearPlane[4], const GfxViewParms *parms);
// The whole set-up for a view; leaves partitionCount 0 and returns false when the view gets no
// sun shadow.
bool R_SetupSunShadowMaps(const GfxViewParms *view, GfxSunShadow *sunShadow);
// The cells of both sun views (flags 1), their culling jobs (flags 1 statics, 2 entities).
void R_StartSunShadowVisibility(uint32_t flags);
void R_FinishSunShadowVisibility(uint32_t flags);
// The partitions' caster stages merged into the view's two sun-shadow draw lists.
void R_EmitSunShadowMapSurfs(GfxViewInfo *viewInfo);

// ---- the frame ----
// The early visibility of a view: when the world's sun may shadow, the frame's sun-shadow record
// and both sun views' cells and static culling jobs.
void R_SetupSunShadowVisibility(const GfxViewParms *viewParms);
// Whether a view draws sun shadows: not an extra camera, shadows on and allowed by the client.
bool R_ViewWantsSunShadow(const GfxViewInfo *viewInfo);
// True when the frame's record holds both partitions and the sun got a shadow map.
bool R_SunHoldsShadowMap(const GfxViewInfo *viewInfo);
// The sun views' entity culling jobs, after the view's initial entity culling.
void R_AddSunShadowEntityVisibility(const GfxViewInfo *viewInfo);
// Queues the world and static-model sun casters ("r_add_bsp_sun", "r_add_staticmodel_sun").
void R_QueueSunShadowSurfaces(GfxViewInfo *viewInfo);
// Waits for those commands and emits the two sun-shadow lists.
void R_FinishSunShadowSurfaces(GfxViewInfo *viewInfo);

// The first-person player-shadow flag the client game sets each frame: the player's body is drawn
// for its shadow while the view stays first person.
void R_SetFirstPersonPlayerShadow(int localClientNum, bool enabled);
bool R_IsFirstPersonPlayerShadowOn(int localClientNum);
