/*
 * Loads the code constants, images and lookup matrix for the light that the next surfaces are lit
 * by. R_SetShadowableLight is the gate: it returns early for the current index, gives a
 * directional light only its lookup matrix, and binds a spot shadow's matrix, image and texel size
 * before R_SetLightConstants writes the rest. The source state remembers two indices, the current
 * light and the light whose matrix is loaded, and these decide what is skipped.
 * R_SetLightConstants turns the light record into ramps and eye-relative vectors.
 */
#include "gfx_d3d/rb_shadow_light.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_state.h"
#include "universal/assertive.h"

namespace {

// Attenuation ranges narrower than this are widened to it, so their factors stay finite.
constexpr float kAttenuationSpread = 0.000244140625f; // 2^-12

void SetConstant(GfxCmdBufSourceState *source, int constant, float x, float y, float z, float w)
{
    R_SetCodeConstant(source, constant, x, y, z, w);
}

void SetCodeImage(GfxCmdBufSourceState *source, int codeTexture, const GfxImage *image, uint8_t samplerState)
{
    source->input.codeImages[codeTexture] = image;
    source->input.codeImageSamplerStates[codeTexture] = samplerState;
}

// Two linear ramps, each a factor and an offset: distance d gives d * fA + fA0 and d * fB + fB0.
struct Falloff {
    float fA, fA0, fB, fB0;
};

// Ramp A rises from 0 at its start to 1 at its end, and ramp B falls from 1 at its end to 0 at its
// start. With {10, 100, 20, 80}, fA is 0.1 and fA0 -1, fB is -0.05 and fB0 5, so both give 1
// between 20 and 80.
Falloff AttenuationFactors(const float attenuation[4])
{
    const float a0 = attenuation[0];
    float a1 = attenuation[2];
    // A reversed range collapses onto its start here, which the width test below then catches, so
    // ramp A keeps its rising direction.
    if (a1 < a0)
        a1 = a0;
    if (std::fabs(a1 - a0) <= kAttenuationSpread)
        a1 = a0 + kAttenuationSpread;
    const float b0 = attenuation[1];
    float b1 = attenuation[3];
    // Mirrored for B, whose end lies at or below its start.
    if (b1 > b0)
        b1 = b0;
    if (std::fabs(b0 - b1) <= kAttenuationSpread)
        b1 = b0 - kAttenuationSpread;
    Falloff f;
    f.fA = 1.0f / (a1 - a0);
    f.fA0 = -f.fA * a0;
    f.fB = 1.0f / (b1 - b0);
    f.fB0 = -f.fB * b0;
    return f;
}

// The cookie's placement at the scene time: its rotated and scrolled texture axes.
void SetSpotCookie(GfxCmdBufSourceState *source, const GfxLightPacking &p, float shadowValue)
{
    const float J = p.cookie[0], I = p.cookie[1], G = p.cookie[2], H = p.cookie[3];
    const float C = p.cookie[4], D = p.cookie[5], E = p.cookie[6], F = p.cookie[7];
    const float A = p.cookie[8], B = p.cookie[9], phase = p.cookie[10], rate = p.cookie[11];
    const float t = source->sceneDef.floatTime;
    // In radians, as std::sin and std::cos take it; a rate of 0 leaves the cookie at its phase.
    const float angle = rate * t + phase;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float L = G * c;
    const float O = -G * s;
    const float N = H * s + I * L;
    const float P = H * c + I * O;
    // The rotation turns about the point (A, B), which is why the rotated point is subtracted from
    // it; the scroll C * t + D is added after scaling.
    const float X = (A - A * c + B * s) * G + (C * t + D);
    const float Y = (B - A * s - B * c) * H + (E * t + F) + I * X;
    // Without rotation, shear or offset and with unit scale this loads (0.5, 0, 0.5) and (0, 0.5,
    // 0.5), which maps -1..1 to 0..1. The shadow value travels in the spare fourth component.
    SetConstant(source, CONST_SRC_CODE_LIGHT_SPOTFACTORS, (J * N + L) * 0.5f, (J * P + O) * 0.5f, J * Y + X + 0.5f,
                shadowValue);
    SetConstant(source, CONST_SRC_CODE_LIGHT_SPOT_COOKIE_SLIDE_CONTROL, N * 0.5f, P * 0.5f, Y + 0.5f, 0.0f);
}

// The light's view matrix made relative to the eye, times its projection: columns 0 to 2.
void SetSpotMatrix(GfxCmdBufSourceState *source, GfxLight *light, const float rel[3], const float projection[4][4])
{
    // This is the light record's own matrix, not a copy: its translation row is overwritten on
    // each call, so the light cannot be const here.
    float (*view)[4] = light->cookieMatrix;
    for (int col = 0; col < 3; ++col)
        view[3][col] = -(rel[0] * view[0][col] + rel[1] * view[1][col] + rel[2] * view[2][col]);
    float product[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += view[row][k] * projection[k][col];
            product[row][col] = sum;
        }
    }
    // Each constant takes a column, so its dot product with (position, 1) yields one projected
    // component.
    for (int col = 0; col < 3; ++col)
        SetConstant(source, CONST_SRC_CODE_LIGHT_SPOT_MATRIX0 + col, product[0][col], product[1][col], product[2][col],
                    product[3][col]);
}

// The slot's projection is used only when the slot names this very light; an index out of range,
// or a slot held by another light, gets the identity.
const float (*LightProjection(const GfxLight *light, const GfxBackEndData *data))[4]
{
    static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (data && light->spotShadowIndex >= 0 && light->spotShadowIndex < R_SPOTSHADOW_TILE_COUNT &&
        data->spotShadows[light->spotShadowIndex].light == light)
        return data->spotShadows[light->spotShadowIndex].shadowViewParms.projectionMatrix;
    return identity;
}

} // namespace

// The destination sizes govern the copies, so the record's extra needs at least 4 floats and
// params at least 12.
GfxLightPacking R_GetLightPacking(const GfxLight *light)
{
    GfxLightPacking p;
    std::memcpy(p.attenuation, light->attenuation, sizeof(p.attenuation));
    std::memcpy(p.extents, light->extra, sizeof(p.extents));
    std::memcpy(p.cookie, light->params, sizeof(p.cookie));
    p.cone = light->coneParams[2];
    p.dirW = light->coneParams[3];
    p.shadowNear = light->coneControls[0];
    p.shadowFar = light->coneControls[1];
    return p;
}

// Kept apart from the current light index: going from shadowed light 3 to unshadowed 5 and back to
// 3 loads the matrix once. Only the index is compared, not the matrix.
void R_SetShadowLookupLight(GfxCmdBufSourceState *source, uint32_t lightIndex, const float lookupMatrix[4][4])
{
    if (source->shadowableLightForShadowLookupMatrix == lightIndex)
        return;
    source->shadowableLightForShadowLookupMatrix = lightIndex;
    R_SetShadowLookupMatrix(source, lookupMatrix);
}

void R_SetLightConstants(GfxCmdBufSourceState *source, GfxLight *light, const GfxLightDef *def, bool noShadowMap,
                         float shadowValue)
{
    ASSERT_MSG(source->viewMode == VIEW_MODE_3D, "(source->viewMode) = %i", static_cast<int>(source->viewMode));
    ASSERT(light);
    ASSERT_MSG(light->radius > 0.0f, "(light->radius) = %g", static_cast<double>(light->radius));
    if (def && def->attenuation.image)
        SetCodeImage(source, TEXTURE_SRC_CODE_LIGHT_ATTENUATION, def->attenuation.image, SAMPLER_LIGHT_ATTENUATION);
    const float rel[3] = {light->origin[0] - source->eyeOffset[0], light->origin[1] - source->eyeOffset[1],
                          light->origin[2] - source->eyeOffset[2]};
    const GfxLightPacking p = R_GetLightPacking(light);
    const Falloff f = AttenuationFactors(p.attenuation);
    if (light->type == GFX_LIGHT_TYPE_OMNI) {
        SetConstant(source, CONST_SRC_CODE_LIGHT_FALLOFF_A, 0.0f, 0.0f, f.fA, f.fB);
        SetConstant(source, CONST_SRC_CODE_LIGHT_FALLOFF_B, 0.0f, 0.0f, f.fA0, f.fB0);
    } else {
        SetSpotCookie(source, p, shadowValue);
        const float *e = p.extents;
        // Each pair gives a ramp of 0 at its second value and 1 at its first: 1 and 0.5 give
        // factor 2 and offset -1.
        SetConstant(source, CONST_SRC_CODE_LIGHT_FALLOFF_A, 1.0f / (e[0] - e[1]), 1.0f / (e[2] - e[3]), f.fA, f.fB);
        SetConstant(source, CONST_SRC_CODE_LIGHT_FALLOFF_B, -e[1] / (e[0] - e[1]), -e[3] / (e[2] - e[3]), f.fA0, f.fB0);
        // A cone of 0.5 gives W 4 and -0.25; a cone of 0 takes W 1 to avoid the division.
        const float W = p.cone == 0.0f ? 1.0f : 2.0f / p.cone;
        SetConstant(source, CONST_SRC_CODE_LIGHT_CONE_CONTROL1, W, -1.0f / W, 1.0f, p.cone);
        SetConstant(source, CONST_SRC_CODE_LIGHT_SPOT_AABB, 1.0f / e[0], 1.0f / e[1], 1.0f / e[2], 1.0f / e[3]);
        SetSpotMatrix(source, light, rel, LightProjection(light, source->input.data));
    }
    SetConstant(source, CONST_SRC_CODE_LIGHT_POSITION, rel[0], rel[1], rel[2], 1.0f);
    SetConstant(source, CONST_SRC_CODE_LIGHT_DIFFUSE, light->color[0], light->color[1], light->color[2], 1.0f);
    SetConstant(source, CONST_SRC_CODE_LIGHT_SPOTDIR, light->dir[0], light->dir[1], light->dir[2], p.dirW);
    // Maps shadowNear..shadowFar to 0..1: 10 and 210 give scale 0.005 and offset -0.05. An empty
    // range gets scale 0. This constant also holds the spot cookie's first axis, so it must stay
    // untouched for other types.
    if (light->type == GFX_LIGHT_TYPE_OMNI && !noShadowMap) {
        const float range = p.shadowFar - p.shadowNear;
        const float scale = range != 0.0f ? 1.0f / range : 0.0f;
        SetConstant(source, CONST_SRC_CODE_LIGHT_SPOTFACTORS, scale, -p.shadowNear * scale, 0.0f, shadowValue);
    }
}

void R_SetShadowableLight(GfxCmdBufSourceState *source, uint32_t shadowableLightIndex, const GfxViewInfo *)
{
    ASSERT_MSG(shadowableLightIndex < GFX_MAX_SHADOWABLE_LIGHTS,
               "shadowableLightIndex doesn't index GFX_MAX_PRIMARY_LIGHTS\n\t%i not in [0, %i)",
               static_cast<int>(shadowableLightIndex), static_cast<int>(GFX_MAX_SHADOWABLE_LIGHTS));
    if (shadowableLightIndex >= GFX_MAX_SHADOWABLE_LIGHTS || source->shadowableLightIndex == shadowableLightIndex)
        return;
    // Recorded before the checks below, so a light that is then skipped is not looked at again
    // until the index changes, and the constants already loaded stay. Index 0 loads no light.
    source->shadowableLightIndex = shadowableLightIndex;
    GfxBackEndData *data = source->input.data;
    if (shadowableLightIndex == 0 || !data)
        return;
    GfxLight *light = &data->shadowableLights[shadowableLightIndex];
    if (light->type == GFX_LIGHT_TYPE_DIR) {
        R_SetShadowLookupLight(source, shadowableLightIndex, data->sunShadow.lookupMatrix);
        return;
    }
    // A map light may come without a definition (no attenuation image) or with no reach.
    if (light->radius <= 0.0f || !std::isfinite(light->radius))
        return;
    bool noShadowMap = true;
    float shadowValue = 0.0f;
    if (data->shadowableLightHasShadowMap[shadowableLightIndex]) {
        ASSERT_MSG(static_cast<uint32_t>(light->spotShadowIndex) < R_SPOTSHADOW_TILE_COUNT,
                   "light->spotShadowIndex doesn't index R_SPOTSHADOW_TILE_COUNT\n\t%i not in [0, %i)",
                   light->spotShadowIndex, static_cast<int>(R_SPOTSHADOW_TILE_COUNT));
        // The unsigned cast turns -1 into 4294967295, so one comparison rejects both ends; a
        // rejected slot lights the surface without a shadow map.
        if (static_cast<uint32_t>(light->spotShadowIndex) < R_SPOTSHADOW_TILE_COUNT) {
            const GfxSpotShadow &shadow = data->spotShadows[light->spotShadowIndex];
            R_SetShadowLookupLight(source, shadowableLightIndex, shadow.lookupMatrix);
            SetCodeImage(source, TEXTURE_SRC_CODE_SHADOWMAP_SPOT, shadow.image, SAMPLER_SHADOWMAP_SPOT);
            SetConstant(source, CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST, shadow.texelSize[0], shadow.texelSize[1],
                        shadow.zero[0], shadow.zero[1]);
            shadowValue = shadow.fade;
            noShadowMap = false;
        }
    }
    R_SetLightConstants(source, light, light->def, noShadowMap, shadowValue);
}
