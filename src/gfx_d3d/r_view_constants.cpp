/*
 * Fills the shader input of a view: an array of four-float constants plus code images with their
 * sampler states. R_SetupViewShaderInputs copies the default input over the view's own and then
 * runs one setter per group, so anything written to that input earlier is lost. The setters
 * defined here draw on dvars, the view's parameters and the frame's shared data in
 * frontEndDataOut, and their constant writes end in R_SetCodeConstantFromVec4, which checks the
 * index. The dlight, water, HDR and near-clip setters are outside that sequence and belong after
 * the copy.
 */
#include "gfx_d3d/r_view_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cgame/cg_scene_pose.h"
#include "client/cl_console.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shadow_light.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_sun.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_math_color.h"
#include "universal/com_vector.h"

namespace {

// Deep-water dispersion: g in inches per second squared.
constexpr float WATER_GRAVITY = 386.22f;

void Set(GfxCmdBufInput *input, int constant, float x, float y, float z, float w)
{
    R_SetInputCodeConstant(input, constant, x, y, z, w);
}

// out is written while a and b are still being read, so it must be a separate array.
void Mat3Multiply(const float a[3][3], const float b[3][3], float out[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

// Each column sums to 1, so a row vector of equal channels comes out unchanged at any s. With s =
// 1 this is the identity; with s = 0, c is 0.25 and d is 0.5, and every output channel becomes
// 0.25 r + 0.5 g + 0.25 b.
void SaturationMatrix(float s, float out[3][3])
{
    const float c = (1.0f - s) / 4.0f;
    const float d = (1.0f - s) / 2.0f;
    const float m[3][3] = {{s + c, c, c}, {d, s + d, d}, {c, c, s + c}};
    std::memcpy(out, m, sizeof(m));
}

float Radians(float degrees)
{
    return degrees * (static_cast<float>(M_PI) / 180.0f);
}

// (1/(hi - lo), -lo/(hi - lo)) of a fade; an empty one steps.
void FadePair(float lo, float hi, float sign, float *scale, float *bias)
{
    // Equal ends would divide by zero, so the result is a slope of one unit through lo, and sign
    // picks its direction. Otherwise sign is unused and the order of lo and hi decides: 100 and
    // 300 give 0.005 and -0.5, which is 0.5 at 200.
    if (hi == lo) {
        *scale = sign;
        *bias = -sign * lo;
        return;
    }
    *scale = 1.0f / (hi - lo);
    *bias = -lo / (hi - lo);
}

void SetOmniLights(GfxCmdBufInput *input, const GfxViewInfo *viewInfo)
{
    // Each row becomes one constant and each column one light: rows 0 to 2 hold the eye-relative
    // position, row 3 the radius term, rows 4 to 6 the colour. The zero fill leaves unused columns
    // without colour.
    float rows[7][4] = {};
    int slot = 0;
    const float *eye = viewInfo->viewParms.origin;
    for (int i = 0; i < viewInfo->visibleLightCount && slot < 4; ++i) {
        const GfxLight &light = viewInfo->visibleLights[i];
        // Lights of other types are passed over without using up a column, so the four stored are
        // the first four omni lights wherever they stand in the list.
        if (light.type != GFX_LIGHT_TYPE_OMNI)
            continue;
        for (int k = 0; k < 3; ++k)
            rows[k][slot] = light.origin[k] - eye[k];
        // A radius of 200 stores -0.005, so 1 plus distance times this value reaches 0 at the
        // radius. A radius of zero or less stores 0, which avoids the division.
        rows[3][slot] = light.radius > 0.0f ? -1.0f / light.radius : 0.0f;
        for (int k = 0; k < 3; ++k)
            rows[4 + k][slot] = light.color[k];
        ++slot;
    }
    // All seven rows are written even with no omni light found, which clears what the copied
    // default input held there.
    for (int r = 0; r < 7; ++r)
        R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_GLIGHT_POSXS + r, rows[r]);
}

// A world-space matrix (row vectors) for camera-relative positions: p' = p - eye.
void TranslateRows(const float m[4][4], const float eye[3], float out[4][4])
{
    // As p = p' + eye, the product p x m is p' x m plus eye x m, and the second term folds into
    // row 3. With an identity m and eye (10, 0, 0), row 3 becomes (10, 0, 0, 1), so p' = (5, 0, 0)
    // still lands on x = 15.
    std::memcpy(out, m, sizeof(float) * 16);
    for (int k = 0; k < 4; ++k)
        out[3][k] += eye[0] * m[0][k] + eye[1] * m[1][k] + eye[2] * m[2][k];
}

const GfxImage *DefaultSpotShadowImage()
{
    return gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SPOT].image;
}

// Gives both dlight image slots something to bind when no spot light leads the view. The dlight
// constants are left as they are.
void SetDefaultDlightImages(GfxCmdBufInput *input)
{
    input->codeImages[TEXTURE_SRC_CODE_DLIGHT_ATTENUATION] = rgp.defaultImage;
    input->codeImageSamplerStates[TEXTURE_SRC_CODE_DLIGHT_ATTENUATION] = GFX_DEFAULT_ATTENUATION_SAMPLER_STATE;
    input->codeImages[TEXTURE_SRC_CODE_SHADOWMAP_SPOT] = DefaultSpotShadowImage();
    input->codeImageSamplerStates[TEXTURE_SRC_CODE_SHADOWMAP_SPOT] = GFX_SPOT_SHADOW_SAMPLER_STATE;
}

void SetSpotLight(GfxCmdBufInput *input, const GfxViewInfo *viewInfo, const GfxLight &light)
{
    const float *eye = viewInfo->viewParms.origin;
    // A radius of zero or less counts as 1 here, unlike the omni lights, where it stores 0.
    const float radius = light.radius > 0.0f ? light.radius : 1.0f;
    Set(input, CONST_SRC_CODE_DLIGHT_POSITION, light.origin[0] - eye[0], light.origin[1] - eye[1],
        light.origin[2] - eye[2], -1.0f / radius);
    Set(input, CONST_SRC_CODE_DLIGHT_DIFFUSE, light.color[0], light.color[1], light.color[2], 1.0f);
    Set(input, CONST_SRC_CODE_DLIGHT_ATTENUATION, 0.0f, 0.0f, 0.0f, 0.0f);
    // Both branches share one layout: two scales in x and y, their two biases in z and w. This
    // kind leaves the first ramp as the plain input and makes the second 1 - input / radius.
    if (light.spotKind == 1.0f) {
        Set(input, CONST_SRC_CODE_DLIGHT_FALLOFF, 1.0f, -1.0f / radius, 0.0f, 1.0f);
    } else {
        // Fade values in record order a, c, b, d.
        const float a = light.attenuation[0], c = light.attenuation[1];
        const float b = light.attenuation[2], d = light.attenuation[3];
        float s0, b0, s1, b1;
        // The first ramp rises from 0 at a to 1 at b, the second is 0 at c and 1 at d. With c =
        // 500 and d = 300 the second gets scale -0.005 and bias 2.5, which is 0.5 at 400.
        FadePair(a, b, 1.0f, &s0, &b0);
        FadePair(c, d, -1.0f, &s1, &b1);
        Set(input, CONST_SRC_CODE_DLIGHT_FALLOFF, s0, s1, b0, b1);
    }
    // The spot matrix takes camera-relative positions like every view constant.
    float rows[4][4];
    TranslateRows(light.cookieMatrix, eye, rows);
    for (int r = 0; r < 4; ++r)
        R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_DLIGHT_SPOT_MATRIX0 + r, rows[r]);
    Set(input, CONST_SRC_CODE_DLIGHT_SPOT_DIR, light.dir[0], light.dir[1], light.dir[2], 0.0f);
    // Scale and bias map the outer cosine to 0 and the inner to 1: 0.9 and 0.8 give 10 and -8, so
    // a cosine of 0.85 yields 0.5. Equal cosines use a scale of 1 instead of dividing by zero.
    const float cone = light.cosHalfFovInner - light.cosHalfFovOuter;
    const float coneScale = cone != 0.0f ? 1.0f / cone : 1.0f;
    Set(input, CONST_SRC_CODE_DLIGHT_SPOT_FACTORS, coneScale, -light.cosHalfFovOuter * coneScale, 0.0f,
        static_cast<float>(light.spotShadowIndex >= 0 ? light.spotShadowIndex : 0));
    const GfxLightDef *def = light.def;
    // A light definition's sampler without a filter cannot be bound: it takes the default image.
    if (def && def->attenuation.image && (def->attenuation.samplerState & SAMPLER_FILTER_MASK)) {
        ASSERT(def->attenuation.samplerState & SAMPLER_FILTER_MASK);
        input->codeImages[TEXTURE_SRC_CODE_DLIGHT_ATTENUATION] = def->attenuation.image;
        input->codeImageSamplerStates[TEXTURE_SRC_CODE_DLIGHT_ATTENUATION] = def->attenuation.samplerState;
    } else {
        input->codeImages[TEXTURE_SRC_CODE_DLIGHT_ATTENUATION] = rgp.defaultImage;
        input->codeImageSamplerStates[TEXTURE_SRC_CODE_DLIGHT_ATTENUATION] = GFX_DEFAULT_ATTENUATION_SAMPLER_STATE;
    }
    // The frame data comes from the view's own input, so that pointer must be set before a shadow
    // can be found. A null pointer, a negative index or one past the frame's count all leave
    // shadow null and select the default shadow map.
    const GfxBackEndData *data = viewInfo->input.data;
    const GfxSpotShadow *shadow = nullptr;
    if (data && light.spotShadowIndex >= 0 && light.spotShadowIndex < data->spotShadowCount)
        shadow = &data->spotShadows[light.spotShadowIndex];
    input->codeImages[TEXTURE_SRC_CODE_SHADOWMAP_SPOT] =
        shadow && shadow->image ? shadow->image : DefaultSpotShadowImage();
    input->codeImageSamplerStates[TEXTURE_SRC_CODE_SHADOWMAP_SPOT] = GFX_SPOT_SHADOW_SAMPLER_STATE;
    // Without a shadow the lookup matrix is still written, as zeros, so no earlier matrix stays in
    // the input.
    float lookup[4][4] = {};
    if (shadow)
        TranslateRows(shadow->lookupMatrix, eye, lookup);
    for (int r = 0; r < 4; ++r)
        R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_DLIGHT_SHADOW_LOOKUP_MATRIX0 + r, lookup[r]);
}

} // namespace

void R_SetCodeConstantFromVec4(GfxCmdBufInput *input, int constant, const float *value)
{
    ASSERT_MSG(static_cast<unsigned>(constant) < static_cast<unsigned>(CONST_SRC_CODE_COUNT_FLOAT4),
               "constant doesn't index CONST_SRC_CODE_COUNT_FLOAT4\n\t%i not in [0, %i)", constant,
               int(CONST_SRC_CODE_COUNT_FLOAT4));
    ASSERT_MSG((g_codeConstUpdateFreq[constant] == MTL_UPDATE_RARELY ||
                g_codeConstUpdateFreq[constant] == MTL_UPDATE_CUSTOM),
               "((g_codeConstUpdateFreq[constant] == MTL_UPDATE_RARELY || g_codeConstUpdateFreq[constant] == "
               "MTL_UPDATE_CUSTOM))\n\t(constant) = %i",
               constant);
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends, and a bad index writes nothing.
    if (static_cast<unsigned>(constant) >= static_cast<unsigned>(CONST_SRC_CODE_COUNT_FLOAT4))
        return;
    // Four floats are copied, so value must point at four, and a caller's local array may go out
    // of scope afterwards.
    std::copy(value, value + 4, input->consts[constant]);
}

void R_SetInputCodeConstant(GfxCmdBufInput *input, int constant, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    R_SetCodeConstantFromVec4(input, constant, value);
}

void R_ColorTemperatureMatrix(float kelvin, float out[3][3])
{
    // Com_WhiteBalanceMatrix fills a 4x4 matrix, of which only the upper-left 3x3 part is kept.
    alignas(16) mat4x4_t m;
    Com_WhiteBalanceMatrix(m, kelvin);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = m[r][c];
}

void R_SetupSunShadowConstants(GfxCmdBufInput *input, const float switchPartition[4], int mapSize,
                               const float shadowmapScale[4])
{
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_SHADOWMAP_SWITCH_PARTITION, switchPartition);
    const int q = Dvar_GetInt(sm_sunQuality);
    // A size below 1 is raised to 1 to keep the divisions finite.
    const float n = static_cast<float>(std::max(mapSize, 1));
    // q / 2 is an integer division, so a goes 1, 1, 2, 2 for levels 0 to 3 while b doubles each
    // level. Level 2 on a map of 1024 gives a = 2 and b = 4, hence 2/1024, 1/1024, 4/1024 and
    // 2/1024.
    const float a = static_cast<float>(q / 2 + 1);
    const float b = std::exp2(static_cast<float>(q));
    Set(input, CONST_SRC_CODE_SUNSHADOWMAP_PIXEL_SIZE, a / n, a / (2.0f * n), b / n, b / (2.0f * n));
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_SHADOWMAP_SCALE, shadowmapScale);
}

void R_SetHeroLightingConstants(GfxCmdBufInput *input)
{
    float temp[3][3], sat[3][3], combined[3][3];
    R_ColorTemperatureMatrix(Dvar_GetFloat(r_heroLightColorTemp), temp);
    SaturationMatrix(Dvar_GetFloat(r_heroLightSaturation), sat);
    // Matrix products do not commute, so swapping temperature and saturation would change the
    // colours. The scale is applied to the finished rows.
    Mat3Multiply(temp, sat, combined);
    const float scale = Dvar_GetFloat(r_heroLightScale);
    for (int r = 0; r < 3; ++r)
        Set(input, CONST_SRC_CODE_HERO_LIGHTING_R + r, combined[r][0] * scale, combined[r][1] * scale,
            combined[r][2] * scale, 0.0f);
}

void R_SetSkyColorMatrixConstants(GfxCmdBufInput *input)
{
    float temp[3][3];
    R_ColorTemperatureMatrix(Dvar_GetFloat(r_skyColorTemp), temp);
    // Constant r takes column r of the matrix, whereas the hero lighting constants take rows.
    for (int r = 0; r < 3; ++r)
        Set(input, CONST_SRC_CODE_COLOR_MATRIX_R + r, temp[0][r], temp[1][r], temp[2][r], 0.0f);
}

float R_GetSkyIntensity(float forwardZ)
{
    const float a0 = Dvar_GetFloat(r_sky_intensity_angle0), a1 = Dvar_GetFloat(r_sky_intensity_angle1);
    const float f0 = Dvar_GetFloat(r_sky_intensity_factor0), f1 = Dvar_GetFloat(r_sky_intensity_factor1);
    // cos(90 - angle) is the sine of the angle, which is what forwardZ holds for a unit forward
    // vector at that pitch. The blend therefore runs over sines, not degrees.
    const float s0 = std::cos(Radians(90.0f - a0)), s1 = std::cos(Radians(90.0f - a1));
    float t = 0.0f;
    // Angles with nearly equal sines leave t at 0 and return factor 0. Otherwise t is clamped and
    // then squared: angles 0 and 90 with factors 1 and 3 give t = 0.25 at forwardZ = 0.5, and an
    // intensity of 1.5.
    if (std::fabs(s1 - s0) > 0.0001f) {
        t = std::clamp((forwardZ - s0) / (s1 - s0), 0.0f, 1.0f);
        t *= t;
    }
    return (1.0f - t) * f0 + t * f1;
}

void R_SetSkyIntensityConstant(GfxCmdBufInput *input, const float forward[3])
{
    const float intensity = R_GetSkyIntensity(forward[2]);
    Set(input, CONST_SRC_CODE_SKY_COLOR_MULTIPLIER, intensity, intensity, intensity, intensity);
    // The constant is already stored here, so leaving early for a disabled display or a missing
    // font affects only the text.
    if (!Dvar_GetBool(r_sky_intensity_showDebugDisplay))
        return;
    const Font *font = Con_GetConsoleFont();
    if (!font)
        return;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    char text[3][96];
    snprintf(text[0], sizeof(text[0]), "intensity0 angle=%.2f factor=%.2f", double(Dvar_GetFloat(r_sky_intensity_angle0)),
             double(Dvar_GetFloat(r_sky_intensity_factor0)));
    snprintf(text[1], sizeof(text[1]), "intensity1 angle=%.2f factor=%.2f", double(Dvar_GetFloat(r_sky_intensity_angle1)),
             double(Dvar_GetFloat(r_sky_intensity_factor1)));
    const float f0 = Dvar_GetFloat(r_sky_intensity_factor0), f1 = Dvar_GetFloat(r_sky_intensity_factor1);
    // The blend weight is recovered from the result, so it shows t after squaring; equal factors
    // print 0 instead of dividing by zero.
    snprintf(text[2], sizeof(text[2]), "intensity=%.2f interp=%.2f", double(intensity),
             double(f1 != f0 ? (intensity - f0) / (f1 - f0) : 0.0f));
    for (int i = 0; i < 3; ++i)
        R_AddCmdDrawText(text[i], 0x7FFFFFFF, font, 10.0f, 200.0f + 20.0f * i, 1.0f, 1.0f, 0.0f, white, 0);
}

void R_SetSkyTransitionConstant(GfxCmdBufInput *input)
{
    // Only x is the transition; the other three components carry the shader debug dvars.
    Set(input, CONST_SRC_CODE_SKY_TRANSITION, Dvar_GetFloat(r_skyTransition), Dvar_GetFloat(r_shaderDebugA),
        Dvar_GetFloat(r_shaderDebugB), Dvar_GetFloat(r_shaderDebugC));
}

void R_SetOutdoorFeatherConstant(GfxCmdBufInput *input, float feather)
{
    Set(input, CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS, feather, feather, feather, feather);
}

void R_SetSunConstants(GfxCmdBufInput *input, const GfxLight *sun)
{
    // sun is read without a null check and must be directional: the position constant receives its
    // direction, not a place in the world.
    ASSERT(sun->type == GFX_LIGHT_TYPE_DIR);
    Set(input, CONST_SRC_CODE_SUN_POSITION, sun->dir[0], sun->dir[1], sun->dir[2], 1.0f);
    Set(input, CONST_SRC_CODE_SUN_DIFFUSE, sun->color[0], sun->color[1], sun->color[2], 1.0f);
}

void R_SetZNearConstant(GfxCmdBufInput *input, float zNear, float depthHackNearClip, float fovX)
{
    // The view's near clip is scaled by 63/64 and the depth-hack clip by 1/64, so a zNear of 4 is
    // stored as 3.9375. fovX is in degrees, and w is the tangent of half of it, 1 at 90 degrees.
    Set(input, CONST_SRC_CODE_ZNEAR, zNear * 0.984375f, depthHackNearClip / 64.0f, 0.0f,
        std::tan(Radians(fovX) * 0.5f));
}

void R_SetHdrConstants(GfxCmdBufInput *input, float hdrScale)
{
    // A scale of 0 stores an inverse of 0, which keeps infinity out of the constants.
    const float inverse = hdrScale != 0.0f ? 1.0f / hdrScale : 0.0f;
    Set(input, CONST_SRC_CODE_HDR_CONTROL0, hdrScale, 0.0f, inverse, inverse);
    Set(input, CONST_SRC_CODE_HDR_CONTROL1, 1.0f, 0.0f, 0.0f, 0.0f);
}

// Water borrows constants named for motion blur, bloom and post effects, so writing one of those
// after this call would change the waves.
void R_SetWaterConstants(GfxCmdBufInput *input, const GfxViewInfo *viewInfo, const refdef_t *refdef)
{
    float v[4];
    Dvar_GetVec4(r_waterWaveScriptShader0, v);
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, v);
    Dvar_GetVec4(r_waterWaveScriptShader1, v);
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_BLOOM_SCALE, v);
    float angle[4], wavelength[4], speed[4], phase[4];
    Dvar_GetVec4(r_waterWaveAngle, angle);
    Dvar_GetVec4(r_waterWaveWavelength, wavelength);
    Dvar_GetVec4(r_waterWaveSpeed, speed);
    Dvar_GetVec4(r_waterWavePhase, phase);
    const float t = viewInfo->sceneFloatTime;
    float timeTerm[4];
    for (int i = 0; i < 4; ++i) {
        const float a = Radians(angle[i]);
        // k is the wave number, with wavelength in inches to match the gravity constant. A
        // wavelength of zero or less gives k = 0, which leaves the wave flat across space and
        // reduces its time term to the phase.
        const float k = wavelength[i] > 0.0f ? 2.0f * static_cast<float>(M_PI) / wavelength[i] : 0.0f;
        Set(input, CONST_SRC_CODE_POSTFX_CONTROL0 + i, k * std::cos(a), k * std::sin(a), std::cos(a), std::sin(a));
        // sqrt(g k) is the angular speed of a deep-water wave: a wavelength of 100 gives k =
        // 0.0628 and about 4.93 radians per second before the speed factor.
        timeTerm[i] = std::sqrt(k * WATER_GRAVITY) * t * speed[i] + phase[i];
    }
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_POSTFX_CONTROL4, timeTerm);
    Dvar_GetVec4(r_waterWaveAmplitude, v);
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_POSTFX_CONTROL5, v);
    Dvar_GetVec4(r_waterWaveSteepness, v);
    R_SetCodeConstantFromVec4(input, CONST_SRC_CODE_POSTFX_CONTROL6, v);
    const float base = Dvar_GetFloat(r_waterWaveBase);
    Set(input, CONST_SRC_CODE_POSTFX_CONTROL7, base, base, base, base);
    // The scripted wave: a front travelling out from its start time.
    const float *w = refdef->scriptWave;
    // D is how far the front has moved. The start time is in milliseconds and t in seconds, hence
    // the 0.001; a negative w[3] is clamped so the root stays real.
    const float D = std::sqrt(std::max(w[3], 0.0f) * WATER_GRAVITY) *
                    (t - static_cast<float>(refdef->scriptWaveStartTime) * 0.001f) * w[4];
    const float I = D - 0.3822f * w[3];
    auto inv = [](float x) { return x != 0.0f ? 1.0f / x : 0.0f; };
    Set(input, CONST_SRC_CODE_POSTFX_CONTROL8, w[0], w[1], w[5] * w[3], -w[5] * w[3]);
    // Scales of four ramps, whose biases go into the next constant in the same order; the third
    // runs from w[6] to w[7] and the fourth is 0 at w[9] and 1 at w[8]. A ramp of zero length gets
    // 0 for both and so stays at 0.
    Set(input, CONST_SRC_CODE_POSTFX_CONTROL9, inv(I - (D - w[3])), inv(D - I), inv(w[7] - w[6]), inv(w[8] - w[9]));
    Set(input, CONST_SRC_CODE_POSTFX_CONTROLA, -(D - w[3]) * inv(I - (D - w[3])), -I * inv(D - I),
        -w[6] * inv(w[7] - w[6]), -w[9] * inv(w[8] - w[9]));
    R_SetPostFxViewConstants(input, viewInfo);
    const float normalScale = Dvar_GetFloat(r_waterWaveNormalScale);
    Set(input, CONST_SRC_CODE_POSTFX_CONTROLE, normalScale, normalScale * 0.5f, 0.0f, 0.0f);
}

void R_SetPostFxViewConstants(GfxCmdBufInput *input, const GfxViewInfo *viewInfo)
{
    // Positions are row vectors here, so a dot product of (x, y, z, 1) with a column gives one
    // clip coordinate. Columns 0, 1 and 3 supply clip x, y and w; the depth column is not stored.
    const float (*m)[4] = viewInfo->viewParms.viewProjectionMatrix;
    static const int kColumns[3][2] = {{CONST_SRC_CODE_POSTFX_CONTROLC, 0},
                                       {CONST_SRC_CODE_POSTFX_CONTROLD, 1},
                                       {CONST_SRC_CODE_POSTFX_CONTROLF, 3}};
    for (const auto &c : kColumns)
        Set(input, c[0], m[0][c[1]], m[1][c[1]], m[2][c[1]], m[3][c[1]]);
}

void R_SetExtraCamConstant(GfxCmdBufInput *input, bool isExtraCam)
{
    const float v = isExtraCam ? 1.0f : 0.0f;
    Set(input, CONST_SRC_CODE_EXTRA_CAM_PARAM, v, v, v, v);
}

void R_SetDlightConstants(GfxCmdBufInput *input, const GfxViewInfo *viewInfo)
{
    // With no lights only the images are set, and the light constants keep what the input already
    // holds.
    if (!viewInfo->visibleLightCount || !viewInfo->visibleLights) {
        SetDefaultDlightImages(input);
        return;
    }
    SetOmniLights(input, viewInfo);
    // Only the first light can fill the spot constants, so a spot light further down the list gets
    // none.
    const GfxLight &lead = viewInfo->visibleLights[0];
    if (lead.type == GFX_LIGHT_TYPE_SPOT)
        SetSpotLight(input, viewInfo, lead);
    else
        SetDefaultDlightImages(input);
}

// Chooses the frame's one spot light from the light passed in, normally a view's leading one. The
// result lives in frontEndDataOut, shared by the frame's views, so the latest call decides it.
void R_SetSpotShadowLight(const GfxLight *visibleLight, const GfxViewInfo *viewInfo, int count)
{
    GfxBackEndData *data = frontEndDataOut;
    // Cleared ahead of the early return, so an extra camera or a view without a leading spot light
    // leaves a count of 0 and an index of -1.
    data->spotLightCount = 0;
    data->spotShadowLightIndex = -1;
    if (viewInfo->isExtraCam || count < 1 || !visibleLight || visibleLight->type != GFX_LIGHT_TYPE_SPOT)
        return;
    data->spotLightCount = 1;
    // A spot light that cannot use a shadow map still counts as the spot light but keeps the index
    // at -1.
    if (visibleLight->canUseShadowMap)
        data->spotShadowLightIndex = R_AddShadowableLight(viewInfo, visibleLight);
}

void R_SetupViewShaderInputs(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms, const refdef_t *refdef)
{
    GfxCmdBufInput *input = &viewInfo->input;
    *input = gfxCmdBufInput;
    // Set after the copy, which would otherwise put the default input's pointer back.
    input->data = frontEndDataOut;
    // The partition and scale blocks of the frame's sun shadow (zero when the frame has none); the
    // texel sizes follow the sun shadow map (a map of 1024 without a device).
    static const float zero[4] = {};
    const GfxSunShadow &sun = frontEndDataOut->sunShadow;
    // A frame with any other partition count is treated as having no sun shadow, and both blocks
    // are passed as zeros.
    const bool hasSun = sun.partitionCount == GFX_SUN_SHADOW_PARTITIONS;
    const int mapSize = gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SUN].height;
    R_SetupSunShadowConstants(input, hasSun ? sun.switchPartition : zero,
                              mapSize > 0 ? mapSize : GFX_DEFAULT_SUN_SHADOW_MAP_SIZE,
                              hasSun ? sun.shadowmapScale : zero);
    R_SetHeroLightingConstants(input);
    R_SetSkyColorMatrixConstants(input);
    R_SetSkyIntensityConstant(input, viewInfo->viewParms.axis[0]);
    R_SetModelLightingLookupScale(input);
    R_SetSkyTransitionConstant(input);
    R_SetSunConstants(input, &frontEndDataOut->sunLight);
    R_SetFogConstants(input, &frontEndDataOut->fog, viewInfo->viewParms.origin);
    R_SetAdsZScale(input, refdef ? refdef->adsZScale : 1.0f);
    R_SetExtraCamConstant(input, viewInfo->isExtraCam);
    const float *origin = viewInfo->viewParms.origin;
    // The fourth component of the origin acts as a switch: at 0 the whole constant is cleared, not
    // just w.
    if (origin[3] != 0.0f)
        R_SetInputCodeConstant(input, CONST_SRC_CODE_EYEOFFSET, origin[0], origin[1], origin[2], origin[3]);
    else
        R_SetInputCodeConstant(input, CONST_SRC_CODE_EYEOFFSET, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetupViewPostEffects(viewInfo, sceneParms, refdef);
}
