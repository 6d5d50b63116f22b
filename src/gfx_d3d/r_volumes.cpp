/*
 * Turns the world's plane-bounded volumes and the console's dvars into the values a view is drawn
 * with. Shadow, exposure and vision lookups share one containment test, R_PointInWorldVolume, and
 * the first volume in map order that holds the point wins. Exposure and vision weights are blended
 * from call to call in the view's GfxViewVolumeState, which R_InitRefdefViewVolumes has to fill
 * first. R_SetupViewPostEffects then resolves each post-effect block into the view's postFxInfo,
 * from the scene parameters or from debug dvars that replace them. The sun goes to the frame's
 * front-end data, and each view index keeps a quad mesh that is rebuilt when its viewport changes.
 */
#include "gfx_d3d/r_volumes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cgame/cg_scene_pose.h"
#include "client/cl_console.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_dynmesh.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

// Zeroed at start, so there is no override until active is set; R_SetupSun reads it on each call.
GfxScriptSun scriptSun;

namespace {

// The depth a lookup starts from. R_PointInWorldVolume can lower it but not raise it, so
// feathering sees at most 50 units.
constexpr float EXPOSURE_SEARCH_DIST = 50.0f;
// Smoothing lengths counted in calls of R_UpdateExposure, not in time; a volume scales them with
// downScale and upScale.
constexpr float EXPOSURE_DOWN_FRAMES = 15.0f;
constexpr float EXPOSURE_UP_FRAMES = 20.0f;
// Used when no volume gives a blend rate that is positive and finite.
constexpr float VISION_DEFAULT_RATE = 0.256f;

// The world's records at a span index, viewed as T; the caller must pair the index with the right
// type. The count is set on every path and is 0 when there is no world or no data, so loops over
// it do not run and need no null check of their own.
template <typename T> const T *Span(int index, uint32_t *count)
{
    if (!rgp.world) {
        *count = 0;
        return nullptr;
    }
    const GfxWorldSpan &span = rgp.world->spans[index];
    *count = span.data ? span.count : 0;
    return static_cast<const T *>(span.data);
}

// Needs a loaded world: callers get here after finding a record in Span. The planes are in the
// span right after the volumes. A control of 0x02030010 means first plane 16 and 3 + 1 = 4 planes,
// with the flag bits on top ignored here.
bool InShadowVolume(const float point[3], uint32_t control)
{
    return R_PointInWorldVolume(point, rgp.world->spans[GFX_SPAN_SHADOW_MAP_VOLUMES + 1], control & 0xFFFF,
                                ((control >> 16) & 0xFF) + 1, nullptr);
}

void SetBoolIfChanged(const dvar_t *dvar, bool value)
{
    if (Dvar_GetBool(dvar) != value)
        Dvar_SetBool(dvar, value);
}


void DrawDebugText(const char *text, float x, float y, float scale)
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (const Font *font = Con_GetConsoleFont())
        R_AddCmdDrawText(text, 0x7FFFFFFF, font, x, y, scale, scale, 0.0f, white, 0);
}

// The stats monitor's name of an active post effect; the client game's 2-D switch must be on.
void DrawStatmonMarker(const char *text)
{
    const dvar_t *statmon = Dvar_FindByName("com_statmon");
    const dvar_t *draw2D = Dvar_FindByName("cg_draw2D");
    if (!statmon || !draw2D || !Dvar_GetBool(statmon) || !Dvar_GetBool(draw2D))
        return;
    // The marker is left out while the 3-D UI's window stack has a window on top.
    if (R_UI3D_TopWindow(R_UI3D_GetWindowStack()) >= 0)
        return;
    DrawDebugText(text, 0.0f, 320.0f, 1.0f);
}

void GetVec4(const dvar_t *dvar, float out[4])
{
    Dvar_GetVec4(dvar, out);
}

// Moves the weights toward the vision set of volume v (-1 for none). The stored volume indices
// must already be checked against the world's count, as R_SetupFilm does with KnownVision, because
// they index the span directly.
void UpdateVisionWeights(GfxViewVolumeState &st, int v, const refdef_t *refdef)
{
    uint32_t count = 0;
    const GfxVisionVolume *volumes = Span<GfxVisionVolume>(GFX_SPAN_LUT_VOLUMES, &count);
    // No volume means set 0; the mask keeps the set within the 32 weights.
    auto setOf = [&](int volume) { return volume >= 0 ? static_cast<int>(volumes[volume].visionSet & 31) : 0; };
    // After a cut there is nothing to blend from, so the new set takes full weight at once.
    if (refdef->cameraCut) {
        st.currentVision = st.previousVision = static_cast<int16_t>(v);
        std::fill(st.visionWeights, st.visionWeights + GFX_VISION_SET_COUNT, 0.0f);
        st.visionWeights[setOf(v)] = 1.0f;
        return;
    }
    // The previous volume changes only when the current one does, so it keeps naming where the
    // blend came from.
    if (v != st.currentVision) {
        st.previousVision = st.currentVision;
        st.currentVision = static_cast<int16_t>(v);
    }
    // Outside every volume, the one just left still sets the pace of the fade back to set 0.
    float rate = 0.0f;
    if (st.currentVision >= 0)
        rate = volumes[st.currentVision].blendRate;
    else if (st.previousVision >= 0)
        rate = volumes[st.previousVision].blendRate;
    // The negated test also catches a NaN rate, which a plain rate <= 0 would let through.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        rate = VISION_DEFAULT_RATE;
    // A negative frame time counts as 0, so the weights do not run backwards.
    const float dt = static_cast<float>(std::max(refdef->frameTime, 0));
    // The current set gains two steps and then loses one with all the others, a net gain of one.
    // With dt * rate = 0.25, a new set goes 0 + 0.5 - 0.25 = 0.25 while the old one goes from 1 to
    // 0.75. The clamp stops them at 0 and 1.
    st.visionWeights[setOf(st.currentVision)] += 2.0f * dt * rate;
    for (float &w : st.visionWeights)
        w = std::clamp(w - dt * rate, 0.0f, 1.0f);
}

// A volume index the state names, or -1 when the world has fewer volumes now.
int16_t KnownVision(int16_t volume, uint32_t count)
{
    return volume >= 0 && static_cast<uint32_t>(volume) < count ? volume : -1;
}

GfxPostFxInfo &PostFx(GfxViewInfo *viewInfo)
{
    ASSERT(viewInfo);
    return viewInfo->postFxInfo;
}

// Each view index's full-screen quad: its six indices here, its four vertices in a device
// buffer (none without loading for the renderer).
struct ViewQuad {
    GfxQuadMeshData quad;
    // The mesh data points into this array, so a copied ViewQuad would still refer to the indices
    // of the one it was copied from.
    uint16_t indices[6];
};
ViewQuad s_viewQuads[GFX_MAX_CLIENT_VIEWS];

GfxQuadMeshData *ViewQuadMesh(int viewInfoIndex)
{
    ViewQuad &view = s_viewQuads[viewInfoIndex];
    GfxMeshData &mesh = view.quad.meshData;
    // Null indices mark a slot not set up yet, either at start or after R_ReleaseViewQuadMeshes.
    // The mesh is linked to itself as a ring of one and sized for two triangles over four
    // vertices.
    if (!mesh.indices) {
        mesh.next = mesh.prev = &mesh;
        mesh.indexCapacity = 6;
        mesh.indices = view.indices;
        mesh.vertSize = sizeof(GfxVertex);
        mesh.vb.total = sizeof(GfxVertex) * 4;
    }
    // Tested apart from the setup above, so a slot whose buffer is still null tries again on the
    // next call.
    if (!mesh.vb.buffer)
        R_CreateDynamicVertexBuffer(&mesh.vb.buffer, mesh.vb.total, "Dynamic Vertex Buffer");
    return &view.quad;
}

} // namespace

bool R_PointInWorldVolume(const float point[3], const GfxWorldSpan &planes, uint32_t firstPlane, uint32_t planeCount,
                          float *minInsideDepth)
{
    // The subtraction avoids the overflow that firstPlane + planeCount could have. With 10 planes,
    // first 8 and count 3, 3 is more than the 2 left, so the point is outside.
    if (!planes.data || firstPlane > planes.count || planeCount > planes.count - firstPlane)
        return false;
    // Each plane is four floats: the normal, then the offset added to the dot product.
    const auto *p = static_cast<const float (*)[4]>(planes.data) + firstPlane;
    for (uint32_t i = 0; i < planeCount; ++i) {
        const float d = Vec3Dot(p[i], point) + p[i][3];
        // Written negated so that a NaN distance counts as outside.
        if (!(d <= 0.0f))
            return false;
        // Distances of -3 and -8 with a starting value of 50 leave 3, the depth below the nearest
        // plane. The planes before a failing one have already lowered the value.
        if (minInsideDepth)
            *minInsideDepth = std::min(*minInsideDepth, -d);
    }
    return true;
}

// Puts the shadow dvars back to their defaults, then lets the first volume around the origin
// change them. The reset has to come first, or a setting would stay on after the view leaves its
// volume.
void R_UpdateShadowVolumes(const float origin[3])
{
    if (Dvar_GetBool(sm_sunShadowSmall))
        Dvar_SetBool(sm_sunShadowSmallEnable, true);
    else if (Dvar_GetBool(sm_sunShadowSmallEnable))
        Dvar_SetBool(sm_sunShadowSmallEnable, false);
    SetBoolIfChanged(sm_sunEnable, true);
    SetBoolIfChanged(sm_spotEnable, true);
    uint32_t count = 0;
    const GfxShadowMapVolume *volumes = Span<GfxShadowMapVolume>(GFX_SPAN_SHADOW_MAP_VOLUMES, &count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t control = volumes[i].control;
        // A volume whose sole flag is the light restriction belongs to R_IsPointInLightVolume and
        // is passed over. One that has another flag as well, such as 0x09000000, is still
        // considered.
        if ((control & SHADOW_VOLUME_FLAG_BITS) == SHADOW_VOLUME_LIGHT_RESTRICT || !InShadowVolume(origin, control))
            continue;
        if (control & SHADOW_VOLUME_SUN_OFF)
            Dvar_SetBool(sm_sunEnable, false);
        if (control & SHADOW_VOLUME_SUN_SMALL_ON)
            Dvar_SetBool(sm_sunShadowSmallEnable, true);
        // Comes after the test for on, so a volume with both flags ends up off.
        if (control & SHADOW_VOLUME_SUN_SMALL_OFF)
            Dvar_SetBool(sm_sunShadowSmallEnable, false);
        if (control & SHADOW_VOLUME_SPOT_OFF)
            Dvar_SetBool(sm_spotEnable, false);
        // The first volume that holds the origin ends the search even when it has no flags; it
        // then keeps the defaults and hides later volumes.
        return;
    }
}

bool R_IsPointInLightVolume(const float point[3], int volumeIndex)
{
    uint32_t count = 0;
    const GfxShadowMapVolume *volumes = Span<GfxShadowMapVolume>(GFX_SPAN_SHADOW_MAP_VOLUMES, &count);
    // An index outside the span, such as -1, means the light has no volume and so no restriction.
    if (volumeIndex < 0 || static_cast<uint32_t>(volumeIndex) >= count)
        return true;
    const uint32_t control = volumes[volumeIndex].control;
    if (!(control & SHADOW_VOLUME_LIGHT_RESTRICT))
        return true;
    return InShadowVolume(point, control);
}

// Index of the first exposure volume around the point, or -1. The caller sets inOutDist to the
// greatest depth it cares about; it comes back lowered by the planes tested.
int R_FindExposureVolume(const float point[3], float *inOutDist)
{
    uint32_t count = 0;
    const GfxExposureVolume *volumes = Span<GfxExposureVolume>(GFX_SPAN_EXPOSURE_VOLUMES, &count);
    for (uint32_t i = 0; i < count; ++i) {
        // For example 0x00200500 gives first plane 32 and 5 + 1 = 6 planes, so planes 32 to 37.
        const uint32_t word = volumes[i].planeWord;
        if (R_PointInWorldVolume(point, rgp.world->spans[GFX_SPAN_EXPOSURE_VOLUMES + 1], word >> 16,
                                 ((word >> 8) & 0xFF) + 1, inOutDist))
            return static_cast<int>(i);
    }
    return -1;
}

void R_UpdateExposure(const refdef_t *refdef)
{
    if (!rgp.world)
        return;
    // The refdef is const, yet its volume state is written here and carries the exposure to the
    // next call.
    GfxViewVolumeState &st = refdef->volumes;
    float dist = EXPOSURE_SEARCH_DIST;
    const int v = R_FindExposureVolume(refdef->vieworg, &dist);
    // Outside every volume the map's own sun exposure value is the target.
    float target = rgp.world->sunSettings.ev;
    float down = EXPOSURE_DOWN_FRAMES, up = EXPOSURE_UP_FRAMES;
    if (v >= 0) {
        uint32_t count = 0;
        const GfxExposureVolume &e = Span<GfxExposureVolume>(GFX_SPAN_EXPOSURE_VOLUMES, &count)[v];
        // At the boundary the target is the plain exposure, and the feather term grows with depth.
        // With exposure 2, featherExposure 1, feather 0.05 and depth 10 it is 2 + 1 * 0.5 = 2.5;
        // from depth 20 on it stays at 3.
        target = e.exposure + e.featherExposure * std::min(1.0f, e.feather * dist);
        // Below one frame the blend in the last step would overshoot the target.
        down = std::max(1.0f, e.downScale * EXPOSURE_DOWN_FRAMES);
        up = std::max(1.0f, e.upScale * EXPOSURE_UP_FRAMES);
    }
    // A map's values that are not numbers leave the exposure where it is.
    if (!std::isfinite(target) || !std::isfinite(down) || !std::isfinite(up))
        return;
    // A rising exposure value uses the up length and a falling one the down length.
    const float frames = std::max(1.0f, target >= st.exposure ? up : down);
    // A stored value that is not finite would spread through the average on every later call, so
    // it is replaced outright, as on a camera cut.
    if (refdef->cameraCut || !std::isfinite(st.exposure))
        st.exposure = target;
    else
        st.exposure = ((frames - 1.0f) * st.exposure + target) / frames;
    st.exposureScale = std::exp2(-st.exposure);
}

// Index of the first vision volume around the point whose bank bits share a bit with mask, or -1.
// A volume with bank bits 4 is skipped under mask 1.
int R_FindVisionVolume(const float point[3], uint32_t mask)
{
    uint32_t count = 0;
    const GfxVisionVolume *volumes = Span<GfxVisionVolume>(GFX_SPAN_LUT_VOLUMES, &count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = volumes[i].planeWord;
        if ((word & 0xFF & mask) && R_PointInWorldVolume(point, rgp.world->spans[GFX_SPAN_LUT_VOLUMES + 1],
                                                         word >> 16, ((word >> 8) & 0xFF) + 1, nullptr))
            return static_cast<int>(i);
    }
    return -1;
}

void R_InitRefdefViewVolumes(refdef_t *refdef)
{
    GfxViewVolumeState &st = refdef->volumes;
    st = GfxViewVolumeState{};
    float dist = EXPOSURE_SEARCH_DIST;
    const int v = R_FindExposureVolume(refdef->vieworg, &dist);
    if (v >= 0) {
        uint32_t count = 0;
        // Starts at the volume's plain exposure with no feather term; R_UpdateExposure brings that
        // in over later frames.
        st.exposure = Span<GfxExposureVolume>(GFX_SPAN_EXPOSURE_VOLUMES, &count)[v].exposure;
    } else if (rgp.world) {
        st.exposure = rgp.world->sunSettings.ev;
    }
    if (!std::isfinite(st.exposure))
        st.exposure = 0.0f;
    st.exposureScale = std::exp2(-st.exposure);
    // Bank 0 alone is searched until the mask is changed, and set 0 has full weight, which agrees
    // with being in no volume.
    st.visionMask = 1;
    st.currentVision = st.previousVision = -1;
    st.visionWeights[0] = 1.0f;
}

// Blends two directions by time and scales the result to unit length. The result is built in a
// local, so out may be the same array as from or to.
void R_LerpSunDirection(int endTime, float out[3], const float from[3], const float to[3], int beginTime, int now)
{
    ASSERT(endTime > beginTime);
    // The differences are taken in double because an int subtraction of distant times could
    // overflow. With begin 1000, end 3000 and now 1500, t is 0.25; outside the interval the clamp
    // holds the nearer end.
    const float t = std::clamp(static_cast<float>((static_cast<double>(now) - beginTime) /
                                                  (static_cast<double>(endTime) - beginTime)),
                               0.0f, 1.0f);
    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = from[i] + (to[i] - from[i]) * t;
    const float length = Vec3Length(dir);
    // Opposite directions cancel halfway; dividing by 1 then gives a zero vector instead of NaN.
    Vec3Scale(dir, 1.0f / (length == 0.0f ? 1.0f : length), out);
}

void R_SetupSun()
{
    GfxBackEndData *data = frontEndDataOut;
    ASSERT(rgp.world);
    // A world from a fast file may come without its sun, or with one that is not directional: the
    // frame then has a dark one.
    if (rgp.world->sunLight && rgp.world->sunLight->type == GFX_LIGHT_TYPE_DIR) {
        data->sunLight = *rgp.world->sunLight;
    } else {
        // The colour stays zero; the unit direction keeps later normalised use of it valid.
        data->sunLight = GfxLight{};
        data->sunLight.type = GFX_LIGHT_TYPE_DIR;
        data->sunLight.dir[2] = 1.0f;
    }
    if (scriptSun.active) {
        // The time check upholds the assertion in R_LerpSunDirection. An empty or reversed
        // interval uses the start direction, while a finished blend stays at the end direction.
        if (scriptSun.lerp && scriptSun.endTime > scriptSun.beginTime)
            R_LerpSunDirection(scriptSun.endTime, data->sunLight.dir, scriptSun.startDir, scriptSun.endDir,
                               scriptSun.beginTime, scene.def.time);
        else
            Vec3Copy(scriptSun.startDir, data->sunLight.dir);
        if (scriptSun.colorSet)
            Vec3Copy(scriptSun.color, data->sunLight.color);
    }
    float tweak[3], reset[3];
    Dvar_GetVec3(r_lightTweakSunDirection, tweak);
    Dvar_GetResetVec3(r_lightTweakSunDirection, reset);
    // Compared exactly with the dvar's reset value, so the smallest edit counts as a tweak.
    const bool tweaked = tweak[0] != reset[0] || tweak[1] != reset[1] || tweak[2] != reset[2];
    // Stays set for as long as an override or tweak is in force, not just in the frame where the
    // direction moves, and needs shadow maps enabled.
    data->sunDirChanged = Dvar_GetBool(sm_enable) && (scriptSun.active || tweaked);
    data->sunOverrideActive = scriptSun.active;
}

// Takes depth of field from the r_dof_ dvars, from the scene, or switches it off, in that order of
// preference.
void R_SetupDepthOfField(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxPostFxInfo &fx = PostFx(viewInfo);
    GfxDepthOfField &dof = fx.blocks.dof;
    if (Dvar_GetBool(r_dof_tweak)) {
        dof.viewModelStart = Dvar_GetFloat(r_dof_viewModelStart);
        dof.viewModelEnd = Dvar_GetFloat(r_dof_viewModelEnd);
        dof.nearStart = Dvar_GetFloat(r_dof_nearStart);
        dof.nearEnd = Dvar_GetFloat(r_dof_nearEnd);
        dof.farStart = Dvar_GetFloat(r_dof_farStart);
        dof.farEnd = Dvar_GetFloat(r_dof_farEnd);
        // A console setting below the least blur is lifted to it.
        dof.nearBlur = std::max(Dvar_GetFloat(r_dof_nearBlur), 4.0f);
        ASSERT_MSG(dof.nearBlur >= 4.0f, "((dof_nearBlur >= 4.0f))\n\t(dof_nearBlur) = %g", double(dof.nearBlur));
        dof.farBlur = Dvar_GetFloat(r_dof_farBlur);
        // The bias has no dvar among the tweaks, so the scene's value is kept.
        dof.bias = sceneParms->postFx.dof.bias;
        fx.dofActive = true;
    } else if (Dvar_GetBool(r_dof_enable)) {
        dof = sceneParms->postFx.dof;
        // With neither a near nor a far blur the effect has nothing to do and is reported
        // inactive.
        fx.dofActive = dof.nearBlur > 0.0f || dof.farBlur > 0.0f;
    } else {
        dof = GfxDepthOfField{};
        fx.dofActive = false;
    }
    if (fx.dofActive)
        DrawStatmonMarker("DOF");
    if (!Dvar_GetBool(r_dof_showdebug))
        return;
    // Must keep the order of the format strings below; the two arrays are paired by index.
    const float values[8] = {dof.viewModelStart, dof.viewModelEnd, dof.nearStart, dof.nearEnd,
                             dof.farStart,       dof.farEnd,       dof.nearBlur,  dof.farBlur};
    static const char *const kLines[8] = {"DOF.viewModelStart = %.2f", "DOF.viewModelEnd   = %.2f",
                                          "DOF.nearStart      = %.2f", "DOF.nearEnd        = %.2f",
                                          "DOF.farStart       = %.2f", "DOF.farEnd         = %.2f",
                                          "DOF.nearBlur       = %.2f", "DOF.farBlur        = %.2f"};
    char text[64];
    for (int i = 0; i < 8; ++i) {
        snprintf(text, sizeof(text), kLines[i], double(values[i]));
        // Rows at 60 to 235 in steps of 25; the two switches below start at 285, leaving one row
        // blank.
        DrawDebugText(text, 60.0f, 60.0f + 25.0f * i, 1.5f);
    }
    snprintf(text, sizeof(text), "r_dof_tweak        = %d", Dvar_GetBool(r_dof_tweak) ? 1 : 0);
    DrawDebugText(text, 60.0f, 285.0f, 1.5f);
    snprintf(text, sizeof(text), "r_dof_enable       = %d", Dvar_GetBool(r_dof_enable) ? 1 : 0);
    DrawDebugText(text, 60.0f, 310.0f, 1.5f);
}

void R_SetupFilm(const GfxSceneParms *sceneParms, GfxViewInfo *viewInfo, const refdef_t *refdef)
{
    GfxPostFxInfo &fx = PostFx(viewInfo);
    if (Dvar_GetBool(r_filmUseTweaks)) {
        // Has to run before the vc_ dvars are read just below.
        R_ApplyPendingColorRangeDvars();
        fx.blocks.film.enabled = Dvar_GetBool(r_filmTweakEnable);
        // The array order is the layout of film.vectors; swapping two entries would swap their
        // meaning for the reader.
        const dvar_t *const dvars[GFX_FILM_VECTOR_COUNT] = {vc_RS,  vc_RE,  vc_SMR, vc_SMG, vc_SMB, vc_MMR, vc_MMG,
                                                            vc_MMB, vc_HMR, vc_HMG, vc_HMB, vc_FGM, vc_FSM, vc_FBM};
        for (int i = 0; i < GFX_FILM_VECTOR_COUNT; ++i)
            GetVec4(dvars[i], fx.blocks.film.vectors[i]);
        const int16_t row = static_cast<int16_t>(Dvar_GetInt(r_filmTweakLut));
        fx.blocks.film.lutRows[0] = fx.blocks.film.lutRows[1] = row;
        // Both rows are the same here and the first lookup has all the weight.
        const float blend[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(fx.blocks.film.lutBlend, blend, sizeof(blend));
    } else {
        fx.blocks.film = sceneParms->postFx.film;
    }
    // Taken from the scene even when the film itself comes from the tweaks.
    fx.blocks.lutScriptIndex = sceneParms->postFx.lutScriptIndex;
    GfxViewVolumeState &st = refdef->volumes;
    uint32_t count = 0;
    const GfxVisionVolume *volumes = Span<GfxVisionVolume>(GFX_SPAN_LUT_VOLUMES, &count);
    // The indices may date from a world with more volumes. They are checked before
    // UpdateVisionWeights and the lookups below, which would otherwise read past the span.
    st.currentVision = KnownVision(st.currentVision, count);
    st.previousVision = KnownVision(st.previousVision, count);
    const int v = rgp.world ? R_FindVisionVolume(refdef->vieworg, st.visionMask) : -1;
    UpdateVisionWeights(st, v, refdef);
    const int from = st.previousVision >= 0 ? static_cast<int>(volumes[st.previousVision].visionSet & 31) : 0;
    const int to = st.currentVision >= 0 ? static_cast<int>(volumes[st.currentVision].visionSet & 31) : 0;
    const float a = st.visionWeights[from];
    const float b = st.visionWeights[to];
    // The blend is the previous set's share of the two weights, smoothed: 0.25 against 0.75 passes
    // 0.25 to R_Smoothstep. If both weights are 0 the division is skipped and the blend is 0,
    // leaving everything to the current set.
    float lerp = a;
    if (a + b > 0.0f) {
        const float x = a / (a + b);
        lerp = R_Smoothstep(x);
    }
    fx.visionFrom = from;
    fx.visionTo = to;
    fx.visionLerp = lerp;
    fx.visionLerpInv = 1.0f - lerp;
}

void R_SetupColorLevels(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxPostFxInfo &fx = PostFx(viewInfo);
    // Showing triangles also switches to the dvars, even with the bloom tweaks off.
    if (!Dvar_GetBool(r_bloomTweaks) && Dvar_GetInt(r_showTris) == 0) {
        std::memcpy(fx.blocks.colorLevels, sceneParms->postFx.colorLevels, sizeof(fx.blocks.colorLevels));
        return;
    }
    R_ApplyPendingColorLevelDvars();
    const dvar_t *const dvars[GFX_COLOR_LEVEL_VECTOR_COUNT] = {vc_LIB, vc_LIG,  vc_LIW, vc_LOB, vc_LOW,
                                                               vc_RGBH, vc_RGBL, vc_YH, vc_YL};
    for (int i = 0; i < GFX_COLOR_LEVEL_VECTOR_COUNT; ++i)
        GetVec4(dvars[i], fx.blocks.colorLevels[i]);
}

void R_SetupPrimaryLightStrength(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxPostFxBlocks &b = PostFx(viewInfo).blocks;
    // With hero lighting off, both strengths are the neutral 1 whatever the tweaks or scene say.
    if (!Dvar_GetBool(r_heroLighting)) {
        b.diffuseStrength = b.specularStrength = 1.0f;
    } else if (Dvar_GetBool(r_primaryLightUseTweaks)) {
        b.diffuseStrength = Dvar_GetFloat(r_primaryLightTweakDiffuseStrength);
        b.specularStrength = Dvar_GetFloat(r_primaryLightTweakSpecularStrength);
    } else {
        b.diffuseStrength = sceneParms->postFx.diffuseStrength;
        b.specularStrength = sceneParms->postFx.specularStrength;
    }
    // Set on every path, so the shader constant does not keep a value from an earlier setting.
    R_SetInputCodeConstant(&viewInfo->input, CONST_SRC_CODE_LIGHT_HERO_SCALE, b.diffuseStrength, b.specularStrength,
                           1.0f, 1.0f);
}

void R_SetupRimIntensity(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxPostFxBlocks &b = PostFx(viewInfo).blocks;
    b.rimIntensity = Dvar_GetBool(r_rimIntensity_debug) ? Dvar_GetFloat(r_rimIntensity) : sceneParms->postFx.rimIntensity;
    R_SetInputCodeConstant(&viewInfo->input, CONST_SRC_CODE_RIM_INTENSITY, b.rimIntensity, 0.0f, 0.0f, 0.0f);
}

void R_SetupGenericSceneVectors(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxPostFxBlocks &b = PostFx(viewInfo).blocks;
    const dvar_t *const dvars[GFX_GENERIC_SCENE_VECTOR_COUNT] = {r_genericSceneVector0, r_genericSceneVector1,
                                                                 r_genericSceneVector2, r_genericSceneVector3};
    for (int i = 0; i < GFX_GENERIC_SCENE_VECTOR_COUNT; ++i) {
        if (Dvar_GetBool(r_genericSceneVector_debug))
            GetVec4(dvars[i], b.genericSceneVectors[i]);
        else
            std::copy(sceneParms->postFx.genericSceneVectors[i], sceneParms->postFx.genericSceneVectors[i] + 4,
                      b.genericSceneVectors[i]);
        // Relies on the four constants having consecutive numbers starting at CONTROL0.
        R_SetCodeConstantFromVec4(&viewInfo->input, CONST_SRC_CODE_CLOUD_LAYER_CONTROL0 + i, b.genericSceneVectors[i]);
    }
}

void R_SetupDoubleVision(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    float *block = PostFx(viewInfo).blocks.doubleVision;
    std::memcpy(block, sceneParms->postFx.doubleVision, sizeof(sceneParms->postFx.doubleVision));
    // One parameter other than zero is enough to count the effect as active.
    if (std::any_of(block, block + 7, [](float v) { return v != 0.0f; }))
        DrawStatmonMarker("DOUBLEVISION");
}

void R_SetupWaterSheeting(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxWaterSheeting &w = PostFx(viewInfo).blocks.waterSheeting;
    // The whole block is copied before the dvars replace parts of it, so the timer and the active
    // flag stay the scene's.
    w = sceneParms->postFx.waterSheeting;
    if (!Dvar_GetBool(r_waterSheetingFX_enable))
        return;
    const float scale = Dvar_GetFloat(r_waterSheetingFX_distortionScaleFactor);
    w.radius = Dvar_GetFloat(r_waterSheetingFX_radius);
    w.magnitude = Dvar_GetFloat(r_waterSheetingFX_magnitude);
    w.distortionScale[0] = w.distortionScale[1] = scale;
    w.unused[0] = w.unused[1] = 0.0f;
}

// Resolves one of the three flame blocks. The dvars are shared, so when enabled they give each
// block the same look while each keeps its own timer.
void R_SetupFlame(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms, int block)
{
    ASSERT(block >= 0 && block < GFX_FLAME_BLOCK_COUNT);
    GfxFlame &f = PostFx(viewInfo).blocks.flame[block];
    f = sceneParms->postFx.flame[block];
    if (!Dvar_GetBool(r_flameFX_enable))
        return;
    const float scale = Dvar_GetFloat(r_flameFX_distortionScaleFactor);
    f.magnitude = Dvar_GetFloat(r_flameFX_magnitude);
    f.distortionScale[0] = f.distortionScale[1] = scale;
    f.fps = Dvar_GetFloat(r_flameFX_FPS);
}

void R_SetupRevive(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxRevive &r = PostFx(viewInfo).blocks.revive;
    r = sceneParms->postFx.revive;
    if (!Dvar_GetBool(r_reviveFX_debug))
        return;
    // Debugging shows the effect even when the scene has it off, and each of the other fields is
    // replaced too.
    r.enabled = 1.0f;
    r.edgeColorTemp = Dvar_GetFloat(r_reviveFX_edgeColorTemp);
    r.edgeSaturation = Dvar_GetFloat(r_reviveFX_edgeSaturation);
    Dvar_GetVec3(r_reviveFX_edgeScale, r.edgeScale);
    Dvar_GetVec3(r_reviveFX_edgeContrast, r.edgeContrast);
    Dvar_GetVec3(r_reviveFX_edgeOffset, r.edgeOffset);
    r.edgeMaskAdjust = Dvar_GetFloat(r_reviveFX_edgeMaskAdjust);
    r.edgeAmount = Dvar_GetFloat(r_reviveFX_edgeAmount);
}

// Resolves the poison amount and, when it is above 0, replaces the view's blur radius with a
// pulsing one. R_SetupViewPostEffects must have set the scene's radius before this.
void R_SetupPoison(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms)
{
    GfxPostFxInfo &fx = PostFx(viewInfo);
    fx.blocks.poisonValue = sceneParms->postFx.poisonValue;
    float amount = sceneParms->postFx.poisonAmount;
    if (Dvar_GetBool(r_poisonFX_debug_enable))
        amount = Dvar_GetFloat(r_poisonFX_debug_amount);
    fx.blocks.poisonAmount = amount;
    // Also leaves on NaN, and the scene's blur radius then stands.
    if (!(amount > 0.0f))
        return;
    // A pulse setting of 1 or less gives 0, which selects the slow wave alone.
    const float p = std::max(0.0f, Dvar_GetFloat(r_poisonFX_pulse) - 1.0f);
    const float s = R_Smoothstep(p);
    const float t = scene.def.floatTime;
    const float blurMin = Dvar_GetFloat(r_poisonFX_blurMin);
    const float range = Dvar_GetFloat(r_poisonFX_blurMax) - blurMin;
    const float pi = static_cast<float>(M_PI);
    // The sine is moved to 0 to 1 and then to the blur range: with limits 2 and 6, a sine of 0
    // gives 4. This wave repeats every 4.8 units of floatTime and the next every 2.4.
    const float b1 = (std::sin(t * pi * 2.5f / 6.0f) + 1.0f) * 0.5f * range + blurMin;
    const float b2 = (std::sin(t * pi * 2.5f / 3.0f) + 1.0f) * 0.5f * range + blurMin;
    fx.blurRadius = (b1 * (1.0f - s) + b2 * s) * amount;
}

void R_SetupExposure(GfxViewInfo *viewInfo, const refdef_t *refdef)
{
    GfxPostFxInfo &fx = PostFx(viewInfo);
    float exposure = refdef->volumes.exposure;
    if (Dvar_GetBool(r_exposureTweak))
        exposure = Dvar_GetFloat(r_exposureValue);
    else if (std::isfinite(exposure) && Dvar_GetFloat(r_exposureValue) != exposure)
        Dvar_SetFloat(r_exposureValue, exposure);
    fx.exposure = exposure;
    // Exposure 0 gives 1/4, -2 gives 1 and 1 gives 1/8: each step up halves the scale.
    fx.hdrScale = 1.0f / std::exp2(exposure + 2.0f);
    // These come from the refdef's own post-effect record, not from the scene parameters the other
    // setters use.
    std::copy(refdef->postFx.exposurePass, refdef->postFx.exposurePass + GFX_EXPOSURE_PASS_COUNT,
              fx.blocks.exposurePass);
}

void R_SetViewQuadMesh(GfxViewInfo *viewInfo, int viewInfoIndex)
{
    ASSERT(viewInfoIndex >= 0 && viewInfoIndex < GFX_MAX_CLIENT_VIEWS);
    const GfxQuadMeshData *current = &s_viewQuads[viewInfoIndex].quad;
    const float x = static_cast<float>(viewInfo->sceneViewport[0]);
    const float y = static_cast<float>(viewInfo->sceneViewport[1]);
    const float width = static_cast<float>(viewInfo->sceneViewport[2]);
    const float height = static_cast<float>(viewInfo->sceneViewport[3]);
    // Exact comparison works because both sides come from the same integer conversion. An
    // unchanged viewport costs neither a sync nor a rebuild.
    if (current->x == x && current->y == y && current->width == width && current->height == height)
        return;
    // Without a device there is no render thread to wait for.
    if (dx.device)
        R_SyncRenderThread();
    GfxQuadMeshData *quadMesh = ViewQuadMesh(viewInfoIndex);
    R_InitQuadMesh(quadMesh, x, y, width, height, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    // The early return above compares these four fields on the next call, so they must hold the
    // viewport exactly.
    ASSERT((quadMesh->x == x && quadMesh->y == y && quadMesh->width == width && quadMesh->height == height));
}

// Points at the static slot itself: a later R_SetViewQuadMesh or release changes what it shows.
// Before the first build the slot is all zero.
const GfxQuadMeshData *R_GetViewQuadMesh(int viewInfoIndex)
{
    ASSERT(viewInfoIndex >= 0 && viewInfoIndex < GFX_MAX_CLIENT_VIEWS);
    return &s_viewQuads[viewInfoIndex].quad;
}

void R_ReleaseViewQuadMeshes()
{
    for (ViewQuad &view : s_viewQuads) {
        // Released before the slot is cleared, since clearing drops the pointer to the buffer. The
        // cleared rectangle then differs from a viewport with any size, which forces the rebuild.
        R_ReleaseMeshBuffers(&view.quad.meshData);
        // The next view builds its quad again on the device it finds.
        view = ViewQuad{};
    }
}

void R_SetupViewPostEffects(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms, const refdef_t *refdef)
{
    GfxPostFxInfo &fx = PostFx(viewInfo);
    // Must precede R_SetupPoison, which replaces this radius while poison is active.
    fx.blurRadius = sceneParms->blurRadius;
    R_SetupDepthOfField(viewInfo, sceneParms);
    R_SetupFilm(sceneParms, viewInfo, refdef);
    R_SetupColorLevels(viewInfo, sceneParms);
    R_SetupPrimaryLightStrength(viewInfo, sceneParms);
    R_DrawFogDebug(refdef);
    R_SetZNearConstant(&viewInfo->input, viewInfo->viewParms.zNear, viewInfo->viewParms.depthHackNearClip,
                       refdef->fov_x);
    R_SetViewQuadMesh(viewInfo, viewInfo->viewInfoIndex);
    R_SetupRimIntensity(viewInfo, sceneParms);
    R_SetupGenericSceneVectors(viewInfo, sceneParms);
    R_SetupDoubleVision(viewInfo, sceneParms);
    R_SetupWaterSheeting(viewInfo, sceneParms);
    R_SetupFlame(viewInfo, sceneParms, 0);
    R_SetupRevive(viewInfo, sceneParms);
    R_SetupPoison(viewInfo, sceneParms);
    std::copy(sceneParms->postFx.visionBlock, sceneParms->postFx.visionBlock + 4, fx.blocks.visionBlock);
    R_SetupFlame(viewInfo, sceneParms, 1);
    R_SetupFlame(viewInfo, sceneParms, 2);
    std::copy(sceneParms->postFx.volumeEffect, sceneParms->postFx.volumeEffect + 4, fx.blocks.volumeEffect);
    // Must precede the HDR constants on the next line, which read the hdrScale computed here.
    R_SetupExposure(viewInfo, refdef);
    R_SetHdrConstants(&viewInfo->input, fx.hdrScale);
    R_SetWaterConstants(&viewInfo->input, viewInfo, refdef);
}
