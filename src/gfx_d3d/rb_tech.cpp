/*
 * Chooses the material and technique a draw surface is drawn with and records them in the command
 * buffer state. Both setup functions pass the list's base type through R_GetLitTechniqueType,
 * which turns the lit type into a specific one by surface type and primary light, then look the
 * result up in the material's technique set. A false result means the surface is not to be drawn.
 * gfxLitTechniques has to be filled before lit lists are set up.
 */
#include "gfx_d3d/rb_tech.h"

#include <cmath>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/rb_shadow_light.h"
#include "qcommon/com_print.h"

GfxLitTechniqueTable gfxLitTechniques;

namespace {

// Indexed by technique type, so the order has to follow the enumeration. The closing name is what
// lets R_TechniqueTypeName accept TECHNIQUE_TOTAL_COUNT itself.
const char *const kTechniqueNames[TECHNIQUE_TOTAL_COUNT + 1] = {
    "TECHNIQUE_DEPTH_PREPASS",
    "TECHNIQUE_BUILD_SHADOWMAP_DEPTH",
    "TECHNIQUE_UNLIT",
    "TECHNIQUE_EMISSIVE",
    "TECHNIQUE_LIT",
    "TECHNIQUE_LIT_SUN",
    "TECHNIQUE_LIT_SUN_SHADOW",
    "TECHNIQUE_LIT_SPOT",
    "TECHNIQUE_LIT_SPOT_SHADOW",
    "TECHNIQUE_LIT_SPOT_SQUARE",
    "TECHNIQUE_LIT_SPOT_SQUARE_SHADOW",
    "TECHNIQUE_LIT_SPOT_ROUND",
    "TECHNIQUE_LIT_SPOT_ROUND_SHADOW",
    "TECHNIQUE_LIT_OMNI",
    "TECHNIQUE_LIT_OMNI_SHADOW",
    "TECHNIQUE_LIT_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SUN_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SUN_SHADOW_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SPOT_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SPOT_SHADOW_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SPOT_SQUARE_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SPOT_SQUARE_SHADOW_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SPOT_ROUND_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_SPOT_ROUND_SHADOW_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_OMNI_DLIGHT_GLIGHT",
    "TECHNIQUE_LIT_OMNI_SHADOW_DLIGHT_GLIGHT",
    "TECHNIQUE_LIGHT_SPOT",
    "TECHNIQUE_LIGHT_OMNI",
    "TECHNIQUE_FAKELIGHT_NORMAL",
    "TECHNIQUE_FAKELIGHT_VIEW",
    "TECHNIQUE_SUNLIGHT_PREVIEW",
    "TECHNIQUE_CASE_TEXTURE",
    "TECHNIQUE_WIREFRAME_SOLID",
    "TECHNIQUE_WIREFRAME_SHADED",
    "TECHNIQUE_DEBUG_BUMPMAP",
    "TECHNIQUE_DEBUG_PERFORMANCE",
    "TECHNIQUE_COUNT",
};

constexpr uint32_t kNoPenetrateGameFlag = 1u << 7;

const Material *SortedMaterial(uint32_t sortedIndex)
{
    // An index at or past materialCount gives null, so callers have to test the result.
    return static_cast<int>(sortedIndex) < rgp.materialCount ? rgp.sortedMaterials[sortedIndex] : nullptr;
}

// Prepass class 0 (a z-prepass technique on a back-face culled material) draws depth with the
// renderer's shared material, so a depth batch may span materials.
const Material *DepthMaterial(GfxDrawSurf drawSurf)
{
    const Material *material = SortedMaterial(DrawSurf_Get(drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX));
    if (!material || DrawSurf_Get(drawSurf, DRAWSURF_PREPASS) != 0)
        return material;
    const Material *shared = RB_GetMaterial("depthprepass");
    // Falls back to the surface's own material when the shared one can't be had.
    return shared ? shared : material;
}

void WarnMissingTechnique(const Material *material, int techType)
{
    R_WarnOncePerFrame(R_WARN_MISSING_LOD, material->info.name, R_TechniqueTypeName(techType), techType,
                       "TECHNIQUE_NONE", static_cast<int>(TECHNIQUE_NONE));
}

const MaterialTechnique *TechniqueOf(const Material *material, int techType)
{
    if (!material->techniqueSet || techType < 0 || techType >= TECHNIQUE_COUNT)
        return nullptr;
    return material->techniqueSet->techniques[techType];
}

bool ShowsPenetration(const GfxCmdBufSourceState *source, const Material *material, int techType)
{
    const int mode = r_showPenetration ? Dvar_GetInt(r_showPenetration) : 0;
    // Types up to unlit are left out, since the highlight itself is the unlit technique.
    if (!mode || techType <= TECHNIQUE_UNLIT)
        return false;
    const bool noPenetrate = (material->info.gameFlags & kNoPenetrateGameFlag) != 0;
    if (!((mode == 1 && !noPenetrate) || (mode == 2 && noPenetrate)))
        return false;
    // Blinks the highlight: the fraction of five times the scene time is under 0.5 for half of
    // each cycle. A time of 0.26 gives 1.3 and shows it; 0.34 gives 1.7 and doesn't.
    const float t = 5.0f * source->sceneDef.floatTime;
    return t - std::floor(t) < 0.5f;
}

// The material of the surface and its technique of the type; false without one.
bool SetMaterialAndTechnique(GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxDrawSurf drawSurf, int techType)
{
    const Material *material = SortedMaterial(DrawSurf_Get(drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX));
    if (!material)
        return false;
    if (!material->techniqueSet) {
        Com_PrintError(CON_CHANNEL_GFX,
                       "material '%s' missing techset. If you are building fastfile, check Launcher for error "
                       "messages.\n",
                       material->info.name);
        return false;
    }
    // The second pass serves the penetration display, which swaps the type for unlit and looks the
    // technique up again. The test for pass 0 keeps it from swapping twice.
    for (int pass = 0; pass < 2; ++pass) {
        const MaterialTechnique *technique = TechniqueOf(material, techType);
        // Written before the checks, so a false return can leave a new material and a null
        // technique in the state. techType changes on success only.
        state->material = material;
        state->technique = technique;
        if (!technique) {
            WarnMissingTechnique(material, techType);
            return false;
        }
        if (pass == 0 && ShowsPenetration(source, material, techType)) {
            techType = TECHNIQUE_UNLIT;
            continue;
        }
        if ((technique->flags & 0x2) || (material->info.gameFlags & 0x8))
            return false;
        break;
    }
    state->techType = techType;
    return true;
}

} // namespace

const char *R_TechniqueTypeName(int techType)
{
    if (techType == TECHNIQUE_NONE)
        return "TECHNIQUE_NONE";
    // Out of range gives an empty string, not null, so the result can go straight into a message.
    if (techType < 0 || techType > TECHNIQUE_TOTAL_COUNT)
        return "";
    return kTechniqueNames[techType];
}

// By the name table, the even types 6 to 14 are shadowed forms and the type just below each is the
// same light without shadow. The DLIGHT_GLIGHT forms come back unchanged, so this has to run
// before their step is added: 6 becomes 5, but 17 stays 17.
int R_UnshadowedTechniqueType(int techType)
{
    switch (techType) {
    case 6:
        return 5;
    case 8:
        return 7;
    case 10:
        return 9;
    case 12:
        return 11;
    case 14:
        return 13;
    default:
        return techType;
    }
}

int R_GetLitTechniqueType(int baseTechType, GfxCmdBufSourceState *, GfxCmdBufState *state,
                          const GfxDrawSurfListInfo *info, GfxDrawSurf drawSurf)
{
    if (baseTechType != TECHNIQUE_LIT)
        return baseTechType;
    const uint32_t light = DrawSurf_Get(drawSurf, DRAWSURF_PRIMARY_LIGHT_INDEX);
    const int lightCount = gfxLitTechniques.shadowableLightCount;
    if (static_cast<int>(light) >= lightCount) {
        const Material *material = SortedMaterial(DrawSurf_Get(drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX));
        Com_PrintError(CON_CHANNEL_GFX,
                       "invalid drawSurf.fields.primaryLightIndex %d doesn't index [0,%d). material \"%s\" surfType "
                       "%d\n",
                       static_cast<int>(light), lightCount, material ? material->info.name : "noname",
                       static_cast<int>(DrawSurf_Get(drawSurf, DRAWSURF_SURF_TYPE)));
    }
    int type = gfxLitTechniques.litTechType[DrawSurf_Get(drawSurf, DRAWSURF_SURF_TYPE)][light];
    if (info->noShadow)
        type = R_UnshadowedTechniqueType(type);
    const uint32_t flags = DrawSurf_Get(drawSurf, DRAWSURF_SPOT_LIGHT_MASK);
    // A non-zero mask moves the type to its DLIGHT_GLIGHT form, the same distance down the name
    // table for each: 6 becomes 17. The two low bits are sent as vertex constants in swapped
    // order, so a mask of 1 sends {0, 1} and a mask of 2 sends {1, 0}.
    if (type >= TECHNIQUE_LIT && type <= TECHNIQUE_LIT_OMNI_SHADOW && flags) {
        const int32_t words[2] = {static_cast<int32_t>((flags >> 1) & 1), static_cast<int32_t>(flags & 1)};
        R_SetVertexConstants(state, 3, 176, words, sizeof(words));
        return type + TECHNIQUE_DLIGHT_GLIGHT_STEP;
    }
    return type;
}

bool R_SetupMaterialForDrawSurf(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                const GfxDrawSurfListInfo *info, GfxDrawSurf drawSurf)
{
    const int techType = R_GetLitTechniqueType(info->baseTechType, source, state, info, drawSurf);
    if (info->baseTechType == TECHNIQUE_DEPTH_PREPASS || info->baseTechType == TECHNIQUE_BUILD_SHADOWMAP_DEPTH) {
        const Material *material = DepthMaterial(drawSurf);
        if (!material)
            return false;
        const MaterialTechnique *technique = TechniqueOf(material, techType);
        // Stricter and quieter than SetMaterialAndTechnique: either of the two low flag bits
        // rejects the surface, a missing technique gives no warning, and the state is written
        // after the checks.
        if (!technique || (technique->flags & 0x3))
            return false;
        state->material = material;
        state->technique = technique;
        state->techType = techType;
        R_ApplyDrawSurfShaderConstantSet(source, drawSurf);
        return true;
    }
    if (info->baseTechType == TECHNIQUE_LIT)
        R_SetShadowableLight(source, DrawSurf_Get(drawSurf, DRAWSURF_PRIMARY_LIGHT_INDEX), info->viewInfo);
    if (!SetMaterialAndTechnique(source, state, drawSurf, techType))
        return false;
    R_ApplyDrawSurfShaderConstantSet(source, drawSurf);
    return true;
}

bool R_SetupStaticModelMaterialForDrawSurf(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                           const GfxDrawSurfListInfo *info, GfxDrawSurf drawSurf)
{
    // Static models are set up for these three base types alone. The primary light is set for each
    // of them, unlit included, and no shader constant set is applied here as it is in
    // R_SetupMaterialForDrawSurf.
    if (info->baseTechType != TECHNIQUE_LIT && info->baseTechType != TECHNIQUE_UNLIT &&
        info->baseTechType != TECHNIQUE_DEBUG_BUMPMAP)
        return false;
    R_SetShadowableLight(source, DrawSurf_Get(drawSurf, DRAWSURF_PRIMARY_LIGHT_INDEX), info->viewInfo);
    const int techType = R_GetLitTechniqueType(info->baseTechType, source, state, info, drawSurf);
    return SetMaterialAndTechnique(source, state, drawSurf, techType);
}
