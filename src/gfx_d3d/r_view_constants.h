#pragma once
// The shader input of a view: the code constants and code images the back end binds for every
// draw of the view. The renderer keeps a default input each new view copies; the front end then
// writes the constants that depend on the view.
#include <cstdint>

#include "gfx_d3d/r_material_args.h"

struct GfxBackEndData;
struct GfxImage;
struct GfxLight;
struct GfxViewInfo;
struct GfxSceneParms;
struct refdef_t;

struct GfxCmdBufInput {
    alignas(16) float consts[CONST_SRC_CODE_COUNT_FLOAT4][4];
    const GfxImage *codeImages[TEXTURE_SRC_CODE_COUNT];
    uint8_t codeImageSamplerStates[TEXTURE_SRC_CODE_COUNT];
    GfxBackEndData *data;
};

// The view constants by number.
enum : int {
    CONST_SRC_CODE_COLOR_MATRIX_R = 34,
    CONST_SRC_CODE_SHADOWMAP_SWITCH_PARTITION = 37,
    CONST_SRC_CODE_SUNSHADOWMAP_PIXEL_SIZE = 38,
    CONST_SRC_CODE_SHADOWMAP_SCALE = 39,
    CONST_SRC_CODE_ZNEAR = 40,
    CONST_SRC_CODE_SUN_POSITION = 41,
    CONST_SRC_CODE_SUN_DIFFUSE = 42,
    CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS = 58,
    CONST_SRC_CODE_SKY_TRANSITION = 59,
    CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE = 77,
    CONST_SRC_CODE_BLOOM_SCALE = 79,
    CONST_SRC_CODE_POSTFX_CONTROL0 = 107,
    CONST_SRC_CODE_POSTFX_CONTROL4 = 111,
    CONST_SRC_CODE_POSTFX_CONTROL5 = 112,
    CONST_SRC_CODE_POSTFX_CONTROL6 = 113,
    CONST_SRC_CODE_POSTFX_CONTROL7 = 114,
    CONST_SRC_CODE_POSTFX_CONTROL8 = 115,
    CONST_SRC_CODE_POSTFX_CONTROL9 = 116,
    CONST_SRC_CODE_POSTFX_CONTROLA = 117,
    CONST_SRC_CODE_POSTFX_CONTROLC = 119,
    CONST_SRC_CODE_POSTFX_CONTROLD = 120,
    CONST_SRC_CODE_POSTFX_CONTROLE = 121,
    CONST_SRC_CODE_POSTFX_CONTROLF = 122,
    CONST_SRC_CODE_HDR_CONTROL0 = 123,
    CONST_SRC_CODE_HDR_CONTROL1 = 124,
    CONST_SRC_CODE_GLIGHT_POSXS = 125,
    CONST_SRC_CODE_DLIGHT_POSITION = 132,
    CONST_SRC_CODE_DLIGHT_DIFFUSE = 133,
    CONST_SRC_CODE_DLIGHT_ATTENUATION = 134,
    CONST_SRC_CODE_DLIGHT_FALLOFF = 135,
    CONST_SRC_CODE_DLIGHT_SPOT_MATRIX0 = 136,
    CONST_SRC_CODE_DLIGHT_SPOT_DIR = 140,
    CONST_SRC_CODE_DLIGHT_SPOT_FACTORS = 141,
    CONST_SRC_CODE_DLIGHT_SHADOW_LOOKUP_MATRIX0 = 142,
    CONST_SRC_CODE_CLOUD_LAYER_CONTROL0 = 146,
    CONST_SRC_CODE_HERO_LIGHTING_R = 151,
    CONST_SRC_CODE_LIGHT_HERO_SCALE = 154,
    CONST_SRC_CODE_RIM_INTENSITY = 168,
    CONST_SRC_CODE_QRCODE0 = 189, // to qrcode11, 200
    CONST_SRC_CODE_SKY_COLOR_MULTIPLIER = 202,
    CONST_SRC_CODE_EXTRA_CAM_PARAM = 203,
    GFX_DEFAULT_SUN_SHADOW_MAP_SIZE = 1024,
};

// The code images a view binds.
enum : int {
    TEXTURE_SRC_CODE_RESOLVED_POST_SUN = 9,
    TEXTURE_SRC_CODE_RESOLVED_SCENE = 10,
    TEXTURE_SRC_CODE_POST_EFFECT_SRC = 11,
    TEXTURE_SRC_CODE_DLIGHT_ATTENUATION = 16,
};

enum : uint8_t {
    GFX_DEFAULT_ATTENUATION_SAMPLER_STATE = 97,
    GFX_SPOT_SHADOW_SAMPLER_STATE = 101,
};

// Stores a view constant; the constant must be one of the view's (updated rarely or by custom
// code).
void R_SetCodeConstantFromVec4(GfxCmdBufInput *input, int constant, const float *value);
void R_SetInputCodeConstant(GfxCmdBufInput *input, int constant, float x, float y, float z, float w);

// The sun-shadow constants of a view: two blocks of the frame's sun shadow and the texel sizes
// of a map of the given size at the sm_sunQuality level.
void R_SetupSunShadowConstants(GfxCmdBufInput *input, const float switchPartition[4], int mapSize,
                               const float shadowmapScale[4]);

// The view-dependent constants, by group, in the frame's order.
void R_SetHeroLightingConstants(GfxCmdBufInput *input);
void R_SetSkyColorMatrixConstants(GfxCmdBufInput *input);
float R_GetSkyIntensity(float forwardZ);
void R_SetSkyIntensityConstant(GfxCmdBufInput *input, const float forward[3]);
void R_SetSkyTransitionConstant(GfxCmdBufInput *input);
// The feather in all four components of the outdoor lookup's constant.
void R_SetOutdoorFeatherConstant(GfxCmdBufInput *input, float feather);
void R_SetSunConstants(GfxCmdBufInput *input, const GfxLight *sun);
void R_SetZNearConstant(GfxCmdBufInput *input, float zNear, float depthHackNearClip, float fovX);
void R_SetHdrConstants(GfxCmdBufInput *input, float hdrScale);
void R_SetWaterConstants(GfxCmdBufInput *input, const GfxViewInfo *viewInfo, const refdef_t *refdef);
void R_SetPostFxViewConstants(GfxCmdBufInput *input, const GfxViewInfo *viewInfo);
void R_SetExtraCamConstant(GfxCmdBufInput *input, bool isExtraCam);
// Omni lights into the light-group constants and the leading spot light into the dlight
// constants and images; without one the default attenuation image and spot shadow map.
void R_SetDlightConstants(GfxCmdBufInput *input, const GfxViewInfo *viewInfo);
void R_SetSpotShadowLight(const GfxLight *visibleLight, const GfxViewInfo *viewInfo, int count);

// A new view's input from the default one (gfxCmdBufInput) with its own constants and post
// effects, in the frame's order.
void R_SetupViewShaderInputs(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms, const refdef_t *refdef);

// Colour-temperature matrix (rows r, g, b) of a temperature in kelvin.
void R_ColorTemperatureMatrix(float kelvin, float out[3][3]);
