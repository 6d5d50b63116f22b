#pragma once
// Technique sets, techniques and passes read from the "vorm3" text files, and the vertex stream
// mappings of passes with their shared vertex declarations.
#include <cstdint>

#include "gfx_d3d/r_material.h"

struct MaterialStateMap;

enum : int {
    TECHNIQUE_HASH_SIZE = 16384,
    TECHNIQUE_MAX_PASSES = 4,
    MTL_VERTEX_DECL_HASH_SIZE = 64,
    MTL_MAX_VERTEX_MAPPINGS = 16,
    STREAM_SRC_COUNT = 11,
    MTL_VERTEX_FORMAT_COUNT = 20,
};

// Technique flags the loaders set.
enum : uint16_t {
    TECHNIQUE_FLAG_ZPREPASS = 0x4,
    TECHNIQUE_FLAG_EXTRA_STREAMS = 0x8,
    TECHNIQUE_FLAG_USES_DEPTH = 0x80,
    TECHNIQUE_FLAG_PREPASS_CLASS_3 = 0x400,
};

// The vertex stream tables, for memory tracking.
void Material_RegisterStreamTables();

// The set named with its type prefix, from "vorm3/techsets/<name without prefix>.techset".
MaterialTechniqueSet *Material_LoadTechniqueSet(const char *name);
// The same from text already read (path names it in messages).
MaterialTechniqueSet *Material_LoadTechniqueSetFromText(const char *name, const char *path, const char *text);
MaterialTechnique *Material_RegisterTechnique(const char *name, int materialType);
MaterialTechnique *Material_LoadTechnique(const char *name, int materialType);
bool Material_LoadPass(const char **text, MtlPass *pass, MaterialStateMap **stateMap, int materialType,
                       uint16_t *techFlags);
// The state map of each pass, stored right behind the technique's passes.
MaterialStateMap **Material_GetTechniqueStateMaps(MaterialTechnique *technique);
// The technique type a label (with its quotes) names, -1 for none; enabled tells whether it assigns.
int Material_TechniqueTypeForLabel(const char *label, bool *enabled);

struct ShaderParamTable;
bool Material_ParseVertexMapping(const char **text, const ShaderParamTable *vertexShaderParams, MtlPass *pass);
MtlVertexDecl *Material_FindVertexDecl(const uint8_t *routing, int pairCount, bool *found);
void Material_CreateVertexDeclLayouts(MtlPass *pass);
void Material_ResetTechniques();
