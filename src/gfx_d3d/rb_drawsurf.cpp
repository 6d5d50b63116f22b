/*
 * Turns lists of draw-surface keys into draws. A walker brackets its list with BeginList and
 * EndList, and in between steps an index by the number of keys each run function says it consumed.
 * The lit, world and static-model walkers share Walk, while the shadow walker has its own loop
 * because it chooses material and technique itself and sets up the pass by hand. Everything passes
 * through the source (constants, placement, view) and the command state (shaders, buffers, current
 * pass), so set-up has to come before the draws that read it.
 */
#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/rb_shader_constants.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_smodel.h"
#include "gfx_d3d/rb_world.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

int g_drawSurfListRuns;

namespace {

// Bits 30 and 31 of a key's low word.
constexpr uint32_t kSortTopBits = 0xC0000000u;
// Sampler codes as SetSamplerIfChanged takes them: the lightmap pair are alternatives for slot 13,
// the lit-model one goes to slot 15.
constexpr uint8_t kSamplerLightmap = 98;
constexpr uint8_t kSamplerLightmapUnfiltered = 97;
constexpr uint8_t kSamplerLitModel = 114;

// One (constant buffer, byte offset, code constant) entry of the per-list constant tables.
struct CustomConstMapping {
    // Indexes both g_cbufferSizes and the state's cbufferPtrs and cbufferDirty.
    int buffer;
    // Start of a 16-byte value, so the entry covers offset to offset + 15.
    int offset;
    // Index into source->input.consts, four floats per constant.
    int constant;
};

// The 14 entries common to both tables; a change here reaches the vertex and the pixel table, and
// both asserted counts move with it.
#define SHARED_CUSTOM_ENTRIES                                                                                     \
    {0, 288, 41}, {0, 304, 42}, {0, 320, 123}, {0, 336, 124}, {0, 352, 142}, {0, 368, 143}, {0, 384, 144},        \
        {0, 400, 145}, {0, 416, 49}, {0, 432, 47}, {0, 448, 48}, {0, 464, 51}, {0, 480, 52}, {0, 496, 50}

const CustomConstMapping kVertexCustom[] = {
    {3, 128, 73}, {3, 144, 74}, {3, 160, 75}, {0, 1616, 59}, {0, 0, 76}, {0, 16, 157}, {0, 1872, 201},
    {0, 32, 90}, {0, 48, 91}, {0, 64, 92}, {0, 80, 93}, {0, 96, 94}, {0, 112, 95}, {0, 128, 96}, {0, 144, 97},
    {0, 160, 98}, {0, 176, 99}, {0, 192, 100}, {0, 208, 101}, {0, 224, 102}, {0, 240, 103}, {0, 256, 104},
    {0, 272, 105}, SHARED_CUSTOM_ENTRIES,
};
// 23 entries of its own plus the 14 shared ones.
static_assert(sizeof(kVertexCustom) / sizeof(kVertexCustom[0]) == 37);

const CustomConstMapping kPixelCustom[] = {
    {0, 912, 154}, {0, 1632, 168}, {0, 896, 43}, {0, 1616, 59}, {0, 1136, 136}, {0, 1152, 137}, {0, 1168, 138},
    {0, 1184, 139}, {0, 928, 40}, {0, 944, 58}, {0, 960, 125}, {0, 976, 126}, {0, 992, 127}, {0, 1008, 128},
    {0, 1024, 129}, {0, 1040, 130}, {0, 1056, 131}, {0, 1072, 132}, {0, 1088, 133}, {0, 1104, 134},
    {0, 1120, 135}, {0, 1200, 140}, {0, 1216, 141}, {0, 1824, 151}, {0, 1840, 152}, {0, 1856, 153},
    {0, 1872, 201}, SHARED_CUSTOM_ENTRIES,
};
// 27 entries of its own plus the 14 shared ones.
static_assert(sizeof(kPixelCustom) / sizeof(kPixelCustom[0]) == 41);

#undef SHARED_CUSTOM_ENTRIES

uint32_t Low(GfxDrawSurf key)
{
    // The narrowing cast keeps the low 32 bits, the half that holds the top sort bits and the
    // unwritten marker.
    return static_cast<uint32_t>(key);
}

const Material *SortedMaterial(GfxDrawSurf key)
{
    const uint32_t index = DrawSurf_Get(key, DRAWSURF_MATERIAL_SORTED_INDEX);
    // An index at or past the material count gives null, which TechniqueOf accepts and answers
    // with no technique.
    return static_cast<int>(index) < rgp.materialCount ? rgp.sortedMaterials[index] : nullptr;
}

const MaterialTechnique *TechniqueOf(const Material *material, int techType)
{
    // Null material, null technique set and out-of-range type all give null, so callers can chain
    // this onto SortedMaterial without checks of their own.
    if (!material || !material->techniqueSet || techType < 0 || techType >= TECHNIQUE_COUNT)
        return nullptr;
    return material->techniqueSet->techniques[techType];
}

// The run of keys a refused key takes with it: same two top bits of the low word, same high word.
int SkippedRun(const GfxDrawSurfListInfo *info, int first)
{
    return R_CountMatchingDrawSurfs(info, first, kSortTopBits, 0xFFFFFFFFu);
}

bool Unwritten(const GfxDrawSurfListInfo *info, int index)
{
    // Only the low word is compared with the marker. The result is returned as well as asserted,
    // so that where the assert does not stop the program the callers step over this one key and go
    // on.
    const bool unwritten = Low(info->drawSurfs[index]) == GFX_DRAWSURF_UNWRITTEN;
    ASSERT_MSG(!unwritten, "%s", "(*((unsigned int*)&info->drawSurfs[firstDrawSurfIndex]) != 0xb0b0b0b0)");
    return unwritten;
}

// The walkers assert that the source's camera view is the list's.
void SetDepthForList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *)
{
    R_SetNormalDepth(source, state);
}

// Static models write the world matrix per instance, not through a placement: no placement stays
// current, so the next identity or object placement sets its matrix again.
void ForgetPlacement(GfxCmdBufSourceState *source)
{
    source->objectPlacement = nullptr;
}

void SetSamplerIfChanged(GfxCmdBufState *state, int slot, uint8_t code)
{
    R_SetSamplerStateIfChanged(state, slot, code);
}

void BeginList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info)
{
    // Start of every walk, paired with EndList. R_Set3D comes before the dirty test, and the
    // viewport constants are set before RB_SetCustomCodeConstants, because that call copies the
    // constants as they stand at that moment; a table constant changed later in the walk is not in
    // that copy.
    ASSERT_MSG(source->cameraView == info->cameraView, "%s", "(context.local.source->cameraView == info->cameraView)");
    R_Set3D(source);
    if (source->viewportIsDirty) {
        GfxViewport viewport = {};
        R_GetViewport(source, &viewport);
        R_SetViewport(state, &viewport);
        R_SetupViewportConstants(source, &viewport);
    }
    RB_SetCustomCodeConstants(source, state);
    RB_BeginPixCombine(state);
}

void EndList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info, int runs)
{
    RB_EndPixCombine(state);
    g_drawSurfListRuns += runs;
    RB_AddPrimStatsTotal1(&state->stats, info->drawSurfCount);
    RB_AddPrimStatsTotal2(&state->stats, runs);
    // R_SetObjectPlacement does nothing when the pointer is unchanged, so clearing it makes the
    // next list's first placement set its matrix even if it is the same object.
    source->objectPlacement = nullptr;
    SetDepthForList(source, state, info);
}

// The UI texture windows' constants of the frame the list belongs to (the "none" values without
// one) and, for the generic walker, the list's view's QR-code constants. A worker draws its lists
// on a source of its own, which no view set-up reaches, so each list sets them.
void SetListFrameConstants(GfxCmdBufSourceState *source, const GfxDrawSurfListInfo *info, bool qrCodes)
{
    const GfxBackEndData *data = source->input.data;
    R_UI3D_SetupCodeConstants(source, data ? &data->ui3d : nullptr);
    // A list without a view leaves the source's QR-code constants untouched.
    if (qrCodes && info->viewInfo)
        R_SetQrCodeConstants(source, info->viewInfo->qrCodes);
}

// The profiler event around a walk recorded into a deferred context (none on the immediate one).
bool RecordsDeferred(const GfxCmdBufState *state)
{
    // A state with no device context counts as not deferred, so it gets no event either.
    return state->prim.device && state->prim.device != dx.context;
}

// Calls run with the index of the first key not yet consumed and returns the number of calls,
// refused runs included.
template <class Run> int Walk(const GfxDrawSurfListInfo *info, Run run)
{
    int runs = 0;
    for (int index = 0; index < info->drawSurfCount;) {
        const int used = run(index);
        // A result of zero or less still moves on by one key, which guarantees the loop ends. With
        // 10 keys and results 4, 0 and 5 the index goes 0, 4, 5, 10 and three runs are counted.
        index += used > 0 ? used : 1;
        ++runs;
    }
    return runs;
}

} // namespace

// Builds the record for one list. With no data or a bad range the view, camera view and technique
// type are still filled in but the key count stays 0, so a walker does its set-up and draws
// nothing.
GfxDrawSurfListInfo R_DrawListInfo(const GfxBackEndData *data, const GfxViewDrawList *list, int cameraView)
{
    GfxDrawSurfListInfo info = {};
    info.viewInfo = list->viewInfo;
    info.cameraView = cameraView;
    info.baseTechType = static_cast<uint8_t>(list->baseTechType);
    // Comparing start with capacity minus count avoids the overflow that start + count could have.
    // A count equal to the capacity allows only start 0, and a larger count makes the right side
    // negative, so every start is refused.
    if (!data || list->start < 0 || list->count <= 0 || list->start > GFX_DRAWSURF_CAPACITY - list->count)
        return info;
    // The cast comes before the addition, so start counts keys and not bytes.
    info.drawSurfs = reinterpret_cast<const GfxDrawSurf *>(data->drawSurfs) + list->start;
    info.drawSurfCount = list->count;
    return info;
}

void RB_SetCustomCodeConstants(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    auto apply = [&](const CustomConstMapping &m) {
        // The whole 16-byte value has to fit. Offset 1872 needs a buffer of at least 1888 bytes;
        // in a smaller one the entry is left out instead of writing past the end.
        if (m.offset + 16 > g_cbufferSizes[m.buffer])
            return;
        std::memcpy(state->cbufferPtrs[m.buffer] + m.offset, source->input.consts[m.constant], 16);
        // Marked even when the bytes are the same as before, since no comparison is made.
        state->cbufferDirty[m.buffer] = true;
    };
    for (const CustomConstMapping &m : kVertexCustom)
        apply(m);
    // Both tables write the same buffers. Where they name the same offset they also name the same
    // constant (the shared entries, 1616 and 1872), so the second pass rewrites equal values.
    for (const CustomConstMapping &m : kPixelCustom)
        apply(m);
}

void R_SetObjectPlacement(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement)
{
    // Compares addresses, not contents: a placement edited in place is not noticed until the
    // pointer has been cleared or changed.
    if (source->objectPlacement == placement)
        return;
    source->objectPlacement = placement;
    // Null only forgets the current placement; the world matrix stays as it was.
    if (placement)
        R_SetPlacementWorldMatrix(source, placement);
}

// Draws the run that starts at firstDrawSurfIndex and returns how many keys it used up. The
// caller's args and list record are not altered; changes go into local copies.
int RB_DrawSurfListRun(GfxDrawSurfListArgs *listArgs)
{
    const GfxDrawSurfListInfo *info = listArgs->info;
    const int first = listArgs->firstDrawSurfIndex;
    const int remaining = info->drawSurfCount - first;
    if (Unwritten(info, first))
        return 1;
    const GfxDrawSurf key = info->drawSurfs[first];
    // A list whose technique is chosen per material draws each run from a copy with the chosen
    // base type; the list itself keeps its own.
    GfxDrawSurfListInfo runInfo = *info;
    if (info->baseTechType == TECHNIQUE_NONE) {
        const Material *material = SortedMaterial(key);
        // Lit wins over emissive when a material has both; with neither, the type stays
        // TECHNIQUE_NONE and the material set-up below decides.
        if (TechniqueOf(material, TECHNIQUE_LIT))
            runInfo.baseTechType = TECHNIQUE_LIT;
        else if (TechniqueOf(material, TECHNIQUE_EMISSIVE))
            runInfo.baseTechType = TECHNIQUE_EMISSIVE;
    }
    GfxDrawSurfListArgs runArgs = *listArgs;
    runArgs.info = &runInfo;
    GfxCmdBufContext context = listArgs->context;
    // The key's constant set applies for its run only: the keys after it see the values before.
    GfxShaderConstantSetScope constants;
    // Both branches below lead to the single restore at the end. A return added in between would
    // leave this key's constants in force for later runs.
    R_SaveShaderConstantSetState(&constants, context.source,
                                 R_GetDrawSurfShaderConstantSet(context.source->input.data, key));
    int runLength = 0;
    if (!R_SetupMaterialForDrawSurf(context.source, context.state, &runInfo, key)) {
        runLength = SkippedRun(info, first);
    } else {
        RB_SetPixKey(context.state, static_cast<int>(DrawSurf_Get(key, DRAWSURF_PRIMARY_SORT_KEY)));
        RB_BeginPixMaterial(context.state);
        const uint32_t surfType = DrawSurf_Get(key, DRAWSURF_SURF_TYPE);
        const int passCount = context.state->technique ? context.state->technique->passCount : 0;
        // Each pass draws the same keys again from the same first index, so multi-pass materials
        // are layered run by run. runLength keeps the count of the last pass that was set up.
        for (int pass = 0; pass < passCount; ++pass) {
            R_SetMaterialTime(context.source, 0.0f, 0.0f);
            if (!R_SetupPass(context, pass))
                continue;
            ASSERT_MSG(surfType < SF_TYPE_COUNT,
                       "drawSurf.fields.surfType doesn't index ARRAY_COUNT( rb_tessTable )\n\t%i not in [0, %i)",
                       static_cast<int>(surfType), static_cast<int>(SF_TYPE_COUNT));
            // A type past the table is consumed, never called through.
            runLength = surfType < SF_TYPE_COUNT ? rb_tessTable[surfType](&runArgs) : 1;
        }
        RB_EndPixMaterial(context.state);
        // Reached with zero when the technique is missing or has no passes, when every pass was
        // refused, or when the tessellator reported nothing. The keys are then skipped as for a
        // refused material.
        if (runLength <= 0)
            runLength = SkippedRun(info, first);
    }
    R_RestoreShaderConstantSetState(&constants);
    // Never reports more than the list has left: a run of 8 with 5 keys remaining returns 5.
    return runLength < remaining ? runLength : remaining;
}

void RB_DrawSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info)
{
    // The event name is formatted only for a deferred recording; otherwise the scope gets null.
    const PixNamedEventScope event(RecordsDeferred(state) ? PIXEventName("draw surf %d", info->drawSurfCount) : nullptr);
    BeginList(source, state, info);
    R_SetCodeConstant(source, CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_CHARACTER_DISSOLVE_COLOR, 0.0f, 0.0f, 0.0f, 0.0f);
    // Runs after the zero default so that the dvar, when it exists, replaces it for the whole
    // list.
    if (r_lmcf_override_characterDissolveColor) {
        float color[4] = {};
        Dvar_GetVec4(r_lmcf_override_characterDissolveColor, color);
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_CHARACTER_DISSOLVE_COLOR, color);
    }
    SetListFrameConstants(source, info, true);
    // One args record serves the whole walk; only the index changes between runs.
    GfxDrawSurfListArgs listArgs = {{source, state}, 0, info};
    const int runs = Walk(info, [&](int index) {
        listArgs.firstDrawSurfIndex = index;
        return RB_DrawSurfListRun(&listArgs);
    });
    EndList(source, state, info, runs);
}

namespace {

// Common body of the world and static-model runs. A key that is drawn uses up exactly one key,
// since its record in the primitive buffer describes the draw; only a refused material skips
// several at once.
int SinglePassRun(int index, const GfxDrawSurfListInfo *info, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                  bool world)
{
    if (Unwritten(info, index))
        return 1;
    const GfxDrawSurf key = info->drawSurfs[index];
    if (!R_SetupStaticModelMaterialForDrawSurf(source, state, info, key))
        return SkippedRun(info, index);
    GfxCmdBufContext context = {source, state};
    RB_SetPixKey(state, static_cast<int>(DrawSurf_Get(key, DRAWSURF_PRIMARY_SORT_KEY)));
    RB_BeginPixMaterial(state);
    // Only pass 0 is set up below, so a technique with more passes would lose the rest.
    ASSERT(state->technique && state->technique->passCount == 1);
    if (R_SetupPass(context, 0)) {
        const uint32_t surfType = DrawSurf_Get(key, DRAWSURF_SURF_TYPE);
        // The object id is an offset in 32-bit words into the primitive buffer, not in bytes.
        const uint32_t *record = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
        // Stable arguments are set once here for either kind; the per-object and per-primitive
        // ones follow by branch.
        R_SetPassStableArgs(context);
        if (world) {
            ASSERT(surfType == SF_TRIANGLES || surfType == SF_TRIANGLES_NO_SUN_SHADOW);
            RB_SetPrimStatsTarget(&state->stats, GFX_PRIM_STATS_KIND_TRIANGLES);
            R_SetPassPerObjArgs(context);
            R_SetPassPerPrimArgs(context);
            R_DrawBspDrawSurfsLit(record, context);
        } else {
            ASSERT(surfType == SF_STATICMODEL_RIGID || surfType == SF_STATICMODEL_RIGID_NO_SUN_SHADOW ||
                   surfType == SF_STATICMODEL_SKINNED);
            RB_SetPrimStatsTarget(&state->stats, GFX_PRIM_STATS_KIND_STATIC_MODELS);
            // Skinned static models are drawn without the per-object arguments being set here,
            // unlike the rigid ones.
            if (surfType == SF_STATICMODEL_SKINNED) {
                R_DrawStaticModelSkinnedSurfLit(record, context);
            } else {
                R_SetPassPerObjArgs(context);
                R_DrawStaticModelSurfLit(record, context);
            }
        }
        // Closes the target opened in either branch above, so a new branch has to open one too.
        RB_EndPrimStatsTarget(&state->stats);
    }
    RB_EndPixMaterial(state);
    return 1;
}

} // namespace

int RB_DrawBspSurfListRun(int index, const GfxDrawSurfListInfo *info, GfxCmdBufSourceState *source,
                          GfxCmdBufState *state)
{
    return SinglePassRun(index, info, source, state, true);
}

// Takes its arguments in a different order from the world version, with the list record last.
int RB_DrawStaticModelSurfListRun(int index, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                  const GfxDrawSurfListInfo *info)
{
    return SinglePassRun(index, info, source, state, false);
}

// World surfaces share one placement and one index buffer, so these are set once for the list and
// the runs do not touch them.
void RB_DrawBspSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info)
{
    const PixNamedEventScope event(RecordsDeferred(state) ? PIXEventName("draw surf bsp %d", info->drawSurfCount)
                                                          : nullptr);
    BeginList(source, state, info);
    R_SetMaterialTime(source, 0.0f, 0.0f);
    R_SetIdentityPlacement(source);
    SetDepthForList(source, state, info);
    // Read once per list; a change of the dvar shows from the next list on.
    SetSamplerIfChanged(state, 13, Dvar_GetBool(r_lightMapFilterDisable) ? kSamplerLightmapUnfiltered : kSamplerLightmap);
    SetSamplerIfChanged(state, 15, kSamplerLitModel);
    R_SetWorldIndices(state);
    const int runs = Walk(info, [&](int index) { return RB_DrawBspSurfListRun(index, info, source, state); });
    EndList(source, state, info, runs);
}

// Unlike the world walker it sets neither slot 13 nor the world indices, and clears the placement
// instead of setting identity.
void RB_DrawStaticModelSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info)
{
    const PixNamedEventScope event(RecordsDeferred(state) ? PIXEventName("draw surf %d", info->drawSurfCount) : nullptr);
    BeginList(source, state, info);
    R_SetMaterialTime(source, 0.0f, 0.0f);
    SetDepthForList(source, state, info);
    ForgetPlacement(source);
    SetSamplerIfChanged(state, 15, kSamplerLitModel);
    const int runs = Walk(info, [&](int index) { return RB_DrawStaticModelSurfListRun(index, source, state, info); });
    EndList(source, state, info, runs);
}

// ---- the shadow walker ----

namespace {

constexpr int kShadowMarkerLimit = 64;
constexpr uint32_t kShadowLitBits = 0xC0000000u;
// Bits 16 to 24 of the low word.
constexpr uint32_t kShadowLightingMask = 0x1FF0000u;
// Marker texts of the latest shadow walk, kept for RB_ShadowMarker. The storage is static and
// shared, so a new walk overwrites what earlier pointers refer to.
char s_shadowMarkers[kShadowMarkerLimit][64];
int s_shadowMarkerCount;

void ShadowMarker(const char *format, ...) __attribute__((format(printf, 1, 2)));
void ShadowMarker(const char *format, ...)
{
    // Once the table is full, later markers are dropped altogether and do not reach the profiler
    // either.
    if (s_shadowMarkerCount >= kShadowMarkerLimit)
        return;
    va_list args;
    va_start(args, format);
    char *text = s_shadowMarkers[s_shadowMarkerCount++];
    // Text longer than 63 characters is cut and still terminated.
    vsnprintf(text, sizeof(s_shadowMarkers[0]), format, args);
    va_end(args);
    Prof_SetMarker(0, text);
}

// Each label has one %s for the group name, so type SF_TRIANGLES with "ALPHA" gives "SF_TRIANGLES
// - ALPHA". Types without a label, such as 8, return null and place no marker.
const char *ShadowSurfTypeLabel(uint32_t surfType)
{
    switch (surfType) {
    case SF_TRIANGLES:
    case SF_TRIANGLES_NO_SUN_SHADOW: return "SF_TRIANGLES - %s";
    case 2:
    case 3:
    case SF_STATICMODEL_SKINNED: return "SF_STATICMODEL_RIGID - %s";
    case SF_BMODEL: return "SF_BMODEL - %s";
    case 6:
    case 7: return "SF_XMODEL_RIGID - %s";
    case 9:
    case 10: return "SF_XMODEL_SKINNED - %s";
    default: return nullptr;
    }
}

// Draws one depth run of a surface type; the keys consumed.
int DrawShadowRun(GfxDrawSurfListArgs *listArgs, uint32_t lowMask, uint32_t highMask, const char *group)
{
    GfxCmdBufContext context = listArgs->context;
    const GfxDrawSurfListInfo *info = listArgs->info;
    const int first = listArgs->firstDrawSurfIndex;
    const GfxDrawSurf key = info->drawSurfs[first];
    const uint32_t surfType = DrawSurf_Get(key, DRAWSURF_SURF_TYPE);
    // The walker passes a low mask of 0, so only the high word decides how far the run reaches.
    // The first key's surface type then picks the draw path for all of it.
    const int count = R_CountMatchingDrawSurfs(info, first, lowMask, highMask);
    if (const char *label = ShadowSurfTypeLabel(surfType))
        ShadowMarker(label, group);
    // Types from SF_CODE_MESH on have no depth path here; they are consumed one key at a time.
    if (surfType >= SF_CODE_MESH) {
        ASSERT_MSG(false, "Unsupported surf type %d\n", static_cast<int>(surfType));
        return 1;
    }
    RB_AddPrimStatsTotal2(&context.state->stats, 1);
    switch (surfType) {
    case SF_TRIANGLES:
    case SF_TRIANGLES_NO_SUN_SHADOW:
        R_SetIdentityPlacement(context.source);
        R_SetWorldIndices(context.state);
        R_SetPassPerObjArgs(context);
        // Placement and per-object arguments hold for the whole run, while the per-primitive ones
        // are set again before each draw.
        for (int i = 0; i < count; ++i) {
            R_SetPassPerPrimArgs(context);
            R_DrawBspDrawSurfs(R_GetPrimDrawSurfBuffer() + DrawSurf_Get(info->drawSurfs[first + i], DRAWSURF_OBJECT_ID),
                               context);
        }
        return count;
    case 2:
    case 3:
        R_SetPassStableCodeVertexArgs(context);
        // Cleared before the draws, which bring their own matrices per instance.
        ForgetPlacement(context.source);
        R_SetPassPerObjArgs(context);
        for (int i = 0; i < count; ++i)
            R_DrawStaticModelSurf(R_GetPrimDrawSurfBuffer() + DrawSurf_Get(info->drawSurfs[first + i], DRAWSURF_OBJECT_ID),
                                  context);
        return count;
    case SF_STATICMODEL_SKINNED:
        ForgetPlacement(context.source);
        R_DrawStaticModelSkinnedSurf(R_GetPrimDrawSurfBuffer() + DrawSurf_Get(key, DRAWSURF_OBJECT_ID), context);
        // Only the first key is drawn, whatever count says; the walker comes back for the next one
        // and sets up its pass again.
        return 1;
    case SF_BMODEL:
        R_SetPassStableArgs(context);
        R_SetPassPerObjArgs(context);
        for (int i = 0; i < count; ++i)
            R_DrawBModelSurfDepth(context, context.source->input.data, info->drawSurfs[first + i]);
        return count;
    case 8:
        R_TessSetVertexDeclType(context.state, VERTDECL_PACKED);
        for (int i = 0; i < count; ++i)
            R_DrawRigidSkinnedSurf(context, context.source->input.data, info->drawSurfs[first + i], false);
        return count;
    case 6:
    case 7: {
        const bool cameraView = info->cameraView != 0;
        // The model record is applied for camera views alone, and before the arguments are set, so
        // that they can see its effect.
        if (cameraView)
            R_ApplyModelRecord(context, key, R_GetRigidModelRecord(context.source->input.data, Low(key)));
        R_SetPassStableCodeVertexArgs(context);
        R_SetPassPerObjArgs(context);
        // A camera view's keys lit by both light kinds stay apart by their lighting (custom index).
        if (cameraView && (Low(key) & kShadowLitBits) == kShadowLitBits) {
            // Recounts with a narrower match that also compares bits 16 to 24 and the two top
            // bits. If those bits change after the fourth of six matching keys, this run covers
            // four and the walker returns for the other two. A low word of 0x80010000 has just one
            // of the top bits and takes the plain path below.
            const int lightingRun = R_CountMatchingDrawSurfs(info, first, kShadowLitBits | kShadowLightingMask, highMask);
            return R_DrawXModelRigidSurfsDepth(info->drawSurfs + first, lightingRun, context.source, context.state,
                                               info);
        }
        return R_DrawXModelRigidSurfRun(listArgs, count);
    }
    // The remaining types below SF_CODE_MESH. The skinned tessellator gets the args without count
    // and works out its own run length.
    default: return R_TessXModelSkinnedDrawSurfList(listArgs);
    }
}

} // namespace

int RB_ShadowMarkerCount()
{
    return s_shadowMarkerCount;
}

const char *RB_ShadowMarker(int index)
{
    // An index out of range gives an empty text, never null. A valid pointer holds its text only
    // until the next shadow walk.
    return index >= 0 && index < s_shadowMarkerCount ? s_shadowMarkers[index] : "";
}

// Draws a depth-only list. It sets state objects, pixel shader and pass fields directly rather
// than through R_SetupPass, because an opaque run uses a material other than the one its keys
// name.
void RB_DrawShadowSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info)
{
    s_shadowMarkerCount = 0;
    BeginList(source, state, info);
    SetListFrameConstants(source, info, false);
    SetDepthForList(source, state, info);
    R_SetGameTime(source, source->sceneDef.floatTime);
    const int baseTechType = info->baseTechType;
    // These are the two technique types the loop expects; the value also indexes techniques and
    // stateBitsEntry.
    ASSERT(baseTechType == TECHNIQUE_DEPTH_PREPASS || baseTechType == TECHNIQUE_BUILD_SHADOWMAP_DEPTH);
    GfxCmdBufContext context = {source, state};
    GfxDrawSurfListArgs listArgs = {context, 0, info};
    // Keys passed over since the last drawn run. Two skipped keys followed by a drawn one give
    // "Skip - 2" ahead of the material name; keys skipped at the very end of the list get no
    // marker.
    int skipped = 0;
    int runs = 0;
    for (int index = 0; index < info->drawSurfCount;) {
        if (Unwritten(info, index)) {
            ++index;
            continue;
        }
        const GfxDrawSurf key = info->drawSurfs[index];
        // 0 means opaque, 2 means no depth draw, and the other values draw with the key's own
        // material.
        const uint32_t sortBits = DrawSurf_Get(key, DRAWSURF_PREPASS);
        if (sortBits == 2) {
            ++skipped;
            ++index;
            continue;
        }
        const bool opaque = sortBits == 0;
        const Material *material = opaque ? RB_GetMaterial("depthprepass") : SortedMaterial(key);
        // Both masks compare bits 20 to 25 of the high word; the second adds its low 12 bits.
        // Opaque keys that differ only in those 12 bits can share a run, because they all draw
        // with the one depth material.
        const uint32_t highMask = opaque ? 0x3f00000u : 0x3f00fffu;
        const MaterialTechnique *technique = TechniqueOf(material, baseTechType);
        // Without a usable pass the entire matching run is skipped, not just this key.
        if (!technique || technique->passCount == 0) {
            skipped += R_CountMatchingDrawSurfs(info, index, 0, highMask);
            // index moves last, so both counts start from the same key and agree.
            index += R_CountMatchingDrawSurfs(info, index, 0, highMask);
            continue;
        }
        if (skipped) {
            ShadowMarker("Skip - %d", skipped);
            skipped = 0;
        }
        ShadowMarker("%s", material->info.name ? material->info.name : "");
        const MtlPass *pass = &technique->passArray[0];
        const int stateEntry = material->stateBitsEntry[baseTechType];
        // Without a state table, or with an entry at or past its count, the state objects of the
        // previous draw stay in force.
        if (material->stateTable && stateEntry < material->stateEntryCount)
            R_SetStateObjects(state, &material->stateTable[stateEntry], 0);
        R_SetPixelShader(state, pass->pixelShader);
        state->material = material;
        state->technique = technique;
        state->techType = baseTechType;
        // The pass fields are filled in before R_SetPassStableArgs, which is handed nothing but
        // the context and so has to find the current pass there.
        state->pass = pass;
        state->passIndex = 0;
        R_SetPassStableArgs(context);
        listArgs.firstDrawSurfIndex = index;
        const int used = DrawShadowRun(&listArgs, 0, highMask, opaque ? "STD" : "ALPHA");
        index += used > 0 ? used : 1;
        // Counts drawn runs only, whereas Walk also counts refused and unwritten ones.
        ++runs;
    }
    EndList(source, state, info, runs);
}
