/*
 * Turns a compiled shader and the statements of its argument block into the sorted argument list
 * of a pass. Reflection on the bytecode first fills a parameter table with one entry per 16-byte
 * constant row or texture; the block's text then binds those rows to literals, code values or
 * material values, and rows left over are bound by their names. The results of the shaders gather
 * in one PassArgList, which is at last sorted by update frequency and copied into the pass. The
 * order is fixed: reflect, parse, bind by name, sort, merge, then set the pass. Literals and names
 * live in static tables shared by the shaders, so pointers into them hold only until those tables
 * are reset.
 */
#include "gfx_d3d/r_material_args.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx_d3d/r_material_text.h"
#include "gfx_d3d/r_utils.h"
#include "platform/d3d11/d3dcompiler.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// Gives two initialisers at once, the members pointer and the member count. It needs a real array:
// on a pointer the sizeof division would give a wrong count.
#define TABLE(t) t, static_cast<int>(sizeof(t) / sizeof(t[0]))

// Reached through the "sun" group, so "constant.sun.position" gives code constant 41. The same
// indices appear under flat names in s_autoConsts.
const CodeSourceInfo kSunMembers[] = {{"position", 41, nullptr, 0, 0}, {"diffuse", 42, nullptr, 0, 0}};
// Reached through the "light" group: "constant.light.spotMatrix2" gives 9. Indices 2 and 3 have no
// member here and are found only under their flat names in s_autoConsts.
const CodeSourceInfo kLightMembers[] = {
    {"position", 0, nullptr, 0, 0},      {"diffuse", 1, nullptr, 0, 0},      {"attenuation", 4, nullptr, 0, 0},
    {"fallOffA", 5, nullptr, 0, 0},      {"fallOffB", 6, nullptr, 0, 0},     {"spotMatrix0", 7, nullptr, 0, 0},
    {"spotMatrix1", 8, nullptr, 0, 0},   {"spotMatrix2", 9, nullptr, 0, 0},  {"spotMatrix3", 10, nullptr, 0, 0},
    {"spotAABB", 11, nullptr, 0, 0},     {"coneControl1", 12, nullptr, 0, 0}, {"coneControl2", 13, nullptr, 0, 0},
    {"spotCookieSlideControl", 14, nullptr, 0, 0},
};

// A plain source: no members, and an array count of 0 meaning one value, or four rows when the
// index is a matrix.
#define C(name, index) {name, index, nullptr, 0, 0}
// A source over a run of consecutive indices: filterTap with index 26 and count 8 covers 26 to 33,
// so those indices must stay free of other constants.
#define CA(name, index, count) {name, index, nullptr, 0, count}

// What a statement may name after "constant", and the first table searched when a constant
// parameter is bound by its own name. The index 0 of the "sun" and "light" groups is a filler and
// not code constant 0, so lookups must test members before they trust the index.
const CodeSourceInfo s_codeConsts[] = {
    {"sun", 0, TABLE(kSunMembers), 0}, {"light", 0, TABLE(kLightMembers), 0},
    C("gridLightingCoordsAndVis", 69), C("gridLightingSH0", 70), C("gridLightingSH1", 71), C("gridLightingSH2", 72),
    C("reflectionLightingSH0", 73), C("reflectionLightingSH1", 74), C("reflectionLightingSH2", 75),
    C("lightingLookupScale", 43), C("debugBumpmap", 44), C("debugPerformance", 45), C("materialColor", 46),
    C("fogConsts", 47), C("fogConsts2", 48), C("fogColor", 49), C("sunFogColor", 52), C("sunFogDir", 51),
    C("sunFog", 50), C("glowSetup", 53), C("glowApply", 54), CA("filterTap", 26, 8), CA("codeMeshArg", 67, 2),
    C("renderTargetSize", 17), C("upscaledTargetSize", 18), C("shadowmapSwitchPartition", 37),
    C("sunShadowmapPixelSize", 38), C("shadowmapScale", 39), C("shadowmapPolygonOffset", 16), C("shadowParms", 15),
    C("zNear", 40), C("clipSpaceLookupScale", 62), C("clipSpaceLookupOffset", 63),
    C("dofEquationViewModelAndFarBlur", 19), C("dofEquationScene", 20), C("dofLerpScale", 21), C("dofLerpBias", 22),
    C("dofRowDelta", 23), C("depthFromClip", 66), C("outdoorFeatherParms", 58), C("skyTransition", 59),
    C("colorMatrixR", 34), C("colorMatrixG", 35), C("colorMatrixB", 36), C("colorBias", 55), C("colorTintBase", 56),
    C("colorTintDelta", 57), C("gameTime", 25), C("particleCloudColor", 24), C("particleCloudMatrix", 64),
    C("particleCloudVelWorld", 65), C("worldMatrix", 211), C("inverseWorldMatrix", 212),
    C("transposeWorldMatrix", 213), C("inverseTransposeWorldMatrix", 214), C("viewMatrix", 215),
    C("inverseViewMatrix", 216), C("transposeViewMatrix", 217), C("inverseTransposeViewMatrix", 218),
    C("projectionMatrix", 219), C("inverseProjectionMatrix", 220), C("transposeProjectionMatrix", 221),
    C("inverseTransposeProjectionMatrix", 222), C("worldViewMatrix", 223), C("inverseWorldViewMatrix", 224),
    C("transposeWorldViewMatrix", 225), C("inverseTransposeWorldViewMatrix", 226), C("viewProjectionMatrix", 227),
    C("inverseViewProjectionMatrix", 228), C("transposeViewProjectionMatrix", 229),
    C("inverseTransposeViewProjectionMatrix", 230), C("worldViewProjectionMatrix", 231),
    C("inverseWorldViewProjectionMatrix", 232), C("transposeWorldViewProjectionMatrix", 233),
    C("inverseTransposeWorldViewProjectionMatrix", 234), C("shadowLookupMatrix", 235),
    C("inverseShadowLookupMatrix", 236), C("transposeShadowLookupMatrix", 237),
    C("inverseTransposeShadowLookupMatrix", 238), C("worldOutdoorLookupMatrix", 239),
    C("inverseWorldOutdoorLookupMatrix", 240), C("transposeWorldOutdoorLookupMatrix", 241),
    C("inverseTransposeWorldOutdoorLookupMatrix", 242), C("windDirection", 76), CA("variantWindSpring", 90, 16),
    C("motionblurDirectionAndMagnitude", 77), C("flameDistortion", 78), C("bloomScale", 79),
    C("overlayTexCoord", 80), C("colorBias1", 81), C("colorTintBase1", 82), C("colorTintDelta1", 83),
    C("fadeEffect", 84), C("viewportDimensions", 85), C("framebufferRead", 86), C("resizeParams1", 87),
    C("resizeParams2", 88), C("resizeParams3", 89), C("_characterCharredAmount", 106), C("postFxControl0", 107),
    C("postFxControl1", 108), C("postFxControl2", 109), C("postFxControl3", 110), C("postFxControl4", 111),
    C("postFxControl5", 112), C("postFxControl6", 113), C("postFxControl7", 114), C("postFxControl8", 115),
    C("postFxControl9", 116), C("postFxControlA", 117), C("postFxControlB", 118), C("postFxControlC", 119),
    C("postFxControlD", 120), C("postFxControlE", 121), C("postFxControlF", 122), C("hdrControl0", 123),
    C("hdrControl1", 124), C("glightPosXs", 125), C("glightPosYs", 126), C("glightPosZs", 127),
    C("glightFallOffs", 128), C("glightReds", 129), C("glightGreens", 130), C("glightBlues", 131),
    C("dlightPosition", 132), C("dlightDiffuse", 133), C("dlightAttenuation", 134), C("dlightFallOff", 135),
    C("dlightSpotMatrix0", 136), C("dlightSpotMatrix1", 137), C("dlightSpotMatrix2", 138),
    C("dlightSpotMatrix3", 139), C("dlightSpotDir", 140), C("dlightSpotFactors", 141),
    C("dlightShadowLookupMatrix0", 142), C("dlightShadowLookupMatrix1", 143), C("dlightShadowLookupMatrix2", 144),
    C("dlightShadowLookupMatrix3", 145), C("cloudLayerControl0", 146), C("cloudLayerControl1", 147),
    C("cloudLayerControl2", 148), C("cloudLayerControl3", 149), C("cloudLayerControl4", 150), C("heroLightingR", 151),
    C("heroLightingG", 152), C("heroLightingB", 153), C("lightHeroScale", 154), C("cinematicBlurBox", 155),
    C("cinematicBlurBox2", 156), C("adsZScale", 157), C("ui3dUVSetup0", 158), C("ui3dUVSetup1", 159),
    C("ui3dUVSetup2", 160), C("ui3dUVSetup3", 161), C("ui3dUVSetup4", 162), C("ui3dUVSetup5", 163),
    C("_characterDissolveColor", 164), C("cameraLook", 165), C("cameraUp", 166), C("cameraSide", 167),
    C("rimIntensity", 168), C("scriptVector0", 169), C("scriptVector1", 170), C("scriptVector2", 171),
    C("scriptVector3", 172), C("scriptVector4", 173), C("scriptVector5", 174), C("scriptVector6", 175),
    C("scriptVector7", 176), C("genericEyeOffset", 177), C("genericQuadIntensity", 178), C("weaponParam0", 179),
    C("weaponParam1", 180), C("weaponParam2", 181), C("weaponParam3", 182), C("weaponParam4", 183),
    C("weaponParam5", 184), C("weaponParam6", 185), C("weaponParam7", 186), C("weaponParam8", 187),
    C("weaponParam9", 188), C("qrcode0", 189), C("qrcode1", 190), C("qrcode2", 191), C("qrcode3", 192),
    C("qrcode4", 193), C("qrcode5", 194), C("qrcode6", 195), C("qrcode7", 196), C("qrcode8", 197), C("qrcode9", 198),
    C("qrcode10", 199), C("qrcode11", 200), C("eyeOffset", 201), C("skyColorMultiplier", 202),
    C("extraCamParam", 203), C("emblemLUTSelector", 204), C("debugColorOverride", 205),
    C("debugAlphaOverride", 206), C("debugNormalOverride", 207), C("debugSpecularOverride", 208),
    C("debugGlossOverride", 209), C("debugOcclusionOverride", 210),
};

// Names that bind only when the shader parameter itself carries them. ParseCodeSource does not
// search here: a parameter called sunPosition binds by itself, but writing "constant.sunPosition"
// is an unknown source.
const CodeSourceInfo s_autoConsts[] = {
    C("sunPosition", 41), C("sunDiffuse", 42), C("lightPosition", 0), C("lightDiffuse", 1), C("lightSpotDir", 2),
    C("lightSpotFactors", 3), C("lightAttenuation", 4), C("lightFallOffA", 5), C("lightFallOffB", 6),
    C("lightSpotMatrix0", 7), C("lightSpotMatrix1", 8), C("lightSpotMatrix2", 9), C("lightSpotMatrix3", 10),
    C("lightSpotAABB", 11), C("lightConeControl1", 12), C("lightConeControl2", 13),
    C("lightSpotCookieSlideControl", 14), C("spotShadowmapPixelAdjust", 60), C("dlightSpotShadowmapPixelAdjust", 61),
};

// "sampler.lightmap.primary" gives code sampler 4 and "secondary" gives 5. Sampler indices are a
// numbering of their own, apart from the code constants.
const CodeSourceInfo kLightmapMembers[] = {C("primary", 4), C("secondary", 5)};
const CodeSourceInfo kLightSamplerMembers[] = {C("attenuation", 15)};

// What a statement may name after "sampler". Binding by name does not search this table, so a
// texture parameter called "white" stays unbound unless a statement assigns it.
const CodeSourceInfo s_codeSamplers[] = {
    C("white", 1), C("black", 0), C("identityNormalMap", 2), {"lightmap", 0, TABLE(kLightmapMembers), 0},
    C("outdoor", 17), C("shadowmapSun", 6), C("shadowmapSpot", 7), C("feedback", 8), C("resolvedPostSun", 9),
    C("resolvedScene", 10), C("postEffectSrc", 11), C("postEffectGodRays", 12), C("postEffect0", 13),
    C("postEffect1", 14), {"light", 0, TABLE(kLightSamplerMembers), 0}, C("floatZ", 18), C("processedFloatZ", 19),
    C("rawFloatZ", 20), C("codeTexture0", 28), C("codeTexture1", 29), C("codeTexture2", 30), C("codeTexture3", 31),
    C("impactMask", 32), C("ui3d", 33), C("missileCam", 34), C("missileCam0", 35), C("missileCam1", 36),
    C("missileCam2", 37), C("missileCam3", 38), C("compositeResult", 39), C("qrcode0Sampler", 43),
    C("qrcode1Sampler", 44), C("qrcode2Sampler", 45), C("qrcode3Sampler", 46), C("qrcode4Sampler", 47),
    C("qrcode5Sampler", 48), C("qrcode6Sampler", 49), C("qrcode7Sampler", 50), C("qrcode8Sampler", 51),
    C("qrcode9Sampler", 52), C("qrcode10Sampler", 53), C("qrcode11Sampler", 54),
};

// The sampler names that bind without a statement. Many share an index with a row of
// s_codeSamplers (floatZSampler and floatZ are both 18), while others, such as
// modelLightingSampler with 3, can be reached only through this table.
const CodeSourceInfo s_autoSamplers[] = {
    C("shadowmapSamplerSun", 6), C("shadowmapSamplerSpot", 7), C("feedbackSampler", 8), C("floatZSampler", 18),
    C("processedFloatZSampler", 19), C("rawFloatZSampler", 20), C("stencilSampler", 21),
    C("featherFloatZSampler", 27), C("attenuationSampler", 15), C("dlightAttenuationSampler", 16),
    C("lightmapSamplerPrimary", 4), C("lightmapSamplerSecondary", 5), C("modelLightingSampler", 3),
    C("cinematicYSampler", 22), C("cinematicCrSampler", 23), C("cinematicCbSampler", 24),
    C("cinematicASampler", 25), C("reflectionProbeSampler", 26), C("impactMaskSampler", 32), C("ui3dSampler", 33),
    C("missileCamSampler", 34), C("missileCam0Sampler", 35), C("missileCam1Sampler", 36),
    C("missileCam2Sampler", 37), C("missileCam3Sampler", 38), C("heatmapSampler", 40), C("sonarColorSampler", 41),
    C("sonarDepthSampler", 42), C("qrcode0Sampler", 43), C("qrcode1Sampler", 44), C("qrcode2Sampler", 45),
    C("qrcode3Sampler", 46), C("qrcode4Sampler", 47), C("qrcode5Sampler", 48), C("qrcode6Sampler", 49),
    C("qrcode7Sampler", 50), C("qrcode8Sampler", 51), C("qrcode9Sampler", 52), C("qrcode10Sampler", 53),
    C("qrcode11Sampler", 54),
};

#undef C
#undef CA

// Custom-updated constants: code constant -> buffer and byte offset (one row from row 0).
struct CustomHome {
    // Compared with u.codeConst.index, so an array needs a row here for each of its entries.
    uint16_t index;
    // The buffer number as BufferForName gives it: 0 for PerSceneConsts, 3 for dlights.
    uint16_t buffer;
    // In bytes from the start of the buffer, like the location of a constant argument. The homes
    // are multiples of 16, the start of a register row.
    uint16_t offset;
};

// Homes for vertex shader constants. The wind spring entries follow each other row by row: 90 sits
// at 32 and 105 at 32 + 15 * 16 = 272. A constant that is in this table and in the pixel table has
// the same home in both, so a change to one must be made in the other.
const CustomHome s_customVertexHomes[] = {
    {59, 0, 1616}, {73, 3, 128}, {74, 3, 144}, {75, 3, 160}, {76, 0, 0},    {157, 0, 16},  {201, 0, 1872},
    {90, 0, 32},   {91, 0, 48},  {92, 0, 64},  {93, 0, 80},  {94, 0, 96},   {95, 0, 112},  {96, 0, 128},
    {97, 0, 144},  {98, 0, 160}, {99, 0, 176}, {100, 0, 192}, {101, 0, 208}, {102, 0, 224}, {103, 0, 240},
    {104, 0, 256}, {105, 0, 272}, {41, 0, 288}, {42, 0, 304}, {123, 0, 320}, {124, 0, 336}, {142, 0, 352},
    {143, 0, 368}, {144, 0, 384}, {145, 0, 400}, {49, 0, 416}, {47, 0, 432}, {48, 0, 448}, {51, 0, 464},
    {52, 0, 480},  {50, 0, 496},
};

// Homes for pixel shader constants, all in buffer 0. FindCustomHome picks between the two tables
// by the argument type.
const CustomHome s_customPixelHomes[] = {
    {154, 0, 912},  {168, 0, 1632}, {43, 0, 896},   {59, 0, 1616},  {136, 0, 1136}, {137, 0, 1152}, {138, 0, 1168},
    {139, 0, 1184}, {40, 0, 928},   {58, 0, 944},   {125, 0, 960},  {126, 0, 976},  {127, 0, 992},  {128, 0, 1008},
    {129, 0, 1024}, {130, 0, 1040}, {131, 0, 1056}, {132, 0, 1072}, {133, 0, 1088}, {134, 0, 1104}, {135, 0, 1120},
    {140, 0, 1200}, {141, 0, 1216}, {151, 0, 1824}, {152, 0, 1840}, {153, 0, 1856}, {201, 0, 1872}, {41, 0, 288},
    {42, 0, 304},   {123, 0, 320},  {124, 0, 336},  {142, 0, 352},  {143, 0, 368},  {144, 0, 384},  {145, 0, 400},
    {49, 0, 416},   {47, 0, 432},   {48, 0, 448},   {51, 0, 464},   {52, 0, 480},   {50, 0, 496},
};

// Custom samplers: code sampler and the texture and sampler index it must sit at.
const struct {
    // The position of a row in this array is also its bit in customSamplerFlags: code sampler 26
    // sets bit 0 and code sampler 5 sets bit 1. Reordering the rows changes the meaning of the
    // flags.
    uint32_t codeSampler;
    // Texture and sampler register must both have this number. For 15 the packed location is 15 |
    // 15 << 8 = 3855.
    uint8_t index;
} s_customSamplers[CUSTOM_SAMPLER_COUNT] = {{26, 15}, {5, 13}};

// Samplers have no entry in g_codeConstUpdateFreq, so their frequency is decided here. None is
// updated per primitive. The custom ones are left out of the pass's argument array and are
// recorded as flags instead.
uint8_t SamplerUpdateFrequency(uint32_t sampler)
{
    switch (sampler) {
    case 8:
    case 22:
    case 23:
    case 24:
    case 25:
    case 39:
        return MTL_UPDATE_PER_OBJECT;
    case 4:
    case 5:
    case 26:
        return MTL_UPDATE_CUSTOM;
    default:
        return MTL_UPDATE_RARELY;
    }
}

// Indexed by the values StreamDestForSemantic returns, so the order must match it: colours from 2,
// texture coordinates from 5 (texcoord[3] is 8), and blendweight at 19.
const char *const s_streamDestNames[STREAM_DST_COUNT] = {
    "position",     "normal",       "color[0]",     "color[1]",     "depth",         "texcoord[0]",  "texcoord[1]",
    "texcoord[2]",  "texcoord[3]",  "texcoord[4]",  "texcoord[5]",  "texcoord[6]",   "texcoord[7]",  "texcoord[8]",
    "texcoord[9]",  "texcoord[10]", "texcoord[11]", "texcoord[12]", "texcoord[13]",  "blendweight",
};

// The pool behind u.literalConst. Arguments keep pointers to these rows, so a row must not move or
// change while arguments built from it are in use.
float s_literals[SHADER_LITERAL_COUNT][4];
// Rows below this count are filled; new ones are added at the end.
int s_literalCount;

// One slot of an open-addressed table; a null name marks it free and ends a search.
struct StringSlot {
    // The case-insensitive hash, kept so that a search can compare numbers first and a name can be
    // found from its hash alone.
    uint32_t hash;
    const char *name;
};
// Collisions go to the next slot, with wrap-around by masking, which needs a power of two as the
// size. Entries are not removed one by one, since a hole would cut a search short.
StringSlot s_stringHashTable[SHADER_STRING_HASH_SIZE];
// Held to at most SHADER_STRING_HASH_SIZE - 1, so one slot stays free and a search for an absent
// name comes to an end.
int s_stringCount;

// ---- parameter table from reflection ----

int BufferForName(const char *name)
{
    // The buffer's name in the shader, matched with its exact case, decides the buffer number
    // stored in the arguments. Any name not tested here gives 2.
    if (!strcmp(name, "PerSceneConsts"))
        return 0;
    if (!strcmp(name, "PerObjectConsts"))
        return 1;
    if (!strcmp(name, "dlights"))
        return 3;
    return 2;
}

// Takes the next table entry and clears it, so it starts unassigned, at row 0 and in buffer 0;
// callers set just what differs. The name is copied and cut to the field, as later steps read it
// after the reflector is gone. Gives null when the table is full, which callers pass on as a
// failure.
ShaderParam *AddParam(ShaderParamTable *table, const char *name, uint8_t kind)
{
    if (table->count >= MAX_SHADER_PARAMS) {
        Com_ParsePrintError("more than %i shader parameters\n", MAX_SHADER_PARAMS);
        return nullptr;
    }
    ShaderParam *param = &table->params[table->count++];
    std::memset(param, 0, sizeof(*param));
    param->kind = kind;
    I_strlcpy(param->name, name ? name : "", sizeof(param->name));
    return param;
}

// Splits one variable into parameters that can be bound one by one: a constant into 16-byte rows,
// a texture array into its elements. False stops the whole reflection, true goes on with the next
// variable, even where this one gave no parameter.
bool AddVariableParams(ShaderParamTable *table, int buffer, const D3D11_SHADER_VARIABLE_DESC &var,
                       const D3D11_SHADER_TYPE_DESC &type)
{
    const char *name = var.Name ? var.Name : "";
    switch (type.Type) {
    case D3D_SVT_BOOL:
        // These two are passed over without an entry, so they need no binding and are not reported
        // as undefined.
        if (!strcmp(name, "combined_dlight") || !strcmp(name, "combined_glight"))
            return true;
        [[fallthrough]];
    case D3D_SVT_FLOAT: {
        // Whole registers are needed once a variable fills more than one. 64 bytes give four rows
        // and 12 bytes give one short row, but 28 bytes, as for an array of two float3, are
        // refused.
        if (var.Size >= 16 && var.Size % 16) {
            Com_ParsePrintError("parameter '%s' has a size of %u bytes\n", name, var.Size);
            return false;
        }
        const uint32_t rows = var.Size >= 16 ? var.Size / 16 : 1;
        for (uint32_t i = 0; i < rows; ++i) {
            // The location field has 16 bits, so a row that starts past 0xFFFF cannot be stored.
            if (var.StartOffset + 16 * i > 0xFFFF)
                return false;
            ShaderParam *param = AddParam(table, name, SHADER_PARAM_CONSTANT);
            if (!param)
                return false;
            param->rowIndex = static_cast<uint16_t>(i);
            // A 64-byte matrix at offset 32 becomes rows 0 to 3 at locations 32, 48, 64 and 80.
            param->location = static_cast<uint16_t>(var.StartOffset + 16 * i);
            // A variable under 16 bytes keeps its own size, so neighbours packed into the same
            // register stay separate.
            param->size = static_cast<uint16_t>(var.Size < 16 ? var.Size : 16);
            param->buffer = static_cast<uint16_t>(buffer);
            // A register of such a matrix holds a column, so BindArgument has to take the
            // transposed form of the source matrix for it.
            param->columnMajor = type.Class == D3D_SVC_MATRIX_COLUMNS;
        }
        return true;
    }
    case D3D_SVT_TEXTURE1D:
    case D3D_SVT_TEXTURE2D:
    case D3D_SVT_TEXTURE3D:
    case D3D_SVT_TEXTURECUBE: {
        // Indexed by the distance from D3D_SVT_TEXTURE1D, which works because the four case values
        // above follow each other in the Direct3D enumeration.
        static const uint8_t kinds[] = {SHADER_PARAM_TEXTURE_1D, SHADER_PARAM_TEXTURE_2D, SHADER_PARAM_TEXTURE_3D,
                                        SHADER_PARAM_TEXTURE_CUBE};
        // Reflection reports 0 elements for a variable that is not an array; it still needs one
        // parameter.
        const uint32_t elements = type.Elements ? type.Elements : 1;
        for (uint32_t i = 0; i < elements; ++i) {
            // Texture and sampler index get one byte each in the location, so neither may pass
            // 255.
            if (var.StartTexture + i >= 256 || var.StartSampler + i >= 256 || i > 0xFFFF) {
                Com_ParsePrintError("texture '%s' is bound past index 255\n", name);
                return false;
            }
            ShaderParam *param = AddParam(table, name, kinds[type.Type - D3D_SVT_TEXTURE1D]);
            if (!param)
                return false;
            param->rowIndex = static_cast<uint16_t>(i);
            // The texture index goes in the low byte and the sampler index in the high byte:
            // texture 3 with sampler 5 gives 3 | 5 << 8 = 1283.
            param->location = static_cast<uint16_t>((var.StartTexture + i) | ((var.StartSampler + i) << 8));
            param->size = 1;
        }
        return true;
    }
    default:
        // An unknown type is reported but does not stop the reflection; the variable just gets no
        // parameter.
        Com_ParsePrintError("Unknown constant type '%i'", static_cast<int>(type.Type));
        return true;
    }
}

// Adds the textures that reflection lists as bound resources, then pairs them with samplers of the
// same name. Returns false for an unknown dimension, an index past 255 or a full table; other
// resource types are passed over.
bool AddBoundResources(ShaderParamTable *table, ID3D11ShaderReflection *reflector, uint32_t count)
{
    for (uint32_t r = 0; r < count; ++r) {
        D3D11_SHADER_INPUT_BIND_DESC bind = {};
        if (FAILED(reflector->GetResourceBindingDesc(r, &bind)) || bind.Type != D3D_SIT_TEXTURE)
            continue;
        uint8_t kind;
        switch (bind.Dimension) {
        case D3D_SRV_DIMENSION_TEXTURE1D:
            kind = SHADER_PARAM_TEXTURE_1D;
            break;
        case D3D_SRV_DIMENSION_TEXTURE2D:
        // A multisampled texture is handled as a plain 2D one, as no kind of its own exists in
        // this mapping.
        case D3D_SRV_DIMENSION_TEXTURE2DMS:
            kind = SHADER_PARAM_TEXTURE_2D;
            break;
        case D3D_SRV_DIMENSION_TEXTURE3D:
            kind = SHADER_PARAM_TEXTURE_3D;
            break;
        case D3D_SRV_DIMENSION_TEXTURECUBE:
            kind = SHADER_PARAM_TEXTURE_CUBE;
            break;
        default:
            Com_ParsePrintError("Unknown bind dimension '%i'", static_cast<int>(bind.Dimension));
            return false;
        }
        if (bind.BindPoint >= 256) {
            Com_ParsePrintError("texture '%s' is bound past index 255\n", bind.Name ? bind.Name : "");
            return false;
        }
        ShaderParam *param = AddParam(table, bind.Name, kind);
        if (!param)
            return false;
        // Until a sampler with the same name is found, the sampler index is taken to be the
        // texture index. Texture 2 starts as 2 | 2 << 8 = 514.
        param->location = static_cast<uint16_t>(bind.BindPoint | (bind.BindPoint << 8));
        param->size = 1;
    }
    // A second round over the same resources, because a sampler may be listed before its texture
    // and can be matched only once the textures are in the table.
    for (uint32_t r = 0; r < count; ++r) {
        D3D11_SHADER_INPUT_BIND_DESC bind = {};
        if (FAILED(reflector->GetResourceBindingDesc(r, &bind)) || bind.Type != D3D_SIT_SAMPLER || !bind.Name ||
            bind.BindPoint >= 256)
            continue;
        for (int p = 0; p < table->count; ++p) {
            ShaderParam &param = table->params[p];
            // Keeps the texture byte and replaces the sampler byte: 514 with a sampler at 6
            // becomes 2 | 6 << 8 = 1538. The loop goes on after a match, so other texture
            // parameters with this name get the index too.
            if (param.kind != SHADER_PARAM_CONSTANT && !strcmp(param.name, bind.Name))
                param.location = static_cast<uint16_t>((param.location & 0xFF) | (bind.BindPoint << 8));
        }
    }
    return true;
}

// The stream destination of a signature semantic; a drop error for one the renderer lacks.
uint8_t StreamDestForSemantic(const char *semantic, uint32_t index)
{
    // HLSL semantics ignore letter case, so the name is raised to upper case once and then
    // compared exactly. The copy leaves the string owned by the reflector as it was.
    char upper[64];
    I_strlcpy(upper, semantic ? semantic : "", sizeof(upper));
    for (char *c = upper; *c; ++c)
        *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    // Both spellings give one destination, so a vertex output SV_POSITION and a pixel input
    // POSITION still match in Material_CheckPixelInputs.
    if ((!strcmp(upper, "POSITION") || !strcmp(upper, "SV_POSITION")) && index == 0)
        return 0;
    if (!strcmp(upper, "NORMAL") && index == 0)
        return 1;
    // Colour inputs and render target outputs share the destinations 2 and 3; a higher index falls
    // through to the error.
    if ((!strcmp(upper, "COLOR") || !strcmp(upper, "SV_TARGET")) && index <= 1)
        return static_cast<uint8_t>(2 + index);
    if ((!strcmp(upper, "DEPTH") || !strcmp(upper, "SV_DEPTH")) && index == 0)
        return 4;
    // TEXCOORD0 to TEXCOORD13 map to 5 to 18, right before blendweight at 19.
    if (!strcmp(upper, "TEXCOORD") && index <= 13)
        return static_cast<uint8_t>(5 + index);
    if (!strcmp(upper, "BLENDWEIGHT") && index == 0)
        return 19;
    Com_Error(ERR_DROP, "Unknown shader input/output usage %s:%i\n", upper, static_cast<int>(index));
    return 0;
}

// Keeps the list free of duplicates and in the order of first appearance. Two semantics that map
// to one destination, such as POSITION and SV_POSITION, leave one entry. With no duplicates the
// list needs at most one place for each destination.
void AddStream(uint8_t *list, int *count, uint8_t destination)
{
    for (int i = 0; i < *count; ++i) {
        if (list[i] == destination)
            return;
    }
    if (*count < STREAM_DST_COUNT)
        list[(*count)++] = destination;
}

// Releases the reflector on each return path of Material_BuildShaderParams. It must not be copied,
// since both copies would release the same object.
struct ReflectorRef {
    ID3D11ShaderReflection *reflector = nullptr;
    ~ReflectorRef()
    {
        if (reflector)
            reflector->Release();
    }
};

// ---- the argument block ----

const CodeSourceInfo *FindSource(const CodeSourceInfo *table, int count, const char *name)
{
    // A linear search with exact case where the first match wins. It does not look into member
    // tables; ParseCodeSource goes down into those itself. Null when the name is absent.
    for (int i = 0; i < count; ++i) {
        if (!strcmp(table[i].name, name))
            return &table[i];
    }
    return nullptr;
}

// Matrices take the end of the constant numbering. A range on a matrix counts its rows under one
// index, while a range on an array counts consecutive indices.
bool IsMatrixSource(int index)
{
    return index >= CONST_SRC_FIRST_CODE_MATRIX;
}

// The literal kind is the zero value, so a cleared ArgSource is a literal of four zeros.
// BindAutomatically starts from such a record.
enum SourceKind { SOURCE_LITERAL, SOURCE_CODE_CONST, SOURCE_CODE_SAMPLER, SOURCE_MATERIAL };

// What stands on the right of the "=", as read by ParseSource or made up by BindAutomatically, in
// the form BindArgument takes.
struct ArgSource {
    SourceKind kind;
    // The base index of a code constant or code sampler; the range is added to it later.
    int index;
    // The first entry of the range: a row for a matrix, an offset from the index for an array.
    int first;
    int count;
    // Set when no range was written. The source may then be longer than the destination, which
    // takes what it needs from the start.
    bool whole;
    // Read for SOURCE_LITERAL only.
    float literal[4];
    // Read for SOURCE_MATERIAL only.
    uint32_t nameHash;
};

// "[" first "]" or "[" first "," last "]" over count entries; nothing read leaves the whole range.
bool ParseIndexRange(const char **text, int count, int *first, int *rangeCount, bool *whole, bool arrayMessage)
{
    const char *token = Com_Parse(text);
    // The range is optional, so any other token is put back for the caller to read.
    if (strcmp(token, "[")) {
        UngetToken();
        *first = 0;
        *rangeCount = count;
        *whole = true;
        return true;
    }
    *whole = false;
    *first = Com_ParseInt(text);
    // With a count of 4 the valid indices are 0 to 3. The two messages differ because one speaks
    // of an array and the other of a parameter or matrix row.
    if (*first < 0 || *first >= count) {
        if (arrayMessage)
            Com_ParsePrintError("array index must be in range [0, %i]\n", count - 1);
        else
            Com_ParsePrintError("index %i is not in the range [0, %i]\n", *first, count - 1);
        return false;
    }
    token = Com_Parse(text);
    if (!strcmp(token, "]")) {
        *rangeCount = 1;
        return true;
    }
    if (strcmp(token, ",")) {
        Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "]");
        return false;
    }
    const int last = Com_ParseInt(text);
    // The end is inclusive and may not lie before the start. "[2,5]" over 8 entries gives first 2
    // and a count of 5 - 2 + 1 = 4, while "[3]" took the branch above with a count of 1.
    if (last < *first || last >= count) {
        Com_ParsePrintError("ending index %i is not in the range [%i, %i]\n", last, *first, count - 1);
        return false;
    }
    *rangeCount = last - *first + 1;
    return MatchToken(text, "]", 1);
}

// The minus sign may come as a token of its own or as part of the number; both are accepted. Text
// that is no number gives 0, as atof does.
float ParseSignedFloat(const char **text)
{
    const char *token = Com_Parse(text);
    if (!strcmp(token, "-"))
        return -static_cast<float>(atof(Com_Parse(text)));
    return static_cast<float>(atof(token));
}

// Reads "(" value {"," value} ")" with exactly the given number of values. Components not written
// keep the defaults 0, 0, 0, 1, so float2(0.5, 2) becomes 0.5, 2, 0, 1. A literal always counts as
// one row.
bool ParseLiteral(const char **text, int components, ArgSource *source)
{
    source->kind = SOURCE_LITERAL;
    source->literal[0] = source->literal[1] = source->literal[2] = 0.0f;
    source->literal[3] = 1.0f;
    source->first = 0;
    source->count = 1;
    source->whole = false;
    if (!MatchToken(text, "(", 1))
        return false;
    for (int i = 0; i < components; ++i) {
        if (i && !MatchToken(text, ",", 1))
            return false;
        const float value = ParseSignedFloat(text);
        // atof also reads words such as "nan" and "inf" as numbers, so these have to be turned
        // away here before they reach the literal pool.
        if (!std::isfinite(value)) {
            Com_ParsePrintError("literal component is not a finite number\n");
            return false;
        }
        source->literal[i] = value;
    }
    return MatchToken(text, ")", 1);
}

// "." name ["." member] and the index range of a code constant or sampler.
bool ParseCodeSource(const char **text, bool sampler, ArgSource *source)
{
    // The two tables have separate numberings, so the sampler flag must stay with the index from
    // here on; it also keeps sampler indices out of the matrix test below.
    const CodeSourceInfo *table = sampler ? s_codeSamplers : s_codeConsts;
    int count = sampler ? static_cast<int>(sizeof(s_codeSamplers) / sizeof(s_codeSamplers[0]))
                        : static_cast<int>(sizeof(s_codeConsts) / sizeof(s_codeConsts[0]));
    const CodeSourceInfo *info = nullptr;
    // Each round reads "." and a name and goes down one level until a row without members is
    // reached. For "light.spotMatrix1" the first round finds the group and the second finds index
    // 8. Stopping at the group itself fails, as the next "." is missing.
    do {
        if (!MatchToken(text, ".", 1))
            return false;
        const char *name = Com_Parse(text);
        info = FindSource(table, count, name);
        if (!info) {
            Com_ParsePrintError(sampler ? "unknown sampler source '%s'\n" : "unknown constant source '%s'\n", name);
            return false;
        }
        table = info->members;
        count = info->memberCount;
    } while (info->members);
    source->kind = sampler ? SOURCE_CODE_SAMPLER : SOURCE_CODE_CONST;
    source->index = info->index;
    // Arrays are tested before matrices: their range runs over entries, a matrix's over its four
    // rows.
    if (info->arrayCount)
        return ParseIndexRange(text, info->arrayCount, &source->first, &source->count, &source->whole, true);
    if (!sampler && IsMatrixSource(info->index))
        return ParseIndexRange(text, 4, &source->first, &source->count, &source->whole, false);
    // A single value reads no range, so a "[" after it is left in the text and fails where the
    // caller expects the ";".
    source->first = 0;
    source->count = 1;
    source->whole = true;
    return true;
}

// Reads what follows the "=". Constants take floatN literals, "constant" or "material"; textures
// take "sampler" or "material". A keyword of the other class ends in the error at the bottom.
bool ParseSource(const char **text, bool texture, ArgSource *source)
{
    char token[MATERIAL_TEXT_MAX_TOKEN];
    I_strlcpy(token, Com_Parse(text), sizeof(token));
    // Matches float1 to float4 exactly. Plain "float", "float5" or "float44" do not pass, and the
    // digit becomes the number of components.
    if (!texture && !strncmp(token, "float", 5) && token[5] >= '1' && token[5] <= '4' && !token[6])
        return ParseLiteral(text, token[5] - '0', source);
    if ((!texture && !strcmp(token, "constant")) || (texture && !strcmp(token, "sampler")))
        return ParseCodeSource(text, texture, source);
    if (!strcmp(token, "material")) {
        if (!MatchToken(text, ".", 1))
            return false;
        // The spelling is stored so that Material_FindStringByHash can give it back later, because
        // the argument itself keeps just the hash.
        const char *name = Material_RegisterString(Com_Parse(text));
        source->kind = SOURCE_MATERIAL;
        // The hash ignores letter case and uses the same seed 0 as the string table. Whether a
        // material has such an entry is not checked here.
        source->nameHash = R_HashStringNoCase(name, 0);
        source->first = 0;
        source->count = 1;
        source->whole = false;
        return true;
    }
    Com_ParsePrintError("expected 'sampler' or 'material', found '%s' instead\n", token);
    return false;
}

// Binding one parameter's rows [first, first + count) to a source.
struct ShaderArgState {
    // The pass-wide list. It may already hold another shader's arguments, which count towards the
    // limit, and it gathers the technique flags.
    PassArgList *list;
    // This shader's arguments alone, so they can be sorted and merged without touching those
    // already in the list.
    MtlShaderArg args[MAX_PASS_SHADER_ARGS];
    int count;
    // For vertex shaders, the name of the parameter that starts at each 4-byte step of each
    // buffer; null where none does.
    const char *slotNames[R_MAX_CBUFFERS * R_MAX_CBUFFER_SIZE / 4];
    const char *shaderName;
    bool pixel;
    // Also owns the name strings that slotNames points to, so it must outlive the parsing of the
    // block.
    ShaderParamTable *table;
};

// A parameter is known by name and row together, as its rows are separate entries with the same
// name. Null when the row is not in the table.
ShaderParam *FindParamRow(ShaderParamTable *table, const char *name, int row)
{
    for (int i = 0; i < table->count; ++i) {
        if (table->params[i].rowIndex == row && !strcmp(table->params[i].name, name))
            return &table->params[i];
    }
    return nullptr;
}

// Matrices come in groups of four: plain, inverse, transpose, inverse transpose. Flipping bit 1
// within the group swaps a form with its transpose: offset 0 becomes 2, 1 becomes 3, and 6 becomes
// 4. Doing it twice gives the first index back, so the order within the groups must be kept.
int TransposedMatrix(int index)
{
    const int base = CONST_SRC_FIRST_CODE_MATRIX + ((index - CONST_SRC_FIRST_CODE_MATRIX) & ~3);
    return base + (((index - CONST_SRC_FIRST_CODE_MATRIX) & 3) ^ 2);
}

// Covers the sources whose type follows from the shader stage alone. A material source also
// depends on the parameter being a texture or a constant, so BindArgument settles that case itself
// and does not call this for it. Code samplers have one type for both stages.
uint16_t ArgTypeFor(SourceKind kind, bool pixel)
{
    switch (kind) {
    case SOURCE_LITERAL:
        return pixel ? MTL_ARG_LITERAL_PIXEL_CONST : MTL_ARG_LITERAL_VERTEX_CONST;
    case SOURCE_CODE_CONST:
        return pixel ? MTL_ARG_CODE_PIXEL_CONST : MTL_ARG_CODE_VERTEX_CONST;
    case SOURCE_CODE_SAMPLER:
        return MTL_ARG_CODE_PIXEL_SAMPLER;
    case SOURCE_MATERIAL:
    default:
        return 0;
    }
}

// Checks that a constant fits its buffer and, for vertex shaders, that no differently named
// parameter starts at the same place. On success it records the owner, so it changes the state and
// must run once per argument.
bool CheckArgLayout(ShaderArgState *state, const MtlShaderArg &arg, const char *name)
{
    const bool vertexConst = arg.type == MTL_ARG_MATERIAL_VERTEX_CONST || arg.type == MTL_ARG_LITERAL_VERTEX_CONST ||
                             arg.type == MTL_ARG_CODE_VERTEX_CONST;
    const bool pixelConst = arg.type == MTL_ARG_CODE_PIXEL_CONST || arg.type == MTL_ARG_MATERIAL_PIXEL_CONST ||
                            arg.type == MTL_ARG_LITERAL_PIXEL_CONST;
    // A sampler argument's location is a pair of register indices and not a byte offset, so the
    // tests below do not apply to it.
    if (!vertexConst && !pixelConst)
        return true;
    // Must come before the slot is worked out, since the buffer number goes into the index of
    // slotNames.
    if (arg.buffer >= R_MAX_CBUFFERS) {
        Com_ParsePrintError(vertexConst ? "Invalid vertex cbuffer %d in '%s' for '%s'\n"
                                        : "Invalid pixel cbuffer %d in '%s' for '%s'\n",
                            arg.buffer, state->shaderName, name);
        return false;
    }
    if (arg.location + arg.size >= R_MAX_CBUFFER_SIZE) {
        Com_ParsePrintError(vertexConst ? "Invalid vertex cbuffer offset %d in '%s' for '%s'\n"
                                        : "Invalid pixel cbuffer offset %d in '%s' for '%s'\n",
                            arg.location, state->shaderName, name);
        return false;
    }
    if (!vertexConst)
        return true;
    // The buffers lie one after the other in 4-byte steps: location 32 in buffer 0 is slot 8, and
    // buffer 1 begins at R_MAX_CBUFFER_SIZE / 4. An argument marks the slot it starts at, not the
    // others it spans.
    const int slot = (arg.location + R_MAX_CBUFFER_SIZE * arg.buffer) / 4;
    // A reference into the table, so the assignment at the end stores the new owner.
    const char *&owner = state->slotNames[slot];
    if (owner && strcmp(owner, name)) {
        Com_ParsePrintError("Vertex register collision at index %d in '%s' between '%s' and '%s'\n", slot,
                            state->shaderName, owner, name);
        return false;
    }
    owner = name;
    return true;
}

// The limit counts the list's earlier arguments together with this shader's, before matrix rows
// are merged, so a full matrix counts as four here. Merging can only lower the number, so the
// later copy into the list stays within the same limit.
bool AddArg(ShaderArgState *state, const MtlShaderArg &arg, const char *name)
{
    if (state->list->count + state->count >= MAX_PASS_SHADER_ARGS) {
        Com_ParsePrintError("more than %i total shader arguments\n", MAX_PASS_SHADER_ARGS);
        return false;
    }
    if (!CheckArgLayout(state, arg, name))
        return false;
    state->args[state->count++] = arg;
    return true;
}

// Collects what the technique must know about its arguments as bits. They are only ever added, so
// the flags of the shaders in one list combine.
void NoteTechniqueFlags(ShaderArgState *state, const MtlShaderArg &arg, bool automatic)
{
    uint16_t &flags = state->list->techFlags;
    if (arg.type == MTL_ARG_CODE_PIXEL_SAMPLER) {
        // Code samplers 9 and 10 (resolvedPostSun and resolvedScene) count in pixel shaders only;
        // the floatZ group 18 to 20 below counts in either stage.
        if (state->pixel && arg.u.codeSampler == 9)
            flags |= 0x1;
        if (state->pixel && arg.u.codeSampler == 10)
            flags |= 0x2;
        if (arg.u.codeSampler >= 18 && arg.u.codeSampler <= 20)
            flags |= 0x40;
    } else if (arg.type == MTL_ARG_CODE_PIXEL_CONST && automatic && arg.u.codeConst.index == 3) {
        // Set for a pixel shader's code constant 3, lightSpotFactors, when it was bound by its
        // name.
        flags |= 0x10;
    } else if (arg.type == MTL_ARG_CODE_VERTEX_CONST && arg.u.codeConst.index == 65) {
        // Set for code constant 65, particleCloudVelWorld, in a vertex shader.
        flags |= 0x100;
    }
}

// Makes one argument for each of the rows [first, first + count) and marks those rows as assigned.
// Statements and binding by name both end here, so the checks on lengths and double assignment
// hold for both. A failure leaves the rows done so far in place, and the caller gives up the whole
// block.
bool BindArgument(ShaderArgState *state, const char *name, int first, int count, const ArgSource &source,
                  bool automatic)
{
    if (source.kind == SOURCE_LITERAL && count != 1) {
        Com_ParsePrintError("Must assign literals to a constant one row at a time");
        return false;
    }
    if (source.kind == SOURCE_MATERIAL && count != 1) {
        Com_ParsePrintError("Must assign material values one at a time");
        return false;
    }
    int sourceCount = source.count;
    if (source.kind == SOURCE_CODE_CONST || source.kind == SOURCE_CODE_SAMPLER) {
        // Without a written range the source may be longer: filterTap with 8 entries for a 4-row
        // parameter gives 26 to 29. With a written range both lengths must be equal.
        if (source.whole) {
            if (sourceCount < count) {
                Com_ParsePrintError("The destination needs %i entries, but the source can only provide %i", count,
                                    sourceCount);
                return false;
            }
            sourceCount = count;
        } else if (sourceCount != count) {
            Com_ParsePrintError("The destination needs %i entries, but the source provides %i", count, sourceCount);
            return false;
        }
    }
    for (int row = 0; row < count; ++row) {
        ShaderParam *param = FindParamRow(state->table, name, first + row);
        if (!param)
            return false;
        // A second statement for the same row is an error. The mark also makes BindAutomatically
        // leave the row alone.
        if (param->assigned) {
            Com_ParsePrintError("parameter %s index %i already assigned\n", name, first + row);
            return false;
        }
        param->assigned = 1;
        MtlShaderArg arg = {};
        if (source.kind != SOURCE_MATERIAL)
            arg.type = ArgTypeFor(source.kind, state->pixel);
        else if (param->kind != SHADER_PARAM_CONSTANT)
            arg.type = MTL_ARG_MATERIAL_PIXEL_SAMPLER;
        else
            arg.type = state->pixel ? MTL_ARG_MATERIAL_PIXEL_CONST : MTL_ARG_MATERIAL_VERTEX_CONST;
        // Place and size come from reflection; the source decides just the type and the union.
        arg.location = param->location;
        arg.size = param->size;
        arg.buffer = param->buffer;
        switch (source.kind) {
        case SOURCE_LITERAL:
            // The literal is pooled because the argument keeps a pointer and the source record
            // ends with the statement.
            arg.u.literalConst = Material_RegisterLiteral(source.literal);
            break;
        case SOURCE_MATERIAL:
            arg.u.nameHash = source.nameHash;
            break;
        case SOURCE_CODE_SAMPLER:
            // Samplers of an array have consecutive indices, so each row moves one further.
            arg.u.codeSampler = static_cast<uint32_t>(source.index + source.first + row);
            break;
        case SOURCE_CODE_CONST:
            // A matrix keeps one index and counts rows, while any other constant counts indices.
            // Rows 1 and 2 of matrix 211 give index 211 twice with firstRow 1 and 2;
            // filterTap[1,2] gives the indices 27 and 28.
            if (IsMatrixSource(source.index)) {
                arg.u.codeConst.index =
                    static_cast<uint16_t>(param->columnMajor ? TransposedMatrix(source.index) : source.index);
                arg.u.codeConst.firstRow = static_cast<uint8_t>(source.first + row);
            } else {
                arg.u.codeConst.index = static_cast<uint16_t>(source.index + source.first + row);
                arg.u.codeConst.firstRow = 0;
            }
            // One row each for now; MergeMatrixRows joins neighbours once the arguments are
            // sorted.
            arg.u.codeConst.rowCount = 1;
            break;
        }
        NoteTechniqueFlags(state, arg, automatic);
        // The table's copy of the name outlives the statement being read.
        if (!AddArg(state, arg, param->name))
            return false;
    }
    return true;
}

// Pixel shaders may read constants that change rarely or have a custom update, not those set per
// primitive or per object. So viewMatrix (215) is allowed and worldMatrix (211) is not. The index
// is not checked here and must lie inside g_codeConstUpdateFreq.
bool CodeConstAllowedInPixelShader(int index)
{
    const int freq = g_codeConstUpdateFreq[index];
    return freq == MTL_UPDATE_RARELY || freq == MTL_UPDATE_CUSTOM;
}

// One statement: name [range] "=" source ";" (the name is read).
bool ParseStatement(ShaderArgState *state, const char **text, const char *name)
{
    // Gathers the parameter's rows from the table: the first entry gives the kind and the highest
    // row gives the length. Rows of one name must agree in kind, as the kind decides which sources
    // may follow.
    const ShaderParam *firstEntry = nullptr;
    int rowCount = 0;
    for (int i = 0; i < state->table->count; ++i) {
        const ShaderParam &param = state->table->params[i];
        if (strcmp(param.name, name))
            continue;
        if (firstEntry && firstEntry->kind != param.kind)
            Com_Error(ERR_DROP, "param type changed from %i to %i", firstEntry->kind, param.kind);
        if (!firstEntry)
            firstEntry = &param;
        rowCount = std::max(rowCount, param.rowIndex + 1);
    }
    if (!firstEntry) {
        // Written for a shader that does not use it.
        if (!MatchToken(text, "=", 1))
            return false;
        // The source is thrown away unread up to the end of the line, so such a statement has to
        // end on the line of its "=".
        Com_SkipRestOfLine(text);
        return true;
    }
    int first, count;
    bool whole;
    // Without a range the destination is the whole parameter: a matrix of four rows gives first 0
    // and count 4.
    if (!ParseIndexRange(text, rowCount, &first, &count, &whole, false) || !MatchToken(text, "=", 1))
        return false;
    ArgSource source = {};
    if (!ParseSource(text, firstEntry->kind != SHADER_PARAM_CONSTANT, &source) || !MatchToken(text, ";", 1))
        return false;
    // Checks the whole source range before anything is bound. A matrix has one index for all its
    // rows, while an array has to be tested entry by entry.
    if (state->pixel && source.kind == SOURCE_CODE_CONST) {
        for (int row = 0; row < source.count; ++row) {
            const int index = IsMatrixSource(source.index) ? source.index : source.index + source.first + row;
            if (!CodeConstAllowedInPixelShader(index)) {
                Com_ParsePrintError("code constant %i can't be used in a pixel shader\n", index);
                return false;
            }
        }
    }
    return BindArgument(state, name, first, count, source, false);
}

bool IsPlatformPrefix(const char *token)
{
    // A statement may start with one of these names and a ":" to limit it to that platform. Letter
    // case does not matter.
    return !I_stricmp(token, "xenon") || !I_stricmp(token, "ps3") || !I_stricmp(token, "pc");
}

// How many parameter rows a source can feed when bound by name. Samplers pass false, because their
// small indices must not be taken for matrices.
int ElementCount(const CodeSourceInfo &info, bool constant)
{
    if (info.arrayCount)
        return info.arrayCount;
    return constant && IsMatrixSource(info.index) ? 4 : 1;
}

// Binds the rows still unassigned by their names; false when one stays unbound.
bool BindAutomatically(ShaderArgState *state)
{
    // Runs after the written statements and touches only rows they left. Row r of a parameter
    // takes entry r of the source with the same name, so row 3 of filterTap becomes code constant
    // 29. Rows that find no source are gathered into one warning and make the result false.
    ShaderParamTable *table = state->table;
    for (int i = 0; i < table->count; ++i) {
        ShaderParam &param = table->params[i];
        if (param.assigned)
            continue;
        ArgSource source = {};
        source.first = param.rowIndex;
        source.count = 1;
        const CodeSourceInfo *info = nullptr;
        if (param.kind == SHADER_PARAM_CONSTANT) {
            info = FindSource(s_codeConsts, static_cast<int>(sizeof(s_codeConsts) / sizeof(s_codeConsts[0])),
                              param.name);
            // A group such as "sun" or "light" is no constant of its own, so a parameter with that
            // name is looked up in the second table instead.
            if (info && info->members)
                info = nullptr;
            if (!info)
                info = FindSource(s_autoConsts, static_cast<int>(sizeof(s_autoConsts) / sizeof(s_autoConsts[0])),
                                  param.name);
            // A parameter longer than its source leaves the extra rows unbound: row 4 of a matrix
            // finds no fifth row.
            if (info && ElementCount(*info, true) > param.rowIndex) {
                source.kind = SOURCE_CODE_CONST;
                source.index = info->index;
                // A constant that pixel shaders may not use is left unassigned without a message
                // of its own and shows up in the list of undefined parameters below.
                if (state->pixel && !CodeConstAllowedInPixelShader(IsMatrixSource(info->index)
                                                                       ? info->index
                                                                       : info->index + param.rowIndex))
                    continue;
            } else if (!strncmp(param.name, "__", 2)) {
                // A name starting with "__" stands for a parameter that needs no source. It gets
                // the literal 0, 0, 0, 0 from the cleared record, unlike a written literal, whose
                // last component defaults to 1.
                source.kind = SOURCE_LITERAL;
                source.first = 0;
            } else {
                continue;
            }
        } else {
            // Textures are looked up in this one table only, so those known just to s_codeSamplers
            // need a statement.
            info = FindSource(s_autoSamplers, static_cast<int>(sizeof(s_autoSamplers) / sizeof(s_autoSamplers[0])),
                              param.name);
            if (!info || ElementCount(*info, false) <= param.rowIndex)
                continue;
            source.kind = SOURCE_CODE_SAMPLER;
            source.index = info->index;
        }
        // The row is bound alone with a count of 1; the last argument tells NoteTechniqueFlags
        // that the name chose the source.
        if (!BindArgument(state, param.name, param.rowIndex, 1, source, true))
            return false;
    }
    int undefined = 0;
    for (int i = 0; i < table->count; ++i) {
        const ShaderParam &param = table->params[i];
        if (param.assigned)
            continue;
        // The rows of one parameter share a name, so a name already printed for an earlier
        // unassigned row is not printed again. The count below is therefore one of names, not of
        // rows.
        bool listed = false;
        for (int j = 0; j < i && !listed; ++j)
            listed = !table->params[j].assigned && !strcmp(table->params[j].name, param.name);
        if (listed)
            continue;
        if (!undefined)
            Com_PrintWarning(CON_CHANNEL_GFX, "Undefined shader parameter(s) in %s\n", state->shaderName);
        Com_PrintWarning(CON_CHANNEL_GFX, "  %s\n", param.name);
        ++undefined;
    }
    if (undefined)
        Com_PrintWarning(CON_CHANNEL_GFX, "%i parameter(s) were undefined\n", undefined);
    return !undefined;
}

// Tells the arguments whose location is a pair of register indices from those where it is a byte
// offset.
bool IsTextureArg(const MtlShaderArg &arg)
{
    return arg.type == MTL_ARG_MATERIAL_PIXEL_SAMPLER || arg.type == MTL_ARG_CODE_PIXEL_SAMPLER;
}

// Constants come first, by buffer and offset, and textures last. This puts the rows of a matrix
// next to each other, which MergeMatrixRows depends on.
bool ShaderArgLess(const MtlShaderArg &a, const MtlShaderArg &b)
{
    if (IsTextureArg(a) != IsTextureArg(b))
        return !IsTextureArg(a);
    if (a.buffer != b.buffer)
        return a.buffer < b.buffer;
    return a.location < b.location;
}

// Neighbouring rows of one matrix become one argument.
int MergeMatrixRows(MtlShaderArg *args, int count)
{
    // Works in place: the write position never passes the read position, so no unread argument is
    // lost. Returns the new length.
    int out = 0;
    for (int i = 0; i < count; ++i) {
        if (out) {
            MtlShaderArg &prev = args[out - 1];
            const MtlShaderArg &arg = args[i];
            // The types are compared before the union is read as a code constant. The rows must
            // then follow each other both in the buffer and in the matrix. Rows 0 to 3 of 16 bytes
            // at locations 0, 16, 32 and 48 end as one argument at 0 with size 64 and rowCount 4.
            if ((arg.type == MTL_ARG_CODE_VERTEX_CONST || arg.type == MTL_ARG_CODE_PIXEL_CONST) &&
                arg.type == prev.type && IsMatrixSource(arg.u.codeConst.index) &&
                arg.u.codeConst.index == prev.u.codeConst.index && arg.buffer == prev.buffer &&
                arg.location == prev.location + prev.size &&
                arg.u.codeConst.firstRow == prev.u.codeConst.firstRow + prev.u.codeConst.rowCount &&
                prev.u.codeConst.rowCount + arg.u.codeConst.rowCount <= 4) {
                prev.u.codeConst.rowCount = static_cast<uint8_t>(prev.u.codeConst.rowCount + arg.u.codeConst.rowCount);
                prev.size = static_cast<uint16_t>(prev.size + arg.size);
                continue;
            }
        }
        args[out++] = args[i];
    }
    return out;
}

const CustomHome *FindCustomHome(const MtlShaderArg &arg)
{
    // Any type but a pixel constant is looked up in the vertex table, so callers must pass code
    // constants only. Null means the constant has no home in that stage.
    const bool pixel = arg.type == MTL_ARG_CODE_PIXEL_CONST;
    const CustomHome *homes = pixel ? s_customPixelHomes : s_customVertexHomes;
    const int count = pixel ? static_cast<int>(sizeof(s_customPixelHomes) / sizeof(s_customPixelHomes[0]))
                            : static_cast<int>(sizeof(s_customVertexHomes) / sizeof(s_customVertexHomes[0]));
    for (int i = 0; i < count; ++i) {
        if (homes[i].index == arg.u.codeConst.index)
            return &homes[i];
    }
    return nullptr;
}

// A name for messages. Members come without their group, so 41 gives "position". Of an array only
// the first index is found: 90 gives variantWindSpring and 91 gives null.
const char *CodeConstName(int index)
{
    for (const CodeSourceInfo &info : s_codeConsts) {
        // Groups are left out by the members test, as their filler index 0 would otherwise be
        // taken for code constant 0.
        if (!info.members && info.index == index)
            return info.name;
        for (int m = 0; m < info.memberCount; ++m) {
            if (info.members[m].index == index)
                return info.members[m].name;
        }
    }
    for (const CodeSourceInfo &info : s_autoConsts) {
        if (info.index == index)
            return info.name;
    }
    return nullptr;
}

// A custom argument: a constant must sit at its home, a sampler at its custom index.
void CheckCustomArg(const MtlShaderArg &arg, MtlPass *pass)
{
    // Both kinds of mismatch give a message and no failure. The argument is left out of the pass's
    // array in either case.
    if (arg.type == MTL_ARG_CODE_PIXEL_SAMPLER) {
        for (int i = 0; i < CUSTOM_SAMPLER_COUNT; ++i) {
            const uint8_t index = s_customSamplers[i].index;
            // Texture and sampler register must both equal the fixed index, here packed the same
            // way as the location.
            if (arg.u.codeSampler == s_customSamplers[i].codeSampler && arg.location == (index | (index << 8))) {
                // The bit is only added and the field is not cleared here, so the pass must come
                // in with its flags at zero.
                pass->customSamplerFlags = static_cast<uint8_t>(pass->customSamplerFlags | (1 << i));
                return;
            }
        }
        Com_PrintWarning(CON_CHANNEL_ERROR, "Custom update sampler %u is not at its custom index\n",
                         arg.u.codeSampler);
        return;
    }
    const CustomHome *home = FindCustomHome(arg);
    // A home is exactly one row, so a constant with more rows or a later first row does not match
    // even at the right offset.
    if (home && arg.u.codeConst.firstRow == 0 && arg.u.codeConst.rowCount == 1 && arg.buffer == home->buffer &&
        arg.location == home->offset)
        return;
    const char *name = CodeConstName(arg.u.codeConst.index);
    Com_Printf(CON_CHANNEL_ERROR,
               arg.type == MTL_ARG_CODE_PIXEL_CONST
                   ? "Custom update constant (%s, %i) failed to find a pixel mapping match\n"
                   : "Custom update constant (%s, %i) failed to find a vertex mapping match\n",
               name ? name : "unknown", arg.u.codeConst.index);
}

// Material arguments are ordered by the hash of their name, the others by their place. Buffer 1
// with location 32 gives 1 << 16 | 32 = 65568, so the buffer counts before the location.
uint32_t ArgSortKey(const MtlShaderArg &arg)
{
    const bool material = arg.type == MTL_ARG_MATERIAL_VERTEX_CONST || arg.type == MTL_ARG_MATERIAL_PIXEL_SAMPLER ||
                          arg.type == MTL_ARG_MATERIAL_PIXEL_CONST;
    return material ? arg.u.nameHash : (static_cast<uint32_t>(arg.buffer) << 16) | arg.location;
}

// The frequency comes first, so per-primitive, per-object and rare arguments form three runs in
// that order. The counts in the pass can mark those runs only while this stays the first test.
bool PassArgLess(const MtlShaderArg &a, const MtlShaderArg &b)
{
    const int fa = Material_GetArgUpdateFrequency(&a);
    const int fb = Material_GetArgUpdateFrequency(&b);
    if (fa != fb)
        return fa < fb;
    if (a.type != b.type)
        return a.type < b.type;
    return ArgSortKey(a) < ArgSortKey(b);
}

} // namespace

// Per code constant: 0 per primitive, 1 per object, 2 rarely, 3 custom.
const uint8_t g_codeConstUpdateFreq[CONST_SRC_TOTAL_COUNT] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 2, 2, 2, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 3, 3,
    2, 2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 3, 3, 3, 3, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 3, 3, 3, 3, 2, 2, 3, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 2, 2, 2, 2, 1,
    1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 2, 0,
    0, 0, 0,
};

// Gives the static table that statements are matched against, without the names of s_autoConsts.
// Rows of groups are included, so a reader has to follow their members.
const CodeSourceInfo *Material_CodeConstantTable(int *count)
{
    *count = static_cast<int>(sizeof(s_codeConsts) / sizeof(s_codeConsts[0]));
    return s_codeConsts;
}

// Any number outside the table gives an empty string, so the result can be printed without a null
// test.
const char *Material_StreamDestName(int destination)
{
    return destination >= 0 && destination < STREAM_DST_COUNT ? s_streamDestNames[destination] : "";
}

// Fills the table from the bytecode alone: constants and textures first, then the input and output
// streams for the check between the two stages. On failure the table may be partly filled and
// should not be used.
bool Material_BuildShaderParams(const void *code, uint32_t codeSize, ShaderParamTable *table)
{
    // The counts alone mark what is valid in the table, so resetting them is enough to use it
    // again.
    table->count = 0;
    table->inputCount = 0;
    table->outputCount = 0;
    ReflectorRef ref;
    HRESULT hr = D3DReflect(code, codeSize, &ref.reflector);
    if (FAILED(hr) || !ref.reflector) {
        Com_ParsePrintError("Couldn't get reflector: %s (%08x)\n", R_ErrorDescription(hr), static_cast<uint32_t>(hr));
        return false;
    }
    D3D11_SHADER_DESC desc = {};
    hr = ref.reflector->GetDesc(&desc);
    if (FAILED(hr)) {
        Com_ParsePrintError("Couldn't get shader desc: %s (%08x)\n", R_ErrorDescription(hr), static_cast<uint32_t>(hr));
        return false;
    }
    for (uint32_t b = 0; b < desc.ConstantBuffers; ++b) {
        ID3D11ShaderReflectionConstantBuffer *buffer = ref.reflector->GetConstantBufferByIndex(b);
        D3D11_SHADER_BUFFER_DESC bufferDesc = {};
        if (!buffer || FAILED(buffer->GetDesc(&bufferDesc)))
            continue;
        // Reflection's own buffer number is not kept; the name decides the number that goes into
        // the arguments.
        const int bufferIndex = BufferForName(bufferDesc.Name ? bufferDesc.Name : "");
        for (uint32_t v = 0; v < bufferDesc.Variables; ++v) {
            ID3D11ShaderReflectionVariable *variable = buffer->GetVariableByIndex(v);
            D3D11_SHADER_VARIABLE_DESC varDesc = {};
            // Variables the shader does not use get no parameter. They need no binding, and a
            // statement written for one is passed over by ParseStatement.
            if (!variable || FAILED(variable->GetDesc(&varDesc)) || !(varDesc.uFlags & D3D_SVF_USED))
                continue;
            ID3D11ShaderReflectionType *type = variable->GetType();
            D3D11_SHADER_TYPE_DESC typeDesc = {};
            if (!type || FAILED(type->GetDesc(&typeDesc)))
                continue;
            if (!AddVariableParams(table, bufferIndex, varDesc, typeDesc))
                return false;
        }
    }
    if (!AddBoundResources(table, ref.reflector, desc.BoundResources))
        return false;
    for (uint32_t i = 0; i < desc.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC param = {};
        // An empty mask means that no component of the input is read, so the vertex shader need
        // not supply it.
        if (!FAILED(ref.reflector->GetInputParameterDesc(i, &param)) && param.ReadWriteMask)
            AddStream(table->inputs, &table->inputCount, StreamDestForSemantic(param.SemanticName, param.SemanticIndex));
    }
    for (uint32_t i = 0; i < desc.OutputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC param = {};
        // A FOG output has no stream destination and would raise the drop error in
        // StreamDestForSemantic, so it is left out beforehand.
        if (!FAILED(ref.reflector->GetOutputParameterDesc(i, &param)) &&
            I_stricmp(param.SemanticName ? param.SemanticName : "", "FOG"))
            AddStream(table->outputs, &table->outputCount,
                      StreamDestForSemantic(param.SemanticName, param.SemanticIndex));
    }
    return true;
}

// Reads the "{" ... "}" block of one shader, binds the remaining parameters by name and appends
// the sorted, merged arguments to the list. On failure the list's arguments and count stay as they
// were, though technique flags may already have been added.
bool Material_ParseShaderArgs(PassArgList *list, const char **text, const char *shaderName, bool pixelShader,
                              ShaderParamTable *table)
{
    static ShaderArgState s_state; // main thread only; the slot table is large
    ShaderArgState *state = &s_state;
    // The state is static, so the names, slots and count of the shader before must be cleared
    // first.
    std::memset(state, 0, sizeof(*state));
    state->list = list;
    state->shaderName = shaderName;
    state->pixel = pixelShader;
    state->table = table;
    if (!MatchToken(text, "{", 1))
        return false;
    for (;;) {
        char token[MATERIAL_TEXT_MAX_TOKEN];
        I_strlcpy(token, Com_Parse(text), sizeof(token));
        // The text pointer becomes null at the end of the text; without this test a block with no
        // "}" would not end here.
        if (!*text) {
            Com_ParsePrintError("unexpected end-of-file\n");
            return false;
        }
        if (!strcmp(token, "}"))
            break;
        if (IsPlatformPrefix(token)) {
            if (!MatchToken(text, ":", 1))
                return false;
            // A line for another platform is skipped as a whole. After "pc:" the next token is
            // read as the parameter name and the statement goes on as usual.
            if (I_stricmp(token, "pc")) {
                Com_SkipRestOfLine(text);
                continue;
            }
            I_strlcpy(token, Com_Parse(text), sizeof(token));
        }
        if (!ParseStatement(state, text, token))
            return false;
    }
    // Has to wait for the closing brace, as written statements take precedence over names.
    if (!BindAutomatically(state))
        return false;
    // Sorting must come before merging, which compares each argument only with the one kept just
    // before it.
    std::stable_sort(state->args, state->args + state->count, ShaderArgLess);
    const int count = MergeMatrixRows(state->args, state->count);
    memcpy(list->args + list->count, state->args, sizeof(MtlShaderArg) * static_cast<size_t>(count));
    list->count += count;
    return true;
}

// Reflects and parses in one step. The caller owns the table and can keep it for
// Material_CheckPixelInputs.
bool Material_LoadShaderArguments(PassArgList *list, const char **text, const char *shaderName, bool pixelShader,
                                  const GfxShaderLoadDef *loadDef, ShaderParamTable *table)
{
    if (!Material_BuildShaderParams(loadDef->program, loadDef->programSize, table))
        return false;
    return Material_ParseShaderArgs(list, text, shaderName, pixelShader, table);
}

// Sorts arguments into the groups a pass is drawn with. Literal and material arguments fall in the
// default case and are updated rarely. An index outside the known range gives MTL_UPDATE_IGNORE,
// and such an argument is then dropped from the pass.
int Material_GetArgUpdateFrequency(const MtlShaderArg *arg)
{
    switch (arg->type) {
    case MTL_ARG_CODE_VERTEX_CONST:
    case MTL_ARG_CODE_PIXEL_CONST:
        if (arg->u.codeConst.index >= CONST_SRC_TOTAL_COUNT)
            return MTL_UPDATE_IGNORE;
        return g_codeConstUpdateFreq[arg->u.codeConst.index];
    case MTL_ARG_CODE_PIXEL_SAMPLER:
        return arg->u.codeSampler < TEXTURE_SRC_CODE_COUNT ? static_cast<int>(SamplerUpdateFrequency(arg->u.codeSampler))
                                                           : static_cast<int>(MTL_UPDATE_IGNORE);
    default:
        return MTL_UPDATE_RARELY;
    }
}

// Finishes a pass once the arguments of its shaders are in the list. The array it stores holds the
// per-primitive, per-object and rare arguments in this order, with a count for each run. Custom
// arguments are checked and left out, and ignored ones are dropped.
void Material_SetPassArguments(PassArgList *list, MtlPass *pass)
{
    std::stable_sort(list->args, list->args + list->count, PassArgLess);
    int counts[MTL_UPDATE_IGNORE + 1] = {};
    MtlShaderArg kept[MAX_PASS_SHADER_ARGS];
    int keptCount = 0;
    for (int i = 0; i < list->count; ++i) {
        const MtlShaderArg &arg = list->args[i];
        const int freq = Material_GetArgUpdateFrequency(&arg);
        // Custom and ignored arguments are counted as well, which is why the array has a place for
        // MTL_UPDATE_IGNORE; those two counts are not stored.
        ++counts[freq];
        if (freq == MTL_UPDATE_CUSTOM)
            CheckCustomArg(arg, pass);
        else if (freq <= MTL_UPDATE_RARELY)
            kept[keptCount++] = arg;
    }
    pass->argCountPerPrim = static_cast<uint8_t>(counts[MTL_UPDATE_PER_PRIM]);
    pass->argCountPerObject = static_cast<uint8_t>(counts[MTL_UPDATE_PER_OBJECT]);
    pass->argCountRarely = static_cast<uint8_t>(counts[MTL_UPDATE_RARELY]);
    // A pass without kept arguments has a null pointer and three zero counts.
    pass->args = nullptr;
    if (keptCount) {
        // Allocated to the exact number kept, since the local array ends with this call.
        pass->args = static_cast<MtlShaderArg *>(Material_Alloc(static_cast<int>(sizeof(MtlShaderArg)) * keptCount));
        memcpy(pass->args, kept, sizeof(MtlShaderArg) * static_cast<size_t>(keptCount));
    }
}

// Returns one stored copy for each spelling. The hash ignores case but the comparison does not, so
// "colorMap" and "ColorMap" become two entries in the same chain of slots.
const char *Material_RegisterString(const char *name)
{
    const uint32_t hash = R_HashStringNoCase(name, 0);
    int slot = static_cast<int>(hash & (SHADER_STRING_HASH_SIZE - 1));
    while (s_stringHashTable[slot].name) {
        if (s_stringHashTable[slot].hash == hash && !strcmp(s_stringHashTable[slot].name, name))
            return s_stringHashTable[slot].name;
        slot = (slot + 1) & (SHADER_STRING_HASH_SIZE - 1);
    }
    // Checked only for a new name, so names already stored are still found when the table is full.
    if (s_stringCount >= SHADER_STRING_HASH_SIZE - 1)
        Com_Error(ERR_DROP, "More than %i string identifiers used by shaders", SHADER_STRING_HASH_SIZE - 1);
    const int size = static_cast<int>(strlen(name)) + 1;
    char *stored = static_cast<char *>(Hunk_AllocAlign(size, 1, "Material_RegisterString", TRACK_RENDERER_MISC));
    memcpy(stored, name, static_cast<size_t>(size));
    s_stringHashTable[slot] = {hash, stored};
    ++s_stringCount;
    return stored;
}

// Compares the hash alone, so of two spellings that differ in case the one registered first is
// returned. Null when the hash was never registered.
const char *Material_FindStringByHash(uint32_t hash)
{
    int slot = static_cast<int>(hash & (SHADER_STRING_HASH_SIZE - 1));
    while (s_stringHashTable[slot].name) {
        if (s_stringHashTable[slot].hash == hash)
            return s_stringHashTable[slot].name;
        slot = (slot + 1) & (SHADER_STRING_HASH_SIZE - 1);
    }
    return nullptr;
}

// Returns a pooled row with the same four floats, adding one if needed. The bytes are compared, so
// 0.0 and -0.0 are two literals. The argument must point to four floats.
const float *Material_RegisterLiteral(const float *literal)
{
    for (int i = 0; i < s_literalCount; ++i) {
        if (!memcmp(s_literals[i], literal, sizeof(s_literals[i])))
            return s_literals[i];
    }
    if (s_literalCount >= SHADER_LITERAL_COUNT)
        Com_Error(ERR_DROP, "more than %i shader literals used", SHADER_LITERAL_COUNT);
    memcpy(s_literals[s_literalCount], literal, sizeof(s_literals[0]));
    return s_literals[s_literalCount++];
}

// Each stream the pixel shader reads must be written by the vertex shader. The loop goes on after
// a failure, so one call reports all missing inputs.
bool Material_CheckPixelInputs(const ShaderParamTable *vertexShader, const ShaderParamTable *pixelShader)
{
    bool ok = true;
    for (int i = 0; i < pixelShader->inputCount; ++i) {
        const uint8_t input = pixelShader->inputs[i];
        bool found = false;
        for (int o = 0; o < vertexShader->outputCount && !found; ++o) {
            const uint8_t output = vertexShader->outputs[o];
            // The two colours count as one for this test: an input color[1] is satisfied by an
            // output color[0].
            found = output == input || ((input == 2 || input == 3) && (output == 2 || output == 3));
        }
        if (!found) {
            Com_ParsePrintError("Pixel shader input '%s' doesn't have a corresponding vertex shader output.\n",
                                Material_StreamDestName(input));
            ok = false;
        }
    }
    return ok;
}

// Forgets all literals and names at once. The names lie on the hunk, so this must happen before
// the table is used again after that memory is cleared. Arguments that still point to a pooled
// literal would read zeros and later some other literal.
void Material_ResetArgTables()
{
    std::memset(s_literals, 0, sizeof(s_literals));
    s_literalCount = 0;
    std::memset(s_stringHashTable, 0, sizeof(s_stringHashTable));
    s_stringCount = 0;
}

// The counterpart of CodeConstName for samplers, except that an unknown index gives an empty
// string and not null. Written source names come first, so 18 gives "floatZ"; an index known only
// to s_autoSamplers, such as 3, gives "modelLightingSampler".
const char *Material_CodeSamplerName(int index)
{
    for (const CodeSourceInfo &row : s_codeSamplers) {
        // The groups "lightmap" and "light" carry a filler index of 0, so they are told apart from
        // sampler 0, "black", by their members.
        if (!row.members && row.index == index)
            return row.name;
        for (int m = 0; m < row.memberCount; ++m) {
            if (row.members[m].index == index)
                return row.members[m].name;
        }
    }
    for (const CodeSourceInfo &row : s_autoSamplers) {
        if (row.index == index)
            return row.name;
    }
    return "";
}
