/*
 * Runs a fixed pool of occlusion-query slots and, apart from that, an in-place sort of 64-bit
 * keys. A caller takes a handle, may move its origin, and polls a visibility fraction that
 * RB_DrawOcclusionQueries keeps up to date by drawing one sprite per slot and reading what the
 * same query object counted earlier. Slots without a query object estimate the fraction from the
 * sprite's overlap with the viewport. The pool must be created first, since allocation and drawing
 * do nothing until both of its flags are set.
 */
#include "gfx_d3d/rb_occlusion.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_draw2d.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

GfxOcclusionQuery occlusionQueryArray[RB_OCCLUSION_QUERY_LIMIT];

namespace {

bool s_occlusionQueriesInited;
bool s_occlusionQueriesAllocated;

constexpr uint32_t kSpriteColor = 0xFF000000u;
constexpr uint32_t kDebugColor = 0xFFFF00FFu;
constexpr int kSortStackDepth = 30;
constexpr float kSpritePixels = RB_OCCLUSION_SPRITE_PIXELS;
constexpr int kSelectionSortSize = 8;

// RB_OCCLUSION_QUERY_NONE lies above the limit, so a failed allocation is refused here without a
// separate test.
bool ValidHandle(int handle)
{
    return handle >= 0 && handle < RB_OCCLUSION_QUERY_LIMIT && occlusionQueryArray[handle].enabled;
}

// Clip position of a world point through the 3-D view the scene set up.
void ProjectPoint(const float point[3], float out[4])
{
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms3D;
    const float (*m)[4] = view ? view->viewProjectionMatrix : gfxCmdBufSourceState.viewParms.viewProjectionMatrix;
    // Points are row vectors with an implied w of 1, so row 3 of the matrix is the translation.
    for (int k = 0; k < 4; ++k)
        out[k] = point[0] * m[0][k] + point[1] * m[1][k] + point[2] * m[2][k] + m[3][k];
}

void SpriteCenter(const GfxOcclusionQuery &entry, float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = entry.origin[k];
    // The shift by the radius puts the sprite on the near side of a sphere around the origin.
    // Without a 3-D view the origin itself is used.
    if (!entry.placeNearViewer)
        return;
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms3D;
    if (!view)
        return;
    // Toward the viewer: against the view's forward axis.
    for (int k = 0; k < 3; ++k)
        out[k] -= view->axis[0][k] * entry.radius;
}

float ViewportSize(int axis)
{
    const GfxViewport &viewport = gfxCmdBufSourceState.sceneViewport;
    const int size = axis == 0 ? viewport.width : viewport.height;
    // The fallback of 1 keeps the callers' divisions finite.
    return size > 0 ? static_cast<float>(size) : 1.0f;
}

// The 16x16-pixel square around the projected centre, divided through for identity mode.
void AddSpriteQuad(const GfxOcclusionQuery &entry, uint32_t color)
{
    float center[3];
    SpriteCenter(entry, center);
    float clip[4];
    ProjectPoint(center, clip);
    // Clip space is 2 units wide, so 8 pixels to each side are 16 / width units. At width 1280
    // that is 0.0125, or 8 of the 640 pixels in each half. Multiplying by w cancels the later
    // divide and keeps the sprite the same size at every distance.
    const float hx = kSpritePixels / ViewportSize(0) * clip[3];
    const float hy = kSpritePixels / ViewportSize(1) * clip[3];
    // Scaled by w as well, so the depth offset is a constant 0.00005 after the divide.
    const float z = clip[2] + 0.00005f * clip[3];
    const float corners[4][2] = {{clip[0] - hx, clip[1] + hy}, {clip[0] + hx, clip[1] + hy},
                                 {clip[0] + hx, clip[1] - hy}, {clip[0] - hx, clip[1] - hy}};
    static const float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int base = tess.vertexCount;
    // With w near 0 all four corners collapse to one point, which covers no pixels, instead of
    // dividing by a tiny number.
    const bool divide = std::fabs(clip[3]) > 0.001f;
    for (int i = 0; i < 4; ++i) {
        const float inv = divide ? 1.0f / clip[3] : 0.0f;
        RB_SetTessVertex(&tess.verts[base + i], corners[i][0] * inv, corners[i][1] * inv, z * inv, 1.0f,
                         kTexCoords[i][0], kTexCoords[i][1], color);
    }
    tess.vertexCount += 4;
    RB_AddQuadIndices(base);
}

bool BeginSprite(const Material *material)
{
    return RB_BeginTessPrimitive(material, TECHNIQUE_UNLIT, TESS_STATS_OCCLUSION, 4, 6);
}

// Without query objects: the share of the pixel box left on the screen.
void MeasureScreenArea(GfxOcclusionQuery &entry)
{
    float center[3];
    SpriteCenter(entry, center);
    float clip[4];
    ProjectPoint(center, clip);
    // Written as a negation so that a NaN w also counts as not visible, along with points at or
    // behind the viewer.
    if (!(clip[3] > 0.0f)) {
        entry.visibility = 0.0f;
        return;
    }
    const float width = ViewportSize(0);
    const float height = ViewportSize(1);
    const float px = (clip[0] / clip[3] * 0.5f + 0.5f) * width;
    const float py = (0.5f - clip[1] / clip[3] * 0.5f) * height;
    const float half = kSpritePixels * 0.5f;
    // The box is clipped to the viewport on each axis. A centre on the left edge, px = 0, keeps 8
    // of 16 columns, so with all rows inside the visibility is 8 * 16 / 256 = 0.5.
    const float w = std::max(0.0f, std::min(px + half, width) - std::max(px - half, 0.0f));
    const float h = std::max(0.0f, std::min(py + half, height) - std::max(py - half, 0.0f));
    const float area = w * h / (kSpritePixels * kSpritePixels);
    entry.visibility = std::isfinite(area) ? std::clamp(area, 0.0f, 1.0f) : 0.0f;
    if (entry.visibility != 0.0f)
        entry.areaPending = 0;
}

void ReadResult(GfxOcclusionQuery &entry, ID3D11Query *query)
{
    const int drawn = RB_GetQueryResult(query);
    // A negative result carries no count. Marking it invalid leaves the previous visibility in
    // place, so callers don't see a false drop to 0.
    if (drawn < 0)
        entry.resultInvalid = 1;
    const int expected = R_OcclusionSpriteSamples();
    float fraction = 0.0f;
    if (expected > 0) {
        if (drawn > expected) {
            entry.resultInvalid = 1;
            R_WarnOncePerFrame(R_WARN_OCCLUSION_SAMPLES, drawn, expected);
        }
        // With four samples per pixel 1024 are expected, so 512 drawn gives 0.5.
        fraction = std::min(static_cast<float>(drawn) / static_cast<float>(expected), 1.0f);
    } else {
        entry.resultInvalid = 1;
    }
    if (!entry.resultInvalid)
        entry.visibility = fraction;
    // The mark applies to this reading only; the next one is judged afresh.
    entry.resultInvalid = 0;
}

void DrawQuery(GfxOcclusionQuery &entry, int pair)
{
    ID3D11Query *query = entry.query[pair];
    // No query object exists without a device or when its creation failed.
    if (!query) {
        MeasureScreenArea(entry);
        return;
    }
    // The debug sprite is drawn outside any query, so visibility stays at its last value while
    // this is on.
    if (r_occQueryDebug && Dvar_GetBool(r_occQueryDebug)) {
        if (BeginSprite(RB_GetMaterial("white")))
            AddSpriteQuad(entry, kDebugColor);
        RB_FlushTess();
        return;
    }
    if (!BeginSprite(RB_GetMaterial("$additive")))
        return;
    AddSpriteQuad(entry, kSpriteColor);
    // The old count has to be read before RB_BeginQuery restarts the same object. The issued flag
    // keeps a query that was never issued for this owner from being read.
    if (entry.issued[pair])
        ReadResult(entry, query);
    RB_BeginQuery(query);
    // The sprite is only queued until this flush, which therefore has to sit between begin and end
    // for its samples to be counted.
    RB_FlushTess();
    RB_EndQuery(query);
    entry.issued[pair] = 1;
}

void SelectionSort(uint64_t *keys, int count)
{
    // Each round moves the largest remaining key to the end. Counts of 0 and 1, which partitioning
    // can produce, fall straight through.
    for (int end = count - 1; end > 0; --end) {
        int largest = 0;
        for (int i = 1; i <= end; ++i) {
            if (keys[i] > keys[largest])
                largest = i;
        }
        std::swap(keys[largest], keys[end]);
    }
}

// Partitions around the middle key (moved to the front); the pivot's final index.
int Partition(uint64_t *keys, int count)
{
    // Taking the middle key splits input that is already sorted about evenly.
    std::swap(keys[0], keys[count / 2]);
    const uint64_t pivot = keys[0];
    int last = 0;
    // Keys 1 to last are below the pivot, and those after last up to i are not. {4, 9, 5, 2, 7}
    // takes 5 as pivot and ends as {2, 4, 5, 9, 7}, returning 2.
    for (int i = 1; i < count; ++i) {
        if (keys[i] < pivot)
            std::swap(keys[++last], keys[i]);
    }
    std::swap(keys[0], keys[last]);
    return last;
}

} // namespace

void R_CreateOcclusionQueries()
{
    // A second call must not reset the entries, which would lose the query objects they own.
    if (s_occlusionQueriesInited)
        return;
    for (GfxOcclusionQuery &entry : occlusionQueryArray) {
        entry = GfxOcclusionQuery{};
        // The pool still becomes ready without a device; its slots then use the screen-area
        // estimate.
        if (!dx.device)
            continue;
        const D3D11_QUERY_DESC desc = {D3D11_QUERY_OCCLUSION, 0};
        for (ID3D11Query *&query : entry.query) {
            if (FAILED(dx.device->CreateQuery(&desc, &query)))
                query = nullptr;
        }
    }
    s_occlusionQueriesInited = true;
    s_occlusionQueriesAllocated = true;
}

void R_ReleaseOcclusionQueries()
{
    Sys_EnterCriticalSection(CRITSECT_OCCLUSION_QUERY);
    for (GfxOcclusionQuery &entry : occlusionQueryArray) {
        for (ID3D11Query *query : entry.query) {
            if (query)
                query->Release();
        }
        // Clearing the entry drops the released pointers and also invalidates handles that callers
        // still hold.
        entry = GfxOcclusionQuery{};
    }
    s_occlusionQueriesInited = false;
    s_occlusionQueriesAllocated = false;
    Sys_LeaveCriticalSection(CRITSECT_OCCLUSION_QUERY);
}

bool R_OcclusionQueriesReady()
{
    return s_occlusionQueriesInited && s_occlusionQueriesAllocated;
}

int R_AllocOcclusionQuery(int localClientNum, const float *origin, int placeNearViewer, float radius)
{
    if (!R_OcclusionQueriesReady())
        return RB_OCCLUSION_QUERY_NONE;
    // Finding a free slot and claiming it must be one step, or two callers could get the same
    // handle.
    Sys_EnterCriticalSection(CRITSECT_OCCLUSION_QUERY);
    int handle = RB_OCCLUSION_QUERY_NONE;
    for (int i = 0; i < RB_OCCLUSION_QUERY_LIMIT; ++i) {
        GfxOcclusionQuery &entry = occlusionQueryArray[i];
        if (entry.enabled)
            continue;
        // The query objects are not touched here: they belong to the slot and outlive its owners.
        entry.enabled = 1;
        entry.resultInvalid = 0;
        entry.placeNearViewer = static_cast<uint8_t>(placeNearViewer);
        entry.hasOrigin = origin ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            entry.origin[k] = origin ? origin[k] : 0.0f;
        entry.radius = std::isfinite(radius) ? radius : 0.0f;
        // A new owner reads 0 until the first measurement is in.
        entry.visibility = 0.0f;
        entry.localClientNum = localClientNum;
        entry.areaPending = 0;
        // Without this reset the new owner would receive the count of the previous one's sprite.
        entry.issued[0] = entry.issued[1] = 0;
        handle = i;
        break;
    }
    Sys_LeaveCriticalSection(CRITSECT_OCCLUSION_QUERY);
    if (handle == RB_OCCLUSION_QUERY_NONE)
        R_WarnOncePerFrame(R_WARN_MAX_OCCLUSION_QUERIES, RB_OCCLUSION_QUERY_LIMIT);
    return handle;
}

bool R_IsOcclusionQueryAllocated(int handle)
{
    return ValidHandle(handle);
}

void R_FreeOcclusionQuery(int handle)
{
    Sys_EnterCriticalSection(CRITSECT_OCCLUSION_QUERY);
    if (ValidHandle(handle))
        occlusionQueryArray[handle].enabled = 0;
    Sys_LeaveCriticalSection(CRITSECT_OCCLUSION_QUERY);
}

void R_SetOcclusionQueryOrigin(int handle, const float origin[3])
{
    if (!ValidHandle(handle) || !origin)
        return;
    GfxOcclusionQuery &entry = occlusionQueryArray[handle];
    for (int k = 0; k < 3; ++k)
        entry.origin[k] = origin[k];
    // This also makes a slot that was allocated without an origin eligible for drawing.
    entry.hasOrigin = 1;
}

float R_GetOcclusionQueryVisibility(int handle)
{
    return ValidHandle(handle) ? occlusionQueryArray[handle].visibility : 0.0f;
}

void R_CountOcclusionQueries(int *outMax, int *outUsed)
{
    int used = 0;
    for (const GfxOcclusionQuery &entry : occlusionQueryArray)
        used += entry.enabled ? 1 : 0;
    *outMax = RB_OCCLUSION_QUERY_LIMIT;
    *outUsed = used;
}

int R_OcclusionSpriteSamples()
{
    const int samples = dx.multiSampleCount > 0 ? dx.multiSampleCount : 1;
    return RB_OCCLUSION_SPRITE_PIXELS * RB_OCCLUSION_SPRITE_PIXELS * samples;
}

void RB_DrawOcclusionQueries(int localClientNum)
{
    const PixNamedEventScope event("RB_DrawOcclusionQueries");
    if (!R_OcclusionQueriesReady() || !rgp.world || localClientNum < 0 || localClientNum >= gfxCfg.maxClientViews)
        return;
    // AddSpriteQuad emits positions that are already projected and divided, so no view transform
    // may be applied to them again.
    R_SetIdentityViewMode();
    // The two query objects of a slot take turns by frame parity, giving the device time to
    // finish. Frame 10 reads the object last issued in frame 8 at the latest, then issues it
    // again.
    const int pair = backEnd.frameCount & 1;
    for (GfxOcclusionQuery &entry : occlusionQueryArray) {
        if (!entry.enabled || entry.localClientNum != localClientNum || !entry.hasOrigin)
            continue;
        DrawQuery(entry, pair);
        RB_FlushTess();
    }
}

void R_SortDrawSurfKeys(uint64_t *keys, int count)
{
    if (!keys || count < 2)
        return;
    struct Range {
        uint64_t *keys;
        int count;
    };
    // The range worked on at least halves with every push, and ranges of up to 8 keys are not
    // split, so 30 slots are enough for any int count.
    Range stack[kSortStackDepth];
    int depth = 0;
    Range range = {keys, count};
    for (;;) {
        if (range.count <= kSelectionSortSize) {
            SelectionSort(range.keys, range.count);
            if (depth == 0)
                return;
            range = stack[--depth];
            continue;
        }
        const int pivot = Partition(range.keys, range.count);
        // The pivot is already in its final place and belongs to neither side, so the ranges
        // shrink even when all keys are equal.
        Range low = {range.keys, pivot};
        Range high = {range.keys + pivot + 1, range.count - pivot - 1};
        if (low.count > high.count)
            std::swap(low, high);
        // The smaller side first; the larger waits (its depth stays below log2 of the count).
        stack[depth++] = high;
        range = low;
    }
}
