#pragma once
// Shader parameters and argument binding: the parameter table a shader's reflection gives, the
// argument block of a technique file that binds each parameter to a literal, a code constant, a
// code sampler or a material value, automatic binding by name, and the pass's argument list
// sorted by how often each argument changes.
#include <cstdint>

#include "gfx_d3d/r_material.h"

enum : int {
    R_MAX_CBUFFERS = 4,
    R_MAX_CBUFFER_SIZE = 2448,
    CONST_SRC_CODE_COUNT_FLOAT4 = 211,
    CONST_SRC_FIRST_CODE_MATRIX = 211,
    CONST_SRC_TOTAL_COUNT = 243,
    TEXTURE_SRC_CODE_COUNT = 55,
    CUSTOM_SAMPLER_COUNT = 2,
    MAX_SHADER_PARAMS = 512,
    MAX_PASS_SHADER_ARGS = 128,
    SHADER_LITERAL_COUNT = 32,
    SHADER_STRING_HASH_SIZE = 1024,
    STREAM_DST_COUNT = 20,
    SHADER_PARAM_NAME_SIZE = 64,
};

enum : int {
    MTL_UPDATE_PER_PRIM = 0,
    MTL_UPDATE_PER_OBJECT = 1,
    MTL_UPDATE_RARELY = 2,
    MTL_UPDATE_CUSTOM = 3,
    MTL_UPDATE_IGNORE = 4,
};

enum : uint8_t {
    SHADER_PARAM_CONSTANT = 0,
    SHADER_PARAM_TEXTURE_2D = 1,
    SHADER_PARAM_TEXTURE_3D = 2,
    SHADER_PARAM_TEXTURE_CUBE = 3,
    SHADER_PARAM_TEXTURE_1D = 4,
};

struct ShaderParam {
    uint8_t kind;
    char name[SHADER_PARAM_NAME_SIZE];
    uint16_t rowIndex;
    uint16_t location; // byte offset, or texture index | sampler index << 8
    uint16_t size;
    uint16_t buffer;
    uint8_t columnMajor;
    uint8_t assigned;
};

// A shader's parameters and its input and output stream destinations.
struct ShaderParamTable {
    ShaderParam params[MAX_SHADER_PARAMS];
    int count;
    uint8_t inputs[STREAM_DST_COUNT];
    int inputCount;
    uint8_t outputs[STREAM_DST_COUNT];
    int outputCount;
};

// The arguments of a pass while it is read, and what they tell the technique.
struct PassArgList {
    MtlShaderArg args[MAX_PASS_SHADER_ARGS];
    int count;
    uint16_t techFlags;
};

// A code constant or sampler name with its source index; a group has members, an array a count.
struct CodeSourceInfo {
    const char *name;
    int index;
    const CodeSourceInfo *members;
    int memberCount;
    int arrayCount;
};

extern const uint8_t g_codeConstUpdateFreq[CONST_SRC_TOTAL_COUNT];

// The "constant" name table (for the scriptable constants).
const CodeSourceInfo *Material_CodeConstantTable(int *count);
const char *Material_StreamDestName(int destination);
// The name of a code texture; "" for an index no sampler names.
const char *Material_CodeSamplerName(int index);

bool Material_BuildShaderParams(const void *code, uint32_t codeSize, ShaderParamTable *table);
// Reads the "{ ... }" argument block of one shader and appends its arguments.
bool Material_ParseShaderArgs(PassArgList *list, const char **text, const char *shaderName, bool pixelShader,
                              ShaderParamTable *table);
// Reflects the shader, then reads its argument block.
bool Material_LoadShaderArguments(PassArgList *list, const char **text, const char *shaderName, bool pixelShader,
                                  const GfxShaderLoadDef *loadDef, ShaderParamTable *table);
int Material_GetArgUpdateFrequency(const MtlShaderArg *arg);
// Orders the pass's arguments, checks and drops the custom ones and stores the rest in the pass.
void Material_SetPassArguments(PassArgList *list, MtlPass *pass);
const char *Material_RegisterString(const char *name);
const char *Material_FindStringByHash(uint32_t hash);
const float *Material_RegisterLiteral(const float *literal);
bool Material_CheckPixelInputs(const ShaderParamTable *vertexShader, const ShaderParamTable *pixelShader);
void Material_ResetArgTables();
