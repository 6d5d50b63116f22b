/*
 * Turns the active effects of one view into sprites, particle clouds and trails, spread over
 * worker jobs. Queuing a draw clears the shared buffers, starts setup jobs that cull elements and
 * mark the survivors, then queues the fx_draw job. That job waits for the setup, reserves room for
 * what survived, starts the geometry jobs, adds the draw surfaces while they run, and waits for
 * them. These waits, and one common walk over the drawn elements, keep surfaces and geometry in
 * step. The fx_draw callback must be bound before a draw is queued.
 */
#include "EffectsCore/fx_draw.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_placement.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/rb_occlusion.h"
#include "glass/glass_client.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

// One set serves all clients and views, so a queued draw has to be finished before
// FX_QueueDrawEffects resets the set for the next.
FxDrawBuffers s_drawBuffers;

struct FxElemSetupCmd {
    FxSystem *system;
    int32_t first; // active-list positions, inclusive
    int32_t last;
    FxDrawBuffers *buffers;
    int32_t drawTime;
    int32_t viewIndex;
};

struct FxGeoCmd {
    FxSystem *system;
    int32_t first; // entries, inclusive
    int32_t last;
    FxDrawBuffers *buffers;
    int32_t drawTime;
    int32_t viewIndex;
};

int ElemSetupBody(jqBatch *batch);
int SpriteGeoBody(jqBatch *batch);
int TrailGeoBody(jqBatch *batch);
int GenerateVertsBody(jqBatch *batch);

// Begins and ends the command with no work between. fx_alloc and fx_add_surfs use it; reserving
// room and adding surfaces happen inside DrawSpriteElems.
int EmptyBody(jqBatch *batch)
{
    void *data = Com_WorkerCmdBegin(batch, batch->Module->Name);
    Com_WorkerCmdEnd(batch, data, true);
    return JQ_BATCH_DONE;
}

jqModule fx_elemsetupModule = {"fx_elemsetup", 0, ElemSetupBody, 0, {}};
jqModule fx_draw_sprite_geoModule = {"fx_draw_sprite_geo", 0, SpriteGeoBody, 0, {}};
jqModule fx_draw_trail_geoModule = {"fx_draw_trail_geo", 0, TrailGeoBody, 0, {}};
jqModule fx_allocModule = {"fx_alloc", 0, EmptyBody, 0, {}};
jqModule fx_add_surfsModule = {"fx_add_surfs", 0, EmptyBody, 0, {}};

// What fx_draw ran before FX_BindDrawWorker replaced it, kept so that FX_UnbindDrawWorker can put
// it back.
struct {
    bool bound;
    jqBatchCallback idleCallback;
    int32_t idleDataSize;
} s_drawBinding;

// Positions keep counting past the table and are wrapped here by the mask, which needs
// FX_EFFECT_LIMIT to be a power of two. With 1024 slots, position 1030 reads slot 6.
FxEffect *EffectAt(FxSystem *system, int position)
{
    return FX_EffectFromHandle(system, system->shared->allEffectHandles[position & (FX_EFFECT_LIMIT - 1)]);
}

const FxElemDef *ElemDefOf(const FxEffect *effect, const FxElem *elem)
{
    return effect->def->elemDefs + elem->defIndex;
}

// Definitions and element lists come from our own pools; a definition index past the effect's
// definitions or a self-linked element is skipped rather than read through.
bool ElemUsable(const FxEffect *effect, const FxElem *elem, uint16_t handle)
{
    // Either failure ends the caller's walk of that list: a self link would loop forever, and a
    // bad index has no definition to read.
    const bool ok = elem->defIndex < FX_EffectElemDefCount(effect->def) && elem->nextElemHandleInEffect != handle;
    ASSERT(ok);
    return ok;
}

// Moves the effect's fade towards the visibility its occlusion query reports, or towards 1 when it
// has no valid query. With a fade-in of 200 ms and a 16 ms frame the step is 0.08, so 0.5 becomes
// 0.58, and 0.95 stops at a target of 1.
void UpdateOcclusionFade(FxSystem *system, FxEffect *effect)
{
    float target = 1.0f;
    const int query = effect->occlusionQueryHandle;
    if (query >= 0 && query < RB_OCCLUSION_QUERY_LIMIT) {
        R_SetOcclusionQueryOrigin(query, effect->frameNow.origin);
        target = R_GetOcclusionQueryVisibility(query);
    }
    const float frame = static_cast<float>(std::max(system->msecDraw, 0));
    const FxEffectDef *def = effect->def;
    float &fade = effect->occlusionQueryFade;
    const int fadeTime = target > fade ? def->occlusionQueryFadeIn : def->occlusionQueryFadeOut;
    // A fade time of 0 or less means an immediate jump, and the test keeps a zero divisor out of
    // the step below.
    if (fadeTime <= 0) {
        fade = target;
        return;
    }
    const float step = frame / static_cast<float>(fadeTime);
    fade = target > fade ? std::min(target, fade + step) : std::max(target, fade - step);
}

// Sets up and culls one class list; the number kept.
uint32_t SetupElemClass(FxSystem *system, FxEffect *effect, int elemClass, const FxElemSetupCmd *cmd)
{
    const uint16_t first = effect->firstElemHandle[elemClass];
    if (first == FX_HANDLE_NONE)
        return 0;
    FxDrawState draw;
    FX_InitDrawState(&draw, system, cmd->viewIndex, cmd->drawTime);
    draw.effect = effect;
    // The fade moves by the frame's time once a frame, with the main view; the extra camera
    // draws with it as it stands.
    if (elemClass == FX_ELEM_CLASS_SPRITE && cmd->viewIndex == 0)
        UpdateOcclusionFade(system, effect);
    const bool hideSuperflares = fx_hide_superflare && Dvar_GetBool(fx_hide_superflare);
    uint32_t kept = 0;
    for (uint16_t handle = first; handle != FX_HANDLE_NONE;) {
        FxElem *elem = FX_ElemFromHandle(system, handle);
        const uint16_t self = handle;
        handle = elem->nextElemHandleInEffect;
        if (!ElemUsable(effect, elem, self))
            break;
        const FxElemDef *elemDef = ElemDefOf(effect, elem);
        if ((hideSuperflares && (elemDef->flags & FX_ELEM_IS_SUPERFLARE)) || !elemDef->visualCount)
            continue;
        FxElemDrawState state;
        if (!FX_SetupAndCullElem(&draw, elem, &state))
            continue;
        const int index = FX_ElemHandleToIndex(self);
        if (index < 0 || index >= FX_ELEM_LIMIT)
            continue;
        // Jobs on different effects can mark elements in the same 32-bit word, so the bit is set
        // atomically. Element 70 is bit 6 of word 2. Readers look at bit and state only after
        // DrawSpriteElems has waited for the setup jobs, so the state may be stored after its bit.
        std::atomic_ref<uint32_t>(cmd->buffers->elemDrawBits[index >> 5]).fetch_or(1u << (index & 31));
        cmd->buffers->elemDrawState[index] = state;
        ++kept;
    }
    return kept;
}

void RunElemSetup(const FxElemSetupCmd *cmd)
{
    // A negative stamp gives no time to draw at; FX_GenerateVerts skips its steps on the same
    // condition.
    if (cmd->drawTime < 0)
        return;
    FxSystem *system = cmd->system;
    FX_BeginIteratingOverEffects(system);
    for (int position = cmd->first; position - cmd->last <= 0; ++position) {
        FxEffect *effect = EffectAt(system, position);
        if (effect->cullBits & (1u << cmd->viewIndex))
            continue;
        if (cmd->viewIndex == 1 && (effect->effectFlags & FX_EFFECT_HIDDEN_IN_EXTRACAM))
            continue;
        // The sprite pass also moves the occlusion fade, so running it first means the clouds are
        // set up after this frame's change.
        const uint32_t sprites = SetupElemClass(system, effect, FX_ELEM_CLASS_SPRITE, cmd);
        const uint32_t clouds = SetupElemClass(system, effect, FX_ELEM_CLASS_CLOUD, cmd);
        if (!sprites && !clouds)
            continue;
        // Jobs run side by side, and each takes slots of its own by the atomic add. The slots
        // therefore fill in no fixed order, which DrawSpriteElems sorts out later.
        const int slot = std::atomic_ref<int32_t>(cmd->buffers->countInfoCount).fetch_add(1);
        ASSERT_MSG(slot < FX_EFFECT_LIMIT, "(countInfoIndex < 1024)");
        if (slot >= FX_EFFECT_LIMIT)
            continue;
        cmd->buffers->countInfo[slot] = {position, clouds, sprites};
    }
    FX_EndIteratingOverEffects(system);
}

int ElemSetupBody(jqBatch *batch)
{
    auto *cmd = static_cast<FxElemSetupCmd *>(Com_WorkerCmdBegin(batch, "fx_elemsetup"));
    RunElemSetup(cmd);
    Com_WorkerCmdEnd(batch, cmd, true);
    return JQ_BATCH_DONE;
}

// Reads the bit that SetupElemClass set, with the same split into word and bit. The index is
// written out before the range test, so the caller may use it for array access only when the
// result is true.
bool ElemDrawn(const FxDrawBuffers *buffers, uint16_t handle, int *outIndex)
{
    const int index = FX_ElemHandleToIndex(handle);
    *outIndex = index;
    if (index < 0 || index >= FX_ELEM_LIMIT)
        return false;
    return std::atomic_ref<const uint32_t>(buffers->elemDrawBits[index >> 5]).load() & (1u << (index & 31));
}

// Walks the drawn elements of one class list, at most limit of them.
template <typename Fn>
void ForEachDrawnElem(FxSystem *system, const FxDrawBuffers *buffers, FxEffect *effect, int elemClass, int limit,
                      Fn &&fn)
{
    // n counts drawn elements, not visited ones, and is the element's place in the effect's
    // reservation. The sprite geometry jobs and AddSpriteDrawSurfs both walk through here with the
    // same limits, so an element gets the same n in both as long as list and bits stay unchanged.
    // If the second and fourth elements of a list are drawn, they get n 0 and 1. A limit of 0,
    // left by a failed reservation, visits nothing.
    int n = 0;
    for (uint16_t handle = effect->firstElemHandle[elemClass]; handle != FX_HANDLE_NONE && n < limit;) {
        FxElem *elem = FX_ElemFromHandle(system, handle);
        const uint16_t self = handle;
        handle = elem->nextElemHandleInEffect;
        if (!ElemUsable(effect, elem, self))
            return;
        int index;
        if (!ElemDrawn(buffers, self, &index))
            continue;
        fn(elem, index, n);
        ++n;
    }
}

constexpr int kSuperflareCounters = 8;

void RunSpriteGeo(const FxGeoCmd *cmd)
{
    FxSystem *system = cmd->system;
    FxDrawBuffers *buffers = cmd->buffers;
    for (int i = cmd->first; i <= cmd->last; ++i) {
        const FxElemDrawEntry &entry = buffers->elemDraw[i];
        FxDrawState draw;
        FX_InitDrawState(&draw, system, cmd->viewIndex, cmd->drawTime);
        draw.effect = entry.effect;
        draw.usePreAllocatedResource = 1;
        // Each of the first definitions counts its superflares; the rest share the last counter.
        uint8_t superflareCounts[kSuperflareCounters] = {};
        ForEachDrawnElem(system, buffers, entry.effect, FX_ELEM_CLASS_SPRITE, entry.numCodeMeshAlloc,
                         [&](FxElem *elem, int index, int n) {
                             // A sprite has 4 vertices and 6 indices, so the third drawn one, n =
                             // 2, starts at index 12 and vertex 8 of the effect's reservation.
                             draw.indices = entry.indices + 6 * n;
                             draw.baseVertex = static_cast<uint16_t>(entry.baseVertex + 4 * n);
                             const int counter = std::min<int>(elem->defIndex, kSuperflareCounters - 1);
                             draw.superflareIndex = superflareCounts[counter]++;
                             FxElemDrawState &state = buffers->elemDrawState[index];
                             // Set again because the state was copied out of a local in
                             // SetupElemClass; it now follows the sample of the buffered state.
                             state.sampleRead = state.sample;
                             FX_DrawElemGeometry(&draw, elem, &state);
                         });
        ForEachDrawnElem(system, buffers, entry.effect, FX_ELEM_CLASS_CLOUD, entry.numParticleCloudAlloc,
                         [&](FxElem *elem, int index, int n) {
                             // Only the first cloud index is stored, so the clouds of one effect
                             // have to be numbered consecutively.
                             draw.cloudIndex = entry.firstParticleCloudIndex + n;
                             FxElemDrawState &state = buffers->elemDrawState[index];
                             state.sampleRead = state.sample;
                             FX_DrawElemGeometry(&draw, elem, &state);
                         });
    }
}

int SpriteGeoBody(jqBatch *batch)
{
    auto *cmd = static_cast<FxGeoCmd *>(Com_WorkerCmdBegin(batch, "fx_draw_sprite_geo"));
    RunSpriteGeo(cmd);
    Com_WorkerCmdEnd(batch, cmd, true);
    return JQ_BATCH_DONE;
}

void RunTrailGeo(const FxGeoCmd *cmd)
{
    FxSystem *system = cmd->system;
    FxDrawBuffers *buffers = cmd->buffers;
    for (int i = cmd->first; i <= cmd->last; ++i) {
        FxDrawState draw;
        FX_InitDrawState(&draw, system, cmd->viewIndex, cmd->drawTime);
        // Entry i means the same effect in the handles, the needs and the allocations, since
        // ReserveTrailGeometry fills them in step.
        draw.effect = FX_EffectFromHandle(system, buffers->trailEffectHandles[i]);
        draw.usePreAllocatedResource = 1;
        draw.indices = buffers->trailAlloc.effects[i].indices;
        draw.baseVertex = buffers->trailAlloc.effects[i].baseVertex;
        draw.elemResource_u.trail = {buffers->trailRequired[i].vertexCount, buffers->trailRequired[i].indexCount, 0,
                                     0};
        FX_DrawEffectTrails(system, &draw);
    }
}

int TrailGeoBody(jqBatch *batch)
{
    auto *cmd = static_cast<FxGeoCmd *>(Com_WorkerCmdBegin(batch, "fx_draw_trail_geo"));
    RunTrailGeo(cmd);
    Com_WorkerCmdEnd(batch, cmd, true);
    return JQ_BATCH_DONE;
}

// ---- fx_draw ----

void ReserveSpriteGeometry(FxSystem *system, FxDrawBuffers *buffers)
{
    FX_BeginIteratingOverEffects(system);
    for (int i = 0; i < buffers->countInfoCount; ++i) {
        const FxCountInfo &info = buffers->countInfo[i];
        FxElemDrawEntry &entry = buffers->elemDraw[i];
        // Clearing first makes a failed reservation read as zero elements, which the later walks
        // then skip.
        entry = {};
        entry.effect = EffectAt(system, info.effectIndex);
        const uint32_t c = info.spriteCount;
        uint16_t base;
        uint16_t *indices;
        // Both reservations must succeed before the count is set; 5 sprites ask for 20 vertices
        // and 30 indices. On failure the effect's sprites are left out of this draw, while its
        // clouds are still tried.
        if (c && R_ReserveCodeMeshVerts(int(4 * c), &base) && R_ReserveCodeMeshIndices(int(6 * c), &indices)) {
            entry.baseVertex = base;
            entry.indices = indices;
            entry.numCodeMeshAlloc = static_cast<uint16_t>(c);
        }
        for (uint32_t n = 0; n < info.cloudCount; ++n) {
            const int cloud = R_AllocParticleCloud();
            if (cloud < 0)
                break;
            if (!n)
                entry.firstParticleCloudIndex = static_cast<uint16_t>(cloud);
            ++entry.numParticleCloudAlloc;
        }
    }
    FX_EndIteratingOverEffects(system);
}

// Works in three passes: collect the effects with trails, drop those that need no geometry, then
// reserve room for the rest in order. The trail geometry jobs start only after this, when handles,
// needs and allocations are final.
void ReserveTrailGeometry(FxSystem *system, FxDrawBuffers *buffers, int drawTime)
{
    FX_BeginIteratingOverEffects(system);
    FxSystemShared *shared = system->shared;
    int withTrails = 0;
    {
        const PixNamedEventScope event("FX_FindAllTrailEffects");
        const int last = shared->firstNewEffect.load();
        for (int position = shared->firstActiveEffect.load(); position != last; ++position) {
            FxEffect *effect = EffectAt(system, position);
            if (effect->firstTrailHandle == FX_HANDLE_NONE)
                continue;
            ASSERT(withTrails < FX_EFFECT_LIMIT);
            buffers->trailEffectHandles[withTrails++] = FX_EffectToHandle(system, effect);
        }
    }
    int found = 0;
    {
        const PixNamedEventScope event("trail required resource");
        // Kept in place: the write position never passes the read position.
        for (int i = 0; i < withTrails; ++i) {
            const uint16_t handle = buffers->trailEffectHandles[i];
            const FxTrailNeeds needs =
                FX_EffectTrailNeeds(system, FX_EffectFromHandle(system, handle), drawTime, buffers->trailAlloc.trails);
            if (!needs.vertexCount && !needs.indexCount)
                continue;
            // With effects A, B and C where B needs nothing, A and C end in entries 0 and 1, with
            // their needs at the same entries.
            buffers->trailEffectHandles[found] = handle;
            buffers->trailRequired[found] = needs;
            ++found;
        }
    }
    int reserved = 0;
    {
        const PixNamedEventScope event("trail alloc resource");
        // The first reservation that fails ends the pass, and trailEffectCount then cuts off that
        // effect and those after it: if the third of five fails, two are drawn.
        for (; reserved < found; ++reserved) {
            FxTrailAllocEntry &alloc = buffers->trailAlloc.effects[reserved];
            const FxTrailNeeds &needs = buffers->trailRequired[reserved];
            alloc = {};
            if (needs.vertexCount && !R_ReserveCodeMeshVerts(needs.vertexCount, &alloc.baseVertex))
                break;
            if (needs.indexCount && !R_ReserveCodeMeshIndices(needs.indexCount, &alloc.indices))
                break;
        }
    }
    buffers->trailEffectCount = reserved;
    FX_EndIteratingOverEffects(system);
}

template <typename CountFn>
void QueueGeoBatches(WorkerCmdType *type, int count, int limit, CountFn &&countOf, const FxGeoCmd &base)
{
    // A batch closes with the item that takes its sum over the limit, so it can exceed the limit
    // by part of that item; a sum equal to the limit stays open. With a limit of 100 and counts
    // 40, 50, 30 and 20, items 0 to 2 form one batch of 120 and item 3 the next.
    int sum = 0;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        sum += countOf(i);
        if (sum > limit) {
            FxGeoCmd cmd = base;
            cmd.first = start;
            cmd.last = i;
            Com_AddWorkerCmd(type, &cmd, nullptr);
            start = i + 1;
            sum = 0;
        }
    }
    if (start < count) {
        FxGeoCmd cmd = base;
        cmd.first = start;
        cmd.last = count - 1;
        Com_AddWorkerCmd(type, &cmd, nullptr);
    }
}

// Consecutive quads of one material and flags share a draw surface, as long as their indices
// follow on: a reservation that failed in between would leave a gap of other geometry.
void BatchQuads(FxSystem *system, const Material *material, bool viewModel, bool superflare, uint16_t *indices,
                int indexCount, const char *name)
{
    FxDrawSurfInfo &batch = system->drawSurfInfo;
    // A cleared batch has null indices, so the first call after a reset starts a new one. Quads of
    // different effects can share a surface: the name isn't compared, and the surface carries that
    // of the effect that opened it.
    if (batch.material != material || bool(batch.viewModel) != viewModel || bool(batch.superflare) != superflare ||
        !batch.indices || batch.indices + batch.indexCount != indices) {
        if (batch.indexCount)
            R_AddCodeGeomDrawSurf(batch.material, batch.indices, batch.indexCount, 0, 0, batch.effectName,
                                  DRAW_SURF_FX_CAMERA_EMISSIVE, batch.viewModel, batch.superflare);
        batch = {indices, 0, material, name, uint8_t(viewModel), uint8_t(superflare)};
    }
    batch.indexCount += indexCount;
}

// Hands over the batch still open. BatchQuads adds a surface only when a later quad can't join it,
// so without this call the last run would not be drawn.
void FlushBatch(FxSystem *system)
{
    FxDrawSurfInfo &batch = system->drawSurfInfo;
    if (batch.indexCount)
        R_AddCodeGeomDrawSurf(batch.material, batch.indices, batch.indexCount, 0, 0, batch.effectName,
                              DRAW_SURF_FX_CAMERA_EMISSIVE, batch.viewModel, batch.superflare);
    batch = {};
}

const Material *ElemMaterial(const FxElemDef *elemDef, int seed)
{
    const FxElemVisuals *visual = FX_GetElemVisuals(elemDef, seed);
    return visual ? visual->material : nullptr;
}

void AddSpriteDrawSurfs(FxSystem *system, const FxDrawBuffers *buffers)
{
    for (int i = 0; i < buffers->countInfoCount; ++i) {
        const FxElemDrawEntry &entry = buffers->elemDraw[i];
        FxEffect *effect = entry.effect;
        ForEachDrawnElem(system, buffers, effect, FX_ELEM_CLASS_SPRITE, entry.numCodeMeshAlloc,
                         [&](FxElem *elem, int index, int n) {
                             const FxElemDef *elemDef = ElemDefOf(effect, elem);
                             BatchQuads(system, ElemMaterial(elemDef, buffers->elemDrawState[index].randomSeed),
                                        elemDef->flags & FX_ELEM_DRAW_WITH_VIEWMODEL,
                                        elemDef->flags & FX_ELEM_IS_SUPERFLARE, entry.indices + 6 * n, 6,
                                        effect->def->name);
                         });
        ForEachDrawnElem(system, buffers, effect, FX_ELEM_CLASS_CLOUD, entry.numParticleCloudAlloc,
                         [&](FxElem *elem, int index, int n) {
                             const Material *material =
                                 ElemMaterial(ElemDefOf(effect, elem), buffers->elemDrawState[index].randomSeed);
                             R_AddParticleCloudDrawSurf(entry.firstParticleCloudIndex + n, material);
                         });
    }
}

void AddTrailDrawSurfs(FxSystem *system, FxDrawBuffers *buffers)
{
    for (int i = 0; i < buffers->trailEffectCount; ++i) {
        FxEffect *effect = FX_EffectFromHandle(system, buffers->trailEffectHandles[i]);
        uint16_t *indices = buffers->trailAlloc.effects[i].indices;
        FX_ForEachEffectTrail(system, effect, [&](const FxTrail *trail, int index) {
            const FxTrailDrawRecord &record = buffers->trailAlloc.trails[index];
            const FxElemDef *elemDef = FX_DrawableTrailDef(effect, trail);
            if (record.ringCount < 2 || !elemDef)
                return;
            // Rings bound ringCount - 1 segments. With an indCount of 4 and 5 rings that makes 4 *
            // 4 * 3 = 48 indices.
            const int count = elemDef->extended.trailDef->indCount * (record.ringCount - 1) * 3;
            if (count)
                BatchQuads(system, ElemMaterial(elemDef, record.lastSeed), elemDef->flags & FX_ELEM_DRAW_WITH_VIEWMODEL,
                           elemDef->flags & FX_ELEM_IS_SUPERFLARE, indices, count, effect->def->name);
            // The trails of an effect lie one after another in its reservation, so the next begins
            // where this one ends. Trails that returned early take no room.
            indices += count;
        });
    }
}

void DrawSpriteElems(const FxGenerateVertsCmd *cmd, int drawTime)
{
    FxSystem *system = cmd->system;
    FxDrawBuffers *buffers = cmd->drawBuffers;
    {
        const PixNamedEventScope event("elem set up");
        const PixNamedEventScope wait("wait & assist fx_elemsetup");
        // The counts, bits and states are complete only after this wait, and the steps below rely
        // on them.
        Com_FinishWorkerCmdsOfType(&fx_elemsetupWorkerCmd);
    }
    {
        const PixNamedEventScope event("elem set up sort");
        // Slots were filled in the order the jobs reached them. Sorting by position restores
        // active-list order, in which geometry is then reserved and surfaces are added.
        std::sort(buffers->countInfo, buffers->countInfo + buffers->countInfoCount,
                  [](const FxCountInfo &a, const FxCountInfo &b) { return a.effectIndex - b.effectIndex < 0; });
    }
    {
        const PixNamedEventScope event("alloc geo resources");
        ReserveSpriteGeometry(system, buffers);
    }
    ReserveTrailGeometry(system, buffers, drawTime);

    const FxGeoCmd base{system, 0, 0, buffers, drawTime, cmd->viewIndex};
    {
        const PixNamedEventScope event("start fx_draw_sprite_geo");
        QueueGeoBatches(
            &fx_draw_sprite_geoWorkerCmd, buffers->countInfoCount, FX_SPRITE_GEO_BATCH_ELEMS,
            [buffers](int i) { return int(buffers->countInfo[i].spriteCount + buffers->countInfo[i].cloudCount); },
            base);
    }
    {
        const PixNamedEventScope event("FX_TrailGeoWorkers_Start");
        QueueGeoBatches(
            &fx_draw_trail_geoWorkerCmd, buffers->trailEffectCount, FX_TRAIL_GEO_BATCH_VERTS,
            [buffers](int i) { return buffers->trailRequired[i].vertexCount; }, base);
    }

    // Sprites and trails build on one open batch. It starts empty so that nothing joins a surface
    // from an earlier draw, and is flushed after both.
    system->drawSurfInfo = {};
    {
        const PixNamedEventScope event("sprite gfxdrawsurf's");
        AddSpriteDrawSurfs(system, buffers);
    }
    {
        const PixNamedEventScope event("trail gfxdrawsurf's");
        AddTrailDrawSurfs(system, buffers);
    }
    FlushBatch(system);

    {
        const PixNamedEventScope event("FX_SpriteGeoWorkers_Wait");
        const PixNamedEventScope wait("wait & assist fx_draw_sprite_geo");
        // The geometry jobs fill the reserved room, so they must be done before this returns and
        // FX_GenerateVerts calls R_EndCodeMeshVerts.
        Com_FinishWorkerCmdsOfType(&fx_draw_sprite_geoWorkerCmd);
    }
    {
        const PixNamedEventScope event("FX_TrailGeoWorkers_Wait");
        const PixNamedEventScope wait("wait & assist fx_draw_trail_geo");
        Com_FinishWorkerCmdsOfType(&fx_draw_trail_geoWorkerCmd);
    }
}

int GenerateVertsBody(jqBatch *batch)
{
    auto *cmd = static_cast<FxGenerateVertsCmd *>(Com_WorkerCmdBegin(batch, "fx_draw"));
    FX_GenerateVerts(cmd);
    Com_WorkerCmdEnd(batch, cmd, true);
    return JQ_BATCH_DONE;
}

// Tested when setup is queued and again in the fx_draw job. If it was off the first time, the
// reset buffers hold no sprites or clouds to draw.
bool DrawingOn() { return Dvar_GetBool(fx_enable) && Dvar_GetBool(fx_draw); }

} // namespace

// Each data size must be that of the struct its callback casts to; the last two types carry no
// data, as EmptyBody reads none.
WorkerCmdType fx_elemsetupWorkerCmd = {&fx_elemsetupModule, sizeof(FxElemSetupCmd), {0}, 0, nullptr, nullptr};
WorkerCmdType fx_draw_sprite_geoWorkerCmd = {&fx_draw_sprite_geoModule, sizeof(FxGeoCmd), {0}, 0, nullptr, nullptr};
WorkerCmdType fx_draw_trail_geoWorkerCmd = {&fx_draw_trail_geoModule, sizeof(FxGeoCmd), {0}, 0, nullptr, nullptr};
WorkerCmdType fx_allocWorkerCmd = {&fx_allocModule, 0, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_add_surfsWorkerCmd = {&fx_add_surfsModule, 0, {0}, 0, nullptr, nullptr};

FxDrawBuffers *FX_GetDrawBuffers() { return &s_drawBuffers; }

// Clears just the bits and counts. Old draw states and entries stay behind, but they are read only
// through a set bit or below a count. No job may be using the buffers meanwhile, since the clear
// isn't atomic.
void FX_ResetDrawBuffers(FxDrawBuffers *buffers)
{
    std::memset(buffers->elemDrawBits, 0, sizeof(buffers->elemDrawBits));
    buffers->countInfoCount = 0;
    buffers->trailEffectCount = 0;
}

// The view is copied into the command, because the job runs later and the caller's view may be
// gone by then.
void FX_FillGenerateVertsCmd(int localClientNum, int viewIndex, const FxGenerateView *view, FxGenerateVertsCmd *cmd)
{
    cmd->system = FX_GetSystem(localClientNum);
    cmd->beamInfo = FX_Beam_GetInfo();
    cmd->postLightInfo = FX_GetPostLights();
    cmd->spriteInfo = FX_SpriteGetInfo();
    cmd->localClientNum = localClientNum;
    cmd->view = *view;
    cmd->viewIndex = viewIndex;
    cmd->drawBuffers = &s_drawBuffers;
}

void FX_StartElemSetup(const FxGenerateVertsCmd *cmd)
{
    if (!DrawingOn())
        return;
    FxSystem *system = cmd->system;
    FX_BeginIteratingOverEffects(system);
    FxSystemShared *shared = system->shared;
    FxElemSetupCmd setup{system, 0, 0, cmd->drawBuffers, system->msecUpdateStamp.load(), cmd->viewIndex};
    const int first = shared->firstActiveEffect.load();
    const int last = shared->firstNewEffect.load();
    int start = first;
    int sum = 0;
    for (int position = first; position != last; ++position) {
        const FxEffect *effect = EffectAt(system, position);
        sum += effect->elemCount[FX_ELEM_CLASS_SPRITE] + effect->elemCount[FX_ELEM_CLASS_CLOUD];
        if (sum > FX_ELEM_SETUP_BATCH_ELEMS) {
            setup.first = start;
            setup.last = position;
            Com_AddWorkerCmd(&fx_elemsetupWorkerCmd, &setup, nullptr);
            start = position + 1;
            sum = 0;
        }
    }
    // last is one past the end here, while a command's range includes its last position.
    if (start != last) {
        setup.first = start;
        setup.last = last - 1;
        Com_AddWorkerCmd(&fx_elemsetupWorkerCmd, &setup, nullptr);
    }
    FX_EndIteratingOverEffects(system);
}

// The order matters: the reset comes before any setup job writes, and the setup jobs are queued
// before fx_draw, which waits for them. FX_BindDrawWorker has to have run, or the command would go
// to the idle callback.
void FX_QueueDrawEffects(int localClientNum, int viewIndex, const FxGenerateView *view)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    FX_SortEffectsForDraw(system);
    FX_ResetDrawBuffers(&s_drawBuffers);
    FxGenerateVertsCmd cmd;
    FX_FillGenerateVertsCmd(localClientNum, viewIndex, view, &cmd);
    FX_StartElemSetup(&cmd);
    Com_AddWorkerCmd(&fx_drawWorkerCmd, &cmd, nullptr);
    // Marks are drawn once a frame, with the main view.
    if (viewIndex == 0)
        FX_QueueMarksDraw(localClientNum);
}

void FX_GenerateVerts(const FxGenerateVertsCmd *cmd)
{
    const PixNamedEventScope event(PIXEventName("FX_GenerateVerts(cl=%d)", cmd->localClientNum));
    FxSystem *system = cmd->system;
    // Begin and end run even when the stamp is negative and nothing is generated, so the pair
    // stays balanced.
    R_BeginCodeMeshVerts();
    const int drawTime = system->msecUpdateStamp.load();
    if (drawTime >= 0) {
        {
            const PixNamedEventScope step("FX_SpriteGenerateVerts");
            FX_SpriteGenerateVerts(cmd->spriteInfo, &cmd->view);
        }
        {
            const PixNamedEventScope step("FX_Beam_GenerateVerts");
            FX_Beam_GenerateVerts(cmd->beamInfo, &cmd->view, cmd->viewIndex);
        }
        {
            const PixNamedEventScope step("FX_PostLight_GenerateVerts");
            FX_PostLight_GenerateVerts(cmd->postLightInfo, system);
        }
        {
            const PixNamedEventScope step("Glass_GenerateVerts");
            Glass_GenerateVerts(cmd->localClientNum, cmd->viewIndex);
        }
        if (DrawingOn()) {
            const PixNamedEventScope step("FX_DrawSpriteElems");
            DrawSpriteElems(cmd, drawTime);
        }
    }
    R_EndCodeMeshVerts();
    // The main view publishes the frame's sight blockers; the extra camera adds none.
    if (drawTime >= 0 && cmd->viewIndex == 0) {
        const PixNamedEventScope step("FX_ToggleVisBlockerFrame");
        FX_ToggleVisBlockerFrame(system);
    }
}

void FX_WaitForFXDrawWorkers()
{
    {
        const PixNamedEventScope event("FX_WaitForFXDrawWorkers");
        const PixNamedEventScope wait("wait & assist fx_draw");
        Com_FinishWorkerCmdsOfType(&fx_drawWorkerCmd);
    }
    // Marks are queued apart from fx_draw and need a wait of their own.
    FX_WaitForMarksDrawWorkers();
}

// Puts the drawing callback and its matching data size in place together. Without the guard a
// second call would save GenerateVertsBody as the idle callback, and unbinding could no longer
// restore the earlier one.
void FX_BindDrawWorker()
{
    if (s_drawBinding.bound)
        return;
    s_drawBinding.idleCallback = fx_drawModule.Callback;
    s_drawBinding.idleDataSize = fx_drawWorkerCmd.DataSize;
    fx_drawModule.Callback = GenerateVertsBody;
    fx_drawWorkerCmd.DataSize = sizeof(FxGenerateVertsCmd);
    s_drawBinding.bound = true;
}

// Restores both values saved by the bind. Before a bind they are still zero, so the guard keeps a
// null callback from being installed.
void FX_UnbindDrawWorker()
{
    if (!s_drawBinding.bound)
        return;
    fx_drawModule.Callback = s_drawBinding.idleCallback;
    fx_drawWorkerCmd.DataSize = s_drawBinding.idleDataSize;
    s_drawBinding.bound = false;
}
