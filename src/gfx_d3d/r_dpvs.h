#pragma once
// Visibility (DPVS): per local client and scene view the frustum planes, the cells the camera's
// portal walk reaches with the planes that bound what is seen inside each (the cell cache), the
// occlusion volumes of the frame, and the queries other subsystems make against the views.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

struct GfxViewParms;
struct GfxViewInfo;

enum : int {
    GFX_MAX_CLIENT_VIEWS_DPVS = 4,
    SCENE_VIEW_CAMERA = 0,
    SCENE_VIEW_SUNSHADOW_0 = 1,
    SCENE_VIEW_SUNSHADOW_1 = 2,
    SCENE_VIEW_COUNT = 3,
    DPVS_FRUSTUM_PLANES = 14,
    DPVS_CHILD_PLANES = 2048,
    DPVS_PORTAL_PLANES = 10 + 4 + 2,
    DPVS_PORTAL_EDGE_PLANES = 10,
    DPVS_MAX_CELLS = 256,
    DPVS_MAX_CACHED_CELLS = 256 * 2,
    DPVS_MAX_QUEUED_PORTALS = 256,
    DPVS_HULL_BLOCK_POINTS = 64,
    DPVS_CLIP_POINTS = 128,
    DPVS_MAX_OCCLUDERS = 64,
    DPVS_CELL_JOB_ENTRIES = 8,
    R_SUNSHADOW_PARTITION_COUNT = 2,
    DPVS_CLIP_CHILDREN = 1,
    DPVS_SCENE_ENT_CAPACITY = 2048,
    DPVS_SUN_PORTAL_PLANES = 16,
};

// A point is inside when normal.p + dist > 0; corner[k] is the byte offset in a (mins, maxs)
// record of the coordinate farthest along the normal on axis k.
struct DpvsClipPlane {
    float normal[3];
    float dist;
    uint8_t corner[3];
    uint8_t pad;
};
static_assert(sizeof(DpvsClipPlane) == 20);
static_assert(sizeof(DpvsClipPlane) == sizeof(DpvsPlane));

struct DpvsViewState {
    uint32_t excludeFlags;
    DpvsClipPlane frustumPlanes[DPVS_FRUSTUM_PLANES];
    int frustumPlaneCount;
};
static_assert(sizeof(DpvsViewState) == 288);

// The traversal's state of a portal (GfxPortal::writable).
struct GfxPortalWritable {
    uint8_t isQueued;
    uint8_t isAncestor;
    uint8_t recursionDepth;
    uint8_t hullPointCount;
    float (*hullPoints)[2];
    GfxPortal *queuedParent;
};
static_assert(sizeof(GfxPortalWritable) == 12);
GfxPortalWritable *R_PortalWritable(GfxPortal *portal);

struct DpvsQueuedPortal {
    GfxPortal *portal;
    float dist;
};

struct DpvsGlobals {
    DpvsClipPlane nearPlane;
    DpvsClipPlane farPlane;
    uint8_t farPlaneEnabled;
    uint8_t cacheCells;
    uint8_t cellsCached;
    const float (*viewProjectionMatrix)[4];
    const float (*inverseViewProjectionMatrix)[4];
    float viewOrg[4];
    int viewOrgIsDir;
    int queuedCount;
    DpvsQueuedPortal *portalQueue;
    void *nextFreeHullPoints;
    float defaultFarDist;
    DpvsClipPlane childPlanes[DPVS_CHILD_PLANES];
    DpvsViewState views[GFX_MAX_CLIENT_VIEWS_DPVS][SCENE_VIEW_COUNT];
    DpvsClipPlane *cameraFrustumPlanes;
    uint8_t *entityLinked[GFX_MAX_CLIENT_VIEWS_DPVS];
    uint8_t *cellCasterBitsForCell;
    uint8_t cellVisible[DPVS_MAX_CELLS];
    uint8_t cellForceInvisible[DPVS_MAX_CELLS];
    alignas(16) float occluderPlanes[DPVS_MAX_OCCLUDERS + 1][5][4];
    int numOccluders;
    int numCachedCells;
    int numCachedPlanes;
    int cachedCellCount[SCENE_VIEW_COUNT];
    int cachedCellBase[SCENE_VIEW_COUNT];
    uint32_t cachedCells[DPVS_MAX_CACHED_CELLS];
};
extern DpvsGlobals dpvsGlob;

// Per-thread view context.
extern thread_local unsigned g_viewIndex;
extern thread_local DpvsViewState *g_dpvsView;

// Cached cell entries: cellIndex | planeStart << 10 | planeCount << 22 | frustumPlaneCount << 27.
inline int DpvsCachedCell_Cell(uint32_t entry)
{
    return static_cast<int>(entry & 0x3FF);
}
inline int DpvsCachedCell_PlaneStart(uint32_t entry)
{
    return static_cast<int>((entry >> 10) & 0xFFF);
}
inline int DpvsCachedCell_PlaneCount(uint32_t entry)
{
    return static_cast<int>((entry >> 22) & 0x1F);
}
inline int DpvsCachedCell_FrustumPlaneCount(uint32_t entry)
{
    return static_cast<int>(entry >> 27);
}

// The data of a DPVS culling job: up to 8 cache entries of one view.
struct DpvsCellCmd {
    uint8_t type;
    uint8_t viewIndex;
    uint8_t planeCount;
    uint8_t frustumPlaneCount;
    const DpvsClipPlane *planes;
    const GfxCell *cells;
    uint16_t first;
    uint16_t cachedCellCount;
};
static_assert(sizeof(DpvsCellCmd) == 16);

// ---- planes and tests ----
void R_DpvsFillCorners(DpvsClipPlane *plane);
// The coordinate of (mins, maxs) farthest along the plane on each axis.
void R_DpvsFarCorner(const DpvsClipPlane *plane, const float mins[3], const float maxs[3], float out[3]);
// The squared distance from a point to a box (0 inside it).
float R_PointBoxDistanceSq(const float point[3], const float mins[3], const float maxs[3]);
bool R_DpvsBoxCulledByPlanes(const float mins[3], const float maxs[3], const DpvsClipPlane *planes, int count);
bool R_DpvsSphereCulledByPlanes(const float centre[3], float radius, const DpvsClipPlane *planes, int count);
void R_DpvsPlanesFromMatrix(const float matrix[4][4], const float clipPlanes[][4], int count, DpvsClipPlane *out);

// ---- views ----
void R_DpvsSetupCameraView(const GfxViewParms *viewParms, uint32_t excludeFlags);
void R_DpvsSetupSunShadowView(const GfxViewParms *viewParms, const float clipPlanes[][4], int clipPlaneCount,
                              int partitionIndex, const DpvsClipPlane boundaryPlanes[2], bool sunShadowScaleSet);
const GfxViewParms *R_DpvsGetViewParms();
void R_DpvsClearFrame();
void R_DpvsClearSceneLists(bool keepEntities);
void R_InitSceneBuffers();
// A new world starts with no dynamic entity in any cell.
void R_DpvsWorldLoaded();
float R_DpvsGetFarDist();
void R_DpvsSetDefaultFarDist(float value);
void R_DpvsResetScript();
void R_DpvsCopyViewPlanesToViewInfo(float outPlanes[4][4], int localClientNum);
uint32_t R_DpvsSaveViews(int localClientNum, void *buffer, uint32_t bufferByteSize);
void R_DpvsRestoreViews(int localClientNum, const void *buffer);
bool R_DpvsBoxCulledInView(const float mins[3], const float maxs[3], int localClientNum, int sceneView);
bool R_DpvsBoxCulledByCamera(const float mins[3], const float maxs[3], int localClientNum);
bool R_IsPointOutsideView(int localClientNum, const float point[3], float margin);
// True when the point lies more than distance outside one of the camera view's planes; a view
// without planes (none set up yet) culls nothing.
bool R_CullPointOutsideFrustum(int localClientNum, const float point[3], float distance);
bool R_IsPointOutsideAllViews(int clientCount, const float point[3], float margin);
bool R_IsSegmentOutsideView(int localClientNum, const float a[3], const float b[3], float margin);
int R_DpvsCellForPoint(const float point[3]);
void R_DpvsUnprojectScreenPoint(const GfxViewParms *viewParms, const float screen[2], float out[4]);
void R_DpvsSetViewContext(int localClientNum, unsigned viewIndex);

// ---- occluders ----
// For every world occluder of that exact name, sets or clears its enabled bit; nothing without a
// world.
void R_EnableOccluder(const char *name, bool enable);
void R_DpvsChooseOccluders(const GfxViewParms *viewParms);
bool R_DpvsBoxOccluded(const float mins[3], const float maxs[3], int count, const float (*volumes)[5][4]);
const float (*R_DpvsCullOccluders(const float mins[3], const float maxs[3], int *count, float (*volumes)[5][4]))[5][4];
// The world occluders chosen this frame (indices into the world's occluders).
int R_DpvsGetChosenOccluders(const int **indices);

// ---- portal traversal and cell cache ----
void R_DpvsGetVisibleCells(int cameraCellIndex);
void R_AddWorldSurfacesDpvs();
void R_DpvsSubmitCellJobs(uint32_t flags, int viewIndex);
void R_DpvsFindVisibleCells(int cellIndex);
bool R_DpvsBoxInCachedCells(const float mins[3], const float maxs[3], int localClientNum, int viewIndex);
void R_DpvsCacheCell(int cellIndex, int planeStart, int planeCount, int frustumPlaneCount);
void R_DpvsAddCell(const DpvsClipPlane *planes, int cellIndex, int planeCount, int frustumPlaneCount);
void R_DpvsMarkCellVisible(int cellIndex);
// ---- the sun's caster cells ----
// The rows of cells reachable from each cell toward the sun (world load, after the cells).
void R_DpvsInitSunCasterBits();
bool R_DpvsCellCastsInto(int fromCell, int toCell);
// Edge planes of a portal polygon seen along the sun: every edge up to 16, else 16 spread evenly.
int R_DpvsBuildSunPortalPlanes(const float (*points)[3], int n, DpvsClipPlane *out);
// The cells of sun view 1 or 2 (every cell in its frustum, or with strict culling those that can
// cast into a cell the camera reached), appended to the cell cache.
void R_DpvsSunShadowCells(int viewIndex, bool cache);
void R_DpvsSubmitSunShadowJobs(int viewIndex, uint32_t flags);
// The high-water marks of the cache over the run.
void R_DpvsGetCacheHighWater(int *cells, int *planes);
