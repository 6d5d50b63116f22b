/*
 * Records one surface list of a view into a deferred D3D11 context and closes it as a command
 * list. A command handler passes its table to RunLitCmd, which takes the context from
 * R_BeginWorkerCmdBuf, narrows the list if the command is one part of several, and calls the draw
 * function matching the list type. That function fills a PassDesc; DrawListPass builds a local
 * source state from the view, and R_DrawCall runs a callback that binds the target, resolves the
 * scene if asked and walks the surfaces. R_FinishCmdBuf must come last, because it stores the
 * recording in the dx.cmdBuf slot of that view and buffer.
 */
#include "gfx_d3d/rb_drawlist_cmds.h"

#include <memory>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

namespace {

// Indexed by draw list type, so the order must follow the enum. A type added to the enum without a
// name here would leave a null entry, which R_DrawListTypeName would pass on to %s formatting.
const char *const kDrawListNames[DRAW_LIST_TYPE_COUNT] = {
    "LIT_BSP",
    "LIT_STATIC_MODEL",
    "LIT",
    "LIT_BSP_POST_RESOLVE",
    "LIT_STATIC_MODEL_POST_RESOLVE",
    "LIT_POST_RESOLVE",
    "SONAR",
    "LIGHT_MAP_BSP",
    "LIGHT_MAP_STATIC_MODEL",
    "LIGHT_MAP",
    "LIGHT_MAP_BSP_POST_RESOLVE",
    "LIGHT_MAP_STATIC_MODEL_POST_RESOLVE",
    "LIGHT_MAP_POST_RESOLVE",
    "DEPTH_HACK",
    "TRANS",
    "TRANS_POST_FX",
    "LIT_QUASI_OPAQUE",
    "EMISSIVE_OPAQUE",
    "EMISSIVE_FX",
    "SUPERFLARE",
    "VIEWMODEL_FX",
    "VIEWMODEL_TRANS",
    "POST_BLUR",
    "SUN_SHADOW_MAP0",
    "SUN_SHADOW_MAP1",
    "SPOT_SHADOW_MAP0",
    "SPOT_SHADOW_MAP1",
    "SPOT_SHADOW_MAP2",
    "SPOT_SHADOW_MAP3",
};

// Code constant indices that EmissiveFXCallback sets before its list is drawn.
constexpr int kConstFramebufferRead = 86;
constexpr int kConstPostFxControl0 = 107;

// Selects which of the three surface list functions DrawListCallback runs. The R_ShowTris outlines
// use the generic one whatever is chosen here.
enum class Walker { Generic, Bsp, StaticModel };

// What one list pass draws and how.
struct PassDesc {
    // Replaces the data pointer in the pass's copy of the view input, and is also what the list
    // info is built from.
    GfxBackEndData *data;
    int drawListType;
    int stage; // -1: no statistics stage
    // Lets the callback resolve the scene before drawing. The resolve still happens only if the
    // list itself has needResolve set.
    bool resolveCheck;
    // Allows wireframe outlines after the surfaces; whether they appear depends on the r_showTris
    // dvar.
    bool showTris;
    Walker walker;
    // Used twice: DrawListPass sizes the source state from it and the callback binds it, so it
    // must be a real target by the time the pass starts.
    int renderTargetId;
    const char *callbackLabel; // the list callback's profile label, or none
    const GfxViewParms *viewParms = nullptr; // none: the view's own
    bool sonarImages = false; // the sonar code textures are bound while the view's sonar is on
};

// Becomes resolveCheck for the lit and light map lists. Their variants drawn before the resolve
// therefore skip it even if needResolve is set.
bool IsPostResolve(int type)
{
    return type == DRAW_LIST_LIT_BSP_POST_RESOLVE || type == DRAW_LIST_LIT_STATIC_MODEL_POST_RESOLVE ||
           type == DRAW_LIST_LIT_POST_RESOLVE || type == DRAW_LIST_LIGHT_MAP_BSP_POST_RESOLVE ||
           type == DRAW_LIST_LIGHT_MAP_STATIC_MODEL_POST_RESOLVE || type == DRAW_LIST_LIGHT_MAP_POST_RESOLVE;
}

// A range test: it relies on the six light map types staying contiguous in the enum, from
// DRAW_LIST_LIGHT_MAP_BSP to DRAW_LIST_LIGHT_MAP_POST_RESOLVE.
bool IsLightMap(int type)
{
    return type >= DRAW_LIST_LIGHT_MAP_BSP && type <= DRAW_LIST_LIGHT_MAP_POST_RESOLVE;
}

// The resolve a list reading the scene asks for, on the immediate context.
void ResolveSceneForList(const GfxViewDrawList &list, int targetImageId)
{
    if (!list.needResolve)
        return;
    GfxImage *image = gfxRenderTargets[targetImageId].image;
    if (!image || !gfxCmdBufState.prim.device)
        return;
    // The immediate context is shared and D3D11 does not synchronise calls on it, so workers
    // recording different lists must take turns here.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    R_Resolve(RB_GlobalContext(), image);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// userData is the PassDesc and view the GfxViewInfo handed to R_DrawCall. The resolve has to
// precede the surface walk, since the surfaces may sample the resolved picture.
void DrawListCallback(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state, const void *view)
{
    const auto *desc = static_cast<const PassDesc *>(userData);
    const PixNamedEventScope event(desc->callbackLabel);
    const auto *viewInfo = static_cast<const GfxViewInfo *>(view);
    const GfxViewDrawList &list = viewInfo->drawList[desc->drawListType];
    if (desc->sonarImages && viewInfo->sonarActive)
        R_SetSonarCodeImages(source);
    // A stage opened here is closed further down under the same condition; the two tests must stay
    // alike or begin and end no longer pair up.
    if (desc->stage >= 0)
        RB_SetPrimStatsStage(&state->stats, desc->stage);
    R_SetRenderTarget({source, state}, desc->renderTargetId);
    if (desc->resolveCheck)
        ResolveSceneForList(list, R_RENDERTARGET_RESOLVED_SCENE);
    const GfxDrawSurfListInfo info = R_DrawListInfo(desc->data, &list, source->cameraView);
    // An empty list still binds its target and may still resolve the scene; only the surface walk
    // and the outlines are skipped.
    if (info.drawSurfCount > 0) {
        switch (desc->walker) {
        case Walker::Generic: RB_DrawSurfList(source, state, &info); break;
        case Walker::Bsp: RB_DrawBspSurfList(source, state, &info); break;
        case Walker::StaticModel: RB_DrawStaticModelSurfList(source, state, &info); break;
        }
        if (desc->showTris)
            R_ShowTris(source, state, &info, desc->drawListType);
    }
    if (desc->stage >= 0)
        RB_EndPrimStatsStage(&state->stats);
    // Runs for passes without a stage too, so the counts of this state reach the shared totals
    // either way.
    RB_MergePrimStats(&g_primStatsShared, &state->stats);
}

// A local source for the view drawn into the command buffer's context with the list callback.
void DrawListPass(const PassDesc &desc, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf,
                  GfxDrawCallback callback = DrawListCallback)
{
    // The common guard for null arguments: a pass without data, view or deferred context draws
    // nothing and reports nothing.
    if (!desc.data || !viewInfo || !cmdBuf || !cmdBuf->device)
        return;
    // A copy, so that swapping in the command's data pointer leaves the view's own input as it
    // was.
    GfxCmdBufInput input = viewInfo->input;
    input.data = desc.data;
    // Owned by this call, as the PassDesc is by its caller. Both are passed on by pointer, so the
    // callback has to finish before R_DrawCall returns.
    const auto source = std::make_unique<GfxCmdBufSourceState>();
    R_InitCmdBufSourceState(source.get(), &input, 1);
    R_SetDebugOverrideConstants(source.get());
    R_SetRenderTargetSize(source.get(), desc.renderTargetId);
    const GfxViewport viewport = {viewInfo->sceneViewport[0], viewInfo->sceneViewport[1], viewInfo->sceneViewport[2],
                                  viewInfo->sceneViewport[3]};
    // A viewport with no area is not applied, and the source state stays as the calls above left
    // it.
    if (viewport.width > 0 && viewport.height > 0)
        R_SetSceneViewport(source.get(), &viewport);
    const GfxSceneDef sceneDef = R_ViewSceneDef(viewInfo);
    R_DrawCall(callback, &desc, source.get(), &sceneDef, viewInfo, desc.viewParms ? desc.viewParms : &viewInfo->viewParms,
               cmdBuf->device);
}

// Shared body of the three lit draw functions. A type outside the handled set is reported and
// nothing is drawn: DRAW_LIST_LIT given to R_DrawLitBsp, for example, ends at "invalid phase".
void DrawLitKind(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType,
                 Walker walker, const int (&handled)[4])
{
    bool known = false;
    for (int type : handled)
        known |= type == drawListType;
    // The depth hack list is a fifth type accepted by the generic walker, beyond the four in
    // R_DrawLit's array.
    if (walker == Walker::Generic)
        known |= drawListType == DRAW_LIST_DEPTH_HACK;
    if (!known) {
        Com_PrintError(CON_CHANNEL_GFX, "invalid phase\n");
        return;
    }
    // DRAW_LIST_LIGHT_MAP_BSP_POST_RESOLVE, for example, counts under the light map stage and has
    // the resolve check on, while DRAW_LIST_DEPTH_HACK counts under the lit stage with the check
    // off.
    const int stage = IsLightMap(drawListType) ? GFX_PRIM_STATS_STAGE_LIGHTMAP : GFX_PRIM_STATS_STAGE_LIT;
    PassDesc desc = {data,   drawListType, stage, IsPostResolve(drawListType), true,
                     walker, R_ViewSceneRenderTarget(viewInfo), nullptr};
    // The view model is drawn with its own projection.
    if (drawListType == DRAW_LIST_DEPTH_HACK)
        desc.viewParms = &viewInfo->viewModelParms[0];
    DrawListPass(desc, viewInfo, cmdBuf);
}

// renderTargetId -1: the view's scene target.
PassDesc PlainPass(GfxBackEndData *data, const GfxViewInfo *viewInfo, int drawListType, int stage, bool resolveCheck,
                   bool showTris, int renderTargetId = -1, const char *callbackLabel = nullptr)
{
    // With a null view the id stays -1. That value is not used, because DrawListPass returns
    // before it touches the target.
    if (renderTargetId < 0 && viewInfo)
        renderTargetId = R_ViewSceneRenderTarget(viewInfo);
    return {data, drawListType, stage, resolveCheck, showTris, Walker::Generic, renderTargetId, callbackLabel};
}

void DrawPlain(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType, int stage,
               bool resolveCheck, bool showTris, int renderTargetId = -1, const char *callbackLabel = nullptr)
{
    DrawListPass(PlainPass(data, viewInfo, drawListType, stage, resolveCheck, showTris, renderTargetId, callbackLabel),
                 viewInfo, cmdBuf);
}

using Dispatch = void (*)(GfxBackEndData *, const GfxViewInfo *, GfxCmdBuf *, int);

// Pairs a list type with its draw function. The type is also passed as the last argument, which
// the functions serving a single list ignore.
struct DispatchEntry {
    int drawListType;
    Dispatch draw;
};

// Sets up the command's deferred context, draws its list (or part) and finishes the context.
void RunLitCmd(void *data, const char *name, const DispatchEntry *table, int tableCount)
{
    auto *cmd = static_cast<GfxDrawListCmd *>(data);
    ASSERT(cmd);
    if (!cmd)
        return;
    // On null nothing has been recorded, so the early return has no context to finish.
    GfxCmdBuf *cmdBuf = R_BeginWorkerCmdBuf(cmd->cmdData, cmd->cmdBufs, cmd->viewInfo, cmd->cmdBufType);
    if (!cmdBuf)
        return;
    const GfxViewInfo *viewInfo = cmd->viewInfo;
    // A part is drawn from a private copy of the view, so other parts' workers are not disturbed.
    std::unique_ptr<GfxViewInfo> part;
    // A part count of 0 or 1 means the whole list, drawn from the shared view without the cost of
    // a copy.
    if (cmd->partCount > 1 && cmd->drawListType < DRAW_LIST_TYPE_COUNT) {
        part = std::make_unique<GfxViewInfo>(*viewInfo);
        R_SplitDrawList(&part->drawList[cmd->drawListType], cmd->partIndex, cmd->partCount);
        // The copy is held by the pointer declared outside this block, so it outlives the draw
        // call below.
        viewInfo = part.get();
    }
    const DispatchEntry *entry = nullptr;
    // The scan runs to the end and would keep the last match; each type appears once per table, so
    // the order of entries does not matter.
    for (int i = 0; i < tableCount; ++i) {
        if (table[i].drawListType == cmd->drawListType)
            entry = &table[i];
    }
    if (entry) {
        // Parts are shown counting from one: index 0 of 4 on the lit list reads "LIT 1/4".
        const PixNamedEventScope event(PIXEventName("%s %u/%u", R_DrawListTypeName(cmd->drawListType),
                                                    static_cast<unsigned>(cmd->partIndex) + 1u,
                                                    static_cast<unsigned>(cmd->partCount)));
        entry->draw(cmd->cmdData, viewInfo, cmdBuf, cmd->drawListType);
    } else {
        Com_PrintError(CON_CHANNEL_GFX, "%s: unsupported drawListType %s (%d)\n", name,
                       R_DrawListTypeName(cmd->drawListType), cmd->drawListType);
    }
    // Reached for an unsupported type as well, so the context is closed and does not carry this
    // command's state into its next recording.
    R_FinishCmdBuf(cmdBuf);
}

// The BSP and static model types are left to the two tables below. Types in none of the three,
// such as DRAW_LIST_POST_BLUR or the shadow maps, end in the unsupported message if sent as one of
// these commands.
const DispatchEntry kLitDispatch[] = {
    {DRAW_LIST_LIT, R_DrawLit},
    {DRAW_LIST_LIT_POST_RESOLVE, R_DrawLit},
    {DRAW_LIST_LIGHT_MAP, R_DrawLit},
    {DRAW_LIST_LIGHT_MAP_POST_RESOLVE, R_DrawLit},
    {DRAW_LIST_DEPTH_HACK, R_DrawLit},
    {DRAW_LIST_SONAR, R_DrawSonar},
    {DRAW_LIST_TRANS, R_DrawTransList},
    {DRAW_LIST_TRANS_POST_FX, R_DrawTransPostFxList},
    {DRAW_LIST_LIT_QUASI_OPAQUE, R_DrawLitQuasiOpaque},
    {DRAW_LIST_EMISSIVE_OPAQUE, R_DrawEmissiveOpaque},
    {DRAW_LIST_EMISSIVE_FX, R_DrawEmissiveFXList},
    {DRAW_LIST_VIEWMODEL_FX, R_DrawViewModelFXList},
    {DRAW_LIST_VIEWMODEL_TRANS, R_DrawViewModelTrans},
};
const DispatchEntry kLitBspDispatch[] = {
    {DRAW_LIST_LIT_BSP, R_DrawLitBsp},
    {DRAW_LIST_LIT_BSP_POST_RESOLVE, R_DrawLitBsp},
    {DRAW_LIST_LIGHT_MAP_BSP, R_DrawLitBsp},
    {DRAW_LIST_LIGHT_MAP_BSP_POST_RESOLVE, R_DrawLitBsp},
};
const DispatchEntry kLitStaticModelDispatch[] = {
    {DRAW_LIST_LIT_STATIC_MODEL, R_DrawLitStaticModel},
    {DRAW_LIST_LIT_STATIC_MODEL_POST_RESOLVE, R_DrawLitStaticModel},
    {DRAW_LIST_LIGHT_MAP_STATIC_MODEL, R_DrawLitStaticModel},
    {DRAW_LIST_LIGHT_MAP_STATIC_MODEL_POST_RESOLVE, R_DrawLitStaticModel},
};

template <size_t N> constexpr int Count(const DispatchEntry (&)[N])
{
    return static_cast<int>(N);
}

} // namespace

// Checks the command's pointers and index, then prepares the chosen deferred context. Returns null
// if a check fails; a buffer without a context is still returned, and the later steps then do
// nothing with it.
GfxCmdBuf *R_BeginWorkerCmdBuf(GfxBackEndData *cmdData, GfxCmdBuf *cmdBufs, const GfxViewInfo *viewInfo,
                               int cmdBufType)
{
    if (!cmdData || !viewInfo || !cmdBufs || cmdBufType < 0 || cmdBufType >= GFX_CMDBUF_COUNT)
        return nullptr;
    // The command buffers must be the view's records of the command's own frame data.
    const auto *first = reinterpret_cast<const uint8_t *>(&cmdData->viewCmdBufs[0]);
    // One past the last view's record, used as an exclusive bound.
    const auto *last = reinterpret_cast<const uint8_t *>(&cmdData->viewCmdBufs[GFX_CMDBUF_VIEW_COUNT]);
    const auto *at = reinterpret_cast<const uint8_t *>(cmdBufs);
    ASSERT(at >= first && at < last);
    // Repeats the assertion as a real test, so a pointer from another frame's data is also refused
    // where assertions are disabled.
    if (at < first || at >= last)
        return nullptr;
    GfxCmdBuf *cmdBuf = &cmdBufs[cmdBufType];
    if (ID3D11DeviceContext *context = cmdBuf->device) {
        // A deferred context inherits nothing from the immediate one and starts from default
        // state, so each recording has to bind the constant buffers and topology itself.
        context->VSSetConstantBuffers(0, R_MAX_CBUFFERS, gfxConstantBuffers);
        context->PSSetConstantBuffers(0, R_MAX_CBUFFERS, gfxConstantBuffers);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }
    return cmdBuf;
}

// Returns an empty string for a type out of range, so callers can print a bad type directly.
const char *R_DrawListTypeName(int drawListType)
{
    return drawListType >= 0 && drawListType < DRAW_LIST_TYPE_COUNT ? kDrawListNames[drawListType] : "";
}

void R_DrawLitCmd(void *data)
{
    RunLitCmd(data, "R_DrawLitCmd", kLitDispatch, Count(kLitDispatch));
}

void R_DrawLitBspCmd(void *data)
{
    RunLitCmd(data, "R_DrawLitBspCmd", kLitBspDispatch, Count(kLitBspDispatch));
}

void R_DrawLitStaticModelCmd(void *data)
{
    RunLitCmd(data, "R_DrawLitStaticModelCmd", kLitStaticModelDispatch, Count(kLitStaticModelDispatch));
}

// Closes the recording and leaves the command list in the slot picked by viewIndex and
// deviceIndex. The indices are checked first because they address the dx.cmdBuf arrays.
void R_FinishCmdBuf(GfxCmdBuf *cmdBuf)
{
    ID3D11DeviceContext *context = cmdBuf->device;
    ASSERT(context);
    if (!context || cmdBuf->viewIndex >= GFX_CMDBUF_VIEW_COUNT || cmdBuf->deviceIndex >= GFX_CMDBUF_COUNT)
        return;
    // A reference to the stored pointer, so the writes below land in dx.cmdBuf itself.
    ID3D11CommandList *&slot = dx.cmdBuf[cmdBuf->viewIndex].list[cmdBuf->deviceIndex];
    ASSERT(slot == nullptr);
    if (slot) {
        // A list nobody executed is not leaked: the newer recording replaces it.
        slot->Release();
        // Cleared so that a failing FinishCommandList cannot leave a pointer to the released list
        // behind.
        slot = nullptr;
    }
    // Passing 0 asks D3D11 not to restore the context's state, which is back to defaults
    // afterwards; R_BeginWorkerCmdBuf sets up the next recording.
    context->FinishCommandList(0, &slot);
    // Handed out without AddRef: the one reference from FinishCommandList belongs to the slot.
    if (cmdBuf->commandList)
        *cmdBuf->commandList = slot;
}

// Narrows the list to one part; together the parts cover every surface once. Ten surfaces in three
// parts give q = 3: offsets 0, 3 and 6 with counts 3, 3 and 4. An invalid part index or count
// leaves the list whole.
void R_SplitDrawList(GfxViewDrawList *list, int partIndex, int partCount)
{
    if (partCount <= 0 || partIndex < 0 || partIndex >= partCount)
        return;
    const int n = list->count;
    const int q = n / partCount;
    list->start += partIndex * q;
    // The last part takes the remainder. With fewer surfaces than parts q is 0, so two surfaces in
    // three parts leave the first two empty and the third draws both.
    const int surfCount = partIndex == partCount - 1 ? n - partIndex * q : q;
    ASSERT(surfCount <= n);
    list->count = surfCount;
}

void R_DrawLit(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType)
{
    static const int kHandled[4] = {DRAW_LIST_LIT, DRAW_LIST_LIT_POST_RESOLVE, DRAW_LIST_LIGHT_MAP,
                                    DRAW_LIST_LIGHT_MAP_POST_RESOLVE};
    DrawLitKind(data, viewInfo, cmdBuf, drawListType, Walker::Generic, kHandled);
}

void R_DrawLitBsp(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType)
{
    static const int kHandled[4] = {DRAW_LIST_LIT_BSP, DRAW_LIST_LIT_BSP_POST_RESOLVE, DRAW_LIST_LIGHT_MAP_BSP,
                                    DRAW_LIST_LIGHT_MAP_BSP_POST_RESOLVE};
    DrawLitKind(data, viewInfo, cmdBuf, drawListType, Walker::Bsp, kHandled);
}

void R_DrawLitStaticModel(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType)
{
    static const int kHandled[4] = {DRAW_LIST_LIT_STATIC_MODEL, DRAW_LIST_LIT_STATIC_MODEL_POST_RESOLVE,
                                    DRAW_LIST_LIGHT_MAP_STATIC_MODEL, DRAW_LIST_LIGHT_MAP_STATIC_MODEL_POST_RESOLVE};
    DrawLitKind(data, viewInfo, cmdBuf, drawListType, Walker::StaticModel, kHandled);
}

// Draws into the sonar's own target with the sonar's own view parameters, instead of the view's
// scene target and camera. The null test is needed here because those parameters are taken from
// the view before DrawListPass checks it.
void R_DrawSonar(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    const PixNamedEventScope event("R_DrawSonar");
    if (!viewInfo)
        return;
    PassDesc desc = PlainPass(data, viewInfo, DRAW_LIST_SONAR, GFX_PRIM_STATS_STAGE_SONAR, false, false,
                              R_RENDERTARGET_SONAR);
    desc.viewParms = &viewInfo->sonarViewParms;
    DrawListPass(desc, viewInfo, cmdBuf);
}

void R_DrawLitQuasiOpaque(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    const PixNamedEventScope event("R_DrawLitQuasiOpaque");
    DrawPlain(data, viewInfo, cmdBuf, DRAW_LIST_LIT_QUASI_OPAQUE, GFX_PRIM_STATS_STAGE_LIT_QUASI_OPAQUE, true, true, -1,
              "R_DrawLitQuasiOpaqueCallback");
}

void R_DrawTransList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    const PixNamedEventScope event("R_DrawTrans");
    DrawPlain(data, viewInfo, cmdBuf, DRAW_LIST_TRANS, GFX_PRIM_STATS_STAGE_LIT_TRANS, true, true, -1,
              "R_DrawTransCallback");
}

// Shares its statistics stage and profile labels with R_DrawTransList, so the two lists are not
// told apart there.
void R_DrawTransPostFxList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    const PixNamedEventScope event("R_DrawTrans");
    DrawPlain(data, viewInfo, cmdBuf, DRAW_LIST_TRANS_POST_FX, GFX_PRIM_STATS_STAGE_LIT_TRANS, true, true, -1,
              "R_DrawTransCallback");
}

void R_DrawViewModelTrans(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    if (!viewInfo)
        return;
    // No statistics stage and no outlines, but the resolve check is on, and the first view model
    // projection replaces the scene's.
    PassDesc desc =
        PlainPass(data, viewInfo, DRAW_LIST_VIEWMODEL_TRANS, -1, true, false, -1, "R_DrawViewModelTransCallback");
    desc.viewParms = &viewInfo->viewModelParms[0];
    desc.sonarImages = true;
    DrawListPass(desc, viewInfo, cmdBuf);
}

namespace {

// Emissive opaque surfaces may show the sonar and the missile cameras' pictures.
void EmissiveOpaqueCallback(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                            const void *view)
{
    const auto *viewInfo = static_cast<const GfxViewInfo *>(view);
    if (viewInfo->sonarActive)
        R_SetSonarCodeImages(source);
    // Relies on both enums keeping their four missile camera entries consecutive, so that index 2
    // pairs the third code texture with the third target. The images must be set before
    // DrawListCallback walks the surfaces.
    for (int i = 0; i < 4; ++i)
        source->input.codeImages[TEXTURE_SRC_CODE_MISSILE_CAM_0 + i] =
            gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM_MULTI_0 + i].image;
    DrawListCallback(userData, source, state, view);
}

} // namespace

void R_DrawEmissiveOpaque(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    const PassDesc desc = {data, DRAW_LIST_EMISSIVE_OPAQUE, GFX_PRIM_STATS_STAGE_EMISSIVE_OPAQUE, false, true,
                           Walker::Generic, viewInfo ? R_ViewSceneRenderTarget(viewInfo) : int(R_RENDERTARGET_SCENE),
                           nullptr};
    DrawListPass(desc, viewInfo, cmdBuf, EmissiveOpaqueCallback);
}

namespace {

void EmissiveFXCallback(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state, const void *view)
{
    const auto *desc = static_cast<const PassDesc *>(userData);
    const auto *viewInfo = static_cast<const GfxViewInfo *>(view);
    // Extra camera views do not refresh the resolved picture; they sample what the target already
    // holds.
    if (!viewInfo->isExtraCam)
        ResolveSceneForList(viewInfo->drawList[desc->drawListType], R_RENDERTARGET_RESOLVED_POST_SUN);
    // These effects read the scene from the post-sun target, not from
    // R_RENDERTARGET_RESOLVED_SCENE, which DrawListCallback resolves into.
    source->input.codeImages[TEXTURE_SRC_CODE_RESOLVED_SCENE] = gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN].image;
    source->input.codeImages[TEXTURE_SRC_CODE_FLOATZ] = R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SCENE_DEPTH);
    const bool sceneTarget = desc->renderTargetId == R_ViewSceneRenderTarget(viewInfo);
    R_SetCodeConstantIfChanged(source, kConstFramebufferRead, 0.0f, 0.0f, 1.0f, 1.0f);
    // The first component is 0 when drawing into the view's scene target and 1 for any other
    // target.
    R_SetCodeConstantIfChanged(source, kConstPostFxControl0, sceneTarget ? 0.0f : 1.0f, 0.0f, 0.0f, 0.0f);
    // The resolve was dealt with above, so the copy turns the check off and DrawListCallback
    // cannot start a second one into the other target.
    PassDesc plain = *desc;
    plain.resolveCheck = false;
    DrawListCallback(&plain, source, state, view);
}

} // namespace

// The caller names both list and target, so effects can also go somewhere other than the scene;
// the callback compares the target with the view's own to set its constant.
void R_DrawEmissiveFX(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType,
                      int renderTargetId)
{
    const PixNamedEventScope event("R_DrawEmissiveFX");
    const PassDesc desc = {data,           drawListType, GFX_PRIM_STATS_STAGE_EMISSIVE_FX, false, true, Walker::Generic,
                           renderTargetId, "emissive fx"};
    DrawListPass(desc, viewInfo, cmdBuf, EmissiveFXCallback);
}

void R_DrawEmissiveFXList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    R_DrawEmissiveFX(data, viewInfo, cmdBuf, DRAW_LIST_EMISSIVE_FX, R_ViewSceneRenderTarget(viewInfo));
}

void R_DrawViewModelFXList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int)
{
    R_DrawEmissiveFX(data, viewInfo, cmdBuf, DRAW_LIST_VIEWMODEL_FX, R_ViewSceneRenderTarget(viewInfo));
}

GfxSceneDef R_ViewSceneDef(const GfxViewInfo *viewInfo)
{
    return {viewInfo->sceneTime, viewInfo->sceneFloatTime,
            {viewInfo->viewOffset[0], viewInfo->viewOffset[1], viewInfo->viewOffset[2]}};
}

int R_ViewSceneRenderTarget(const GfxViewInfo *viewInfo)
{
    // A view that names no target (or none there is) draws into the scene target.
    const int id = viewInfo->renderTargetId;
    // The null target and ids outside the enum's range fall back to the scene, so the result can
    // index gfxRenderTargets. The view itself must not be null.
    return id > R_RENDERTARGET_NULL && id < R_RENDERTARGET_COUNT ? id : R_RENDERTARGET_SCENE;
}

// Has the same signature as the dispatched draw functions, but the last argument is a render
// target, not a list type. Put into a dispatch table it would compile and take the list type for a
// target. A negative id means the view's scene target.
void R_DrawPostBlur(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int renderTargetId)
{
    const PixNamedEventScope event("R_DrawPostBlur");
    // This pass has the resolve check off, so a request set on the list would go unanswered.
    ASSERT(!viewInfo->drawList[DRAW_LIST_POST_BLUR].needResolve);
    PassDesc desc = PlainPass(data, viewInfo, DRAW_LIST_POST_BLUR, -1, false, false, renderTargetId, "R_PostBlurCallback");
    desc.sonarImages = true;
    DrawListPass(desc, viewInfo, cmdBuf);
}

// Redraws the surfaces of a list just drawn as wireframe. Zero, a negative value or an
// unregistered dvar turns it off; mode 2 clears the screen first, and mode 3 skips all lists but
// DRAW_LIST_EMISSIVE_FX, including the view model effects.
void R_ShowTris(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info,
                int drawListType)
{
    const int mode = r_showTris ? Dvar_GetInt(r_showTris) : 0;
    if (mode <= 0)
        return;
    const PixNamedEventScope event("R_ShowTris");
    // Mode 3 outlines the emissive effects alone.
    if (mode == 3 && drawListType != DRAW_LIST_EMISSIVE_FX)
        return;
    // The clear falls between the shaded surfaces and their outlines; done later, it would wipe
    // the outlines too.
    if (mode == 2) {
        const float color[4] = {};
        R_ClearScreen({source, state}, 3, color, 0.0f, 0);
    }
    // Works on a copy, so the caller's list info keeps its technique; only the technique differs,
    // and the surfaces are the same.
    GfxDrawSurfListInfo outlines = *info;
    outlines.baseTechType = TECHNIQUE_WIREFRAME_SOLID;
    RB_DrawSurfList(source, state, &outlines);
}
