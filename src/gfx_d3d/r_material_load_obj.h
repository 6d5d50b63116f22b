#pragma once
// Material files ("materials/<name>", a packed little-endian layout), the building of run-time
// materials and layered world materials from them, and the total order of materials.
#include <cstdint>

#include "gfx_d3d/r_material.h"

enum : int {
    MTL_TYPE_DEFAULT = 0,
    MTL_TYPE_MODEL = 1,
    MTL_TYPE_MODEL_CHARACTER = 2, // "mc/"
    MTL_TYPE_COUNT = 8,
    MATERIAL_FILE_HEADER_SIZE = 0x48,
    MATERIAL_FILE_TEXTURE_SIZE = 12,
    MATERIAL_FILE_CONSTANT_SIZE = 20,
    MATERIAL_TEXTURE_SEMANTIC_NONE = 28,
    MATERIAL_MAX_LAYERS = 4,
    CAMERA_REGION_EMISSIVE_FX = 5,
    CAMERA_REGION_NONE = 10,
};

int Material_GetTypeFromName(const char *name);
int Material_GetTypeFromTechniqueSetName(const char *name);
const char *Material_GetTypePrefix(int type);
const char *Material_GetTechniqueSetPrefix(int type);
// The material built from its file (or from its layers for a name starting with '*'); null with
// a printed message when it cannot be.
Material *Material_Load(const char *name, int imageTrack);
// Builds the material of one file's bytes; name is the requested name without type prefix.
Material *Material_LoadFromFileData(int imageTrack, int type, const uint8_t *data, int size, const char *name);
Material *Material_LoadLayered(const char *name, int imageTrack);
// The technique-set name of a layered material from its layers' technique-set names, and the
// world vertex format of that set; false when a layer's set has no layered form.
bool Material_LayeredTechniqueSetName(const char *const *layerSets, int layerCount, char *out, int outSize,
                                      int *worldVertFormat);
int Material_GetPrepassClass(const Material *material);
int Material_CompareTechniquePresence(const Material *a, const Material *b);
MaterialTechniqueSet *Material_GetTechniqueSet(const Material *material);
MaterialTechnique *Material_GetTechnique(const Material *material, int techniqueType);
