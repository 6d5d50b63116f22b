/*
 * Fades light coronas in and out by how much of a small test quad at the light's position shows,
 * measured with a pair of occlusion queries. Each client view has its own state with two sets of
 * slots: probes, which try out coronas taken in turn from the world's list, and visible slots,
 * which hold those that have proved to be seen. RB_DrawCoronas drives it per view: fill free
 * probes, update and draw both sets, then free and promote slots. Query objects belong to the
 * slots, not to the coronas passing through them, and the quads go through the shared tess buffer,
 * which must be empty before each one.
 */
#include "gfx_d3d/rb_corona.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_draw2d.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

GfxCoronaState s_coronaStates[GFX_MAX_CLIENT_VIEWS];

namespace {

// Position in the world's corona list, shared by the states of all client views.
uint32_t s_coronaCursor;
int s_previousTime;
bool s_hasPreviousTime;

constexpr uint32_t kQueryColor = 0xFF000000u;
constexpr float kQuerySize = 5.0f;
// A full fade from 0 to 1 takes 100 ms; a 16 ms frame moves it by 0.16.
constexpr float kFadePerMs = 0.01f;
constexpr int kDefaultFrameTime = 10;

// Only slots in use count, since a freed slot keeps its old corona pointer.
bool Holds(const GfxCorona *slots, const GfxLightCorona *corona)
{
    for (int i = 0; i < GFX_CORONA_SLOT_COUNT; ++i) {
        if (slots[i].inUse && slots[i].corona == corona)
            return true;
    }
    return false;
}

// A colour channel as a byte; the world's values are not trusted to stay in range.
uint32_t ChannelByte(float value)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint32_t>(std::lrint(std::min(value, 1.0f) * 255.0f));
}

uint32_t CoronaColor(const GfxCorona *slot)
{
    const GfxLightCorona *c = slot->corona;
    // Alpha stays at 255; the fade dims the colour channels instead, with channel 0 in the lowest
    // byte.
    uint32_t color = 0xFF000000u;
    for (int k = 0; k < 3; ++k)
        color |= ChannelByte(c->color[k] * c->intensity * slot->fade) << (8 * k);
    return color;
}

int FrameTime(int now)
{
    // The first call, or a clock that has gone backwards, yields 10 ms rather than a meaningless
    // difference. The same time twice yields 0, which RB_UpdateAndDrawCorona treats as a case of
    // its own.
    const int frametime = s_hasPreviousTime && now >= s_previousTime ? now - s_previousTime : kDefaultFrameTime;
    s_previousTime = now;
    s_hasPreviousTime = true;
    return frametime;
}

void QueryPass(ID3D11Query *query, const GfxCorona *slot, const Material *material)
{
    RB_BeginQuery(query);
    if (RB_BeginTessPrimitive(material, TECHNIQUE_UNLIT, TESS_STATS_OCCLUSION, 4, 6))
        RB_CoronaQuad(slot, kQueryColor, kQuerySize, true);
    // The flush has to come before the query ends: a quad still waiting in tess would be drawn
    // later and not be counted.
    RB_FlushTess();
    RB_EndQuery(query);
}

void ReleaseQueries(GfxCorona &slot)
{
    for (int q = 0; q < GFX_CORONA_QUERY_SLOTS; ++q) {
        if (slot.query[q])
            slot.query[q]->Release();
        if (slot.queryMax[q])
            slot.queryMax[q]->Release();
        // Nulling the pointers lets CreateQueries fill them again and prevents a second release.
        slot.query[q] = slot.queryMax[q] = nullptr;
    }
}

void CreateQueries(GfxCorona &slot)
{
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_OCCLUSION, 0};
    for (int q = 0; q < GFX_CORONA_QUERY_SLOTS; ++q) {
        // Fills only empty entries, so a repeated call leaks nothing. A failed creation leaves
        // null, which RB_CoronaQueries reads as not visible.
        if (!slot.query[q] && FAILED(dx.device->CreateQuery(&desc, &slot.query[q])))
            slot.query[q] = nullptr;
        if (!slot.queryMax[q] && FAILED(dx.device->CreateQuery(&desc, &slot.queryMax[q])))
            slot.queryMax[q] = nullptr;
    }
}

void FreeOneHiddenVisible(GfxCoronaState &state)
{
    // Hidden coronas keep their slots until the set is full; then at most one is given up per
    // call, making room for a probe.
    if (state.visibleCount != GFX_CORONA_SLOT_COUNT)
        return;
    for (GfxCorona &slot : state.visible) {
        if (slot.inUse && slot.visibility <= 0.0f) {
            slot.inUse = 0;
            --state.visibleCount;
            return;
        }
    }
}

void SettleProbes(GfxCoronaState &state)
{
    for (GfxCorona &probe : state.probes) {
        if (state.visibleCount >= GFX_CORONA_SLOT_COUNT)
            return;
        // A probe is judged only once its time exceeds the limit. Until then it keeps its slot,
        // seen or not.
        if (!probe.inUse || probe.totalTime <= GFX_CORONA_PROBE_TIME)
            continue;
        if (probe.everVisible) {
            RB_PromoteCorona(&state, &probe);
        } else {
            probe.inUse = 0;
            --state.probeCount;
        }
    }
}

} // namespace

void R_CreateCoronaQueries()
{
    if (!dx.device)
        return;
    for (GfxCoronaState &state : s_coronaStates) {
        for (GfxCorona &slot : state.visible)
            CreateQueries(slot);
        for (GfxCorona &slot : state.probes)
            CreateQueries(slot);
    }
}

void R_ReleaseCoronaQueries()
{
    for (GfxCoronaState &state : s_coronaStates) {
        for (GfxCorona &slot : state.visible)
            ReleaseQueries(slot);
        for (GfxCorona &slot : state.probes)
            ReleaseQueries(slot);
    }
    s_hasPreviousTime = false;
    s_previousTime = 0;
    s_coronaCursor = 0;
}

int R_GetGpuCount()
{
    return r_multiGpu && Dvar_GetBool(r_multiGpu) ? 2 : 1;
}

void RB_ClearCoronaSlot(GfxCorona *slot)
{
    // The query pointers are carried across the reset; overwriting them would lose the objects
    // without releasing them.
    ID3D11Query *query[GFX_CORONA_QUERY_SLOTS];
    ID3D11Query *queryMax[GFX_CORONA_QUERY_SLOTS];
    std::copy(slot->query, slot->query + GFX_CORONA_QUERY_SLOTS, query);
    std::copy(slot->queryMax, slot->queryMax + GFX_CORONA_QUERY_SLOTS, queryMax);
    *slot = GfxCorona{};
    std::copy(query, query + GFX_CORONA_QUERY_SLOTS, slot->query);
    std::copy(queryMax, queryMax + GFX_CORONA_QUERY_SLOTS, slot->queryMax);
}

const GfxLightCorona *RB_PickNextWorldCorona(const GfxCoronaState *state)
{
    const uint32_t count = uint32_t(R_GetWorldCoronaCount());
    if (count == 0)
        return nullptr;
    // Steps before reading and wraps at the end: with 3 coronas and the cursor at 0, calls visit
    // 1, 2, 0. The comparison also brings a cursor left over from a longer list back into range.
    s_coronaCursor = s_coronaCursor + 1 >= count ? 0 : s_coronaCursor + 1;
    const GfxLightCorona *corona = R_GetWorldCorona(int(s_coronaCursor));
    // A corona already held gives null, but the cursor has still moved on, so the next call tries
    // another one.
    if (Holds(state->visible, corona) || Holds(state->probes, corona))
        return nullptr;
    return corona;
}

void RB_InitCoronaSlot(GfxCorona *slot, const GfxLightCorona *corona)
{
    slot->fade = 0.0f;
    slot->visibility = 0.0f;
    slot->reserved = 0;
    slot->everVisible = 0;
    // The slot's queries may still carry counts for its previous corona; clearing the flags keeps
    // those from being read as this one's.
    std::fill(slot->queryIssued, slot->queryIssued + GFX_CORONA_QUERY_SLOTS, uint8_t{0});
    slot->inUse = 1;
    slot->corona = corona;
    slot->totalTime = 0;
}

// Moves the probe into the first free visible slot and keeps both counts in step. Without a free
// slot nothing changes and the probe stays in use.
void RB_PromoteCorona(GfxCoronaState *state, GfxCorona *probe)
{
    for (GfxCorona &slot : state->visible) {
        if (slot.inUse)
            continue;
        slot.corona = probe->corona;
        slot.reserved = probe->reserved;
        slot.totalTime = probe->totalTime;
        slot.fade = probe->fade;
        slot.visibility = probe->visibility;
        slot.everVisible = probe->everVisible;
        // The query objects are not moved with the corona, so this slot must issue its own before
        // reading any result.
        std::fill(slot.queryIssued, slot.queryIssued + GFX_CORONA_QUERY_SLOTS, uint8_t{0});
        slot.inUse = 1;
        probe->inUse = 0;
        --state->probeCount;
        ++state->visibleCount;
        return;
    }
}

bool RB_AllocTessQuad(uint32_t color)
{
    // Callers write to vertices 0 to 3 directly, so the quad must be the first thing in the
    // buffer.
    if (tess.indexCount != 0 || tess.vertexCount != 0 || !RB_CheckTessOverflow(4, 6))
        return false;
    static const float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Positions are placeholders that RB_CoronaQuad overwrites; texture coordinates and colour are
    // final.
    for (int i = 0; i < 4; ++i)
        RB_SetTessVertex(&tess.verts[i], 0.0f, 0.0f, 0.0f, 1.0f, kTexCoords[i][0], kTexCoords[i][1], color);
    RB_AddQuadIndices(0);
    tess.vertexCount = 4;
    return true;
}

void RB_CoronaQuad(const GfxCorona *slot, uint32_t color, float size, bool forQuery)
{
    const GfxLightCorona *c = slot->corona;
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms3D;
    if (!view || !RB_AllocTessQuad(color))
        return;
    const float (*m)[4] = view->viewProjectionMatrix;
    float clip[4];
    for (int k = 0; k < 4; ++k)
        clip[k] = c->origin[0] * m[0][k] + c->origin[1] * m[1][k] + c->origin[2] * m[2][k] + m[3][k];
    const GfxViewport &viewport = gfxCmdBufSourceState.sceneViewport;
    const float aspect = viewport.width > 0 ? static_cast<float>(viewport.height) / viewport.width : 1.0f;
    // Narrowing the width by the viewport's aspect keeps the quad square on screen: at 1280x720 a
    // size of 5 gives hx 2.8125 and hy 5.
    const float hx = size * aspect;
    const float hy = size;
    const float corners[4][2] = {{hx, hy}, {hx, -hy}, {-hx, -hy}, {-hx, hy}};
    // With w near zero the division would blow up, so all corners fall on one point and the quad
    // covers nothing.
    const bool divide = std::fabs(clip[3]) > 0.001f;
    float distance = 0.0f;
    if (!forQuery) {
        for (int k = 0; k < 3; ++k)
            distance += (c->origin[k] - view->origin[k]) * (c->origin[k] - view->origin[k]);
        distance = std::sqrt(distance);
    }
    for (int i = 0; i < 4; ++i) {
        GfxVertex &v = tess.verts[i];
        // After the division this is a constant depth offset of -0.00005, whatever the distance.
        const float z = clip[2] - 0.00005f * clip[3];
        // The corner offset is added before dividing by w, so the quad shrinks with distance: hy 5
        // at w 100 becomes 0.05.
        v.xyzw[0] = divide ? (clip[0] + corners[i][0]) / clip[3] : 0.0f;
        v.xyzw[1] = divide ? (clip[1] + corners[i][1]) / clip[3] : 0.0f;
        v.xyzw[2] = divide ? z / clip[3] : 0.0f;
        // The position is already divided, so w is free to carry the distance from the view origin
        // for the drawn corona.
        v.xyzw[3] = forQuery ? 1.0f : distance;
    }
}

void RB_CoronaQueries(GfxCorona *slot)
{
    // One more query pair than GPUs is cycled through. With one GPU, frame 7 uses pair 1, last
    // issued in frame 5, which gives the device time to finish it.
    const int q = backEnd.frameCount % (R_GetGpuCount() + 1);
    ID3D11Query *query = slot->query[q];
    ID3D11Query *queryMax = slot->queryMax[q];
    if (!query || !queryMax) {
        slot->visibility = 0.0f;
        return;
    }
    // The old result must be read before the same query is begun again below.
    if (slot->queryIssued[q]) {
        const int passed = RB_GetQueryResult(query);
        const int max = RB_GetQueryResult(queryMax);
        // Visibility is the share of samples that passed: 30 of 120 gives 0.25. A failed read (-1)
        // or a count above the maximum keeps the previous value.
        if (passed >= 0 && max >= 0 && max >= passed)
            slot->visibility = max > 0 ? std::clamp(static_cast<float>(passed) / max, 0.0f, 1.0f) : 0.0f;
    }
    QueryPass(query, slot, RB_GetMaterial("$additive"));
    QueryPass(queryMax, slot, RB_GetMaterial("$additive_nodepth"));
    slot->queryIssued[q] = 1;
}

void RB_UpdateAndDrawCorona(int frametime, GfxCorona *slot, const Material *material)
{
    if (!slot->inUse)
        return;
    frametime = std::max(frametime, 0);
    slot->totalTime += frametime;
    if (frametime != 0) {
        const float step = frametime * kFadePerMs;
        // Moves towards the visibility by at most one step without overshooting: fade 0.9 with
        // step 0.16 stops at a visibility of 1.
        slot->fade = slot->fade < slot->visibility ? std::min(slot->fade + step, slot->visibility)
                                                   : std::max(slot->fade - step, slot->visibility);
    } else {
        slot->fade = slot->visibility;
    }
    if (slot->visibility > 0.0f)
        slot->everVisible = 1;
    // RB_CoronaQuad writes positions that are already projected, so no further view transform may
    // apply.
    R_SetIdentityViewMode();
    // Runs after the fade, so a newly read visibility first affects the fade on the next update.
    RB_CoronaQueries(slot);
    if (RB_BeginTessPrimitive(material, TECHNIQUE_UNLIT, TESS_STATS_OCCLUSION, 4, 6)) {
        const float radius = slot->corona->radius;
        // A radius that is not finite becomes 0, which collapses the quad to a point.
        RB_CoronaQuad(slot, CoronaColor(slot), std::isfinite(radius) ? radius : 0.0f, false);
    }
    RB_FlushTess();
}

void RB_DrawCoronas(int localClientNum)
{
    const PixNamedEventScope event("RB_DrawCoronas");
    if (R_IsStereo3DActive())
        return;
    if (localClientNum < 0 || localClientNum >= gfxCfg.maxClientViews || localClientNum >= GFX_MAX_CLIENT_VIEWS)
        return;
    const int frametime = FrameTime(gfxCmdBufSourceState.sceneDef.time);
    // Empties what earlier drawing left in tess; RB_AllocTessQuad would otherwise refuse the quad.
    RB_FlushTess();
    GfxCoronaState &state = s_coronaStates[localClientNum];
    if (state.probeCount < GFX_CORONA_SLOT_COUNT) {
        for (GfxCorona &probe : state.probes) {
            if (probe.inUse)
                continue;
            // Each free probe tries one candidate per call and stays free if that one is already
            // held.
            if (const GfxLightCorona *corona = RB_PickNextWorldCorona(&state)) {
                ++state.probeCount;
                RB_InitCoronaSlot(&probe, corona);
            }
        }
    }
    if (state.visibleCount == 0 && state.probeCount == 0)
        return;
    const Material *material = RB_GetMaterial("light_corona");
    for (GfxCorona &slot : state.visible)
        RB_UpdateAndDrawCorona(frametime, &slot, material);
    for (GfxCorona &slot : state.probes)
        RB_UpdateAndDrawCorona(frametime, &slot, material);
    // Freeing comes first so that a probe can be promoted into the vacated slot in the same frame.
    FreeOneHiddenVisible(state);
    SettleProbes(state);
}

void RB_BeginQuery(ID3D11Query *query)
{
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    if (dx.context && query)
        dx.context->Begin(query);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

void RB_EndQuery(ID3D11Query *query)
{
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    if (dx.context && query)
        dx.context->End(query);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// Waits until the device has the result. Returns the sample count, or -1 on failure or without a
// context or query.
int RB_GetQueryResult(ID3D11Query *query)
{
    uint64_t pixels = 0;
    for (;;) {
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        // Flags of 0 let GetData flush pending commands, without which the wait might not end. The
        // lock is dropped between polls so other threads can use the context.
        const HRESULT hr = dx.context && query ? dx.context->GetData(query, &pixels, sizeof(pixels), 0) : E_FAIL;
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
        if (hr == S_FALSE) {
            std::this_thread::yield();
            continue;
        }
        if (FAILED(hr))
            return -1;
        // Keeping 31 bits means a count can't turn negative and be taken for the failure value.
        return static_cast<int>(static_cast<uint32_t>(pixels) & 0x7FFFFFFFu);
    }
}
