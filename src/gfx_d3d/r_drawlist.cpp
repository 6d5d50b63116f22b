/*
 * Builds a view's draw lists as ranges of the frame's shared drawSurfs array. Setup rows reset the
 * list records first, then scene stages are emitted behind the array's end, and lists are split in
 * place or merged by copying both parts to the end as one sorted run. The camera lists must be
 * made before the effect step, which adds to lists 14 and 21 and fills 18 to 20. Splits assume a
 * list sorted by primary sort key, and the resolve pass reads the lists as they stand.
 */
#include "gfx_d3d/r_drawlist.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "gfx_d3d/rb_tech.h"
#include "glass/glass_client.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

// One setup row: the drawList slot it resets, a technique code for ResolveListTechnique, and three
// column values copied as they are. The setup index is not the list index: setup 9 resets list 0.
struct ListSetup {
    int list;
    int technique;
    uint8_t columns[3];
};

// One row per set-up index, in its order.
constexpr ListSetup s_listSetups[DRAWSURFLISTINFOSETUP_COUNT] = {
    {16, -1, {1, 0, 0}},  {17, -2, {1, 0, 2}}, {18, -2, {1, 0, 0}},  {14, 255, {1, 0, 0}}, {15, 255, {1, 0, 0}},
    {20, -2, {1, 1, 0}},  {19, -2, {1, 0, 0}}, {21, 255, {1, 1, 0}}, {22, 255, {1, 1, 0}}, {0, -1, {1, 0, 2}},
    {1, -1, {1, 0, 2}},   {2, -1, {1, 0, 2}},  {3, -1, {1, 0, 0}},   {4, -1, {1, 0, 0}},   {5, -1, {1, 0, 0}},
    {7, -1, {1, 0, 2}},   {8, -1, {1, 0, 2}},  {9, -1, {1, 0, 2}},   {10, -1, {1, 0, 0}},  {11, -1, {1, 0, 0}},
    {12, -1, {1, 0, 0}},  {13, 255, {1, 1, 0}}, {6, -2, {1, 0, 0}},
};

// The frame's set-up order of the camera lists.
constexpr int s_frameSetups[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 1, 0, 3, 4, 7, 8, 22};

// The lists the decal and emissive step sets up (emissive FX, view-model FX, super flare).
constexpr int s_decalEmissiveSetups[] = {2, 5, 6};

constexpr int RESOLVE_LISTS[] = {3, 4, 5, 10, 11, 12, 14, 15, 17, 18, 20, 19, 21};

enum : uint32_t {
    MTL_FLAG_NEEDS_RESOLVE = 0x04, // material flags (game flags bits 8..15)
    MTL_FLAG_NEEDS_LIST_RESOLVE = 0x08,
};

GfxDrawSurf *ListBegin(GfxBackEndData *data, const GfxViewDrawList &list)
{
    return data->drawSurfs + list.start;
}

// Copies both lists to the end of the frame's array as one sorted run.
void ReEmitSorted(GfxBackEndData *data, const GfxViewDrawList &a, const GfxViewDrawList &b,
                  GfxViewDrawList *out)
{
    // R_EmitDrawSurfList appends all or nothing, so comparing with this start tells whether the
    // run got in.
    const int start = data->drawSurfCount;
    // Copied through a buffer: the sources lie in the array being appended to (main thread only).
    static GfxDrawSurf s_scratch[GFX_DRAWSURF_CAPACITY];
    // Keeps the copy inside the scratch array; past its capacity the end of b is cut first.
    const int total = std::min(a.count + b.count, static_cast<int>(GFX_DRAWSURF_CAPACITY));
    std::memcpy(s_scratch, ListBegin(data, a), sizeof(GfxDrawSurf) * static_cast<size_t>(std::min(a.count, total)));
    std::memcpy(s_scratch + std::min(a.count, total), ListBegin(data, b),
                sizeof(GfxDrawSurf) * static_cast<size_t>(total - std::min(a.count, total)));
    R_EmitDrawSurfList(s_scratch, total, data);
    // Without room the lists keep what they held (warning 15 told of the drop).
    if (data->drawSurfCount == start)
        return;
    out->start = start;
    out->count = data->drawSurfCount - start;
    R_SortStageDrawSurfKeys(ListBegin(data, *out), out->count);
}

// Sorts the stages [first, first + count) in place (the effect workers append in any order).
void SortStages(int first, int count)
{
    for (int stage = first; stage < first + count; ++stage) {
        // A refused add raises the counter for a moment before giving it back, so the count is
        // held to the stage's capacity.
        const int filled = std::min(g_sceneDrawSurfs.drawSurfCount[stage].load(), g_sceneDrawSurfs.maxDrawSurfCount[stage]);
        if (filled > 1 && g_sceneDrawSurfs.drawSurfs[stage])
            R_SortStageDrawSurfKeys(g_sceneDrawSurfs.drawSurfs[stage], filled);
    }
}

// A setup's technique code as the back end draws it: the draw method's base or emissive
// technique (the fullbright emissive draws unlit), or the base one left to each material (255)
// when it is the lit technique.
int ResolveListTechnique(int technique)
{
    switch (technique) {
    case DRAW_LIST_TECH_BASE:
        return gfxDrawMethod.baseTechType;
    case DRAW_LIST_TECH_EMISSIVE:
        return gfxDrawMethod.emissiveTechType == TECHNIQUE_EMISSIVE && Dvar_GetBool(r_fullbright)
                   ? static_cast<int>(TECHNIQUE_UNLIT)
                   : gfxDrawMethod.emissiveTechType;
    case DRAW_LIST_TECH_BASE_OR_NONE:
        return gfxDrawMethod.baseTechType == TECHNIQUE_LIT ? static_cast<int>(TECHNIQUE_NONE) : gfxDrawMethod.baseTechType;
    default:
        return technique;
    }
}

} // namespace

// Resets the named lists for a view. It clears start and count as well, so it has to run before
// surfaces are emitted into those lists.
void R_SetupDrawSurfListInfo(const int *setupIndices, int count, GfxViewInfo *viewInfo, const GfxViewParms *viewParms)
{
    const PixNamedEventScope event("R_SetupDrawSurfListInfo");
    for (int i = 0; i < count; ++i) {
        const int setup = setupIndices[i];
        ASSERT(static_cast<unsigned>(setup) < DRAWSURFLISTINFOSETUP_COUNT);
        const ListSetup &row = s_listSetups[setup];
        GfxViewDrawList &info = viewInfo->drawList[row.list];
        info = GfxViewDrawList{};
        info.baseTechType = ResolveListTechnique(row.technique);
        info.viewInfo = viewInfo;
        info.viewOrigin[0] = viewParms->origin[0];
        info.viewOrigin[1] = viewParms->origin[1];
        info.viewOrigin[2] = viewParms->origin[2];
        info.viewOrigin[3] = 1.0f;
        info.isExtraCam = viewInfo->isExtraCam ? 1 : 0;
        std::memcpy(info.columns, row.columns, sizeof(info.columns));
    }
}

// Cuts by changing counts only: both ranges stay in place, next to each other. The scan runs from
// the end, so the list must be sorted by primary sort key. Keys 4, 16, 60 split at 16 leave one
// surface in the list and two in the tail.
void R_SplitDrawSurfList(uint32_t key, GfxViewDrawList *list, GfxViewDrawList *tail)
{
    const GfxDrawSurf *surfs = frontEndDataOut->drawSurfs + list->start;
    int first = list->count;
    while (first > 0 && DrawSurf_Get(surfs[first - 1], DRAWSURF_PRIMARY_SORT_KEY) >= key)
        --first;
    tail->start = list->start + first;
    tail->count = list->count - first;
    list->count = first;
}

// Moves the surfaces at or above the key. An empty target simply takes over the tail's range;
// otherwise both are copied into one new sorted range, and the old entries stay behind in the
// array.
void R_MergeDrawSurfListInto(GfxViewDrawList *from, GfxViewDrawList *to, GfxBackEndData *data, uint32_t key)
{
    GfxViewDrawList tail{};
    R_SplitDrawSurfList(key, from, &tail);
    if (!tail.count)
        return;
    if (!to->count) {
        to->start = tail.start;
        to->count = tail.count;
        return;
    }
    ReEmitSorted(data, tail, *to, to);
}

// A list at start 100 with 20 surfaces ends at 120; if the array also ends there, 5 new surfaces
// just raise its count to 25. If something was emitted in between, both parts are copied to the
// end and sorted. The direct path does not sort across the joint.
void R_EmitStagesIntoList(int stageCount, int firstStage, GfxBackEndData *data, GfxViewDrawList *list)
{
    const int start = data->drawSurfCount;
    R_MergeAndEmitDrawSurfLists(firstStage, stageCount, data);
    GfxViewDrawList added{start, data->drawSurfCount - start, 0, nullptr, {}, 0, 0, {}};
    if (!list->count || list->start + list->count == start) {
        // Appended right after what the list holds (or it held nothing): one range.
        if (!list->count)
            list->start = start;
        list->count += added.count;
        return;
    }
    if (added.count)
        ReEmitSorted(data, *list, added, list);
}

// A blinking group's setting: 0 draws it every frame, 1 on the frames with bit 3 of the frame
// counter clear, 2 never.
static bool BlinkLetsFrameThrough(const dvar_t *blink)
{
    // In mode 1 frames 0 to 7 draw, 8 to 15 do not, then the pattern repeats.
    switch (Dvar_GetInt(blink)) {
    case 0:
        return true;
    case 1:
        return !(rg.frontEndFrameCount & 8);
    default:
        return false;
    }
}

// The order carries meaning: splits and merges read what earlier steps left in the lists, and a
// list that still ends at the array's end takes new surfaces without a copy.
void R_SetupDrawLists(GfxViewInfo *viewInfo, GfxBackEndData *data)
{
    const PixNamedEventScope event("setup draw lists");
    R_SetupDrawSurfListInfo(s_frameSetups, static_cast<int>(std::size(s_frameSetups)), viewInfo, &viewInfo->viewParms);
    GfxViewDrawList *lists = viewInfo->drawList;
    if (Dvar_GetBool(r_drawLitDrawlists)) {
        const PixNamedEventScope litEvent("set up litInfo");
        for (int i = 0; i < 3; ++i)
            R_EmitStagesIntoList(1, i, data, &lists[i]);
    }
    {
        const PixNamedEventScope splitEvent("split litInfo");
        for (int i = 0; i < 3; ++i)
            R_SplitDrawSurfList(16, &lists[i], &lists[i + 3]);
    }
    R_EmitStagesIntoList(1, 49, data, &lists[6]);
    R_EmitStagesIntoList(3, 16, data, &lists[17]);
    if (Dvar_GetBool(r_drawLightmapDrawlists)) {
        for (int i = 0; i < 3; ++i)
            R_EmitStagesIntoList(1, 3 + i, data, &lists[7 + i]);
    }
    R_EmitStagesIntoList(1, 6, data, &lists[13]);
    // List 5 holds its part only after the split above, so this merge cannot come earlier. Besides
    // stage 6, list 13 gathers the surfaces with keys from 56 up of lists 5, 17 and 16.
    R_MergeDrawSurfListInto(&lists[5], &lists[13], data, 56);
    R_MergeDrawSurfListInto(&lists[17], &lists[13], data, 56);
    for (int i = 0; i < 3; ++i)
        R_SplitDrawSurfList(16, &lists[7 + i], &lists[10 + i]);
    if (BlinkLetsFrameThrough(r_blinkLitQuasiOpaque)) {
        R_EmitStagesIntoList(2, 10, data, &lists[16]);
        R_MergeDrawSurfListInto(&lists[16], &lists[13], data, 56);
    }
    if (BlinkLetsFrameThrough(r_blinkTrans)) {
        R_EmitStagesIntoList(3, 7, data, &lists[14]);
        R_EmitStagesIntoList(3, 19, data, &lists[14]);
        // Two separate emits can leave two sorted runs in one range; the splits below need a
        // single run.
        R_SortStageDrawSurfKeys(ListBegin(data, lists[14]), lists[14].count);
        // Highest key first, as each split takes everything from its key up: 60 and above go to
        // list 22, 56 to 59 to list 21, 50 to 55 to list 15, and the rest stays in list 14.
        R_SplitDrawSurfList(60, &lists[14], &lists[22]);
        R_SplitDrawSurfList(56, &lists[14], &lists[21]);
        R_SplitDrawSurfList(50, &lists[14], &lists[15]);
    }
}

// Runs after R_SetupDrawLists, since it adds to lists 14 and 21 instead of resetting them. The
// wait comes before the sorts because workers may still be appending to the effect stages until
// then.
void R_FinishDecalAndEmissiveDrawSurfs(GfxBackEndData *data, GfxViewInfo *viewInfo, const GfxViewParms *viewParms)
{
    const PixNamedEventScope event("R_FinishDecalAndEmissiveDrawSurfs");
    // The effect draw workers and the marks' draw fill the effect stages.
    R_WaitForFXDrawWorkerCmds();
    GlassCl_RendererHook();
    // The camera's lit effects (decals among them), then its lit code meshes (the glass).
    {
        const PixNamedEventScope sortEvent("sort fx camera lit");
        SortStages(DRAW_SURF_FX_CAMERA_LIT, DRAW_SURF_GLASS - DRAW_SURF_FX_CAMERA_LIT);
    }
    {
        const PixNamedEventScope sortEvent("sort codemesh lit");
        SortStages(DRAW_SURF_GLASS, 1);
    }
    R_SetupDrawSurfListInfo(s_decalEmissiveSetups, static_cast<int>(std::size(s_decalEmissiveSetups)), viewInfo,
                            viewParms);
    GfxViewDrawList *lists = viewInfo->drawList;
    R_EmitStagesIntoList(DRAW_SURF_GLASS - DRAW_SURF_FX_CAMERA_LIT + 1, DRAW_SURF_FX_CAMERA_LIT, data, &lists[14]);
    R_MergeDrawSurfListInto(&lists[14], &lists[21], data, 56);
    // The camera's emissive effects, their code meshes and the super flares.
    {
        const PixNamedEventScope sortEvent("sort fx camera emissive");
        // Merging compares only the front of each stage, so a stage has to be sorted before it is
        // emitted.
        SortStages(22, DRAW_SURF_FX_SUPERFLARE - 22 + 1);
    }
    R_EmitStagesIntoList(1, DRAW_SURF_FX_CAMERA_EMISSIVE_CODE, data, &lists[20]);
    R_EmitStagesIntoList(1, DRAW_SURF_FX_SUPERFLARE, data, &lists[19]);
    R_EmitStagesIntoList(DRAW_SURF_FX_CAMERA_EMISSIVE_DECAL - 22 + 1, 22, data, &lists[18]);
}

// Combines the material flags of each list. A list-level request marks the list and takes
// precedence: flags 0x0C set needResolve on the list but leave the view's flag alone.
void R_SetupNeedResolve(GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("R_SetupNeedResolve");
    viewInfo->needsResolve = false;
    for (int index : RESOLVE_LISTS) {
        GfxViewDrawList &list = viewInfo->drawList[index];
        uint32_t flags = 0;
        const GfxDrawSurf *surfs = frontEndDataOut->drawSurfs + list.start;
        for (int i = 0; i < list.count; ++i) {
            const Material *material =
                rgp.sortedMaterials[DrawSurf_Get(surfs[i], DRAWSURF_MATERIAL_SORTED_INDEX) % MAX_MATERIAL_POOL_SIZE];
            if (!material)
                continue;
            // Bits 8 to 15 become the low byte, so a gameFlags value of 0x400 reads as 0x04,
            // MTL_FLAG_NEEDS_RESOLVE.
            const uint32_t materialFlags = (material->info.gameFlags >> 8) & 0xFF;
            const uint32_t sortKey = DrawSurf_Get(surfs[i], DRAWSURF_PRIMARY_SORT_KEY);
            if ((materialFlags & MTL_FLAG_NEEDS_RESOLVE) && sortKey < 16)
                Com_Error(ERR_DROP, "\x15" "Material %s needs opaque resolve but has the incorrect sortKey %" PRIu64,
                          material->info.name, static_cast<uint64_t>(sortKey));
            flags |= materialFlags;
        }
        if (flags & MTL_FLAG_NEEDS_LIST_RESOLVE)
            list.needResolve = 1;
        else if (flags & MTL_FLAG_NEEDS_RESOLVE)
            viewInfo->needsResolve = true;
    }
}
