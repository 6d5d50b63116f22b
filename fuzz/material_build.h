#pragma once
// What the material targets share: the file system, the compiler stand-in, the null device and a
// technique-information folder naming the sets of the fuzzed materials, and one material build
// from files with the registries emptied around it.
#include <string>

#include "support/material_writer.h"

// Once per process: the renderer's dvars, the null device, the stand-in compiler and the files a
// lit character material needs ("mc/fuzz" with the set "mc_fuzz", its technique "fuzz", the state
// map "fuzz" and the shaders "fuzz_vs.hlsl" and "fuzz_ps.hlsl" with the include "fuzz.h"; a nested
// "fuzz.h" is "lib/fuzz.h", which includes itself).
void MaterialFuzz_Init();
void MaterialFuzz_WriteFile(const std::string &relative, const std::string &bytes);
// Builds "mc/fuzz" with or without the device, then empties the registries.
void MaterialFuzz_Build(bool device);
// The files of a material that builds, for seeds.
std::string MaterialFuzz_MaterialFile();
std::string MaterialFuzz_TechniqueSet();
std::string MaterialFuzz_Technique();
std::string MaterialFuzz_StateMap();
std::string MaterialFuzz_VertexShader();
std::string MaterialFuzz_PixelShader();
std::string MaterialFuzz_Include();
