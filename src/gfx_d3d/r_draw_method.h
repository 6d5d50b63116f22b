#pragma once
// The draw method: which technique of a material draws each surface, by draw-surface stage,
// light type and shadowing, and the debug modes that replace the whole set.
#include <cstdint>

enum : int {
    GFX_DRAW_SCENE_NONE = 0,
    GFX_DRAW_SCENE_FULLBRIGHT = 1,
    GFX_DRAW_SCENE_DEBUGSHADER = 2,
    GFX_DRAW_SCENE_STANDARD = 3,
    GFX_DRAW_METHOD_STAGES = 16,
    GFX_DRAW_METHOD_LIGHT_COLUMNS = 11,
    GFX_DRAW_METHOD_SHADOW_COLUMN = 5, // added to a light type when the light casts a shadow
};

struct GfxDrawMethod {
    int drawScene;
    uint8_t baseTechType;
    uint8_t emissiveTechType;
    uint8_t litTechType[GFX_DRAW_METHOD_STAGES][GFX_DRAW_METHOD_LIGHT_COLUMNS];
};
extern GfxDrawMethod gfxDrawMethod;

void R_UpdateDrawMethod();
// The frame's check: a new draw method when r_fullbright, r_debugShader or r_debugPerformance
// changed, clearing their marks.
void R_CheckDrawMethodDvars();
// The lit technique of a stage for a light type, shadowed or not.
int R_LitTechniqueForLight(int stage, int lightType, bool shadowed);
// The frame's per-light technique table from the shadowable lights and which hold a shadow map.
void R_SetShadowableLightTechTypes();
