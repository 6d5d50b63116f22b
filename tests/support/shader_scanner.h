#pragma once
// A stand-in for the HLSL compiler library: "compiling" keeps the assembled text as the code, and
// reflection scans that text for a few declaration forms:
//   cbuffer NAME { ... }                  a constant buffer ("$Globals" outside one)
//   [row_major|column_major] TYPE NAME[N];  float, float2..4, float4x4, bool (matrices default to
//                                         column_major); a variable counts as used when its name
//                                         appears again elsewhere in the text
//   sampler2D NAME; sampler3D; samplerCUBE; sampler1D   a texture and sampler bound in order
//   in TYPE NAME : SEMANTICn;  out TYPE NAME : SEMANTICn;   the input and output signature
// A line "#error TEXT" fails the compile with "(LINE,5): error X1000: TEXT" for its output line.
#include <string>

// Installs the stand-in for the life of the object (the program's default has none).
class ShaderScannerCompiler {
public:
    ShaderScannerCompiler();
    ~ShaderScannerCompiler();
    ShaderScannerCompiler(const ShaderScannerCompiler &) = delete;
    ShaderScannerCompiler &operator=(const ShaderScannerCompiler &) = delete;
    // The text of the last compile (the assembled shader).
    static const std::string &LastSource();
};

// Installs the stand-in without an owner (fuzz targets); null removes it.
void ShaderScanner_Install(bool on);
