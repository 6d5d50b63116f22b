/*
 * Builds the clip planes of the camera view and the two sun-shadow views of each local client,
 * tests points, spheres, boxes and segments against them, and resets the visibility state between
 * frames. Camera setup comes first: it stores normalized planes in dpvsGlob and leaves a pointer
 * to them, from which the sun-shadow setup borrows the side planes. The storage behind the scene's
 * per-entity lists is also here, and R_InitSceneBuffers has to hook it into scene before
 * R_DpvsClearSceneLists can clear it.
 */
#include "gfx_d3d/r_dpvs.h"

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "client/client.h"
#include "gfx_d3d/r_cells.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"

DpvsGlobals dpvsGlob;
// Each thread has its own view context, so a job working on one view does not change the view of
// another thread. A thread starts with index 0 and a null view until the context is set on it.
thread_local unsigned g_viewIndex;
thread_local DpvsViewState *g_dpvsView;

namespace {

// Kept as a pointer, as are the two matrices in dpvsGlob, so the caller's view parameters have to
// stay alive for as long as the frame's visibility work reads them.
const GfxViewParms *s_dpvsViewParms;
int s_maxCachedCells;
int s_maxCachedPlanes;

// Entity-indexed lists of the scene (the dedicated configuration's entity count fits).
uint8_t s_entVisData[GFX_SCENE_VIEW_BYTES_ROWS][DPVS_SCENE_ENT_CAPACITY];
// Entity number to index in the scene's model list, and below to index in its DObj list; 0xFFFF
// marks an entity that has no such record.
uint16_t s_sceneXModelIndex[DPVS_SCENE_ENT_CAPACITY];
uint16_t s_sceneDObjIndex[DPVS_SCENE_ENT_CAPACITY];
uint8_t s_entityLinked[GFX_MAX_CLIENT_VIEWS_DPVS][DPVS_SCENE_ENT_CAPACITY];

// Positive inside, zero on the plane, negative outside. With a unit normal the value is the
// distance to the plane in world units, which the radius and margin tests below depend on.
float PlaneValue(const DpvsClipPlane *plane, const float p[3])
{
    return Vec3Dot(plane->normal, p) + plane->dist;
}

DpvsViewState *CameraView(int localClientNum)
{
    ASSERT(static_cast<unsigned>(localClientNum) < GFX_MAX_CLIENT_VIEWS_DPVS);
    return &dpvsGlob.views[localClientNum][SCENE_VIEW_CAMERA];
}

// The sizes the world's loader gave the arrays.
void ClearWorldVisData(GfxWorld *world)
{
    // The byte count is taken as 0 when the world has no models or surfaces, whatever the stored
    // size says.
    const GfxWorldDpvs &dpvs = world->dpvs;
    const uint32_t smodelBytes = dpvs.smodelCount ? dpvs.smodelVisDataCount : 0;
    const uint32_t surfaceBytes = dpvs.staticSurfaceCount ? dpvs.surfaceVisDataCount : 0;
    for (int view = 0; view < SCENE_VIEW_COUNT; ++view) {
        if (dpvs.smodelVisData[view])
            std::memset(dpvs.smodelVisData[view], 0, smodelBytes);
        if (dpvs.surfaceVisData[view])
            std::memset(dpvs.surfaceVisData[view], 0, surfaceBytes);
        for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind) {
            // One byte for each dynamic entity, while the count is in 32-bit words with one bit
            // each: 3 words stand for 96 entities and so for 96 bytes.
            if (world->dynEntVisData[kind][view])
                std::memset(world->dynEntVisData[kind][view], 0, size_t(world->dynEntClientWordCount[kind]) * 32);
        }
    }
}

} // namespace

GfxPortalWritable *R_PortalWritable(GfxPortal *portal)
{
    return reinterpret_cast<GfxPortalWritable *>(portal->writable);
}

void R_DpvsFillCorners(DpvsClipPlane *plane)
{
    // A positive normal picks the maxs coordinate (offset 12 and up), a zero or negative one the
    // mins. Read as a signed integer, a float is above 0 just when its sign bit is clear and it is
    // not zero, so both zeros pick mins. The normal (1, 0, -0.5) gives offsets 12, 4 and 8.
    // Whoever changes a normal has to refill the corners.
    for (int k = 0; k < 3; ++k)
        plane->corner[k] = static_cast<uint8_t>(std::bit_cast<int32_t>(plane->normal[k]) > 0 ? 12 + 4 * k : 4 * k);
}

void R_DpvsFarCorner(const DpvsClipPlane *plane, const float mins[3], const float maxs[3], float out[3])
{
    // Mins and maxs are laid end to end so that a byte offset divided by 4 is an index: offset 20
    // becomes 5, the z of maxs.
    float bounds[6];
    std::memcpy(bounds, mins, 12);
    std::memcpy(bounds + 3, maxs, 12);
    for (int k = 0; k < 3; ++k)
        out[k] = bounds[plane->corner[k] / 4];
}

float R_PointBoxDistanceSq(const float point[3], const float mins[3], const float maxs[3])
{
    float d = 0.0f;
    // On each axis at most one of the two terms is above zero for a box with mins not above maxs.
    // With the box from 0 to 3 and the point at 5, above is 2 and the axis adds 4.
    for (int k = 0; k < 3; ++k) {
        const float below = std::max(mins[k] - point[k], 0.0f);
        const float above = std::max(point[k] - maxs[k], 0.0f);
        d += below * below + above * above;
    }
    return d;
}

// Tests only the corner farthest along each normal: if that one is not inside, no part of the box
// is. A box touching the plane from outside counts as culled. The test is conservative, since a
// box beyond a frustum edge may still pass every single plane, and an empty plane list culls
// nothing.
bool R_DpvsBoxCulledByPlanes(const float mins[3], const float maxs[3], const DpvsClipPlane *planes, int count)
{
    for (int i = 0; i < count; ++i) {
        float corner[3];
        R_DpvsFarCorner(&planes[i], mins, maxs, corner);
        if (PlaneValue(&planes[i], corner) <= 0.0f)
            return true;
    }
    return false;
}

bool R_DpvsSphereCulledByPlanes(const float centre[3], float radius, const DpvsClipPlane *planes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (PlaneValue(&planes[i], centre) + radius <= 0.0f)
            return true;
    }
    return false;
}

// Points multiply the matrix as row vectors, so a clip-space plane is carried to world space by
// multiplying the matrix with the plane as a column. Dividing all four parts by the normal's
// length then turns dist into world units; a normal of zero length has no such scale, hence the
// assert.
void R_DpvsPlanesFromMatrix(const float matrix[4][4], const float clipPlanes[][4], int count, DpvsClipPlane *out)
{
    for (int i = 0; i < count; ++i) {
        float v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = matrix[k][0] * clipPlanes[i][0] + matrix[k][1] * clipPlanes[i][1] + matrix[k][2] * clipPlanes[i][2] +
                   matrix[k][3] * clipPlanes[i][3];
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        ASSERT((length > 0));
        const float scale = 1.0f / length;
        for (int k = 0; k < 3; ++k)
            out[i].normal[k] = v[k] * scale;
        out[i].dist = v[3] * scale;
        out[i].pad = 0;
        R_DpvsFillCorners(&out[i]);
    }
}

void R_DpvsSetViewContext(int localClientNum, unsigned viewIndex)
{
    ASSERT(viewIndex < SCENE_VIEW_COUNT);
    g_viewIndex = viewIndex;
    g_dpvsView = &dpvsGlob.views[localClientNum][viewIndex];
}

void R_DpvsSetupCameraView(const GfxViewParms *viewParms, uint32_t excludeFlags)
{
    ASSERT(rgp.world);
    ASSERT(viewParms);
    ASSERT(Sys_IsMainThread());
    s_dpvsViewParms = viewParms;
    DpvsViewState *view = CameraView(scene.dpvs.localClientNum);
    view->excludeFlags = excludeFlags;
    dpvsGlob.viewProjectionMatrix = viewParms->viewProjectionMatrix;
    dpvsGlob.inverseViewProjectionMatrix = viewParms->inverseViewProjectionMatrix;
    Vec3Copy(viewParms->origin, dpvsGlob.viewOrg);
    dpvsGlob.viewOrg[3] = 1.0f;
    dpvsGlob.viewOrgIsDir = 0;
    ASSERT(viewParms->projectionMatrix[3][3] == 0);
    // In clip space these are x < w, x > -w, y < w and y > -w. Near and far planes are not taken
    // from the matrix but built below from the origin and the forward axis.
    static const float sidePlanes[4][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
    R_DpvsPlanesFromMatrix(viewParms->viewProjectionMatrix, sidePlanes, 4, view->frustumPlanes);
    const float *forward = viewParms->axis[0];
    Vec3Copy(forward, dpvsGlob.nearPlane.normal);
    // The value at a point is its depth along forward plus 0.1, so the plane lies 0.1 units behind
    // the eye and geometry right at the eye is kept.
    dpvsGlob.nearPlane.dist = 0.1f - Vec3Dot(forward, viewParms->origin);
    R_DpvsFillCorners(&dpvsGlob.nearPlane);
    view->frustumPlanes[4] = dpvsGlob.nearPlane;
    const float farDist = R_DpvsGetFarDist();
    // Slot 5 holds a valid plane only when there is a far distance, so loops have to go by
    // frustumPlaneCount: 6 with a far plane, 5 without.
    if (farDist > 0.0f) {
        Vec3Scale(forward, -1.0f, dpvsGlob.farPlane.normal);
        dpvsGlob.farPlane.dist = farDist + Vec3Dot(forward, viewParms->origin);
        R_DpvsFillCorners(&dpvsGlob.farPlane);
        dpvsGlob.farPlaneEnabled = 1;
        view->frustumPlanes[5] = dpvsGlob.farPlane;
        view->frustumPlaneCount = 6;
    } else {
        dpvsGlob.farPlaneEnabled = 0;
        view->frustumPlaneCount = 5;
    }
    dpvsGlob.numOccluders = 0;
    // The sun-shadow setup reads the first four planes through this pointer, so the camera has to
    // be set up before it.
    dpvsGlob.cameraFrustumPlanes = view->frustumPlanes;
    if (Dvar_GetBool(r_lockPvsInCode))
        R_AddDebugFrustum(R_GetFrameDebugGlobals(), viewParms);
    if (Dvar_GetBool(r_enableOccluders))
        R_DpvsChooseOccluders(viewParms);
}

// Starts with the caster volume's own clip planes, then adds boundary and camera side planes whose
// normal points against the view's forward axis. Something outside such a plane only gets farther
// outside as it moves along forward, so its shadow cannot come back in and it can be dropped. A
// plane facing the other way is left out, because a caster behind it may still throw its shadow
// inside.
void R_DpvsSetupSunShadowView(const GfxViewParms *viewParms, const float clipPlanes[][4], int clipPlaneCount,
                              int partitionIndex, const DpvsClipPlane boundaryPlanes[2], bool sunShadowScaleSet)
{
    ASSERT(rgp.world);
    ASSERT(viewParms);
    ASSERT(static_cast<unsigned>(partitionIndex) < R_SUNSHADOW_PARTITION_COUNT);
    ASSERT(clipPlaneCount <= DPVS_FRUSTUM_PLANES);
    DpvsViewState *view = &dpvsGlob.views[scene.dpvs.localClientNum][SCENE_VIEW_SUNSHADOW_0 + partitionIndex];
    view->excludeFlags = 1;
    R_DpvsPlanesFromMatrix(viewParms->viewProjectionMatrix, clipPlanes, clipPlaneCount, view->frustumPlanes);
    int count = clipPlaneCount;
    const float *forward = viewParms->axis[0];
    auto append = [&](const DpvsClipPlane &plane) {
        // At most two boundary and four camera planes are added, so up to 8 clip planes fit the 14
        // slots in every case.
        ASSERT(count < DPVS_FRUSTUM_PLANES);
        view->frustumPlanes[count++] = plane;
    };
    if (Vec3Dot(boundaryPlanes[0].normal, forward) < 0.0f)
        append(boundaryPlanes[0]);
    // The second boundary plane bounds partition 0 regardless of the scale, but partition 1 only
    // while no shadow scale is set.
    if (Vec3Dot(boundaryPlanes[1].normal, forward) < 0.0f && (partitionIndex == 0 || !sunShadowScaleSet))
        append(boundaryPlanes[1]);
    for (int i = 0; i < 4; ++i) {
        if (Vec3Dot(dpvsGlob.cameraFrustumPlanes[i].normal, forward) < 0.0f)
            append(dpvsGlob.cameraFrustumPlanes[i]);
    }
    view->frustumPlaneCount = count;
}

const GfxViewParms *R_DpvsGetViewParms()
{
    return s_dpvsViewParms;
}

void R_DpvsClearFrame()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(rgp.world->dpvsPlanes.cellCount != 0);
    // The high-water marks have to be taken before the counters are zeroed further down.
    if (dpvsGlob.numCachedCells > s_maxCachedCells)
        s_maxCachedCells = dpvsGlob.numCachedCells;
    if (dpvsGlob.numCachedPlanes > s_maxCachedPlanes)
        s_maxCachedPlanes = dpvsGlob.numCachedPlanes;
    static int s_cellsStat = -1;
    static int s_planesStat = -1;
    if (s_cellsStat < 0)
        s_cellsStat = Blackbox_RegisterHighWater("dpvs_maxCachedCells");
    if (s_planesStat < 0)
        s_planesStat = Blackbox_RegisterHighWater("dpvs_maxCachedPlanes");
    Blackbox_UpdateHighWater(s_cellsStat, static_cast<uint32_t>(s_maxCachedCells));
    Blackbox_UpdateHighWater(s_planesStat, static_cast<uint32_t>(s_maxCachedPlanes));
    std::memset(dpvsGlob.cellVisible, 0, sizeof(dpvsGlob.cellVisible));
    dpvsGlob.cacheCells = 0;
    dpvsGlob.cellsCached = 0;
    dpvsGlob.numCachedCells = 0;
    dpvsGlob.numCachedPlanes = 0;
    for (int view = 0; view < SCENE_VIEW_COUNT; ++view)
        dpvsGlob.cachedCellBase[view] = dpvsGlob.cachedCellCount[view] = 0;
    // With all bits set every float in the pool is a NaN, so last frame's planes cannot pass for
    // planes of this frame.
    std::memset(dpvsGlob.childPlanes, 0xFF, sizeof(dpvsGlob.childPlanes));
}

void R_DpvsGetCacheHighWater(int *cells, int *planes)
{
    *cells = s_maxCachedCells;
    *planes = s_maxCachedPlanes;
}

void R_DpvsClearSceneLists(bool keepEntities)
{
    ASSERT(rgp.world);
    ASSERT(rgp.world->cells);
    const size_t entCount = static_cast<size_t>(gfxCfg.entCount);
    // With keepEntities the maps from entity number to scene record survive, while the visibility
    // bytes are cleared in either case so that the views can be culled again.
    if (!keepEntities) {
        std::memset(scene.dpvs.sceneXModelIndex, 0xFF, entCount * sizeof(uint16_t));
        std::memset(scene.dpvs.sceneDObjIndex, 0xFF, entCount * sizeof(uint16_t));
        ASSERT(scene.dpvs.sceneDObjIndex[0] == 65535);
    }
    for (uint8_t *row : scene.dpvs.entVisData)
        std::memset(row, 0, entCount);
    ClearWorldVisData(rgp.world);
    R_DpvsClearDynEntDrawLists();
    R_DpvsSetViewContext(scene.dpvs.localClientNum, SCENE_VIEW_CAMERA);
}

void R_InitSceneBuffers()
{
    ASSERT(gfxCfg.entCount <= DPVS_SCENE_ENT_CAPACITY);
    for (int row = 0; row < GFX_SCENE_VIEW_BYTES_ROWS; ++row)
        scene.dpvs.entVisData[row] = s_entVisData[row];
    scene.dpvs.sceneXModelIndex = s_sceneXModelIndex;
    scene.dpvs.sceneDObjIndex = s_sceneDObjIndex;
    std::memset(s_sceneXModelIndex, 0xFF, sizeof(s_sceneXModelIndex));
    std::memset(s_sceneDObjIndex, 0xFF, sizeof(s_sceneDObjIndex));
    // Clients beyond the configured number get a null row; the entity code checks for null before
    // it reads or writes a link byte.
    for (int lc = 0; lc < GFX_MAX_CLIENT_VIEWS_DPVS; ++lc)
        dpvsGlob.entityLinked[lc] = lc < gfxCfg.maxClientViews ? s_entityLinked[lc] : nullptr;
    std::memset(s_entityLinked, 0, sizeof(s_entityLinked));
    scene.markedSceneEntIndex = gfxCfg.entnumWorld;
}

// A nonzero r_zfar wins over the default. A result of 0 or less means no far plane: both 0 with no
// default and a dvar of -1 leave the camera with five planes.
float R_DpvsGetFarDist()
{
    const float zfar = Dvar_GetFloat(r_zfar);
    return zfar != 0.0f ? zfar : dpvsGlob.defaultFarDist;
}

void R_DpvsSetDefaultFarDist(float value)
{
    // NaN, infinity and negative values are stored as 0, which stands for no distance.
    dpvsGlob.defaultFarDist = std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

void R_DpvsResetScript()
{
    std::memset(dpvsGlob.cellForceInvisible, 0, sizeof(dpvsGlob.cellForceInvisible));
    dpvsGlob.defaultFarDist = 0.0f;
}

void R_DpvsCopyViewPlanesToViewInfo(float outPlanes[4][4], int localClientNum)
{
    ASSERT(localClientNum == scene.dpvs.localClientNum);
    const DpvsViewState *view = CameraView(localClientNum);
    ASSERT(view->frustumPlaneCount >= 4);
    for (int i = 0; i < 4; ++i) {
        Vec3Copy(view->frustumPlanes[i].normal, outPlanes[i]);
        outPlanes[i][3] = view->frustumPlanes[i].dist;
    }
}

// Copies the three views of one client, 3 * 288 = 864 bytes, and returns that size so the caller
// can advance in its buffer. The near and far planes kept directly in dpvsGlob are not part of it.
uint32_t R_DpvsSaveViews(int localClientNum, void *buffer, uint32_t bufferByteSize)
{
    const uint32_t bytesNeeded = sizeof(dpvsGlob.views[0]);
    ASSERT((bytesNeeded <= bufferByteSize));
    std::memcpy(buffer, dpvsGlob.views[localClientNum], bytesNeeded);
    return bytesNeeded;
}

void R_DpvsRestoreViews(int localClientNum, const void *buffer)
{
    std::memcpy(dpvsGlob.views[localClientNum], buffer, sizeof(dpvsGlob.views[0]));
}

bool R_DpvsBoxCulledInView(const float mins[3], const float maxs[3], int localClientNum, int sceneView)
{
    ASSERT(static_cast<unsigned>(localClientNum) < GFX_MAX_CLIENT_VIEWS_DPVS);
    ASSERT(static_cast<unsigned>(sceneView) < SCENE_VIEW_COUNT);
    const DpvsViewState &view = dpvsGlob.views[localClientNum][sceneView];
    return R_DpvsBoxCulledByPlanes(mins, maxs, view.frustumPlanes, view.frustumPlaneCount);
}

bool R_DpvsBoxCulledByCamera(const float mins[3], const float maxs[3], int localClientNum)
{
    return R_DpvsBoxCulledInView(mins, maxs, localClientNum, SCENE_VIEW_CAMERA);
}

// A positive margin asks the point to be that far inside, a negative one tolerates it that far
// outside. With -50, a point 30 units outside a plane is kept and one 60 units outside is
// reported.
bool R_IsPointOutsideView(int localClientNum, const float point[3], float margin)
{
    const DpvsViewState *view = CameraView(localClientNum);
    for (int i = 0; i < view->frustumPlaneCount; ++i) {
        if (PlaneValue(&view->frustumPlanes[i], point) < margin)
            return true;
    }
    return false;
}

bool R_CullPointOutsideFrustum(int localClientNum, const float point[3], float distance)
{
    return R_IsPointOutsideView(localClientNum, point, -distance);
}

bool R_IsPointOutsideAllViews(int clientCount, const float point[3], float margin)
{
    for (int lc = 0; lc < clientCount && lc < GFX_MAX_CLIENT_VIEWS_DPVS; ++lc) {
        if (!CL_LocalClient_IsActive(lc))
            continue;
        // An active client whose planes are not set up yet counts as seeing the point. With no
        // active client at all the loop falls through and the point is outside.
        if (CameraView(lc)->frustumPlaneCount == 0 || !R_IsPointOutsideView(lc, point, margin))
            return false;
    }
    return true;
}

// Both ends have to lie beyond the same plane. A segment whose ends fail different planes is kept,
// since its middle may cross the view.
bool R_IsSegmentOutsideView(int localClientNum, const float a[3], const float b[3], float margin)
{
    const DpvsViewState *view = CameraView(localClientNum);
    for (int i = 0; i < view->frustumPlaneCount; ++i) {
        if (PlaneValue(&view->frustumPlanes[i], a) < margin && PlaneValue(&view->frustumPlanes[i], b) < margin)
            return true;
    }
    return false;
}

int R_DpvsCellForPoint(const float point[3])
{
    ASSERT(rgp.world);
    return R_CellForPoint(rgp.world, point);
}

void R_DpvsUnprojectScreenPoint(const GfxViewParms *viewParms, const float screen[2], float out[4])
{
    const float(*m)[4] = viewParms->inverseViewProjectionMatrix;
    // Unprojects the clip-space point (x, y, 1, 1). The result is homogeneous, so the caller still
    // has to divide by out[3] to get a position.
    for (int c = 0; c < 4; ++c)
        out[c] = m[0][c] * screen[0] + m[1][c] * screen[1] + m[2][c] + m[3][c];
}

void R_DpvsWorldLoaded()
{
    GfxWorld *world = rgp.world;
    ASSERT(world);
    // A negative cell count is raised to 0 before it becomes a size_t, where it would turn into a
    // huge clear.
    const size_t cells = static_cast<size_t>(std::max(world->dpvsPlanes.cellCount, 0));
    for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind) {
        if (world->dynEntCellBits[kind])
            std::memset(world->dynEntCellBits[kind], 0, cells * world->dynEntClientWordCount[kind] * sizeof(uint32_t));
    }
    R_DpvsClearDynEntDrawLists();
}
