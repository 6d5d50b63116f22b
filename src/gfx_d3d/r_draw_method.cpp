#include "gfx_d3d/r_draw_method.h"

#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_tech.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

namespace {

// The standard lit technique of each light column (light type, + 5 when shadowed).
constexpr uint8_t kStandardColumns[GFX_DRAW_METHOD_LIGHT_COLUMNS] = {
    TECHNIQUE_LIT,
    TECHNIQUE_LIT_SUN,
    TECHNIQUE_LIT_SPOT,
    9,  // TECHNIQUE_LIT_SPOT_SQUARE
    11, // TECHNIQUE_LIT_SPOT_ROUND
    13, // TECHNIQUE_LIT_OMNI
    TECHNIQUE_LIT_SUN_SHADOW,
    8,  // TECHNIQUE_LIT_SPOT_SHADOW
    10, // TECHNIQUE_LIT_SPOT_SQUARE_SHADOW
    12, // TECHNIQUE_LIT_SPOT_ROUND_SHADOW
    TECHNIQUE_LIT_OMNI_SHADOW,
};

// Stages whose surfaces take no shadowed sun, and stages with no lit technique at all.
constexpr bool IsUnshadowedSunStage(int stage)
{
    return stage == 1 || stage == 2 || stage == 7 || stage == 10;
}

constexpr bool IsUnlitStage(int stage)
{
    return stage == 11 || stage == 13;
}

// The standard method: the standard lit technique of each column in every lit stage.
constexpr GfxDrawMethod StandardDrawMethod(int drawScene)
{
    GfxDrawMethod method{};
    method.drawScene = drawScene;
    method.baseTechType = TECHNIQUE_LIT;
    method.emissiveTechType = TECHNIQUE_EMISSIVE;
    for (int stage = 0; stage < GFX_DRAW_METHOD_STAGES; ++stage) {
        for (int column = 0; column < GFX_DRAW_METHOD_LIGHT_COLUMNS; ++column)
            method.litTechType[stage][column] = IsUnlitStage(stage) ? uint8_t(TECHNIQUE_NONE) : kStandardColumns[column];
        if (!IsUnlitStage(stage) && IsUnshadowedSunStage(stage))
            method.litTechType[stage][int(GFX_LIGHT_TYPE_DIR) + int(GFX_DRAW_METHOD_SHADOW_COLUMN)] = TECHNIQUE_LIT_SUN;
    }
    return method;
}

void FillAll(uint8_t techType)
{
    gfxDrawMethod.baseTechType = techType;
    gfxDrawMethod.emissiveTechType = techType;
    std::memset(gfxDrawMethod.litTechType, techType, sizeof(gfxDrawMethod.litTechType));
}

} // namespace

// What the dvars' defaults give, so that surfaces added before the start-up's update find their
// techniques.
GfxDrawMethod gfxDrawMethod = StandardDrawMethod(GFX_DRAW_SCENE_STANDARD);

void R_UpdateDrawMethod()
{
    if (Dvar_GetBool(r_fullbright)) {
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_FULLBRIGHT;
        FillAll(TECHNIQUE_UNLIT);
        return;
    }
    if (Dvar_GetInt(r_debugShader) != 0) {
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_DEBUGSHADER;
        FillAll(TECHNIQUE_DEBUG_BUMPMAP);
        return;
    }
    gfxDrawMethod = StandardDrawMethod(Dvar_GetInt(r_debugPerformance) != 0 ? GFX_DRAW_SCENE_DEBUGSHADER
                                                                           : GFX_DRAW_SCENE_STANDARD);
}

void R_CheckDrawMethodDvars()
{
    if (!r_fullbright->modified && !r_debugShader->modified && !r_debugPerformance->modified)
        return;
    // Without a device there is no render thread to wait for.
    if (dx.device)
        R_SyncRenderThread();
    Dvar_ClearModified(r_fullbright);
    Dvar_ClearModified(r_debugShader);
    Dvar_ClearModified(r_debugPerformance);
    R_UpdateDrawMethod();
}

int R_LitTechniqueForLight(int stage, int lightType, bool shadowed)
{
    ASSERT(stage >= 0 && stage < GFX_DRAW_METHOD_STAGES);
    ASSERT(lightType >= 0 && lightType <= GFX_LIGHT_TYPE_OMNI);
    const int column = lightType + (shadowed && lightType != GFX_LIGHT_TYPE_NONE ? GFX_DRAW_METHOD_SHADOW_COLUMN : 0);
    return gfxDrawMethod.litTechType[stage][column];
}

void R_SetShadowableLightTechTypes()
{
    const GfxBackEndData *data = frontEndDataOut;
    const int count = data->shadowableLightCount;
    ASSERT(count >= 0 && count <= GFX_SHADOWABLE_LIGHT_COUNT);
    gfxLitTechniques.shadowableLightCount = count;
    static_assert(int(GFX_DRAW_METHOD_STAGES) <= int(SF_TYPE_COUNT));
    for (int light = 0; light < count; ++light) {
        // A light type the table has no column for is drawn as no light.
        int type = data->shadowableLights[light].type;
        if (type > GFX_LIGHT_TYPE_OMNI)
            type = GFX_LIGHT_TYPE_NONE;
        const bool shadowed = data->shadowableLightHasShadowMap[light] != 0;
        for (int stage = 0; stage < GFX_DRAW_METHOD_STAGES; ++stage)
            gfxLitTechniques.litTechType[stage][light] = static_cast<uint8_t>(R_LitTechniqueForLight(stage, type, shadowed));
    }
}
