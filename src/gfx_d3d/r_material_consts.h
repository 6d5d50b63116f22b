#pragma once
// The code constants game code sets per object by name, the comparison of the pixel constants two
// materials feed one technique, and the choice of a precompiled vertex-shader variant for a pass.
#include <cstdint>

#include "gfx_d3d/r_material.h"

enum : int {
    SCRIPTABLE_CONSTANT_COUNT = 23,
    VERTEX_SHADER_NONE = 0,
};

bool R_GetScriptableConstantByName(const char *name, int *index);
bool R_GetScriptableConstantByHash(uint32_t hash, int *index);
const char *R_GetScriptableConstantName(int index);
int R_GetCodeConstantIndexScriptVector0();
int R_GetCodeConstantIndexScriptVector1();
int R_GetCodeConstantIndexScriptVector2();
int R_GetCodeConstantIndexScriptVector3();
int R_GetCodeConstantIndexCameraLook();
int R_GetCodeConstantIndexCameraUp();
// Negative, 0 or positive: the order of two materials by the pixel constants of one technique.
int Material_CompareTechniqueConstants(const Material *m0, const Material *m1, int techniqueType);
void Material_SetPrecompiledIndex(MtlPass *pass);
void R_ResetScriptableConstants();
