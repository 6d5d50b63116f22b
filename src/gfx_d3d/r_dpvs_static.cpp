/*
 * Sets the visibility bytes of world surfaces and static models for one view. A command names a
 * run of cached cells; each entry unpacks to a cell and its planes, and the cell's tree is walked
 * from the root, with planes and occluders dropped once a node no longer needs them. Bytes are
 * only ever set to 1 here, so several cells may mark the same item and the arrays have to start
 * cleared. The switches in g_frameDraw are read at the nodes, so they must be cached before the
 * walk.
 */
#include "gfx_d3d/r_dpvs_static.h"

#include <algorithm>
#include <cstring>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

GfxFrameDrawSwitches g_frameDraw;

namespace {

// State shared by one walk. A missing array leaves its count at 0, so a test of an index against
// the count also keeps a null array from being touched.
struct CullTargets {
    uint8_t *smodelVis;
    uint8_t *surfaceVis;
    uint32_t smodelCount;
    uint32_t surfaceCount;
    const uint16_t *sortedSurfIndex;
    const GfxStaticModelInst *smodelInsts;
    const GfxSurface *surfaces;
    int showTrees;     // r_showAabbTrees
    int showOccluders; // r_showOccluders
};

const float kTreeColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kVisibleSurfaceColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
const float kOccludedColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kEscapedColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// The box is six floats in a row, so callers pass the mins member and rely on the maxs following
// it directly.
void DrawBox(const float *box, const float color[4])
{
    R_AddDebugBox(R_GetFrameDebugGlobals(), box, box + 3, color);
}

// The plane's value at the box's corner farthest along its normal, or at the nearest one (the
// other side of the far corner on every axis).
float CornerValue(const DpvsClipPlane &plane, const float *box, bool far)
{
    float v = plane.dist;
    for (int k = 0; k < 3; ++k) {
        // A byte offset into the six floats: 0 to 8 lie in the mins, 12 to 20 in the maxs. Offset
        // 16 is maxs[1], and turning to the near corner gives 4, mins[1].
        int offset = plane.corner[k];
        if (!far)
            offset = offset >= 12 ? offset - 12 : offset + 12;
        float c;
        std::memcpy(&c, reinterpret_cast<const uint8_t *>(box) + offset, sizeof(c));
        v += plane.normal[k] * c;
    }
    return v;
}

// Box given as its mins followed by its maxs.
bool BoxOutside(const float *box, const DpvsClipPlane *planes, int count)
{
    for (int i = 0; i < count; ++i) {
        // With the farthest corner at or below zero the whole box is behind this plane; a box that
        // only touches it counts as outside too.
        if (CornerValue(planes[i], box, true) <= 0.0f)
            return true;
    }
    return false;
}

void MarkSmodel(const CullTargets &t, uint16_t index)
{
    if (index < t.smodelCount)
        t.smodelVis[index] = 1;
}

// The surface at position i of the node's range; past the world's surfaces for a range or an
// index the map got wrong.
uint32_t SurfaceAt(const CullTargets &t, const GfxAabbTree &node, uint32_t i)
{
    const uint32_t position = static_cast<uint32_t>(node.startSurfIndex) + i;
    // The position is bounded before the lookup, but the index found there is not, so callers
    // compare the result with the count again.
    return position < t.surfaceCount ? t.sortedSurfIndex[position] : t.surfaceCount;
}

void MarkSurfaceRange(const CullTargets &t, const GfxAabbTree &node)
{
    for (uint32_t i = 0; i < node.surfaceCount; ++i) {
        const uint32_t surface = SurfaceAt(t, node, i);
        if (surface < t.surfaceCount)
            t.surfaceVis[surface] = 1;
    }
}

// Each item of a leaf still unmarked is tested against the planes and the volumes left; indexAt
// gives the item's index (or a value past limit), boxOf its mins followed by its maxs.
template <typename IndexAt, typename BoxOf>
void TestLeafItems(const CullTargets &t, uint32_t count, IndexAt indexAt, uint8_t *vis, uint32_t limit, BoxOf boxOf,
                   const DpvsClipPlane *planes, int planeCount, int numOccluders, const float (*volumes)[5][4],
                   const float *visibleColor)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = indexAt(i);
        // An item may appear in several leaves or cells; once marked it needs no further test.
        if (index >= limit || vis[index])
            continue;
        const float *box = boxOf(index);
        if (BoxOutside(box, planes, planeCount))
            continue;
        if (numOccluders && R_DpvsBoxOccluded(box, box + 3, numOccluders, volumes)) {
            if (t.showOccluders)
                DrawBox(box, kOccludedColor);
            continue;
        }
        vis[index] = 1;
        if (visibleColor)
            DrawBox(box, visibleColor);
    }
}

const GfxAabbTree *FirstChild(const GfxAabbTree &node)
{
    // childrenOffset counts bytes from this node, and the children lie side by side, so the result
    // can be indexed as an array.
    return reinterpret_cast<const GfxAabbTree *>(reinterpret_cast<const uint8_t *>(&node) + node.childrenOffset);
}

// Narrows the work on the way down: children get only the planes that cut this node and the
// occluders still left, and a node that needs neither is marked whole without a descent.
void CullAabbNode(const CullTargets &t, const GfxAabbTree &node, const DpvsClipPlane *planes, int planeCount,
                  int numOccluders, float (*volumes)[5][4])
{
    ASSERT(numOccluders >= 0);
    if (numOccluders > 0) {
        // Passes back the volumes and the count to use below this node; null means the node is
        // hidden and its subtree is skipped.
        volumes = const_cast<float(*)[5][4]>(R_DpvsCullOccluders(node.mins, node.maxs, &numOccluders, volumes));
        if (!volumes) {
            if (t.showOccluders > 1)
                DrawBox(node.mins, kOccludedColor);
            return;
        }
        if (!numOccluders && t.showOccluders > 2)
            DrawBox(node.mins, kEscapedColor);
    }
    DpvsClipPlane childPlanes[DPVS_PORTAL_PLANES];
    int childCount = 0;
    for (int i = 0; i < planeCount; ++i) {
        if (CornerValue(planes[i], node.mins, true) <= 0.0f)
            return;
        // A far corner at 3 and a near corner at -2 mean that the plane cuts the node, so its
        // children must test it. A near corner at 0 or more puts the whole subtree inside, and the
        // plane is dropped.
        if (CornerValue(planes[i], node.mins, false) < 0.0f)
            childPlanes[childCount++] = planes[i];
    }
    const bool smodels = g_frameDraw.drawSModels && t.smodelVis;
    const bool surfaces = g_frameDraw.drawWorld && t.surfaceVis;
    // Nothing is left to test: the node's own lists are marked without visiting children, so an
    // inner node's lists must cover all that lies below it.
    if (!childCount && !numOccluders) {
        if (t.showTrees)
            DrawBox(node.mins, kTreeColor);
        if (smodels)
            for (uint32_t i = 0; i < node.smodelIndexCount; ++i)
                MarkSmodel(t, node.smodelIndexes[i]);
        if (surfaces)
            MarkSurfaceRange(t, node);
        return;
    }
    if (node.childCount) {
        const GfxAabbTree *child = FirstChild(node);
        for (uint32_t i = 0; i < node.childCount; ++i)
            CullAabbNode(t, child[i], childPlanes, childCount, numOccluders, volumes);
        return;
    }
    if (t.showTrees)
        DrawBox(node.mins, kTreeColor);
    if (smodels)
        TestLeafItems(
            t, node.smodelIndexCount, [&](uint32_t i) { return uint32_t(node.smodelIndexes[i]); }, t.smodelVis,
            t.smodelCount, [&](uint32_t index) { return t.smodelInsts[index].mins; }, childPlanes, childCount,
            numOccluders, volumes, nullptr);
    if (surfaces)
        TestLeafItems(
            t, node.surfaceCount, [&](uint32_t i) { return SurfaceAt(t, node, i); }, t.surfaceVis, t.surfaceCount,
            [&](uint32_t index) { return t.surfaces[index].mins; }, childPlanes, childCount, numOccluders, volumes,
            (t.showTrees & 2) ? kVisibleSurfaceColor : nullptr);
}

} // namespace

void R_CacheFrameDrawSwitches()
{
    g_frameDraw.drawWorld = Dvar_GetBool(r_drawWorld);
    g_frameDraw.drawBModels = Dvar_GetBool(r_drawBModels);
    g_frameDraw.drawSModels = Dvar_GetBool(r_drawSModels);
    g_frameDraw.drawXModels = Dvar_GetBool(r_drawXModels);
}

void R_DpvsCullCellStatics(const DpvsClipPlane *planes, int planeCount, const GfxCell *cell, int viewIndex)
{
    if (!cell->aabbTree || cell->aabbTreeCount <= 0)
        return;
    ASSERT(static_cast<unsigned>(viewIndex) < SCENE_VIEW_COUNT);
    // The walk's own plane counts stay within a portal's planes; a longer list is cut to them.
    planeCount = std::min(planeCount, static_cast<int>(DPVS_PORTAL_PLANES));
    DpvsClipPlane local[DPVS_PORTAL_PLANES];
    // A negative count would turn into a huge size here, so it is taken as zero.
    std::memcpy(local, planes, sizeof(DpvsClipPlane) * static_cast<size_t>(std::max(planeCount, 0)));
    alignas(16) float volumes[DPVS_MAX_OCCLUDERS][5][4];
    int numOccluders = 0;
    // Occluders apply to the camera view alone. The copy gives each cell its own volumes, since
    // the walk hands them on as writable.
    if (viewIndex == SCENE_VIEW_CAMERA) {
        numOccluders = std::min(dpvsGlob.numOccluders, static_cast<int>(DPVS_MAX_OCCLUDERS));
        std::memcpy(volumes, dpvsGlob.occluderPlanes, sizeof(volumes[0]) * static_cast<size_t>(numOccluders));
    }
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    CullTargets t{};
    t.smodelVis = dpvs.smodelVisData[viewIndex];
    t.surfaceVis = dpvs.surfaceVisData[viewIndex];
    t.smodelCount = t.smodelVis ? dpvs.smodelCount : 0;
    t.surfaceCount = t.surfaceVis ? dpvs.staticSurfaceCount : 0;
    t.sortedSurfIndex = dpvs.sortedSurfIndex;
    t.smodelInsts = dpvs.smodelInsts;
    t.surfaces = dpvs.surfaces;
    if (!t.sortedSurfIndex || !t.surfaces)
        t.surfaceCount = 0;
    if (!t.smodelInsts)
        t.smodelCount = 0;
    t.showTrees = Dvar_GetInt(r_showAabbTrees);
    t.showOccluders = Dvar_GetInt(r_showOccluders);
    CullAabbNode(t, cell->aabbTree[0], local, std::max(planeCount, 0), numOccluders, volumes);
}

void R_DpvsStaticCellsCmd(void *data)
{
    const DpvsCellCmd *cmd = static_cast<const DpvsCellCmd *>(data);
    ASSERT(cmd->type == 1);
    ASSERT(cmd->cachedCellCount);
    static const char *const kViewEvents[] = {"camera", "shadow0", "shadow1"};
    const char *viewEvent = cmd->viewIndex < 3 ? kViewEvents[cmd->viewIndex] : nullptr;
    for (int i = 0; i < cmd->cachedCellCount; ++i) {
        const PixNamedEventScope event(viewEvent);
        const uint32_t entry = dpvsGlob.cachedCells[cmd->first + i];
        const int frustumCount = DpvsCachedCell_FrustumPlaneCount(entry);
        ASSERT(frustumCount <= cmd->frustumPlaneCount);
        // Entries with frustum planes use the command's own list; the others point into the shared
        // child planes by their start index. The plane count comes from the entry in both cases.
        const DpvsClipPlane *planes =
            frustumCount ? cmd->planes : dpvsGlob.childPlanes + DpvsCachedCell_PlaneStart(entry);
        R_DpvsCullCellStatics(planes, DpvsCachedCell_PlaneCount(entry), &cmd->cells[DpvsCachedCell_Cell(entry)],
                              cmd->viewIndex);
    }
}
