#include "cgame_mp/cg_submit_frame_mp.h"

#include <algorithm>
#include <cmath>

#include "cgame/cg_camera_extra.h"
#include "cgame/cg_fx_frame.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame/cscr_mp_state.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "client/cl_cgame.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_volumes.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

CgSceneRefdef cg_sceneRefdefs[MAX_LOCAL_CLIENTS];
CgSceneRefdef cg_extraCamSceneRefdefs[MAX_LOCAL_CLIENTS];

namespace {

// Larger rectangles would overflow the renderer's scaling to the scene size.
constexpr int kMaxViewExtent = 16384;
// The highest film colour table a vision set may name (r_filmLut's range).
constexpr float kFilmLutMax = 3.0f;

bool ValidExtent(int origin, int size)
{
    return size > 0 && size <= kMaxViewExtent && origin >= -kMaxViewExtent && origin <= kMaxViewExtent;
}

// Why the view cannot be drawn, or null when it can.
const char *BadViewReason(const cg_refdef_t &view)
{
    if (!ValidExtent(view.x, view.width) || !ValidExtent(view.y, view.height))
        return "rectangle";
    if (!std::isfinite(view.tanHalfFovX) || !std::isfinite(view.tanHalfFovY) || !(view.tanHalfFovX > 0.0f) ||
        !(view.tanHalfFovY > 0.0f))
        return "field of view";
    if (!Vec3IsFinite(view.vieworg) || !Vec3IsFinite(view.viewaxis[0]) || !Vec3IsFinite(view.viewaxis[1]) ||
        !Vec3IsFinite(view.viewaxis[2]))
        return "placement";
    return nullptr;
}

// A scene is built only inside the renderer's frame, as the scene adds are.
bool RendererDraws()
{
    return rg.registered && rg.inFrame && rgp.world;
}

float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The client game's depth of field as the renderer's block: a block with a non-finite value is
// the client game's default one, blur radii are never negative.
GfxDepthOfField SceneDepthOfField(const cg_dof_t &dof)
{
    const float values[] = {dof.viewModelStart, dof.viewModelEnd, dof.nearStart, dof.nearEnd,
                            dof.farStart,       dof.farEnd,       dof.nearBlur,  dof.farBlur};
    for (float v : values) {
        if (!std::isfinite(v))
            return GfxDepthOfField{0.0f, 0.0f, 0.0f, 0.0f, 5000.0f, 5000.0f, 6.0f, 0.0f, 0.0f};
    }
    GfxDepthOfField out{};
    out.viewModelStart = dof.viewModelStart;
    out.viewModelEnd = dof.viewModelEnd;
    out.nearStart = dof.nearStart;
    out.nearEnd = dof.nearEnd;
    out.farStart = dof.farStart;
    out.farEnd = dof.farEnd;
    out.nearBlur = std::fmax(dof.nearBlur, 0.0f);
    out.farBlur = std::fmax(dof.farBlur, 0.0f);
    return out;
}

// The water sheeting as the renderer's block. The renderer's timer describes the fade-out only:
// until the client game starts fading (its fade start 0) the timer's duration is 0.
GfxWaterSheeting SceneWaterSheeting(const cg_water_sheeting_t &w)
{
    GfxWaterSheeting out{};
    out.active = w.active != 0;
    out.radius = std::fmax(FiniteOr(w.radius, 0.0f), 0.0f);
    out.magnitude = FiniteOr(w.value, 0.0f);
    out.distortionScale[0] = FiniteOr(w.distortionScale[0], 0.0f);
    out.distortionScale[1] = FiniteOr(w.distortionScale[1], 0.0f);
    if (w.fadeStartTime != 0 && w.duration > 0)
        out.timer = GfxEffectTimer{w.fadeStartTime, w.lastUpdateTime, w.duration};
    return out;
}

// A burning or electrified distortion as the renderer's flame block, which is on while its
// magnitude is positive: an effect that is off, or a magnitude that is not finite, gives none.
GfxFlame SceneFlame(const cg_distortion_fx_t &fx)
{
    GfxFlame out{};
    if (!fx.active || !std::isfinite(fx.magnitude) || !(fx.magnitude > 0.0f))
        return out;
    out.magnitude = fx.magnitude;
    out.distortionScale[0] = FiniteOr(fx.distortionScale[0], 0.0f);
    out.distortionScale[1] = FiniteOr(fx.distortionScale[1], 0.0f);
    out.fps = FiniteOr(fx.fps, 0.0f);
    out.timer = GfxEffectTimer{fx.startTime, fx.lastUpdateTime, std::max(fx.fadeDuration, 0)};
    return out;
}

// The film's colour table: the vision set's (blended) table value between two rows, the lower
// weighted by what is left of its fraction. Outside the dvar's range it is clamped.
void SceneFilmLut(float filmLut, GfxFilm *film)
{
    const float value = std::clamp(FiniteOr(filmLut, 0.0f), 0.0f, kFilmLutMax);
    const float lower = std::floor(value);
    const float fraction = value - lower;
    film->lutRows[0] = static_cast<int16_t>(lower);
    film->lutRows[1] = static_cast<int16_t>(fraction > 0.0f ? lower + 1.0f : lower);
    film->lutBlend[0] = 1.0f - fraction;
    film->lutBlend[1] = fraction;
    film->lutBlend[2] = film->lutBlend[3] = 0.0f;
}

// The vision set's revive look: the edge's colour temperature, saturation, per-channel scale,
// contrast and offset, mask adjustment and amount.
void SceneRevive(const cg_scene_vision_t &vision, GfxRevive *out)
{
    out->enabled = vision.reviveEnable ? 1.0f : 0.0f;
    out->edgeColorTemp = FiniteOr(vision.reviveEdgeColorTemp, 0.0f);
    out->edgeSaturation = FiniteOr(vision.reviveEdgeSaturation, 0.0f);
    for (int k = 0; k < 3; ++k) {
        out->edgeScale[k] = FiniteOr(vision.reviveEdgeScale[k], 0.0f);
        out->edgeContrast[k] = FiniteOr(vision.reviveEdgeContrast[k], 0.0f);
        out->edgeOffset[k] = FiniteOr(vision.reviveEdgeOffset[k], 0.0f);
    }
    out->edgeMaskAdjust = FiniteOr(vision.reviveEdgeMaskAdjust, 0.0f);
    out->edgeAmount = FiniteOr(vision.reviveEdgeAmount, 0.0f);
}

// The look of the vision set in use: its first 9 colour-correction vectors are the colour
// levels, the other 14 the film's, and the primary lights' strengths. Vision files are outside
// input: a value that is not finite counts 0, a strength 1. Before the first view chose a vision
// set nothing is taken.
void SceneVision(const cg_scene_vision_t &vision, GfxPostFxBlocks *out)
{
    static_assert(GFX_COLOR_LEVEL_VECTOR_COUNT + GFX_FILM_VECTOR_COUNT == 23);
    SceneFilmLut(vision.mode < 0 ? 0.0f : vision.filmLut, &out->film);
    if (vision.mode < 0)
        return;
    for (int i = 0; i < GFX_COLOR_LEVEL_VECTOR_COUNT; ++i) {
        for (int k = 0; k < 4; ++k)
            out->colorLevels[i][k] = FiniteOr(vision.colorCorrection[i][k], 0.0f);
    }
    out->film.enabled = vision.filmEnable;
    for (int i = 0; i < GFX_FILM_VECTOR_COUNT; ++i) {
        for (int k = 0; k < 4; ++k)
            out->film.vectors[i][k] = FiniteOr(vision.colorCorrection[GFX_COLOR_LEVEL_VECTOR_COUNT + i][k], 0.0f);
    }
    out->diffuseStrength = FiniteOr(vision.primaryLightDiffuseStrength, 1.0f);
    out->specularStrength = FiniteOr(vision.primaryLightSpecularStrength, 1.0f);
    SceneRevive(vision, &out->revive);
}

bool BuildSceneRefdef(int localClientNum, CgSceneRefdef &kept, const refdef_t **out)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    ASSERT(out);
    *out = nullptr;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const cg_refdef_t &view = cgameGlob->refdef;
    if (const char *reason = BadViewReason(view)) {
        if (!kept.warned)
            Com_PrintWarning(CON_CHANNEL_CLIENT, "The view cannot be drawn: bad %s\n", reason);
        kept.warned = true;
        return false;
    }
    kept.warned = false;
    refdef_t &refdef = kept.refdef;
    CG_CopyViewPlacement(view, &refdef);
    // Both level-of-detail ramp sets follow the view's vertical field.
    refdef.lodTanHalfFov[0] = refdef.lodTanHalfFov[1] = view.tanHalfFovY;
    refdef.fov_x = std::isfinite(view.fov_x) ? view.fov_x : 0.0f;
    refdef.time = view.time;
    refdef.frameTime = view.frameTime;
    refdef.adsZScale = std::isfinite(view.adsDepthScale) ? view.adsDepthScale : 1.0f;
    refdef.zNear = 0.0f; // the renderer's default near plane
    refdef.blurRadius = std::isfinite(view.blurRadius) && view.blurRadius > 0.0f ? view.blurRadius : 0.0f;
    // The scope overlay's scissor, in display pixels as the overlay placed it.
    refdef.useScissorViewport = view.useScissorViewport && view.scissor[2] > 0 && view.scissor[3] > 0 &&
                                ValidExtent(view.scissor[0], view.scissor[2]) &&
                                ValidExtent(view.scissor[1], view.scissor[3]);
    for (int i = 0; i < 4; ++i)
        refdef.scissor[i] = refdef.useScissorViewport ? view.scissor[i] : 0;
    refdef.localClientNum = localClientNum;
    // The full-screen effects the client game keeps in its view record.
    refdef.postFx.dof = SceneDepthOfField(view.dof);
    refdef.postFx.waterSheeting = SceneWaterSheeting(view.waterSheeting);
    // The overlays' blocks: 0 the burning, 1 the electrified distortion; the third overlay has no
    // client-game effect.
    refdef.postFx.flame[0] = SceneFlame(view.burning);
    refdef.postFx.flame[1] = SceneFlame(view.electrified);
    SceneVision(cgameGlob->visionSets.scene, &refdef.postFx);
    refdef.postFx.lutScriptIndex = CG_GetLutScriptIndex(localClientNum);
    // The scripts' scene parameters drive the scripted wave.
    std::copy(cgameGlob->hudState.sceneParams, cgameGlob->hudState.sceneParams + CG_SCENE_PARAMS, refdef.scriptWave);
    refdef.scriptWaveStartTime = cgameGlob->hudState.sceneParamsTime;
    refdef.screenEffects = *CG_GetScreenEffectRequests(localClientNum);
    std::copy(view.filterFlags, view.filterFlags + CSCR_FILTERS, refdef.filterFlags);
    for (int f = 0; f < CSCR_FILTERS; ++f)
        std::copy(view.filterPasses[f], view.filterPasses[f] + CSCR_FILTER_PASSES, refdef.filterPasses[f]);
    refdef.postFx.poisonAmount = std::fmin(std::fmax(FiniteOr(view.poison.current, 0.0f), 0.0f), 1.0f);
    // The scripts' rim intensity and generic scene values, four values to a scene vector.
    const CScrMPState &script = cgameGlob->scriptMP;
    refdef.postFx.rimIntensity = std::fmax(FiniteOr(script.rimIntensity, 0.0f), 0.0f);
    static_assert(CSCR_GENERIC_SCENE_VALUES == GFX_GENERIC_SCENE_VECTOR_COUNT * 4);
    for (int i = 0; i < CSCR_GENERIC_SCENE_VALUES; ++i)
        refdef.postFx.genericSceneVectors[i / 4][i % 4] = FiniteOr(script.genericSceneValues[i], 0.0f);
    refdef.lodScaleRigid = 1.0f;
    refdef.noCullLodOut = view.noCullLodOut != 0;
    refdef.lodScaleSkinned =
        std::isfinite(view.skinnedLodScale) && view.skinnedLodScale > 0.0f ? view.skinnedLodScale : 1.0f;
    if (rgp.world && kept.volumesWorld != rgp.world) {
        R_InitRefdefVolumes(&refdef);
        kept.volumesWorld = rgp.world;
    }
    *out = &refdef;
    return true;
}

// The main view's level of detail also serves the extra camera's views of the frame: the
// missile, dolly or scripted cameras wherever they are.
void SetExtraCamLodViews(int localClientNum, refdef_t &refdef)
{
    ExtraCamPositions positions{};
    CG_GetExtraCamPositions(localClientNum, &positions);
    refdef.extraCamMask = 0;
    for (int i = 0; i < MAX_NUM_SCRIPT_EXTRA_CAMS; ++i) {
        if (!((positions.validMask >> i) & 1) || !Vec3IsFinite(positions.positions[i]))
            continue;
        Vec3Copy(positions.positions[i], refdef.extraCamOrigins[i]);
        refdef.extraCamMask |= 1u << i;
    }
}

} // namespace

bool CG_BuildSceneRefdef(int localClientNum, const refdef_t **out)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    CgSceneRefdef &kept = cg_sceneRefdefs[localClientNum];
    if (!BuildSceneRefdef(localClientNum, kept, out))
        return false;
    SetExtraCamLodViews(localClientNum, kept.refdef);
    return true;
}

void CG_BeginSceneFrame(int localClientNum)
{
    if (RendererDraws())
        R_ClearScene(localClientNum, false, false);
}

void CG_SetSceneViewFlags(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    cg_sceneRefdefs[localClientNum].refdef.viewFlags = cgameGlob->hudState.sceneViewFlags;
}

CgSceneView CG_SetupSceneView(int localClientNum)
{
    CgSceneView view;
    const refdef_t *refdef = nullptr;
    if (!RendererDraws() || !CG_BuildSceneRefdef(localClientNum, &refdef))
        return view;
    CG_SetSceneViewFlags(localClientNum);
    // The client's permissions for this frame's scene: sun shadows, and the camera passing over
    // instances marked hidden.
    R_SetSunShadowsAllowed(true);
    R_SetHideSkinnedEntities(true);
    R_SetupRefdef(refdef);
    const GfxViewParms *draw = R_SetupViewParms(refdef);
    if (!draw)
        return view; // r_norefresh
    view.draw = draw;
    view.dpvs = Dvar_GetBool(r_lockPvsInCode) ? R_GetLockedViewParms() : draw;
    R_SetupVisibilityEarly(view.dpvs, 0, true);
    return view;
}

void CG_SubmitFrame(int localClientNum, const CgSceneView &view)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    if (!view.draw || !view.dpvs || !RendererDraws())
        return;
    // The view values, blur and scissor as the frame left them.
    const refdef_t *refdef = nullptr;
    if (!CG_BuildSceneRefdef(localClientNum, &refdef))
        return;
    CL_RenderScene(refdef, view.draw, view.dpvs);
}

bool CG_SubmitExtraCamFrame(int localClientNum, const GfxExtraCamParms &parms)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    if (!RendererDraws() || parms.renderMode == R_EXTRACAM_RENDER_NONE)
        return false;
    if (parms.renderMode != R_EXTRACAM_RENDER_FULL &&
        !(parms.renderMode == R_EXTRACAM_RENDER_QUARTER && parms.cameraIndex < R_EXTRACAM_QUARTER_VIEWS))
        return false;
    const refdef_t *refdef = nullptr;
    if (!BuildSceneRefdef(localClientNum, cg_extraCamSceneRefdefs[localClientNum], &refdef))
        return false;
    // The extra camera draws the scene the main view set up this frame; without one, nothing.
    if (!rg.lodParms.valid || scene.def.time != refdef->time)
        return false;
    // The main view's entities stay; what it saw of them and of the world goes.
    R_ClearScene(localClientNum, false, true);
    CG_FxDrawExtraCam(localClientNum);
    R_RenderExtraCamScene(refdef, &parms);
    return true;
}

float CG_GetExposureScale(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return 1.0f;
    const float scale = cg_sceneRefdefs[localClientNum].refdef.volumes.exposureScale;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}
