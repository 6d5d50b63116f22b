#pragma once
// The world loaders that only copy map records into s_world (coronas, the five volume kinds
// with their planes, occluders, sky grid volumes, outdoor bounds, the light grid's row bytes,
// portal vertices and the two extra words), and the per-world arrays of the front end.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    GFX_LUMP_OUTDOOR_BOUNDS = 80,
    GFX_LUMP_EXTRA_WORDS = 84,
    GFX_VIS_DATA_ROUND = 128,
    GFX_SCENE_ENT_CELL_BYTES = 2048,
    GFX_PRIMARY_LIGHT_ENTITY_SLOTS = 8192,
};

// Where each kind of volume and its planes live among the world's spans.
enum GfxWorldSpanIndex : int {
    GFX_SPAN_CORONAS = 0,
    GFX_SPAN_SHADOW_MAP_VOLUMES = 1,
    GFX_SPAN_EXPOSURE_VOLUMES = 3,
    GFX_SPAN_WORLD_FOG_VOLUMES = 5,
    GFX_SPAN_WORLD_FOG_MODIFIER_VOLUMES = 7,
    GFX_SPAN_LUT_VOLUMES = 9,
};

void R_LoadCoronas();
void R_LoadShadowMapVolumes();
void R_LoadExposureVolumes();
void R_LoadWorldFogVolumes();
void R_LoadWorldFogModifierVolumes();
void R_LoadLutVolumes();
void R_LoadOccluders();
void R_LoadSkyGridVolumes(uint32_t bspVersion);
void R_LoadPortalVerts();
void R_LoadLightGridRowData();
void R_LoadExtraLumpWords(uint32_t bspVersion);
void R_LoadOutdoorBounds();
// Zeroed hunk memory of the world, null for no bytes; a drop when the map asks too much.
void *R_WorldHunkAlloc(uint64_t bytes, const char *label, int alignment = 32);
// The key/value pairs of the text's first entity, tokens cut to 2048 characters ('{' is
// skipped, '}' or the end stops); the text after that entity, null at the end.
const char *R_ParseFirstEntity(const char *text, const char *session,
                               const std::function<void(const char *key, const char *value)> &pair);
// The map name after its last '/' or '\\', cut to 63 characters, without its extension.
void R_GetWorldBaseName(const char *name, char *out, size_t size);
// The image a world loader fills from the map: the one of that name, else a new one.
GfxImage *R_AllocWorldImage(const char *name);
// The visibility, shadow and dynamic-entity arrays sized for the loaded world.
void R_InitDynamicData();
void R_AllocPrimaryLightBuffers();
