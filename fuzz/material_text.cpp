// The renderer's text inputs as a client's material build reads them without fast files: the
// technique set, the technique, the state map, the two shader files and an include, each a part
// of the input (a missing part keeps the working file); the material "mc/fuzz" is then built
// with the null device, which parses, compiles through the stand-in compiler, binds the shader
// arguments, maps the vertex streams and applies the state map.
#include "fuzz_harness.h"
#include "material_build.h"

static const char *const kFiles[] = {
    "vorm3/techsets/fuzz.techset", "vorm3/techniques/fuzz.tech", "statemaps/fuzz.sm",
    "vorm3/shaders/fuzz_vs.hlsl",  "vorm3/shaders/fuzz_ps.hlsl", "shaders/fuzz.h",
};

static std::string WorkingFile(int index)
{
    switch (index) {
    case 0:
        return MaterialFuzz_TechniqueSet();
    case 1:
        return MaterialFuzz_Technique();
    case 2:
        return MaterialFuzz_StateMap();
    case 3:
        return MaterialFuzz_VertexShader();
    case 4:
        return MaterialFuzz_PixelShader();
    default:
        return MaterialFuzz_Include();
    }
}

void Fuzz_Init()
{
    MaterialFuzz_Init();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    for (int i = 0; i < 6; ++i) {
        const std::string text = i < static_cast<int>(parts.size())
                                     ? std::string(parts[i].begin(), parts[i].end())
                                     : WorkingFile(i);
        MaterialFuzz_WriteFile(kFiles[i], text);
    }
    MaterialFuzz_Build(true);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> working;
    for (int i = 0; i < 6; ++i)
        working.push_back(Fuzz_Bytes(WorkingFile(i)));
    std::vector<FuzzBytes> cycle = working;
    cycle[5] = Fuzz_Bytes("#include \"fuzz.h\"\n");
    std::vector<FuzzBytes> tech = {working[0], working[1]};
    return {Fuzz_Join(working), Fuzz_Join(cycle), Fuzz_Join(tech)};
}
