/*
 * Draws a frame's 3D views in one of four scene modes: none, fullbright, debug shader or standard.
 * RB_Draw3DInternal renders the scene of one view, while RB_DrawCommandsCommon does the frame-wide
 * part: it runs the views' own render commands and, in standard mode, puts debug overlays on top.
 * Both dispatch on the same checked mode. Most steps share the global source and state, so a step
 * first initialises the source, then selects a target, then sets view parameters, images and
 * constants, and only then draws. Quads are batched, and flushes mark the points where a target,
 * an image slot or the 2D setup may change.
 */
#include "gfx_d3d/rb_drawmethods.h"

#include <cstdio>
#include <memory>

#include "client/cl_scrplace.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_scene.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shadow.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

namespace {

enum : int {
    CONST_SRC_CODE_CINEMATIC_BLUR_BOX = 155,
    CONST_SRC_CODE_CINEMATIC_BLUR_BOX2 = 156,
    CONST_SRC_CODE_COLOR_MATRIX_R_ROW = 34, // then G and B
    // First of a run of consecutive slots, one for each code image. The debug overlay adds its
    // index to it, so index 3 reads slot 46.
    TEXTURE_SRC_CODE_QRCODE0 = 43,
    GFX_SM_OVERLAY_OFF = 0,
    GFX_SM_OVERLAY_SUN = 1,
    GFX_SM_OVERLAY_SPOT = 2,
};

// Colours are packed with red in the lowest byte and alpha in the highest. In 0xFF0040FF the bytes
// from the low end are FF, 40, 00 and FF: red 255, green 64, blue 0, opaque.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kOrange = 0xFF0040FFu; // R 255, G 64, B 0
constexpr uint32_t kGreen = 0xFF00FF00u;
// The overlay compares with a strict "greater than", so a sample size of exactly 0.5 prints no
// line.
constexpr float kSampleSizeNoted = 0.5f;

// Draw-list types of the fullbright and debug-shader groups.
struct DrawGroup {
    // Name of the profiling event that surrounds the group's drawing.
    const char *label;
    const int *lists;
    int count;
};
// The numbers are GfxDrawListType values and their order is the draw order: depth hack first, then
// the lit and light map lists, then the post-resolve lists of both kinds. Renumbering that enum
// silently changes what these tables draw.
constexpr int kFullbrightLit[] = {13, 0, 1, 2, 7, 8, 9, 3, 4, 5, 10, 11, 12};
constexpr int kFullbrightDecal[] = {17, 16, 14};
constexpr int kFullbrightEmissive[] = {18, 15, 20};
// Compared with the fullbright tables, lists 17 and 16 move from the decal group to the lit group,
// ahead of the post-resolve lists, and the emissive group gains 21 and 22.
constexpr int kDebugLit[] = {13, 0, 1, 2, 7, 8, 9, 17, 16, 3, 4, 5, 10, 11, 12};
constexpr int kDebugDecal[] = {14};
constexpr int kDebugEmissive[] = {18, 15, 20, 21, 22};
// Takes the array by reference so that its length is deduced at compile time. A plain pointer
// would not compile here, which keeps the counts in the group tables in step with the lists.
template <size_t N> constexpr int Count(const int (&)[N])
{
    return static_cast<int>(N);
}
// DrawGroups walks the table from the top, so the row order puts decals over lit surfaces and
// emissive surfaces last.
const DrawGroup kFullbrightGroups[] = {
    {"R_DrawFullbrightOrDebugShader - Lit", kFullbrightLit, Count(kFullbrightLit)},
    {"R_DrawFullbrightOrDebugShader - Decal", kFullbrightDecal, Count(kFullbrightDecal)},
    {"R_DrawFullbrightOrDebugShader - Emissive", kFullbrightEmissive, Count(kFullbrightEmissive)},
};
const DrawGroup kDebugShaderGroups[] = {
    {"R_DrawFullbrightOrDebugShader - Lit", kDebugLit, Count(kDebugLit)},
    {"R_DrawFullbrightOrDebugShader - Decal", kDebugDecal, Count(kDebugDecal)},
    {"R_DrawFullbrightOrDebugShader - Emissive", kDebugEmissive, Count(kDebugEmissive)},
};

// Handed through R_DrawCall as an untyped pointer and cast back in GroupCallback, so both ends
// must agree on this exact type.
struct GroupCall {
    GfxBackEndData *data;
    const DrawGroup *group;
};

// Gives the callers a mode within the enum's range. Standard is the upper bound, so the
// assertion's condition is false whenever this branch is reached: a bad value is reported, then
// treated as standard.
int DrawScene()
{
    const int drawScene = gfxDrawMethod.drawScene;
    if (drawScene < GFX_DRAW_SCENE_NONE || drawScene > GFX_DRAW_SCENE_STANDARD) {
        ASSERT_MSG(drawScene == GFX_DRAW_SCENE_STANDARD, "(gfxDrawMethod.drawScene) = %i", drawScene);
        return GFX_DRAW_SCENE_STANDARD;
    }
    return drawScene;
}

// The target's size goes into the source and its binding into the state through separate calls.
// Making both here with one id keeps the two from describing different targets.
void SelectTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state, int renderTargetId)
{
    R_SetRenderTargetSize(source, renderTargetId);
    R_SetRenderTarget({source, state}, renderTargetId);
}

GfxViewport Viewport(const int rect[4])
{
    return {rect[0], rect[1], rect[2], rect[3]};
}

// Callers pass the scene viewport when drawing into the view's scene target and the display
// viewport when drawing onto the frame buffer. The view parameters are the same in both cases.
void SetSceneParms(GfxCmdBufSourceState *source, const GfxViewInfo *viewInfo, const int viewport[4])
{
    const GfxSceneDef sceneDef = R_ViewSceneDef(viewInfo);
    R_SetViewParmsForScene(source, &sceneDef, &viewInfo->viewParms);
    const GfxViewport rect = Viewport(viewport);
    // An empty rectangle leaves the source's viewport as it was.
    if (rect.width > 0 && rect.height > 0)
        R_SetSceneViewport(source, &rect);
}

// The global source over the frame's input, as a view's frame-level work starts it.
void InitGlobalSource(GfxBackEndData *data)
{
    // This field must be set before RunViewCommands, because SetupUI3DSource reads the frame data
    // from gfxCmdBufInput and not from the source.
    gfxCmdBufInput.data = data;
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
    gfxCmdBufSourceState.input.data = data;
    gfxCmdBufState.backEndData = data;
}

// The UI3D window texture and its constants from the frame's window copy, for the view's commands.
void SetupUI3DSource()
{
    const GfxBackEndData *data = gfxCmdBufInput.data;
    R_UI3D_SetupSource(&gfxCmdBufSourceState, data ? &data->ui3d : nullptr);
}

// The view's own render commands over the selected target.
void RunViewCommands(GfxViewInfo *viewInfo)
{
    // A view without commands returns before any image or constant is set. Otherwise these go into
    // the global source ahead of the loop, so the caller must already have initialised that source
    // and selected a target.
    if (!viewInfo->renderCmds)
        return;
    SetupUI3DSource();
    R_SetQrCodeConstants(&gfxCmdBufSourceState, viewInfo->qrCodes);
    R_SetExtraCamCodeImage(&gfxCmdBufSourceState);
    RB_ExecuteRenderCommandsLoop(viewInfo->renderCmds, nullptr);
}

// Called back for one group with the view that was given to R_DrawCall. It only binds the target,
// as the matching size was put into the source before the call. Lists are drawn in table order and
// empty ones are skipped.
void GroupCallback(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state, const void *view)
{
    const auto *call = static_cast<const GroupCall *>(userData);
    const auto *viewInfo = static_cast<const GfxViewInfo *>(view);
    R_SetRenderTarget({source, state}, R_ViewSceneRenderTarget(viewInfo));
    for (int i = 0; i < call->group->count; ++i) {
        const int type = call->group->lists[i];
        const GfxDrawSurfListInfo info = R_DrawListInfo(call->data, &viewInfo->drawList[type], source->cameraView);
        if (info.drawSurfCount > 0)
            RB_DrawSurfList(source, state, &info);
    }
}

// Draws one group through a source state of its own, allocated for this call and released on
// return. The global source is therefore not changed here, and constants set for one group do not
// carry over to the next.
void DrawFullbrightOrDebugShader(const GroupCall &call, const GfxViewInfo *viewInfo, const GfxCmdBuf &cmdBuf)
{
    const PixNamedEventScope event(call.group->label);
    const auto source = std::make_unique<GfxCmdBufSourceState>();
    R_InitCmdBufSourceState(source.get(), &viewInfo->input, 1);
    // The view is const here, so the frame data is written to the source's input and not to the
    // view's.
    source->input.data = call.data;
    R_SetDebugOverrideConstants(source.get());
    R_SetRenderTargetSize(source.get(), R_ViewSceneRenderTarget(viewInfo));
    const GfxViewport rect = Viewport(viewInfo->sceneViewport);
    if (rect.width > 0 && rect.height > 0)
        R_SetSceneViewport(source.get(), &rect);
    // Loads an identity colour matrix: the rows become (1,0,0,0), (0,1,0,0) and (0,0,1,0), which
    // leaves colours unchanged.
    for (int row = 0; row < 3; ++row)
        R_SetCodeConstant(source.get(), CONST_SRC_CODE_COLOR_MATRIX_R_ROW + row, row == 0 ? 1.0f : 0.0f,
                          row == 1 ? 1.0f : 0.0f, row == 2 ? 1.0f : 0.0f, 0.0f);
    const GfxSceneDef sceneDef = R_ViewSceneDef(viewInfo);
    R_DrawCall(GroupCallback, &call, source.get(), &sceneDef, viewInfo, &viewInfo->viewParms, cmdBuf.device);
}

// One immediate command buffer, tagged with the view's index, serves all three groups. The
// parameter is a reference to an array of exactly three, so a table of another length fails to
// compile.
void DrawGroups(GfxBackEndData *data, const GfxViewInfo *viewInfo, const DrawGroup (&groups)[3])
{
    GfxCmdBuf cmdBuf = {nullptr, nullptr, static_cast<uint16_t>(viewInfo->viewInfoIndex), 0};
    R_InitImmediateCmdBuf(data, &cmdBuf);
    for (const DrawGroup &group : groups)
        DrawFullbrightOrDebugShader({data, &group}, viewInfo, cmdBuf);
}

// The scene's own source after the groups: the view's input and scene target.
void SetupSceneSource(GfxBackEndData *data, const GfxViewInfo *viewInfo, bool debugOverride)
{
    // The groups drew through their own sources, so the global one has to be set up again before
    // the sun and the end-of-scene work use it. The override constants go in after this
    // initialisation.
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &viewInfo->input, 0);
    gfxCmdBufSourceState.input.data = data;
    if (debugOverride)
        R_SetDebugOverrideConstants(&gfxCmdBufSourceState);
    gfxCmdBufState.backEndData = data;
    SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_ViewSceneRenderTarget(viewInfo));
    SetSceneParms(&gfxCmdBufSourceState, viewInfo, viewInfo->sceneViewport);
}

// Runs one view's commands onto the frame buffer within its display viewport. The flag is true for
// fullbright and false for debug shader: it picks the event name and decides whether the override
// constants are set before the commands run.
void FrameRenderCommands(GfxBackEndData *data, GfxViewInfo *viewInfo, bool debugOverride)
{
    const PixNamedEventScope event(debugOverride ? "RB_FullbrightRenderCommands" : "RB_DebugShaderRenderCommands");
    viewInfo->input.data = data;
    InitGlobalSource(data);
    if (debugOverride)
        R_SetDebugOverrideConstants(&gfxCmdBufSourceState);
    SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    SetSceneParms(&gfxCmdBufSourceState, viewInfo, viewInfo->displayViewport);
    RunViewCommands(viewInfo);
    RB_FlushTess();
}

// Shows a render target's image by placing it in the feedback slot for the material to sample. The
// id must be a valid index into gfxRenderTargets; a target without an image, or a null material,
// draws nothing.
void DrawImage(const Material *material, int renderTargetId, float x, float y, float w, float h)
{
    const GfxImage *image = gfxRenderTargets[renderTargetId].image;
    if (!image || !material)
        return;
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK] = image;
    RB_DrawStretchPic(material, x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, TESS_STATS_2D);
    // Ends the batch while the slot still holds this image. The missile camera overlay sends
    // several images through the same slot, and quads left waiting could be drawn with a later
    // one.
    RB_FlushTess();
}

// Once the limit is reached further lines are dropped without notice. Text longer than the line's
// buffer is cut and stays terminated, and passing it through "%s" keeps percent signs in it from
// being read as formats.
void AddText(GfxOverlayText *out, int limit, int *count, float x, float y, uint32_t color, const char *text)
{
    if (*count >= limit)
        return;
    GfxOverlayText &line = out[(*count)++];
    std::snprintf(line.text, sizeof(line.text), "%s", text);
    line.x = x;
    line.y = y;
    line.color = color;
}

// Views are searched in order, skipping extra cameras, and the first with sonar ends the search.
// If view 0 has only noLodCull and view 1 has sonar, both texts appear; a single view with both
// shows just "SONAR".
void AddSonarTexts(const GfxBackEndData *data, GfxOverlayText *out, int limit, int *count)
{
    if (!rb_drawSonarDebugText || !Dvar_GetBool(rb_drawSonarDebugText))
        return;
    for (int v = 0; v < data->viewInfoCount; ++v) {
        const GfxViewInfo &view = data->viewInfo[v];
        if (view.isExtraCam)
            continue;
        if (view.sonarActive || view.drawList[DRAW_LIST_SONAR].count > 0) {
            AddText(out, limit, count, 100.0f, 200.0f, kGreen, "SONAR");
            return;
        }
        if (view.noLodCull)
            AddText(out, limit, count, 100.0f, 225.0f, kGreen, "NO LOD CULL");
    }
}

void DrawOverlayTexts(const GfxBackEndData *data)
{
    // The collector is given the array's size as its limit, so it cannot write past the end. With
    // no lines to show, the font lookup is skipped too.
    GfxOverlayText texts[GFX_OVERLAY_TEXT_LIMIT];
    const int count = RB_CollectOverlayTexts(data, texts, GFX_OVERLAY_TEXT_LIMIT);
    if (count == 0)
        return;
    // Looked up each frame: a font kept from an earlier frame may lie in a hunk cleared since.
    const Font *font = rg.registered ? R_RegisterFont(R_GetFontPath("consoleFont"), 0) : nullptr;
    for (int i = 0; i < count; ++i)
        RB_DrawTextSimple(texts[i].text, font, texts[i].x, texts[i].y, texts[i].color);
}

// Only the first view decides whether the overlay appears, and it needs an active sun shadow even
// for the spot overlay. Values other than off and sun select the spot overlay.
void DrawShadowOverlay(const GfxViewInfo &view0)
{
    if (!view0.sunShadowActive || !sm_showOverlay)
        return;
    const int showOverlay = Dvar_GetInt(sm_showOverlay);
    if (showOverlay == GFX_SM_OVERLAY_OFF)
        return;
    if (showOverlay == GFX_SM_OVERLAY_SUN)
        RB_DrawSunShadowOverlay();
    else
        RB_DrawSpotShadowOverlay();
}

} // namespace

void R_SetExtraCamCodeImage(GfxCmdBufSourceState *source)
{
    // When the target has no image, the slot keeps what it held before.
    if (const GfxImage *image = gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image)
        source->input.codeImages[TEXTURE_SRC_CODE_MISSILE_CAM] = image;
}

void R_SetSonarCodeImages(GfxCmdBufSourceState *source)
{
    source->input.codeImages[TEXTURE_SRC_CODE_SONAR_COLOR] = R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR);
    source->input.codeImages[TEXTURE_SRC_CODE_SONAR_DEPTH] = R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR_DEPTH);
}

// Needs a loaded world and at least one view. Without them nothing here is drawn, the debug
// overlays included.
void RB_DrawCommandsCommon()
{
    if (!rgp.world || !backEnd.data || backEnd.data->viewInfoCount <= 0)
        return;
    switch (DrawScene()) {
    case GFX_DRAW_SCENE_NONE: break;
    case GFX_DRAW_SCENE_FULLBRIGHT: RB_FullbrightDrawCommandsCommon(); break;
    case GFX_DRAW_SCENE_DEBUGSHADER: RB_DebugShaderDrawCommandsCommon(); break;
    default: RB_StandardDrawCommandsCommon(); break;
    }
}

void RB_Draw3DInternal(GfxViewInfo *viewInfo)
{
    if (!rgp.world || !viewInfo)
        return;
    switch (DrawScene()) {
    case GFX_DRAW_SCENE_NONE:
        // With no scene to draw, the frame buffer is still selected and the pending batch flushed,
        // so later drawing starts from a known target.
        SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
        RB_FlushTess();
        break;
    case GFX_DRAW_SCENE_FULLBRIGHT:
        // The whole fullbright scene is drawn while this section is held. Enter and leave are
        // separate calls, so code added between them must not leave the case early.
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        RB_FullbrightDrawCommands(viewInfo);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
        break;
    case GFX_DRAW_SCENE_DEBUGSHADER: RB_DebugShaderDrawCommands(viewInfo); break;
    default: RB_StandardDrawCommands(viewInfo); break;
    }
}

// The order matters: the backing is cleared first because it repaints the whole frame buffer, then
// the views' commands run, and the overlays come last so that they lie on top. Extra camera views
// run no commands here.
void RB_StandardDrawCommandsCommon()
{
    GfxBackEndData *data = backEnd.data;
    if (!data || data->viewInfoCount <= 0 || !data->viewInfo)
        return;
    const PixNamedEventScope event("RB_StandardDrawCommandsCommon");
    RB_ClearViewportBacking();
    for (int v = 0; v < data->viewInfoCount; ++v) {
        if (!data->viewInfo[v].isExtraCam)
            RB_StandardRenderCommands(&data->viewInfo[v]);
    }
    GfxViewInfo &view0 = data->viewInfo[0];
    view0.input.data = data;
    // The view loop leaves the source set for the last view and the composite target. The overlays
    // start again from the first view's input, on the frame buffer.
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &view0.input, 0);
    gfxCmdBufSourceState.input.data = data;
    SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    SetSceneParms(&gfxCmdBufSourceState, &view0, view0.displayViewport);
    R_Set2D(&gfxCmdBufSourceState);
    RB_DrawUI3DDebugOverlay();
    RB_DrawMissileCamDebugOverlay(data);
    DrawShadowOverlay(view0);
    DrawOverlayTexts(data);
    RB_DrawQRCodeDebugOverlay();
    RB_FlushTess();
}

// Fills the area around a single view that does not cover the frame buffer. The whole buffer is
// copied, cleared to the backing colour, and the copy drawn scaled into the view's rectangle. With
// a 1280x720 buffer and a rectangle of 160, 90, 960, 540, the picture returns at three quarters of
// its size with a border around it.
void RB_ClearViewportBacking()
{
    const GfxBackEndData *data = backEnd.data;
    if (!data || data->viewInfoCount != 1 || !data->viewInfo)
        return;
    const GfxRenderTarget &frameBuffer = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
    const int *rect = data->viewInfo[0].displayViewport;
    if (rect[0] == 0 && rect[1] == 0 && rect[2] == frameBuffer.width && rect[3] == frameBuffer.height)
        return;
    SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetFullViewport(&gfxCmdBufSourceState);
    R_Set2D(&gfxCmdBufSourceState);
    GfxImage *resolved = gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image;
    // The copy has to be taken before the clear below, which would otherwise wipe the picture that
    // is drawn back.
    if (resolved)
        R_Resolve(RB_GlobalContext(), resolved);
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK] = resolved;
    // Dark grey is the fallback for when the colour setting is not registered.
    float color[4] = {0.08f, 0.08f, 0.08f, 1.0f};
    if (r_viewportBackingColor)
        Dvar_GetColor(r_viewportBackingColor, color);
    R_ClearScreen(RB_GlobalContext(), R_CLEAR_COLOR, color, 0.0f, 0);
    if (const Material *material = RB_GetMaterial("feedbackreplace")) {
        RB_DrawStretchPic(material, static_cast<float>(rect[0]), static_cast<float>(rect[1]),
                          static_cast<float>(rect[2]), static_cast<float>(rect[3]), 0.0f, 0.0f, 1.0f, 1.0f, kWhite,
                          TESS_STATS_2D);
    }
    RB_FlushTess();
}

// Runs one view's commands on the composite frame buffer. It uses backEnd.data without a check, so
// the caller must have made sure that there is a frame.
void RB_StandardRenderCommands(GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("RB_StandardRenderCommands");
    GfxBackEndData *data = backEnd.data;
    viewInfo->input.data = data;
    InitGlobalSource(data);
    SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER_COMPOSITE);
    if (viewInfo->sonarActive)
        R_SetSonarCodeImages(&gfxCmdBufSourceState);
    SetSceneParms(&gfxCmdBufSourceState, viewInfo, viewInfo->displayViewport);
    // Both blur boxes start at zero, so the view's commands begin from a defined value instead of
    // whatever the source held.
    R_SetCodeConstant(&gfxCmdBufSourceState, CONST_SRC_CODE_CINEMATIC_BLUR_BOX, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetCodeConstant(&gfxCmdBufSourceState, CONST_SRC_CODE_CINEMATIC_BLUR_BOX2, 0.0f, 0.0f, 0.0f, 0.0f);
    RunViewCommands(viewInfo);
    RB_FlushTess();
}

// Draws two quads over the whole of the currently selected target, whichever that is. The first
// has depth -1 and alpha 255, the second depth 0 and alpha 0, both with white colour. The second
// follows the first, so swapping them could change the result.
void RB_SetFrameBufferAlpha()
{
    // Geometry queued earlier is drawn now, before the switch to 2D changes the setup it was
    // queued for.
    RB_FlushTess();
    R_Set2D(&gfxCmdBufSourceState);
    const Material *material = RB_GetMaterial("set_alpha");
    const float w = static_cast<float>(gfxCmdBufSourceState.renderTargetWidth);
    const float h = static_cast<float>(gfxCmdBufSourceState.renderTargetHeight);
    RB_DrawStretchPicWithDepth(material, 0.0f, 0.0f, -1.0f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, TESS_STATS_2D);
    RB_DrawStretchPicWithDepth(material, 0.0f, 0.0f, 0.0f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 0x00FFFFFFu, TESS_STATS_2D);
    RB_FlushTess();
}

// Extra camera views are included here, unlike in the standard mode. A null frame ends the loop
// before its first pass.
void RB_FullbrightDrawCommandsCommon()
{
    const PixNamedEventScope event("RB_FullbrightDrawCommandsCommon");
    GfxBackEndData *data = backEnd.data;
    for (int v = 0; data && v < data->viewInfoCount; ++v)
        FrameRenderCommands(data, &data->viewInfo[v], true);
}

void RB_DebugShaderDrawCommandsCommon()
{
    GfxBackEndData *data = backEnd.data;
    for (int v = 0; data && v < data->viewInfoCount; ++v)
        FrameRenderCommands(data, &data->viewInfo[v], false);
}

// Clears the view's target, draws the groups, adds the sun, ends the scene and then brings the
// picture to the frame buffer as a full-screen quad.
void RB_FullbrightDrawCommands(GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("RB_FullbrightDrawCommands");
    GfxBackEndData *data = backEnd.data;
    RB_ClearRenderTarget(viewInfo);
    DrawGroups(data, viewInfo, kFullbrightGroups);
    SetupSceneSource(data, viewInfo, true);
    RB_DrawSun(viewInfo->localClientNum);
    RB_FlushTess();
    RB_EndSceneRendering(&gfxCmdBufSourceState, &gfxCmdBufState, viewInfo);
    // The copy is made before the frame buffer is selected, since afterwards the scene's target
    // would no longer be the bound one.
    GfxImage *resolved = gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image;
    if (resolved)
        R_Resolve(RB_GlobalContext(), resolved);
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK] = resolved;
    SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    if (const Material *material = RB_GetMaterial("feedbackreplace"))
        RB_FullScreenQuad(material, kWhite);
}

// Follows the fullbright path without the sun and without the final copy: it stops at
// RB_EndSceneRendering.
void RB_DebugShaderDrawCommands(GfxViewInfo *viewInfo)
{
    GfxBackEndData *data = backEnd.data;
    RB_ClearRenderTarget(viewInfo);
    DrawGroups(data, viewInfo, kDebugShaderGroups);
    SetupSceneSource(data, viewInfo, false);
    RB_FlushTess();
    RB_EndSceneRendering(&gfxCmdBufSourceState, &gfxCmdBufState, viewInfo);
}

void RB_ClearRenderTarget(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("Clear Render Target");
    SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_ViewSceneRenderTarget(viewInfo));
    // Fullbright and debug shader scenes keep this opaque black; the standard scene replaces it
    // with the configured clear colour.
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (gfxDrawMethod.drawScene == GFX_DRAW_SCENE_STANDARD)
        R_GetClearColor(color);
    R_ClearScreen(RB_GlobalContext(), R_CLEAR_ALL, color, 0.0f, 0);
    RB_FlushTess();
}

void RB_DrawUI3DDebugOverlay()
{
    if (!r_ui3d_debug_display || !Dvar_GetBool(r_ui3d_debug_display))
        return;
    const GfxRenderTarget &target = gfxRenderTargets[R_RENDERTARGET_UI3D];
    // Guards the division below, as a target that was not created may have zero height.
    if (target.height == 0)
        return;
    // Keeps the target's aspect at a fixed height of 175: a 1024x512 target is shown 350 wide. The
    // float factor comes first, so the division is not done in integers.
    const float width = 175.0f * target.width / target.height;
    DrawImage(RB_GetMaterial("feedbackreplace"), R_RENDERTARGET_UI3D, 50.0f, 40.0f, width, 175.0f);
}

void RB_DrawMissileCamDebugOverlay(const GfxBackEndData *data)
{
    if (!r_missile_cam_debug_display || Dvar_GetInt(r_missile_cam_debug_display) == 0 || !data)
        return;
    // The overlay needs at least one view that is not an extra camera; the loop stops at the first
    // one found.
    bool camera = false;
    for (int v = 0; v < data->viewInfoCount && !camera; ++v)
        camera = !data->viewInfo[v].isExtraCam;
    if (!camera)
        return;
    const float s = ScrPlace_GetScaleFactor();
    const Material *frame = RB_GetMaterial("white");
    const Material *feedback = RB_GetMaterial("feedbackreplace");
    // Only widths follow the scale factor; heights and starting positions are fixed. The white
    // frame reaches 3 units past the image on each side, hence w + 6 and 206.
    const float w = 200.0f * s;
    RB_DrawStretchPic(frame, 57.0f, 247.0f, w + 6.0f, 206.0f, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, TESS_STATS_2D);
    DrawImage(feedback, R_RENDERTARGET_MISSILE_CAM, 60.0f, 250.0f, w, 200.0f);
    float x = 60.0f;
    // The four targets have consecutive ids and form a row below the main image. At scale 1 the
    // images start at 60, 269, 478 and 687: each step is the width of 200 plus 9, which leaves 3
    // units between neighbouring frames.
    for (int target = R_RENDERTARGET_MISSILE_CAM_MULTI_0; target <= R_RENDERTARGET_MISSILE_CAM_MULTI_3; ++target) {
        RB_DrawStretchPic(frame, x - 3.0f, 457.0f, w + 6.0f, 206.0f, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, TESS_STATS_2D);
        DrawImage(feedback, target, x, 460.0f, w, 200.0f);
        x += w + 9.0f;
    }
}

void RB_DrawQRCodeDebugOverlay()
{
    if (!r_qrcode_debug_display)
        return;
    const int index = Dvar_GetInt(r_qrcode_debug_display);
    // The setting reaches one past the twelve code images: that value shows nothing.
    if (index < 0 || index >= GFX_QR_CODE_COUNT)
        return;
    const GfxImage *image = gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_QRCODE0 + index];
    const Material *material = RB_GetMaterial("feedbackreplace");
    if (!image || !material)
        return;
    // The picture is square, with a side of 400 when the size setting is not registered.
    const float side = r_qrcode_debug_display_size ? Dvar_GetFloat(r_qrcode_debug_display_size) : 400.0f;
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK] = image;
    RB_DrawStretchPic(material, 60.0f, 250.0f, side, side, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, TESS_STATS_2D);
    RB_FlushTess();
}

// Fills "out" with up to "limit" lines and returns how many were written; null or empty frame data
// gives 0. Sonar lines are added first, so a small limit loses the later ones. The notes below
// have fixed rows 20 units apart, so a line keeps its place when others are absent.
int RB_CollectOverlayTexts(const GfxBackEndData *data, GfxOverlayText *out, int limit)
{
    int count = 0;
    if (!data || data->viewInfoCount <= 0 || !data->viewInfo)
        return 0;
    AddSonarTexts(data, out, limit, &count);
    char line[GFX_OVERLAY_TEXT_SIZE];
    if (data->sunDirChanged)
        AddText(out, limit, &count, 80.0f, 680.0f, kOrange, "SUN DIR CHANGED");
    if (sm_sunSampleSizeNear && Dvar_GetFloat(sm_sunSampleSizeNear) > kSampleSizeNoted) {
        std::snprintf(line, sizeof(line), "SUN SAMPLE SIZE %.1f", Dvar_GetFloat(sm_sunSampleSizeNear));
        AddText(out, limit, &count, 80.0f, 660.0f, kOrange, line);
    }
    // A setting that is not registered counts as 1, the value that prints nothing. One scale below
    // 1 is enough to show both: 0.5 and 1 give "LOD SCALE 0.5 1.0".
    const float rigid = r_lodScaleRigid ? Dvar_GetFloat(r_lodScaleRigid) : 1.0f;
    const float skinned = r_lodScaleSkinned ? Dvar_GetFloat(r_lodScaleSkinned) : 1.0f;
    if (rigid < 1.0f || skinned < 1.0f) {
        std::snprintf(line, sizeof(line), "LOD SCALE %.1f %.1f", rigid, skinned);
        AddText(out, limit, &count, 80.0f, 640.0f, kOrange, line);
    }
    const GfxViewInfo &view0 = data->viewInfo[0];
    // Only the second value decides whether the line appears, though both are printed.
    if (view0.autoLod[1] > 1.0f) {
        std::snprintf(line, sizeof(line), "AUTO LOD %.1f/%.1f", view0.autoLod[0], view0.autoLod[1]);
        AddText(out, limit, &count, 80.0f, 620.0f, kOrange, line);
    }
    return count;
}
