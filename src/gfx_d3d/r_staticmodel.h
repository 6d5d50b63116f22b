#pragma once
// The world's static models: the map's "misc_model" entities with their baked lighting records,
// ordered for drawing, chosen reflection probes, and listed in the trees of the cells they touch.
// Every value from the map is checked before it is used; a bad one drops the load.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    GFX_MAX_STATIC_MODELS = 16384,
    GFX_MAX_SPAWN_VARS = 64,
    GFX_STATIC_MODEL_LIGHTING_VERSION = 52,
    GFX_STATIC_MODEL_LIGHTING_SIZE = 24,
    // Leaves with this many static models are split into groups.
    GFX_AABB_SPLIT_MODELS = 8,
    // Draw keys hold five bits of a static model's probe.
    GFX_STATIC_MODEL_PROBE_LIMIT = 32,
    GFX_STATIC_MODEL_NO_SHADOW = 0x01,
};

struct GfxSpawnPair {
    const char *key;
    const char *value;
};

// Pairs 1..count-1 are searched for the key, ignoring case; a missing key or value gives the
// default.
float R_GetEntityKeyFloat(int pairCount, const char *key, float defaultValue, const GfxSpawnPair *pairs);
int R_GetEntityKeyInt(int pairCount, const char *key, int defaultValue, const GfxSpawnPair *pairs);
// "%f %f %f" into out (cleared first); false when the default text was used.
bool R_GetEntityKeyVec3(float *out, const char *key, const char *defaultText, const GfxSpawnPair *pairs,
                        int pairCount);

void R_LoadEntities();
void R_LoadStaticModelLighting(uint32_t bspVersion);
void R_SetStaticModelsLightmapData();
void R_AssignStaticModelReflectionProbes();
int R_ChooseStaticModelReflectionProbe(const float *point, const GfxWorld *world);
// Orders the static models for drawing, lists them in the cells' trees and splits crowded leaves;
// every cell's tree then goes into one block.
void R_PostLoadEntities();

enum : int {
    STATIC_MODEL_NAME_SIZE = 1024,
};

// The name to load for a placed model of that smid: "mlv/" before it for an smid the
// vertex-lighting table holds, else the model name as written. Nothing fills that table, so every
// model keeps its name.
void R_GetStaticModelName(char *out, int size, const char *modelName, int smid);
