#pragma once
// Run-time material tests: loose files below the game folder (useFastFile off), the
// technique-information folder, the compiler stand-in, and a pass of two small shaders.
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx_d3d/r_test_support.h"
#include "support/files_test_support.h"
#include "support/material_writer.h"
#include "support/shader_scanner.h"
#include "support/xqi_writer.h"

// A vertex shader reading one matrix and the position, and a pixel shader of one material
// texture and one material constant.
inline const char *kSimpleVertexShader = "cbuffer PerObjectConsts\n"
                                         "{\n"
                                         "    float4x4 worldViewProjectionMatrix;\n"
                                         "}\n"
                                         "in float4 position : POSITION;\n"
                                         "out float4 hpos : SV_POSITION;\n"
                                         "void vs_main() { hpos = mul(position, worldViewProjectionMatrix); }\n";
inline const char *kSimplePixelShader = "sampler2D colorMapSampler;\n"
                                        "float4 materialTint;\n"
                                        "in float4 hpos : SV_POSITION;\n"
                                        "out float4 color : SV_TARGET;\n"
                                        "void ps_main() { color = tex2D(colorMapSampler, hpos) * materialTint; }\n";
inline const char *kSimplePixelArgs = "\t\tcolorMapSampler = material.colorMap;\n"
                                      "\t\tmaterialTint = material.colorTint;\n";

class MaterialFilesTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_fs.Begin({.looseFiles = true});
        setenv("XQ_PROJECT_GAMEDIR", m_gameDir.Path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XQ_PROJECT_GAMEDIR");
        RendererTest::TearDown();
        m_fs.Stop();
    }
    void Write(const std::string &relative, const std::string &bytes) { m_fs.Write("main_shared/" + relative, bytes); }
    void WriteShader(const std::string &name, const std::string &text) { Write("vorm3/shaders/" + name, text); }
    void WriteSimpleShaders()
    {
        WriteShader("simple_vs.hlsl", kSimpleVertexShader);
        WriteShader("simple_ps.hlsl", kSimplePixelShader);
    }
    void WriteStateMap(const std::string &name, const std::vector<std::pair<std::string, std::string>> &bodies = {})
    {
        Write("statemaps/" + name + ".sm", StateMapText(bodies));
    }
    void WriteTechnique(const std::string &name, const std::vector<TechniquePass> &passes)
    {
        Write("vorm3/techniques/" + name + ".tech", TechniqueText(passes));
    }
    // The set's file name is its name without the type prefix.
    void WriteTechniqueSet(const std::string &fileName, const std::vector<TechniqueGroup> &groups)
    {
        Write("vorm3/techsets/" + fileName + ".techset", TechniqueSetText(groups));
    }
    void WriteImage(const std::string &name)
    {
        const std::vector<uint8_t> bytes = Xqi_Write(XqiImage{});
        Write("images/" + name + ".xqi", std::string(bytes.begin(), bytes.end()));
    }
    // The default state map, the two shaders and a technique "simple" of one pass binding them.
    void WriteSimpleTechnique()
    {
        WriteStateMap("default");
        WriteSimpleShaders();
        TechniquePass pass;
        pass.pixelArgs = kSimplePixelArgs;
        WriteTechnique("simple", {pass});
    }

    FilesTestFileSystem m_fs;
    FilesTempDir m_gameDir;
    ShaderScannerCompiler m_compiler;
};
