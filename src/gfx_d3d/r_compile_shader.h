#pragma once
// Run-time shader compilation: the shader registries, the assembly of a shader's text (fixed
// definitions, the file and its includes with comments stripped), the compiler call with its
// messages mapped back to source files and lines, and the device shader.
#include <cstdint>

#include "gfx_d3d/r_material.h"
#include "platform/d3d11/d3dcompiler.h"

enum : int {
    R_SHADER_TEXT_SIZE_LIMIT = 1048576,
    R_SHADER_MAX_INCLUDE_FILES = 192,
    R_SHADER_INCLUDE_CACHE_SIZE = 4096,
    R_SHADER_MAX_INCLUDE_DEPTH = 32,
    VERTEX_SHADER_HASH_SIZE = 5120,
    PIXEL_SHADER_HASH_SIZE = 24576,
};

struct ShaderTextFile {
    int sourceLine;
    int outputLine;
    char name[256];
};

struct ShaderTextBuilder {
    char *buffer;
    int capacity;
    int used;
    int line; // the output line being written, from 1
    bool overflowed;
    int fileCount;
    ShaderTextFile files[R_SHADER_MAX_INCLUDE_FILES];
    // Includes being expanded, outermost first: an include of one of them is a cycle.
    const char *expanding[R_SHADER_MAX_INCLUDE_DEPTH];
    int depth;
    const char *shaderName;
};

struct ShaderIncludeEntry {
    const char *name;
    const char *text;
    int size;
};

MtlVertexShader *Material_RegisterVertexShader(const char *name, int version);
MtlPixelShader *Material_RegisterPixelShader(const char *name, int version);
// The compiled code of "vorm3/shaders/<name>" for the stage ("vs" or "ps"), or null.
ID3DBlob *Material_CompileShader(const char *name, const char *stage, const char *entryPoint, const char *target,
                                 int version);
// Assembles the text of "vorm3/shaders/<name>" into the builder over buffer; its length, or -1.
int Material_AssembleShaderText(const char *name, bool vertexShader, ShaderTextBuilder *builder, char *buffer,
                                int capacity);
// Reads "shaders/<prefix><path>" onto the hunk as an include entry; false when it cannot be read.
bool Material_PreLoadSingleShaderText(const char *prefix, const char *path, ShaderIncludeEntry *entry);
// The source file and line of a compiler message's first "(line,column)" or "(line)".
void Material_FileIncludeFileAndLineNumber(const char *message, int *line, const ShaderTextBuilder *builder,
                                           const char **fileName);
// Empties the registries and the include cache (their records lie on the hunk).
void Material_ResetShaders();
