#pragma once
// Per-object values for up to seven named code constants (a weapon, a model in a menu). The
// client game owns the set and maps names to slots; setters only write slots already in use.
#include <cstdint>

enum : int {
    GFX_SHADER_CONSTANT_SET_SLOTS = 7,
};

struct GfxShaderConstantSet {
    float values[GFX_SHADER_CONSTANT_SET_SLOTS][4];
    uint8_t constants[GFX_SHADER_CONSTANT_SET_SLOTS];
    uint8_t usedMask;
};
static_assert(sizeof(GfxShaderConstantSet) == 120);

void R_ShaderConstantSetClear(GfxShaderConstantSet *set);
bool R_ShaderConstantSetIsUsed(const GfxShaderConstantSet *set);
void R_ShaderConstantSetCopy(const GfxShaderConstantSet *from, GfxShaderConstantSet *to);
// The first used slot holding the code constant of that name; -1 when none or the name is unknown.
int R_ShaderConstantSetFindIndex(const GfxShaderConstantSet *set, const char *name);
bool R_ShaderConstantSetSetVector(GfxShaderConstantSet *set, int slot, const float value[4]);
bool R_ShaderConstantSetSetFloat4(GfxShaderConstantSet *set, int slot, float x, float y, float z, float w);
bool R_ShaderConstantSetSetX(GfxShaderConstantSet *set, int slot, float value);
bool R_ShaderConstantSetSetY(GfxShaderConstantSet *set, int slot, float value);
bool R_ShaderConstantSetSetZ(GfxShaderConstantSet *set, int slot, float value);
bool R_ShaderConstantSetSetW(GfxShaderConstantSet *set, int slot, float value);
