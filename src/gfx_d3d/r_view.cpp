#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_view.h"

#include "DynEntity/dynent_pieces.h"
#include "glass/glass_client.h"
#include "cgame_mp/cg_draw2d_mp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_add_sceneent.h"
#include "gfx_d3d/r_add_draw_calls.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_drawlist.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_sky.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_spotshadow.h"
#include "gfx_d3d/r_sunshadow.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/r_view_constants_debug.h"
#include "gfx_d3d/r_volumes.h"
#include "gfx_d3d/r_wind.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "EffectsCore/fx_update.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/com_workercmds.h"

namespace {

// Tangent of the LOD field to the distance scale both ramp sets use.
constexpr float LOD_FOV_SCALE = 2.118673f;

GfxViewParms s_lockedViewParms;
int s_lockedViewCell = -1;
GfxSunShadowScale s_sunShadowScale{1.0f, 1, 1, 4.0f, 0};

void AssertRefdef(const refdef_t *refdef)
{
    ASSERT(refdef);
    ASSERT(refdef->tanHalfFovX > 0);
    ASSERT(refdef->tanHalfFovY > 0);
    ASSERT(refdef->height > 0);
    ASSERT(refdef->width > 0);
    ASSERT_MSG(refdef->localClientNum >= 0 && refdef->localClientNum < gfxCfg.maxClientViews,
               "refdef->localClientNum doesn't index gfxCfg.maxClientViews\n\t%i not in [0, %i)",
               refdef->localClientNum, gfxCfg.maxClientViews);
}

// World to view space: x right, y up, z along the view.
void ViewMatrix(const float origin[3], const float axis[3][3], float out[4][4])
{
    float right[3];
    Vec3Scale(axis[1], -1.0f, right);
    for (int k = 0; k < 3; ++k) {
        out[k][0] = right[k];
        out[k][1] = axis[2][k];
        out[k][2] = axis[0][k];
        out[k][3] = 0.0f;
    }
    out[3][0] = -Vec3Dot(right, origin);
    out[3][1] = -Vec3Dot(axis[2], origin);
    out[3][2] = -Vec3Dot(axis[0], origin);
    out[3][3] = 1.0f;
}

void ViewProjection(GfxViewParms *parms)
{
    alignas(16) float view[4][4];
    alignas(16) float projection[4][4];
    alignas(16) float product[4][4];
    alignas(16) float inverse[4][4];
    std::memcpy(view, parms->viewMatrix, sizeof(view));
    std::memcpy(projection, parms->projectionMatrix, sizeof(projection));
    Mat4x4Multiply(view, projection, product);
    Mat4x4Inverse(product, inverse);
    std::memcpy(parms->viewProjectionMatrix, product, sizeof(product));
    std::memcpy(parms->inverseViewProjectionMatrix, inverse, sizeof(inverse));
}

int DisplayWord(int word)
{
    return static_cast<int>(vidConfig.words[word]);
}

// One ramp's hysteresis: a narrower field takes effect at once, a wider one past the threshold.
void UpdateRamp(GfxLodRamp *ramp, float f, float threshold, float dvarScale, float refdefScale, float dvarBias)
{
    if (f >= ramp->fovScale || ramp->fovScale / f > threshold)
        ramp->fovScale = f;
    ramp->scale = ramp->fovScale * dvarScale * refdefScale;
    ramp->bias = ramp->fovScale * dvarBias;
}

void QueueWorldEmission(GfxViewInfo *viewInfo, bool allowLightmapOnly)
{
    for (int list = 0; list <= ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS; ++list) {
        GfxWorkerCmdEmit cmd{};
        cmd.viewInfo = viewInfo;
        cmd.surfaceList = list;
        cmd.allowLightmapOnly = allowLightmapOnly ? 1 : 0;
        Com_AddWorkerCmd(&r_add_bspWorkerCmd, &cmd, nullptr);
    }
    GfxWorkerCmdEmit cmd{};
    cmd.viewInfo = viewInfo;
    cmd.allowLightmapOnly = allowLightmapOnly ? 1 : 0;
    R_ClearStaticModelLightingBits();
    Com_AddWorkerCmd(&r_add_staticmodelWorkerCmd, &cmd, nullptr);
}

// The view's dynamic lights (kept copies and their cull planes live with the view slot); the
// first may be the frame's dynamic spot shadow.
GfxLight s_viewLights[GFX_MAX_CLIENT_VIEWS][GFX_MAX_VISIBLE_DLIGHTS];
DpvsClipPlane s_viewLightPlanes[GFX_MAX_CLIENT_VIEWS][GFX_MAX_VISIBLE_DLIGHTS][6];

int s_viewLightCount[GFX_MAX_CLIENT_VIEWS];

// The per-light visibility each view slot saw last, and whether a world load made it stale.
uint8_t s_shadowableLightVisibility[GFX_MAX_CLIENT_VIEWS][GFX_SHADOWABLE_LIGHT_COUNT];
bool s_shadowableLightCacheStale = true;

// The view's world and static-model emitters done; their light visibility into the view's slot.
void WaitForWorldEmission(const GfxViewInfo *viewInfo)
{
    Com_WaitLabelled("wait & assist r_add_bsp", &r_add_bspWorkerCmd);
    Com_WaitLabelled("wait & assist r_add_staticmodel", &r_add_staticmodelWorkerCmd);
    R_CopyShadowableLightVisibility(viewInfo);
}

// Partitions the scene's added lights for the view into its slot, then gives the view its slot's.
void SetupVisibleLights(GfxViewInfo *viewInfo, bool lit)
{
    const int slot = viewInfo->viewInfoIndex;
    s_viewLightCount[slot] = 0;
    const PixNamedEventScope event("R_GetVisibleDLights");
    if (lit && Dvar_GetInt(r_dlightLimit) > 0) {
        R_DpvsCullAddedLights();
        s_viewLightCount[slot] = R_GetVisibleDLights(viewInfo->viewParms.origin, s_viewLights[slot]);
    }
    const int count = R_GetViewVisibleDLights(viewInfo);
    for (int i = 0; i < count; ++i) {
        GfxLight &light = s_viewLights[slot][i];
        light.spotShadowIndex = -1;
        float planes[6][4];
        const float nearDist = light.type == GFX_LIGHT_TYPE_SPOT ? scene.spotLightNearDist : 0.0f;
        R_GetSpotLightCullPlanes(&light, nearDist, planes);
        for (int p = 0; p < 6; ++p) {
            // The cone's planes are positive outside; visibility's are positive inside.
            DpvsClipPlane &plane = s_viewLightPlanes[slot][i][p];
            Vec3Scale(planes[p], -1.0f, plane.normal);
            plane.dist = -planes[p][3];
            plane.pad = 0;
            R_DpvsFillCorners(&plane);
        }
    }
    R_SetSpotShadowLight(s_viewLights[slot], viewInfo, count);
}

// A fullbright view: every visible world surface of the four groups and every visible static
// model, added here once the culling jobs are done, without lights, shadows or light maps.
void AddFullbrightWorld(const GfxViewInfo *viewInfo)
{
    Com_WaitLabelled("wait & assist r_dpvs_static", &r_dpvs_staticWorkerCmd);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    const struct {
        uint32_t begin, end;
        int stage, capacity, list;
    } groups[] = {
        {dpvs.litSurfsBegin, dpvs.litSurfsEnd, DRAW_SURF_BSP_LIT, 4608, ADD_ALL_BSP_SURFACES_LIT},
        {dpvs.litDecalSurfsBegin, dpvs.litDecalSurfsEnd, DRAW_SURF_BSP_DECAL, 512, ADD_ALL_BSP_SURFACES_DECAL},
        {dpvs.unlitSurfsBegin, dpvs.unlitSurfsEnd, DRAW_SURF_BSP_EMISSIVE, 1024, ADD_ALL_BSP_SURFACES_EMISSIVE},
        {dpvs.unlitDecalSurfsBegin, dpvs.unlitDecalSurfsEnd, DRAW_SURF_BSP_EMISSIVE_TRANS, 1024,
         ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS},
    };
    for (const auto &g : groups) {
        R_AddBspDrawSurfsSimple(g.begin, g.end, g.stage, g.capacity, &viewInfo->viewParms);
        R_SortAllBspSurfacesCamera(g.list);
    }
    R_ClearStaticModelLightingBits();
    const int slot = viewInfo->localClientNum;
    R_AddAllStaticModelSurfacesCamera(slot, slot, R_ViewVisibleLights(viewInfo), false, false, &viewInfo->viewParms);
    R_SortAllStaticModelSurfacesCamera();
}

void DrawVisibleDLights(const GfxViewInfo *viewInfo)
{
    if (!Dvar_GetBool(r_debugShowDynamicLights))
        return;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < viewInfo->visibleLightCount; ++i)
        R_DrawLightBox(&viewInfo->visibleLights[i], viewInfo, white, false);
}

// The view's leading light when it is a spot light (the one a dynamic spot shadow may be for).
const GfxLight *LeadingSpotLight(const GfxViewInfo *viewInfo)
{
    if (viewInfo->isExtraCam || !viewInfo->visibleLights || viewInfo->visibleLightCount <= 0)
        return nullptr;
    const GfxLight *light = &viewInfo->visibleLights[0];
    return light->type == GFX_LIGHT_TYPE_SPOT ? light : nullptr;
}

void QueueDynamicSpotShadowCasters(GfxViewInfo *viewInfo)
{
    if (!LeadingSpotLight(viewInfo))
        return;
    GfxWorkerCmdEmit cmd{};
    cmd.viewInfo = viewInfo;
    Com_AddWorkerCmd(&r_add_bsp_dlightWorkerCmd, &cmd, nullptr);
    Com_AddWorkerCmd(&r_add_smodels_dlightWorkerCmd, &cmd, nullptr);
}

// The dynamic spot shadow's entities, then its world and static-model casters once queued.
void FinishDynamicSpotShadowCasters(const GfxViewInfo *viewInfo)
{
    const GfxLight *light = LeadingSpotLight(viewInfo);
    if (!light)
        return;
    R_AddDynamicSpotShadowEntities(light, viewInfo->visibleLightCount);
    R_SortDynamicSpotShadowEntities(light, viewInfo->visibleLightCount);
    Com_WaitLabelled("wait & assist r_add_bsp_dlight", &r_add_bsp_dlightWorkerCmd);
    Com_WaitLabelled("wait & assist r_add_smodels_dlight", &r_add_smodels_dlightWorkerCmd);
}

// The shadow-casting scene objects of each spot shadow of a primary light.
void AddSpotShadowEntities(const GfxViewInfo *viewInfo)
{
    const GfxBackEndData *data = frontEndDataOut;
    for (int i = 0; i < data->spotShadowCount; ++i) {
        const int light = data->spotShadows[i].shadowableLightIndex;
        if (R_IsPrimaryLight(light))
            R_AddAllSceneEntSurfacesSpotShadow(viewInfo, i, light);
    }
}

void CopyViewport(const GfxViewport &from, int to[4])
{
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.width;
    to[3] = from.height;
}

void ViewModelParms(const refdef_t *refdef, const GfxViewParms *draw, int set, GfxViewParms *out)
{
    *out = *draw;
    out->depthHackNearClip = R_GetDepthHackNearClip();
    const float *tan = refdef->viewModelTanHalfFov[set];
    if (tan[0] > 0.0f && tan[1] > 0.0f) {
        Mat4x4InfinitePerspective(tan[0], tan[1], out->zNear, out->projectionMatrix);
    } else if (set == 1 && refdef->viewModelZoom[0] > 0.0f && refdef->viewModelZoom[1] > 0.0f) {
        out->projectionMatrix[0][0] *= refdef->viewModelZoom[0];
        out->projectionMatrix[1][1] *= refdef->viewModelZoom[1];
    }
    ViewProjection(out);
}


// A rectangle of the display (pixels) as the saved screen's texture rectangle; the whole screen
// when the display or the rectangle gives no usable size.
void SavedScreenRect(const float rect[4], const int displayViewport[4], float *s0, float *t0, float *ds, float *dt)
{
    const float width = static_cast<float>(displayViewport[0] + displayViewport[2]);
    const float height = static_cast<float>(displayViewport[1] + displayViewport[3]);
    *s0 = 0.0f;
    *t0 = 0.0f;
    *ds = 1.0f;
    *dt = 1.0f;
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(rect[i]))
            return;
    }
    if (width <= 0.0f || height <= 0.0f || rect[2] <= 0.0f || rect[3] <= 0.0f)
        return;
    *s0 = std::clamp(rect[0] / width, 0.0f, 1.0f);
    *t0 = std::clamp(rect[1] / height, 0.0f, 1.0f);
    *ds = std::clamp(rect[2] / width, 0.0f, 1.0f - *s0);
    *dt = std::clamp(rect[3] / height, 0.0f, 1.0f - *t0);
}

// The frame's saved-screen records from the view's requests: the shell shock saves the screen
// under the local client's timer and blends it back blurred or flashed.
void SetSavedScreenRecords(const refdef_t *refdef, const GfxViewInfo *viewInfo, GfxBackEndData *data)
{
    data->saveScreenParam = GfxSaveScreenParam{};
    data->blendSaveScreenBlurredParam = GfxBlendSaveScreenBlurredParam{};
    data->blendSaveScreenFlashedParam = GfxBlendSaveScreenFlashedParam{};
    if (!refdef)
        return;
    const cg_screen_effect_requests_t &requests = refdef->screenEffects;
    const uint32_t timer = static_cast<uint32_t>(refdef->localClientNum);
    if (timer >= GFX_SAVED_SCREEN_TIMER_COUNT)
        return;
    data->saveScreenParam.screenTimerId = timer;
    data->saveScreenParam.hasSaveScreen = requests.saveScreen || requests.saveScreenSection;
    if (requests.blurredBlend && requests.blur > 0) {
        GfxBlendSaveScreenBlurredParam &blend = data->blendSaveScreenBlurredParam;
        blend.fadeMsec = requests.blur;
        SavedScreenRect(requests.blurRect, viewInfo->displayViewport, &blend.s0, &blend.t0, &blend.ds, &blend.dt);
        blend.screenTimerId = timer;
        blend.enabled = 1;
    }
    if (requests.flashedBlend) {
        GfxBlendSaveScreenFlashedParam &blend = data->blendSaveScreenFlashedParam;
        blend.intensityWhiteout = std::isfinite(requests.flashWeights[0]) ? std::clamp(requests.flashWeights[0], 0.0f, 1.0f) : 0.0f;
        blend.intensityScreengrab = std::isfinite(requests.flashWeights[1]) ? std::clamp(requests.flashWeights[1], 0.0f, 1.0f) : 0.0f;
        SavedScreenRect(requests.flashRect, viewInfo->displayViewport, &blend.s0, &blend.t0, &blend.ds, &blend.dt);
        blend.screenTimerId = timer;
        blend.enabled = 1;
    }
}

// The view's generic filter slots from the client scripts' filters: slot f draws filter f's
// first enabled pass that has a material, with the filter's flag word.
void SetGenericFilters(const refdef_t *refdef, GfxViewInfo *viewInfo)
{
    static_assert(static_cast<int>(CSCR_FILTERS) == static_cast<int>(GFX_GENERIC_FILTER_COUNT));
    static_assert(CSCR_FILTER_CONSTANTS == 16);
    for (int f = 0; f < GFX_GENERIC_FILTER_COUNT; ++f) {
        GfxGenericFilter &slot = viewInfo->genericFilters[f];
        slot = GfxGenericFilter{};
        if (!refdef)
            continue;
        for (const CScrFilterPass &pass : refdef->filterPasses[f]) {
            if (!pass.enabled || !pass.material)
                continue;
            slot.enabled = 1;
            slot.material = pass.material;
            slot.value = refdef->filterFlags[f];
            slot.quadCount = pass.quads;
            slot.intensity = 1.0f;
            for (int c = 0; c < CSCR_FILTER_CONSTANTS; ++c)
                slot.params[c / 4][c % 4] = std::isfinite(pass.constants[c]) ? pass.constants[c] : 0.0f;
            break;
        }
    }
}

} // namespace

float R_GetDefaultNearClip()
{
    return std::clamp(Dvar_GetFloat(r_znear), 1.0f, 4.0f);
}

float R_GetDepthHackNearClip()
{
    return std::max(Dvar_GetFloat(r_znear_depthhack), 0.1f);
}

void R_FillViewParms(const refdef_t *refdef, GfxViewParms *parms)
{
    *parms = GfxViewParms{};
    Vec3Copy(refdef->vieworg, parms->origin);
    parms->origin[3] = 1.0f;
    std::memcpy(parms->axis, refdef->viewaxis, sizeof(parms->axis));
    ViewMatrix(parms->origin, parms->axis, parms->viewMatrix);
    float zNear = refdef->zNear > 0.0f ? refdef->zNear : R_GetDefaultNearClip();
    zNear = std::max(zNear, 1.0f);
    ASSERT(zNear > 0.0f);
    parms->zNear = zNear;
    parms->projectionMatrix[0][0] = 1.0f / refdef->tanHalfFovX;
    parms->projectionMatrix[1][1] = 1.0f / refdef->tanHalfFovY;
    parms->projectionMatrix[2][3] = 1.0f;
    parms->projectionMatrix[3][2] = zNear;
    parms->depthHackNearClip = R_GetDepthHackNearClip();
    ViewProjection(parms);
}

GfxViewParms *R_SetupViewParms(const refdef_t *refdef)
{
    AssertRefdef(refdef);
    if (Dvar_GetBool(r_norefresh))
        return nullptr;
    GfxViewParms *parms = R_AllocViewParms();
    const int32_t viewIndex = parms->viewIndex;
    R_FillViewParms(refdef, parms);
    parms->viewIndex = viewIndex;
    parms->cameraCellIndex = rgp.world ? R_DpvsCellForPoint(parms->origin) : -1;
    return parms;
}

void R_SetSceneParms(const refdef_t *refdef, GfxSceneParms *sceneParms)
{
    ASSERT(refdef);
    ASSERT(sceneParms);
    ASSERT_MSG(refdef->blurRadius >= 0.0f, "((refdef->blurRadius >= 0.0f))\n\t(refdef->blurRadius) = %g",
               double(refdef->blurRadius));
    *sceneParms = GfxSceneParms{};
    sceneParms->localClientNum = refdef->localClientNum;
    sceneParms->blurRadius = refdef->blurRadius;
    sceneParms->postFx = refdef->postFx;
    const int displayWidth = std::max(DisplayWord(VIDCONFIG_DISPLAY_WIDTH), 1);
    const int displayHeight = std::max(DisplayWord(VIDCONFIG_DISPLAY_HEIGHT), 1);
    const int sceneWidth = DisplayWord(VIDCONFIG_SCENE_WIDTH);
    const int sceneHeight = DisplayWord(VIDCONFIG_SCENE_HEIGHT);
    sceneParms->isFullScreen = displayWidth == refdef->width && displayHeight == refdef->height;
    sceneParms->isCameraCut = refdef->cameraCut;
    sceneParms->displayViewport = {refdef->x, refdef->y, refdef->width, refdef->height};
    GfxViewport &scene = sceneParms->sceneViewport;
    scene.x = static_cast<int>(std::floor(float(refdef->x) * float(sceneWidth) / float(displayWidth) + 0.5f));
    scene.y = static_cast<int>(std::floor(float(refdef->y) * float(sceneHeight) / float(displayHeight) + 0.5f));
    scene.width = (refdef->x + refdef->width) * sceneWidth / displayWidth - scene.x;
    scene.height = (refdef->y + refdef->height) * sceneHeight / displayHeight - scene.y;
    if (!refdef->useScissorViewport) {
        sceneParms->scissorViewport = scene;
        return;
    }
    GfxViewport &scissor = sceneParms->scissorViewport;
    const int *s = refdef->scissor;
    scissor.x = s[0] * sceneWidth / displayWidth;
    scissor.width = (s[0] + s[2]) * sceneWidth / displayWidth - scissor.x;
    scissor.y = s[1] * sceneHeight / displayHeight;
    scissor.height = (s[1] + s[3]) * sceneHeight / displayHeight - scissor.y;
}

void R_SetLodParms(const refdef_t *refdef, GfxLodParms *lodParms)
{
    Vec3Copy(Dvar_GetBool(r_lockPvsInCode) ? s_lockedViewParms.origin : refdef->vieworg, lodParms->origin);
    static_assert(sizeof(lodParms->extraCamOrigins) == sizeof(refdef->extraCamOrigins));
    std::memcpy(lodParms->extraCamOrigins, refdef->extraCamOrigins, sizeof(lodParms->extraCamOrigins));
    lodParms->extraCamMask = refdef->extraCamMask;
    for (int set = 0; set < 2; ++set) {
        const float f = refdef->lodTanHalfFov[set] * LOD_FOV_SCALE;
        GfxLodRampSet &ramp = lodParms->ramp[set];
        UpdateRamp(&ramp.rigid, f, Dvar_GetFloat(r_fovScaleThresholdRigid), Dvar_GetFloat(r_lodScaleRigid),
                   refdef->lodScaleRigid, Dvar_GetFloat(r_lodBiasRigid));
        UpdateRamp(&ramp.skinned, f, Dvar_GetFloat(r_fovScaleThresholdSkinned), Dvar_GetFloat(r_lodScaleSkinned),
                   refdef->lodScaleSkinned, Dvar_GetFloat(r_lodBiasSkinned));
    }
    lodParms->valid = true;
}

void R_SetupRefdef(const refdef_t *refdef)
{
    AssertRefdef(refdef);
    if (r_lockPvsInCode->modified) {
        Dvar_ClearModified(r_lockPvsInCode);
        R_FillViewParms(refdef, &s_lockedViewParms);
        s_lockedViewCell = rgp.world ? R_DpvsCellForPoint(s_lockedViewParms.origin) : -1;
        s_lockedViewParms.cameraCellIndex = s_lockedViewCell;
    }
    R_SetLodParms(refdef, &rg.lodParms);
    R_CopyWindToFrameData();
    Vec3Copy(refdef->vieworg, scene.def.viewOffset);
    scene.def.time = refdef->time;
    scene.def.floatTime = static_cast<float>(refdef->time) * 0.001f;
    R_UpdateFogVolumes(refdef);
    R_SetupFog(refdef);
    if (rgp.world)
        R_SetupSun();
}

void R_SetSceneParmsExtraCam(const refdef_t *refdef, GfxSceneParms *sceneParms)
{
    ASSERT(refdef);
    ASSERT(sceneParms);
    ASSERT_MSG(refdef->blurRadius >= 0.0f, "((refdef->blurRadius >= 0.0f))\n\t(refdef->blurRadius) = %g",
               double(refdef->blurRadius));
    *sceneParms = GfxSceneParms{};
    sceneParms->localClientNum = refdef->localClientNum;
    sceneParms->isFullScreen = true;
    sceneParms->isCameraCut = refdef->cameraCut;
    sceneParms->displayViewport = {refdef->x, refdef->y, refdef->width, refdef->height};
    sceneParms->sceneViewport = sceneParms->displayViewport;
    sceneParms->scissorViewport = sceneParms->displayViewport;
}

float R_GetSkinnedCacheOverflowLodScale(int viewIndex, float scale)
{
    ASSERT(viewIndex >= 0 && viewIndex < GFX_MAX_CLIENT_VIEWS);
    const float used = rg.skinnedVertexCacheUsed[viewIndex];
    if (used > 0.9f)
        return Dvar_GetFloat(r_skinnedCacheOverflowLodMaxScale);
    if (used < 0.1f)
        return 1.0f;
    return scale;
}

const GfxViewParms *R_GetLockedViewParms()
{
    return &s_lockedViewParms;
}

void R_GetLockedViewOrigin(float out[3])
{
    Vec3Copy(s_lockedViewParms.origin, out);
}

void R_GetLockedViewAxis(float out[3][3])
{
    std::memcpy(out, s_lockedViewParms.axis, sizeof(s_lockedViewParms.axis));
}

int R_GetLockedViewCell()
{
    return s_lockedViewCell;
}

void R_SetViewParmsFromMatrices(GfxViewParms *parms)
{
    ViewProjection(parms);
}

void R_ResetSceneScriptState()
{
    R_DpvsResetScript();
}

void R_ComputeSunShadowScale(int mapSize)
{
    scene.sunShadowScaleCached = true;
    const float wanted = std::clamp(Dvar_GetFloat(sm_sunShadowScale), 0.25f, 1.0f);
    int bestN = 1, bestD = 1;
    float bestError = 0.0f;
    for (int d = 1; d <= 10; ++d) {
        const int n = static_cast<int>(std::lround(wanted * static_cast<float>(d)));
        const float error = std::fabs(static_cast<float>(n) / static_cast<float>(d) - wanted);
        if (d == 1 || error < bestError) {
            bestN = n;
            bestD = d;
            bestError = error;
        }
    }
    s_sunShadowScale.numerator = bestN;
    s_sunShadowScale.denominator = bestD;
    s_sunShadowScale.scale = static_cast<float>(bestN) / static_cast<float>(bestD);
    s_sunShadowScale.ratio = 4.0f / s_sunShadowScale.scale;
    s_sunShadowScale.scaledMapSize = static_cast<int>(std::ceil(static_cast<float>(mapSize) * s_sunShadowScale.scale));
}

const GfxSunShadowScale &R_GetSunShadowScale()
{
    return s_sunShadowScale;
}

void R_SetupVisibilityEarly(const GfxViewParms *viewParms, uint32_t mode, bool wantSunShadow)
{
    const PixNamedEventScope event("R_SetupVisibilityEarly");
    R_DpvsSetupCameraView(viewParms, mode);
    R_DpvsGetVisibleCells(viewParms->cameraCellIndex);
    if (wantSunShadow)
        R_SetupSunShadowVisibility(viewParms);
}

GfxViewInfo *R_AllocViewInfo()
{
    ASSERT(frontEndDataOut->viewInfoCount == rg.viewInfoCount);
    const int index = rg.viewInfoCount;
    ASSERT_MSG(index >= 0 && index < GFX_MAX_CLIENT_VIEWS, "viewInfoIndex doesn't index GFX_MAX_CLIENT_VIEWS\n\t%i not in [0, %i)",
               index, int(GFX_MAX_CLIENT_VIEWS));
    // The frame's first view: the registration of the last frame's views is over.
    if (index == 0)
        R_ClearDrawCallViews();
    ++rg.viewInfoCount;
    ++frontEndDataOut->viewInfoCount;
    frontEndDataOut->viewInfoIndex = index;
    GfxViewInfo *viewInfo = &frontEndDataOut->viewInfo[index];
    viewInfo->viewInfoIndex = index;
    viewInfo->renderCmds = nullptr;
    return viewInfo;
}

void R_ApplyStereoConvergence(const refdef_t *refdef)
{
    // The client game's value is taken only when it is one the setting can hold.
    const float value = refdef ? refdef->stereoConvergence : 0.0f;
    if (value == 0.0f || !std::isfinite(value) || !r_convergence)
        return;
    Dvar_SetFloat(r_convergence, std::clamp(value, 0.0f, 10.0f));
}

void R_RenderScene(const refdef_t *refdef, const GfxViewParms *viewParmsDraw, const GfxViewParms *viewParmsDpvs)
{
    AssertRefdef(refdef);
    if (!rg.registered || Dvar_GetBool(r_norefresh))
        return;
    ASSERT(viewParmsDraw);
    ASSERT(viewParmsDpvs);
    if (!rgp.world)
        Com_Error(ERR_DROP, "\x15" "R_RenderScene: NULL worldmodel");
    R_SetView(refdef->localClientNum, refdef->vieworg, refdef->viewaxis[0]);
    Material_ApplyConstantTweak();
    R_UpdateExposure(refdef);
    R_UpdateShadowVolumes(refdef->vieworg);
    GfxSceneParms sceneParms;
    R_SetSceneParms(refdef, &sceneParms);
    R_SetLodParms(refdef, &rg.correctedLodParms[refdef->localClientNum]);
    ASSERT(scene.def.time == refdef->time);
    ASSERT(rg.lodParms.valid);
    R_GenerateSortedDrawSurfs(viewParmsDraw, &sceneParms, viewParmsDpvs, refdef);
}

void R_GenerateSortedDrawSurfs(const GfxViewParms *viewParmsDraw, const GfxSceneParms *sceneParms,
                               const GfxViewParms *, const refdef_t *refdef, const GfxExtraCamParms *extraCamParms)
{
    const PixNamedEventScope event(
        PIXEventName("R_GenerateSortedDrawSurfs (cl=%d v=%d)", sceneParms->localClientNum, rg.viewInfoCount));
    // Fullbright draws the world unlit: no dynamic lights, no shadows, no light-map split.
    const bool lit = gfxDrawMethod.drawScene != GFX_DRAW_SCENE_FULLBRIGHT;
    bool waitEmittersEarly = true;
    R_ApplyStereoConvergence(refdef);
    R_FlushModelSkelBatch();
    GfxViewInfo *viewInfo = R_AllocViewInfo();
    std::memset(viewInfo->drawList, 0, sizeof(viewInfo->drawList));
    ASSERT(rg.lodParms.valid);
    ASSERT(rg.correctedLodParms[sceneParms->localClientNum].valid);
    viewInfo->viewParms = *viewParmsDraw;
    R_ExpandViewParamTable(viewInfo->qrCodes);
    viewInfo->localClientNum = sceneParms->localClientNum;
    viewInfo->sceneTime = scene.def.time;
    viewInfo->sceneFloatTime = scene.def.floatTime;
    std::memcpy(viewInfo->viewOffset, scene.def.viewOffset, sizeof(viewInfo->viewOffset));
    viewInfo->pairedWithPrevious = false;
    // The sonar picture is seen from the camera; the sun shows whole unless something dims it.
    viewInfo->sonarViewParms = *viewParmsDraw;
    viewInfo->sunVisibilityScale = 1.0f;
    viewInfo->isRenderingFullScreen = sceneParms->isFullScreen;
    // The omni lights added from here on take the radius limit of this kind of view.
    scene.isFullScreen = sceneParms->isFullScreen;
    viewInfo->isCameraCut = sceneParms->isCameraCut;
    viewInfo->isExtraCam = extraCamParms && extraCamParms->renderMode;
    viewInfo->noLodCull = refdef && refdef->noCullLodOut;
    viewInfo->sunShadowActive = R_ViewWantsSunShadow(viewInfo);
    CopyViewport(sceneParms->sceneViewport, viewInfo->sceneViewport);
    CopyViewport(sceneParms->displayViewport, viewInfo->displayViewport);
    R_SetupViewModelViewParms(refdef, viewParmsDraw, viewInfo->viewModelParms);
    R_SetupViewShaderInputs(viewInfo, sceneParms, refdef);
    R_SetWindShaderConstants(&viewInfo->input);
    R_SetExtraCamRenderTarget(extraCamParms, viewInfo);
    R_SetExtraCamShaderInputs(viewInfo);
    // The frame's lights and shadows are the main view's: an extra camera drawn after it keeps
    // them for the back end.
    SetGenericFilters(viewInfo->isExtraCam ? nullptr : refdef, viewInfo);
    if (!viewInfo->isExtraCam) {
        GfxBackEndData *data = frontEndDataOut;
        SetSavedScreenRecords(refdef, viewInfo, data);
        std::memset(data->shadowableLightIsVisible, 0, sizeof(data->shadowableLightIsVisible));
        std::memset(data->shadowableLightHasShadowMap, 0, sizeof(data->shadowableLightHasShadowMap));
        data->spotShadowCount = 0;
        data->spotShadowLightIndex = -1;
        data->spotLightCount = 0;
        R_CopyPrimaryLightsToFrame();
    }
    // The spot-light effect may move the light the view's dynamic lights lead with, and the
    // effects' non-sprite draw adds their light elements: both are done before the lights are
    // partitioned, or an effect's light would miss the frame it was added for.
    Com_WaitLabelled("wait & assist fx_update_spot", &fx_update_spotWorkerCmd);
    R_WaitForFXNonSpriteWorkerCmds();
    // An extra camera sees no dynamic lights.
    if (!viewInfo->isExtraCam)
        SetupVisibleLights(viewInfo, lit);
    else
        viewInfo->visibleLightCount = 0;
    R_SetDlightConstants(&viewInfo->input, viewInfo);
    R_AddSkyModel(viewInfo->viewParms.origin);
    R_InitSceneDrawSurfStages();
    // The glass client's panes join the scene's glass brushes before they are culled; an extra
    // camera's view of the same frame would add them a second time.
    if (!viewInfo->isExtraCam)
        GlassCl_AddToScene(viewInfo->localClientNum);
    // The client game's rope meshes go into the camera's code-mesh stage.
    if (!viewInfo->isExtraCam)
        CG_GenerateSceneCodeMeshes(viewInfo->localClientNum);
    {
        const PixNamedEventScope visibilityEvent("R_SetupVisibility");
        R_DpvsCopyViewPlanesToViewInfo(viewInfo->frustumPlanes, viewInfo->localClientNum);
        R_InitialEntityCulling();
        R_AddWorldSurfacesDpvs();
        R_AddSunShadowEntityVisibility(viewInfo);
    }
    if (lit) {
        QueueWorldEmission(viewInfo, !viewInfo->isExtraCam);
        // The emitters requeue while the culling jobs are pending: a main thread running commands
        // inline must run those first, or it would only ever see the emitters.
        Com_WaitLabelled("wait & assist r_dpvs_static", &r_dpvs_staticWorkerCmd);
        // With the light cache on, the shadow choice reads what this view slot saw last frame and
        // the emitters finish while the entities are culled; a camera cut or a new world waits.
        waitEmittersEarly = viewInfo->isCameraCut || s_shadowableLightCacheStale ||
                            !Dvar_GetInt(r_cache_shadowable_lights);
        if (waitEmittersEarly)
            WaitForWorldEmission(viewInfo);
    } else {
        AddFullbrightWorld(viewInfo);
    }
    // The pieces of broken dynamic entities join the scene's models; an extra camera's view
    // of the same frame would add them a second time.
    if (!viewInfo->isExtraCam)
        DynEntPieces_AddDrawSurfs();
    Com_WaitLabelled("wait & assist r_dpvs_dynmodel", &r_dpvs_dynmodelWorkerCmd);
    Com_WaitLabelled("wait & assist r_dpvs_dynbrush", &r_dpvs_dynbrushWorkerCmd);
    Com_WaitLabelled("wait & assist r_dpvs_sceneent", &r_dpvs_sceneentWorkerCmd);
    R_WaitForSkelWorkerCmds();
    // The shadow choice reads which lights the emitters saw; its spot shadows mark their casters,
    // which the final entity passes then count as visible. Shadows are chosen only while shadow
    // maps are on and the scene allows sun shadows.
    if (lit) {
        if (!viewInfo->isExtraCam && Dvar_GetBool(sm_enable) && scene.sunShadowsAllowed)
            R_ChooseShadowedLights(s_shadowableLightVisibility[viewInfo->viewInfoIndex], viewInfo);
        QueueDynamicSpotShadowCasters(viewInfo);
        R_SetShadowableLightTechTypes();
        R_QueueSunShadowSurfaces(viewInfo);
    }
    R_DrawViewLightDebug(viewInfo);
    R_DpvsFinishDynEnts(viewInfo);
    R_DpvsFinishSceneEnts(viewInfo);
    // The scene objects' camera surfaces are added by their jobs while the frame goes on.
    R_InitSceneEntSurfLists(R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
    R_AddAllSceneEntSurfacesCamera(viewInfo, R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
    R_WaitForFXUpdateWorkerCmds();
    if (lit && !waitEmittersEarly)
        WaitForWorldEmission(viewInfo);
    // The skinned cache is this frame's: its vertices are written before the frame is issued.
    Com_WaitLabelled("wait & assist r_model_skin", &r_model_skinWorkerCmd);
    {
        const PixNamedEventScope event("R_FinishSceneEntDrawSurfs");
        R_WaitSceneEntSurfaces(R_SceneEntSurfBegin());
    }
    if (lit) {
        if (viewInfo->sunShadowActive)
            R_AddAllSceneEntSurfacesSunShadow();
        // The sun partitions' lists are emitted once their world and entity stages are filled.
        R_FinishSunShadowSurfaces(viewInfo);
        R_AddSpotShadowsStaticSurfaces(viewInfo, viewInfo->localClientNum);
        AddSpotShadowEntities(viewInfo);
        FinishDynamicSpotShadowCasters(viewInfo);
    }
    R_SetAllStaticModelLighting();
    R_SetupDrawLists(viewInfo, frontEndDataOut);
    R_EmitSpotShadowMapSurfs(viewInfo);
    DrawVisibleDLights(viewInfo);
    R_FinishDecalAndEmissiveDrawSurfs(frontEndDataOut, viewInfo, &viewInfo->viewParms);
    R_SetupNeedResolve(viewInfo);
    R_DpvsShowEntityCulling(viewInfo->viewParms.origin);
    R_AddViewInfoForDrawCalls(viewInfo, frontEndDataOut, viewInfo->viewInfoIndex);
    FX_SetGfxCloudCount(viewInfo->localClientNum, R_GetParticleCloudCount());
}

void R_FlushShadowableLightCache()
{
    s_shadowableLightCacheStale = true;
}

bool R_ShadowableLightCacheStale()
{
    return s_shadowableLightCacheStale;
}

void R_CopyShadowableLightVisibility(const GfxViewInfo *viewInfo)
{
    const int slot = viewInfo->viewInfoIndex;
    ASSERT(slot >= 0 && slot < GFX_MAX_CLIENT_VIEWS);
    std::memcpy(s_shadowableLightVisibility[slot], frontEndDataOut->shadowableLightIsVisible,
                sizeof(s_shadowableLightVisibility[slot]));
    s_shadowableLightCacheStale = false;
}

const uint8_t *R_GetShadowableLightVisibility(int viewInfoIndex)
{
    ASSERT(viewInfoIndex >= 0 && viewInfoIndex < GFX_MAX_CLIENT_VIEWS);
    return s_shadowableLightVisibility[viewInfoIndex];
}

void R_ResetVisibleDLights()
{
    for (int &count : s_viewLightCount)
        count = 0;
}

int R_GetViewVisibleDLights(GfxViewInfo *viewInfo)
{
    const int slot = viewInfo->viewInfoIndex;
    ASSERT(slot >= 0 && slot < GFX_MAX_CLIENT_VIEWS);
    const int count = s_viewLightCount[slot];
    viewInfo->visibleLights = count ? s_viewLights[slot] : nullptr;
    viewInfo->visibleLightPlanes = count ? s_viewLightPlanes[slot] : nullptr;
    viewInfo->visibleLightCount = count;
    return count;
}

void R_SetupViewModelViewParms(const refdef_t *refdef, const GfxViewParms *viewParmsDraw, GfxViewParms out[2])
{
    for (int set = 0; set < 2; ++set)
        ViewModelParms(refdef, viewParmsDraw, set, &out[set]);
}

void R_ViewMatrixFromOriginAxis(const float origin[3], const float axis[3][3], float out[4][4])
{
    ViewMatrix(origin, axis, out);
}

void R_SetupViewProjection(GfxViewParms *parms)
{
    ViewProjection(parms);
}
