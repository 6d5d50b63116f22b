#include "material_build.h"

#include <cstdlib>

#include "fuzz_harness.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "support/files_test_support.h"
#include "support/shader_scanner.h"
#include "support/xqi_writer.h"

void MaterialFuzz_WriteFile(const std::string &relative, const std::string &bytes)
{
    Fuzz_WriteFile("main_shared/" + relative, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

void MaterialFuzz_Init()
{
    const FilesTempDir &dir = Fuzz_StartFileSystem(true);
    R_RegisterDvars();
    ShaderScanner_Install(true);
    const std::string gameDir = dir.Path() + "/gamedir";
    setenv("XQ_PROJECT_GAMEDIR", gameDir.c_str(), 1);
    WriteMaterialTechInfo(gameDir, "mc/fuzz", {"", "mc_fuzz"});
    const std::vector<uint8_t> image = Xqi_Write(XqiImage{});
    MaterialFuzz_WriteFile("images/fuzz_col.xqi", std::string(image.begin(), image.end()));
    MaterialFuzz_WriteFile("materials/fuzz", MaterialFuzz_MaterialFile());
    MaterialFuzz_WriteFile("vorm3/techsets/fuzz.techset", MaterialFuzz_TechniqueSet());
    MaterialFuzz_WriteFile("vorm3/techniques/fuzz.tech", MaterialFuzz_Technique());
    MaterialFuzz_WriteFile("statemaps/fuzz.sm", MaterialFuzz_StateMap());
    MaterialFuzz_WriteFile("vorm3/shaders/fuzz_vs.hlsl", MaterialFuzz_VertexShader());
    MaterialFuzz_WriteFile("vorm3/shaders/fuzz_ps.hlsl", MaterialFuzz_PixelShader());
    MaterialFuzz_WriteFile("shaders/fuzz.h", MaterialFuzz_Include());
    // Found for a nested bare "fuzz.h"; it includes itself.
    MaterialFuzz_WriteFile("shaders/lib/fuzz.h", "#include \"fuzz.h\"\n");
}

static void SetDevice(bool on)
{
    Dvar_SetBool(r_loadForRenderer, on);
    Dvar_MakeLatchedValueCurrent(r_loadForRenderer);
    if (on && !dx.device) {
        D3D11CreateNullDevice(&dx.device, &dx.context);
    } else if (!on && dx.device) {
        dx.context->Release();
        dx.device->Release();
        dx.device = nullptr;
        dx.context = nullptr;
    }
}

static void ReleaseImage(GfxImage *image, void *)
{
    Image_Release(image);
}

// Before the hunk under them goes: the images' textures, then both registries.
struct FuzzMaterialRegistry {
    ~FuzzMaterialRegistry()
    {
        R_EnumImages(ReleaseImage, nullptr);
        Image_ResetRegistry();
        Material_ResetRegistry();
    }
};

void MaterialFuzz_Build(bool device)
{
    FuzzHunk hunk;
    FuzzMaterialRegistry registry;
    SetDevice(device);
    Material_Load("mc/fuzz", 0);
}

std::string MaterialFuzz_MaterialFile()
{
    return MaterialFileWriter()
        .Name("fuzz")
        .TechniqueSet("fuzz")
        .SurfaceFlags(0x00300000)
        .Contents(1)
        .StateBits(0x4000 | 0x2 | 0x10 | 0x100, 0xD)
        .Texture("colorMap", 0x0B, 2, "fuzz_col")
        .Constant("colorTint", 1, 1, 1, 1)
        .Bytes();
}

std::string MaterialFuzz_TechniqueSet()
{
    return TechniqueSetText({{{"lit", "lit sun"}, "fuzz"}, {{"unlit"}, "fuzz"}});
}

std::string MaterialFuzz_Technique()
{
    TechniquePass pass;
    pass.stateMap = "fuzz";
    pass.vertexShader = "fuzz_vs.hlsl";
    pass.pixelShader = "fuzz_ps.hlsl";
    pass.pixelArgs = "\t\tcolorMapSampler = material.colorMap;\n\t\tmaterialTint = material.colorTint;\n";
    pass.mappings = "vertex.position = code.position;\nvertex.texcoord[0] = code.texcoord[0];\n";
    return TechniqueText({pass});
}

std::string MaterialFuzz_StateMap()
{
    return StateMapText({{"cullFace", "\tmtlCullFace == None && mtlBlendOp == Disable:\n\t\tBack;\n\tdefault:\n\t\tpassthrough;\n"},
                         {"blendFunc", "\tmtlSrcBlend == One:\n\t\tAdd, One, Zero;\n\tdefault:\n\t\tpassthrough;\n"}});
}

std::string MaterialFuzz_VertexShader()
{
    return "#include \"fuzz.h\"\n"
           "cbuffer PerObjectConsts\n{\n    float4x4 worldViewProjectionMatrix;\n}\n"
           "in float4 position : POSITION;\nin float2 uv : TEXCOORD0;\n"
           "out float4 hpos : SV_POSITION;\nout float2 outUv : TEXCOORD0;\n"
           "void vs_main() { hpos = mul(position, worldViewProjectionMatrix); outUv = uv; }\n";
}

std::string MaterialFuzz_PixelShader()
{
    return "#include \"fuzz.h\"\n"
           "sampler2D colorMapSampler;\nfloat4 materialTint;\n"
           "in float2 outUv : TEXCOORD0;\nout float4 color : SV_TARGET;\n"
           "void ps_main() { color = tex2D(colorMapSampler, outUv) * materialTint; }\n";
}

std::string MaterialFuzz_Include()
{
    return "/* shared */\n#define FUZZ_SCALE 1\n";
}
