/*
 * Turns 21 dvars into a world's sun record, draws a flare and a full-screen blind and glare quad
 * from it, and packs fog settings into code constants. RB_DrawSun stores the measured visibility
 * and the view-to-sun dot in the client's entry of sunFlareArray; RB_DrawSunPostEffects then reads
 * them, steps the fades by the frame time and draws. The dvars have to be registered before the
 * record is filled, and hasValidData keeps the sun off until then. The fog functions share none of
 * this state.
 */
#include "gfx_d3d/rb_sun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_draw2d.h"
#include "gfx_d3d/rb_occlusion.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_blocks.h"
#include "qcommon/files.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

// Each client's query is taken with its first sun.
GfxSunFlareDynamic sunFlareArray[GFX_SUN_FLARE_CLIENTS] = {
    {0, 0, 0, 0, 0, 0, 0, RB_OCCLUSION_QUERY_NONE},
    {0, 0, 0, 0, 0, 0, 0, RB_OCCLUSION_QUERY_NONE},
    {0, 0, 0, 0, 0, 0, 0, RB_OCCLUSION_QUERY_NONE},
    {0, 0, 0, 0, 0, 0, 0, RB_OCCLUSION_QUERY_NONE},
};

namespace {

enum : int {
    CONST_SRC_CODE_FOG_CONSTS = 47,
    CONST_SRC_CODE_FOG_CONSTS2 = 48,
    CONST_SRC_CODE_FOG_COLOR = 49,
    CONST_SRC_CODE_SUN_FOG = 50,
    CONST_SRC_CODE_SUN_FOG_DIR = 51,
    CONST_SRC_CODE_SUN_FOG_COLOR = 52,
    CONST_SRC_CODE_ADS_Z_SCALE = 157,
};

// Null until R_RegisterSunDvars has run. R_SetSunFromDvars passes these pointers on without a
// test, so registration has to come first.
const dvar_t *r_sunsprite_shader;
const dvar_t *r_sunsprite_size;
const dvar_t *r_sunflare_shader;
const dvar_t *r_sunflare_min_size;
const dvar_t *r_sunflare_min_angle;
const dvar_t *r_sunflare_max_size;
const dvar_t *r_sunflare_max_angle;
const dvar_t *r_sunflare_max_alpha;
const dvar_t *r_sunflare_fadein;
const dvar_t *r_sunflare_fadeout;
const dvar_t *r_sunblind_min_angle;
const dvar_t *r_sunblind_max_angle;
const dvar_t *r_sunblind_max_darken;
const dvar_t *r_sunblind_fadein;
const dvar_t *r_sunblind_fadeout;
const dvar_t *r_sunglare_min_angle;
const dvar_t *r_sunglare_max_angle;
const dvar_t *r_sunglare_max_lighten;
const dvar_t *r_sunglare_fadein;
const dvar_t *r_sunglare_fadeout;
const dvar_t *r_sun_fx_position;

// The sun file's dvars, in the order the file is applied.
const char *s_sunDvarNames[] = {
    "r_sunsprite_shader",   "r_sunsprite_size",      "r_sunflare_shader",    "r_sunflare_min_size",
    "r_sunflare_min_angle", "r_sunflare_max_size",   "r_sunflare_max_angle", "r_sunflare_max_alpha",
    "r_sunflare_fadein",    "r_sunflare_fadeout",    "r_sunblind_min_angle", "r_sunblind_max_angle",
    "r_sunblind_max_darken", "r_sunblind_fadein",    "r_sunblind_fadeout",   "r_sunglare_min_angle",
    "r_sunglare_max_angle", "r_sunglare_max_lighten", "r_sunglare_fadein",   "r_sunglare_fadeout",
    "r_sun_fx_position",
};
constexpr int kSunDvarCount = static_cast<int>(sizeof(s_sunDvarNames) / sizeof(s_sunDvarNames[0]));
// A new sun dvar needs a pointer, a registration, a name in the list and a line in
// R_SetSunFromDvars.
static_assert(kSunDvarCount == 21);

constexpr float kDegToRad = 0.017453292f;
// A strength of 0.001 is worth 0.255 of a colour step, which ColorByte rounds to 0, so a quad this
// weak can be skipped.
constexpr float kVisibleThreshold = 0.001f;

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

int Milliseconds(const dvar_t *seconds)
{
    return static_cast<int>(std::lrint(Dvar_GetFloat(seconds) * 1000.0f));
}

// A cosine falls as its angle grows, so the wide minimum angle becomes the small dot: 45 degrees
// gives about 0.707 and 2 degrees about 0.999.
float CosOfAngle(const dvar_t *degrees)
{
    return std::cos(Dvar_GetFloat(degrees) * kDegToRad);
}

bool SunActive()
{
    return r_drawSun && Dvar_GetBool(r_drawSun) && rgp.world && rgp.world->sun.hasValidData;
}

const float *ViewForward()
{
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms3D;
    return view ? view->axis[0] : gfxCmdBufSourceState.viewParms.axis[0];
}

uint32_t ColorByte(float value)
{
    // The negated test sends NaN to 0 along with zero and negative values. A value of 0.5 becomes
    // 127.5 and rounds to 128.
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint32_t>(std::lrint(std::min(value, 1.0f) * 255.0f));
}

// The strength between an outer dot (none) and an inner dot (full).
float AngleLerp(float d, float minDot, float maxDot)
{
    // With the blind defaults, 30 and 5 degrees, the dots are about 0.866 and 0.996, so a dot of
    // 0.931 gives 0.065 / 0.130 = 0.5.
    if (d <= minDot)
        return 0.0f;
    // If the minimum angle is not wider than the maximum one, the range is empty or reversed; the
    // strength then steps to 1 and the division is not reached.
    if (d >= maxDot || maxDot <= minDot)
        return 1.0f;
    return (d - minDot) / (maxDot - minDot);
}

// Keeps the stored fade within 0 to 1. The fade-out time comes before the fade-in time; both are
// ints, so the compiler won't notice a swap.
float FadeTowards(int frametime, int fadeOutTime, float current, float lerpTarget, int fadeInTime)
{
    return std::clamp(R_FadeValue(frametime, fadeOutTime, current, lerpTarget, fadeInTime), 0.0f, 1.0f);
}

} // namespace

void R_RegisterSunDvars()
{
    r_sunsprite_shader = Dvar_RegisterString("r_sunsprite_shader", "sun", 0, "name for static sprite; can be any material");
    r_sunsprite_size = Dvar_RegisterFloat("r_sunsprite_size", 16.0f, 1.0f, 1000.0f, 0, "diameter in pixels at 640x480 and 80 fov");
    r_sunflare_shader = Dvar_RegisterString("r_sunflare_shader", "sun_flare", 0, "name for flare effect; can be any material");
    r_sunflare_min_size = Dvar_RegisterFloat("r_sunflare_min_size", 0.0f, 0.0f, 10000.0f, 0, "smallest size of flare effect in pixels at 640x480");
    r_sunflare_min_angle = Dvar_RegisterFloat("r_sunflare_min_angle", 45.0f, 0.0f, 90.0f, 0, "angle from sun in degrees outside which effect is 0");
    r_sunflare_max_size = Dvar_RegisterFloat("r_sunflare_max_size", 2500.0f, 0.0f, 10000.0f, 0, "largest size of flare effect in pixels at 640x480");
    r_sunflare_max_angle = Dvar_RegisterFloat("r_sunflare_max_angle", 2.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which effect is max");
    r_sunflare_max_alpha = Dvar_RegisterFloat("r_sunflare_max_alpha", 1.0f, 0.0f, 1.0f, 0, "0-1 vertex color and alpha of sun at max effect");
    r_sunflare_fadein = Dvar_RegisterFloat("r_sunflare_fadein", 1.0f, 0.0f, 60.0f, 0, "time in seconds to fade alpha from 0% to 100%");
    r_sunflare_fadeout = Dvar_RegisterFloat("r_sunflare_fadeout", 1.0f, 0.0f, 60.0f, 0, "time in seconds to fade alpha from 100% to 0%");
    r_sunblind_min_angle = Dvar_RegisterFloat("r_sunblind_min_angle", 30.0f, 0.0f, 90.0f, 0, "angle from sun in degrees outside which blinding is 0");
    r_sunblind_max_angle = Dvar_RegisterFloat("r_sunblind_max_angle", 5.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which blinding is max");
    r_sunblind_max_darken = Dvar_RegisterFloat("r_sunblind_max_darken", 0.75f, 0.0f, 1.0f, 0, "0-1 fraction for how black the world is at max blind");
    r_sunblind_fadein = Dvar_RegisterFloat("r_sunblind_fadein", 0.5f, 0.0f, 60.0f, 0, "time in seconds to fade blind from 0% to 100%");
    r_sunblind_fadeout = Dvar_RegisterFloat("r_sunblind_fadeout", 3.0f, 0.0f, 60.0f, 0, "time in seconds to fade blind from 100% to 0%");
    r_sunglare_min_angle = Dvar_RegisterFloat("r_sunglare_min_angle", 30.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which glare is maximum");
    r_sunglare_max_angle = Dvar_RegisterFloat("r_sunglare_max_angle", 5.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which glare is minimum");
    r_sunglare_max_lighten = Dvar_RegisterFloat("r_sunglare_max_lighten", 0.75f, 0.0f, 1.0f, 0, "0-1 fraction for how white the world is at max glare");
    r_sunglare_fadein = Dvar_RegisterFloat("r_sunglare_fadein", 0.5f, 0.0f, 60.0f, 0, "time in seconds to fade glare from 0% to 100%");
    r_sunglare_fadeout = Dvar_RegisterFloat("r_sunglare_fadeout", 3.0f, 0.0f, 60.0f, 0, "time in seconds to fade glare from 100% to 0%");
    r_sun_fx_position = Dvar_RegisterVec3("r_sun_fx_position", 0.0f, 0.0f, 0.0f, -360.0f, 360.0f, 0, "Position in degrees of the sun effect");
}

void R_RegisterSunStaticBuffers()
{
    track_static_alloc(sunFlareArray, sizeof(sunFlareArray), "sunFlareArray", TRACK_RENDERER_GLOBALS);
}

void R_InitSunFlareState()
{
    for (GfxSunFlareDynamic &record : sunFlareArray) {
        // Assigning an empty record would also clear the handle of the query the client holds, so
        // these two are saved and put back. lastTime becomes 0, which makes the next frame use the
        // default step.
        const float visibilityScale = record.visibilityScale;
        const uint16_t handle = record.occlusionQueryHandle;
        record = GfxSunFlareDynamic{};
        record.visibilityScale = visibilityScale;
        record.occlusionQueryHandle = handle;
    }
}

void R_LoadSunFile(const char *sunName, GfxSunFlare *sun)
{
    char path[96];
    std::snprintf(path, sizeof(path), "sun/%s.sun", sunName);
    void *buffer = nullptr;
    if (FS_ReadFile(path, &buffer) < 0 || !buffer) {
        Com_Printf(CON_CHANNEL_GFX, "WARNING: couldn't load sun file '%s'\n", path);
        return;
    }
    // The record is built from the dvars, not from the text, so the text has to be applied first.
    Dvar_LoadListedFromText(s_sunDvarNames, kSunDvarCount, static_cast<const char *>(buffer), path);
    R_SetSunFromDvars(sun);
    FS_FreeFile(buffer);
}

// Converts editing units to the ones the frame code uses: shader names to materials, degrees to
// cosines, seconds to milliseconds. It needs no file, just registered dvars.
void R_SetSunFromDvars(GfxSunFlare *sun)
{
    sun->spriteMaterial = Material_Register(Dvar_GetString(r_sunsprite_shader), 6, true, -1);
    sun->flareMaterial = Material_Register(Dvar_GetString(r_sunflare_shader), 6, true, -1);
    sun->spriteSize = Dvar_GetFloat(r_sunsprite_size);
    // The record holds half of each flare size dvar, so the default 2500 is stored as 1250.
    sun->flareMinSize = Dvar_GetFloat(r_sunflare_min_size) * 0.5f;
    sun->flareMinDot = CosOfAngle(r_sunflare_min_angle);
    sun->flareMaxSize = Dvar_GetFloat(r_sunflare_max_size) * 0.5f;
    sun->flareMaxDot = CosOfAngle(r_sunflare_max_angle);
    sun->flareMaxAlpha = Dvar_GetFloat(r_sunflare_max_alpha);
    sun->flareFadeInTime = Milliseconds(r_sunflare_fadein);
    sun->flareFadeOutTime = Milliseconds(r_sunflare_fadeout);
    sun->blindMinDot = CosOfAngle(r_sunblind_min_angle);
    sun->blindMaxDot = CosOfAngle(r_sunblind_max_angle);
    sun->blindMaxDarken = Dvar_GetFloat(r_sunblind_max_darken);
    sun->blindFadeInTime = Milliseconds(r_sunblind_fadein);
    sun->blindFadeOutTime = Milliseconds(r_sunblind_fadeout);
    sun->glareMinDot = CosOfAngle(r_sunglare_min_angle);
    sun->glareMaxDot = CosOfAngle(r_sunglare_max_angle);
    sun->glareMaxLighten = Dvar_GetFloat(r_sunglare_max_lighten);
    sun->glareFadeInTime = Milliseconds(r_sunglare_fadein);
    sun->glareFadeOutTime = Milliseconds(r_sunglare_fadeout);
    float angles[3];
    Dvar_GetVec3(r_sun_fx_position, angles);
    // Keeps the forward vector alone. sunFxPosition is therefore a unit direction, not a place,
    // which lets its dot with the view axis be compared with the cosines above.
    AnglesToVectors(angles, sun->sunFxPosition, nullptr, nullptr);
    // Set after the other fields, because SunActive takes it as leave to use the record.
    sun->hasValidData = 1;
}

// The fade time covers the whole 0 to 1 range, so a shorter distance takes proportionally less
// time. With a 1000 ms fade-in, a 10 ms frame takes 0.2 to 0.21; min and max stop the value at the
// target.
float R_FadeValue(int frametime, int fadeOutTime, float current, float target, int fadeInTime)
{
    // A step of zero or less jumps to the target. So does a fade time of zero or less, which would
    // otherwise be a bad divisor.
    if (frametime <= 0)
        return target;
    if (current < target) {
        if (fadeInTime <= 0)
            return target;
        return std::min(current + static_cast<float>(frametime) / static_cast<float>(fadeInTime), target);
    }
    if (current > target) {
        if (fadeOutTime <= 0)
            return target;
        return std::max(current - static_cast<float>(frametime) / static_cast<float>(fadeOutTime), target);
    }
    return target;
}

// Writes the lastVisibility and sunDot that the post effects read, so it has to run before
// RB_DrawSunPostEffects for both to belong to the same frame.
void RB_DrawSun(int localClientNum)
{
    const PixNamedEventScope event("RB_DrawSun");
    if (!SunActive() || localClientNum < 0 || localClientNum >= GFX_SUN_FLARE_CLIENTS)
        return;
    R_SetIdentityViewMode();
    GfxSunFlareDynamic &record = sunFlareArray[localClientNum];
    // A full pool leaves the sun unmeasured.
    if (!R_IsOcclusionQueryAllocated(record.occlusionQueryHandle))
        record.occlusionQueryHandle = static_cast<uint16_t>(R_AllocOcclusionQuery(localClientNum, nullptr, 0, 0.0f));
    const GfxSunFlare &sun = rgp.world->sun;
    R_SetOcclusionQueryOrigin(record.occlusionQueryHandle, sun.sunFxPosition);
    record.lastVisibility = R_GetOcclusionQueryVisibility(record.occlusionQueryHandle);
    record.sunDot = Dot(sun.sunFxPosition, ViewForward());
    RB_FlushTess();
}

void RB_SetPostFxFullViewport()
{
    R_SetViewportValues(&gfxCmdBufSourceState, 0, 0, static_cast<int>(vidConfig.words[0]),
                        static_cast<int>(vidConfig.words[1]));
}

void RB_DrawSunPostEffects(const GfxViewInfo *viewInfo, int localClientNum, float visibilityScale)
{
    const PixNamedEventScope event("RB_DrawSunPostEffects");
    if (!viewInfo || localClientNum < 0 || localClientNum >= GFX_SUN_FLARE_CLIENTS)
        return;
    GfxSunFlareDynamic &record = sunFlareArray[localClientNum];
    record.visibilityScale = std::isfinite(visibilityScale) ? std::clamp(visibilityScale, 0.0f, 1.0f) : 0.0f;
    const int now = viewInfo->sceneTime;
    // The default step stands in when there is no earlier frame or scene time has gone back, since
    // a negative step would snap the fades. From 1000 to 1016 the step is 16.
    const int frametime = record.lastTime && now >= record.lastTime ? now - record.lastTime : GFX_SUN_DEFAULT_FRAME_TIME;
    // Stored even when the sun is off, so that switching it back on doesn't give one long step
    // that finishes the fades at once.
    record.lastTime = now;
    if (!SunActive())
        return;
    static const float kNoColor[3] = {0.0f, 0.0f, 0.0f};
    const GfxBackEndData *data = viewInfo->input.data ? viewInfo->input.data : backEnd.data;
    // The flare goes first, so the full-screen quad also covers it. Without back-end data the
    // colour is black, which RB_DrawSunFlare turns into white.
    RB_DrawSunFlare(frametime, data ? data->sunLight.color : kNoColor, &record);
    RB_DrawBlindAndGlare(&record, frametime);
}

float RB_SunFlareLerp(float sunDot, const GfxSunFlare *sun)
{
    if (sunDot <= sun->flareMinDot)
        return 0.0f;
    return AngleLerp(sunDot, sun->flareMinDot, sun->flareMaxDot);
}

float RB_SunFlareSize(float lerp, const GfxSunFlare *sun)
{
    return sun->flareMaxSize * lerp + sun->flareMinSize;
}

void RB_DrawSunFlare(int frametime, const float sunColor[3], GfxSunFlareDynamic *record)
{
    const PixNamedEventScope event("RB_DrawSunFlare");
    const GfxSunFlare &sun = rgp.world->sun;
    float color[3] = {sunColor[0], sunColor[1], sunColor[2]};
    if (color[0] == 0.0f && color[1] == 0.0f && color[2] == 0.0f)
        color[0] = color[1] = color[2] = 1.0f;
    // Leaving here keeps flareIntensity as it was, so the fade pauses outside the minimum angle.
    // The dvar limits that angle to 90 degrees, so a sun behind the view stops here too and isn't
    // projected.
    if (R_IsStereo3DActive() || !sun.flareMaterial || record->sunDot <= sun.flareMinDot)
        return;
    const float lerp = RB_SunFlareLerp(record->sunDot, &sun);
    // The fade follows just the measured visibility. Angle strength and visibility scale are
    // multiplied in afterwards and act at once: 0.5 * 1.0 * 0.5 * 1.0 gives an alpha of 0.25.
    record->flareIntensity = FadeTowards(frametime, sun.flareFadeOutTime, record->flareIntensity,
                                         record->lastVisibility, sun.flareFadeInTime);
    const float alpha = record->flareIntensity * sun.flareMaxAlpha * lerp * record->visibilityScale;
    RB_AddSunFlareQuad(color, std::clamp(alpha, 0.0f, 1.0f), RB_SunFlareSize(lerp, &sun));
}

void RB_AddSunFlareQuad(const float color[3], float alpha, float size)
{
    const GfxSunFlare &sun = rgp.world->sun;
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms3D;
    // The clip position of the sun's direction, taken before the identity mode replaces the view.
    const float (*m)[4] = view ? view->viewProjectionMatrix : gfxCmdBufSourceState.viewParms.viewProjectionMatrix;
    const float *d = sun.sunFxPosition;
    // The matrix's translation row is left out: the sun is a direction, a point with w of 0, so
    // the viewer's position doesn't move it.
    float clip[4];
    for (int k = 0; k < 4; ++k)
        clip[k] = d[0] * m[0][k] + d[1] * m[1][k] + d[2] * m[2][k];
    R_SetIdentityViewMode();
    // Empties the batch, because the corners below go to vertices 0 to 3 and so need this quad to
    // be the first one in it.
    RB_FlushTess();
    if (!RB_BeginTessPrimitive(sun.flareMaterial, TECHNIQUE_UNLIT, TESS_STATS_OCCLUSION, 4, 6))
        return;
    // The alpha byte stays at 255 and the strength scales the colour bytes instead: a component of
    // 1.0 at an alpha of 0.25 gives 64.
    uint32_t packed = 0xFF000000u;
    for (int k = 0; k < 3; ++k)
        packed |= ColorByte(color[k] * alpha) << (8 * k);
    if (!RB_AllocTessQuad(packed))
        return;
    // The factors are 1/640 and 1/480, so a centred quad of size 640 spans the screen's width.
    // Multiplying by clip[3] cancels the later divide by w and keeps the size the same wherever
    // the sun stands.
    const float sx = size * 0.0015625f * clip[3];
    const float sy = size * 0.0020833334f * clip[3];
    const float corners[4][2] = {{sx, sy}, {sx, -sy}, {-sx, -sy}, {-sx, sy}};
    for (int i = 0; i < 4; ++i) {
        GfxVertex &v = tess.verts[i];
        v.xyzw[0] = clip[0] + corners[i][0];
        v.xyzw[1] = clip[1] + corners[i][1];
        v.xyzw[2] = clip[2] + 0.0005f * clip[3];
        v.xyzw[3] = clip[3];
    }
    RB_FlushTess();
}

// Unlike in the flare, the angle strength is part of the fade's target, so the effect lingers
// after the view turns away: with a 3 s fade-out, a blind of 1 is at 0.5 after 1.5 s.
// visibilityScale has to be stored first. An effect whose maximum is 0 gives 0 and its stored fade
// stands still.
void RB_CalcSunBlindAndGlare(int frametime, GfxSunFlareDynamic *record, float *blind, float *glare)
{
    const GfxSunFlare &sun = rgp.world->sun;
    const float d = Dot(sun.sunFxPosition, ViewForward());
    const float seen = record->lastVisibility * record->visibilityScale;
    *blind = 0.0f;
    if (sun.blindMaxDarken > 0.0f) {
        record->currentBlind = FadeTowards(frametime, sun.blindFadeOutTime, record->currentBlind,
                                           seen * AngleLerp(d, sun.blindMinDot, sun.blindMaxDot), sun.blindFadeInTime);
        *blind = sun.blindMaxDarken * record->currentBlind;
    }
    *glare = 0.0f;
    if (sun.glareMaxLighten > 0.0f) {
        record->currentGlare = FadeTowards(frametime, sun.glareFadeOutTime, record->currentGlare,
                                           seen * AngleLerp(d, sun.glareMinDot, sun.glareMaxDot), sun.glareFadeInTime);
        *glare = sun.glareMaxLighten * record->currentGlare;
    }
}

void RB_DrawBlindAndGlare(GfxSunFlareDynamic *record, int frametime)
{
    const PixNamedEventScope event("RB_DrawBlindAndGlare");
    float blind = 0.0f;
    float glare = 0.0f;
    RB_CalcSunBlindAndGlare(frametime, record, &blind, &glare);
    // The fades have already been stepped, so skipping an invisible quad doesn't hold them up.
    // Pending geometry is still flushed.
    if (blind <= kVisibleThreshold && glare <= kVisibleThreshold) {
        RB_FlushTess();
        return;
    }
    // One quad carries both effects, blind in the three colour bytes and glare in the alpha byte.
    // A blind of 0.75 gives 191 and a glare of 0.5 gives 128, packed as 0x80BFBFBF.
    const uint32_t color = ColorByte(blind) | ColorByte(blind) << 8 | ColorByte(blind) << 16 | ColorByte(glare) << 24;
    RB_FullScreenColoredQuad(RB_GetMaterial("$glare_blind"), 0.0f, 0.0f, 1.0f, 1.0f, color);
}

void R_SetFogConstants(GfxCmdBufInput *input, const GfxFog *fog, const float viewOrigin[3])
{
    if (!r_fog || !Dvar_GetBool(r_fog)) {
        R_SetInputCodeConstant(input, CONST_SRC_CODE_FOG_CONSTS, 0, 0, 0, 0);
        R_SetInputCodeConstant(input, CONST_SRC_CODE_FOG_CONSTS2, 0, 0, 0, 0);
        return;
    }
    R_SetInputCodeConstant(input, CONST_SRC_CODE_SUN_FOG_COLOR, fog->sunFogColor[0], fog->sunFogColor[1],
                           fog->sunFogColor[2], fog->sunFogOpacity);
    R_SetInputCodeConstant(input, CONST_SRC_CODE_SUN_FOG_DIR, fog->sunFogDir[0], fog->sunFogDir[1], fog->sunFogDir[2], 0);
    const float cs = std::cos(fog->sunFogStartAngle * kDegToRad);
    const float ce = std::cos(fog->sunFogEndAngle * kDegToRad);
    // The offset and slope written below make a line that is 0 at the end angle's cosine and 1 at
    // the start angle's. Angles of 0 and 60 degrees give k = 2 and an offset of -1, so a cosine of
    // 0.75 gives 0.5. Equal cosines would divide by zero; the large k makes a near-instant step
    // instead.
    const float k = cs == ce ? 10000000.0f : 1.0f / (cs - ce);
    R_SetInputCodeConstant(input, CONST_SRC_CODE_SUN_FOG, -ce * k, k, 0, 0);
    R_SetInputCodeConstant(input, CONST_SRC_CODE_FOG_COLOR, fog->color[0], fog->color[1], fog->color[2], fog->colorScale);
    // The record keeps the density as the inverse of the half distance.
    const float start = fog->fogStart;
    const float density = fog->density;
    const float falloff = fog->heightDensity;
    // The logarithm below needs a positive, finite start, so any other value, NaN included, counts
    // as no distance fog.
    if (start == 0.0f || !(start > 0.0f) || !std::isfinite(start)) {
        R_SetInputCodeConstant(input, CONST_SRC_CODE_FOG_CONSTS, 0, 0, 0, 0);
        R_SetInputCodeConstant(input, CONST_SRC_CODE_FOG_CONSTS2, 0, 0, 0, 0);
        return;
    }
    const float halfDist = density > 0.0f ? 1.0f / density : 100.0f * start;
    // Holds the half distance between 1 and 100 times the start; zero density uses the far end. A
    // start of 500 with a density of 0.001 gives 1000.
    const float r = std::clamp(halfDist, start, 100.0f * start);
    const float ln2 = 0.69314718f;
    // For a start of 500 and r of 1000 the first term is ln(0.5), about -0.693. A falloff of 0.01
    // with the viewer 100 units above the base takes off another ln 2, which halves the
    // exponential from 0.5 to 0.25.
    const float l = std::log(start / r) - falloff * (viewOrigin[2] - fog->baseHeight) * ln2;
    R_SetInputCodeConstant(input, CONST_SRC_CODE_FOG_CONSTS, l, falloff > 0.0f ? -r * ln2 : -r, density * start,
                           -falloff * ln2);
    // Both forms give 1 with the same slope at l = 0, so the value passes smoothly between them.
    // For a positive l, the line keeps it from growing exponentially.
    R_SetInputCodeConstant(input, CONST_SRC_CODE_FOG_CONSTS2, l < 0.0f ? std::exp(l) : l + 1.0f, 0, 0, 0);
}

void R_SetAdsZScale(GfxCmdBufInput *input, float value)
{
    R_SetInputCodeConstant(input, CONST_SRC_CODE_ADS_Z_SCALE, value, 0, 0, 0);
}
