#pragma once
// What the live updates of the level and asset editors ask of the renderer: the world's static
// models and coronas, the models it has loaded, and the constants of its materials. The
// dedicated server loads no render world and no material, so those lists are empty; models are
// the ones the model precache holds.
#include <cstdint>

#include "gfx_d3d/r_material.h"

struct XModel;

// Where the world places one static model.
struct GfxStaticModelPlacement {
    float origin[3];
    float axis[3][3];
    float scale;
};

// One light corona of the world.
struct GfxLightCorona {
    float origin[3];
    float radius;
    float color[3];
    float intensity;
};

int R_GetWorldStaticModelCount();
GfxStaticModelPlacement *R_GetWorldStaticModelPlacement(int index);
XModel *R_GetWorldStaticModel(int index);
int R_GetWorldCoronaCount();
GfxLightCorona *R_GetWorldCorona(int index);

// The static model of the world with that name (exact), null when none.
XModel *R_FindWorldStaticModel(const char *name);
// An already loaded model of that name, null when none; nothing is loaded for the lookup.
XModel *R_FindLoadedModel(const char *name);

// The material's constant table and its length.
MtlConstantEntry *R_GetMaterialConstants(Material *material, int *count);
// The hash that constant tables key their names with.
uint32_t R_HashMaterialConstantName(const char *name);
