#pragma once
// Writers of the renderer's material inputs: the packed material file, state-map, technique-set
// and technique texts, and the per-material technique-information file of the development folder.
#include <cstdint>
#include <string>
#include <vector>

// "materials/<name>": a 0x48-byte header, then the strings and the two tables it points at.
class MaterialFileWriter {
public:
    MaterialFileWriter &Name(const std::string &name);
    MaterialFileWriter &TechniqueSet(const std::string &name);
    MaterialFileWriter &GameFlags(uint32_t flags);
    MaterialFileWriter &SortKey(uint8_t key);
    MaterialFileWriter &Atlas(uint8_t rows, uint8_t columns);
    MaterialFileWriter &StateFlags(uint16_t flags);
    MaterialFileWriter &SurfaceFlags(uint32_t flags);
    MaterialFileWriter &Contents(uint32_t contents);
    MaterialFileWriter &StateBits(uint32_t word0, uint32_t word1);
    MaterialFileWriter &Texture(const std::string &sampler, uint8_t samplerState, uint8_t semantic,
                                const std::string &image);
    MaterialFileWriter &Constant(const std::string &name, float x, float y, float z, float w);
    MaterialFileWriter &Companion(const std::string &name);
    std::string Bytes() const;

private:
    struct TextureDesc {
        std::string sampler;
        uint8_t samplerState;
        uint8_t semantic;
        std::string image;
    };
    struct ConstantDesc {
        std::string name;
        float value[4];
    };
    std::string m_name = "material";
    std::string m_techniqueSet = "default";
    uint32_t m_gameFlags = 0;
    uint8_t m_sortKey = 0;
    uint8_t m_atlasRows = 0;
    uint8_t m_atlasColumns = 0;
    uint16_t m_stateFlags = 0;
    uint32_t m_surfaceFlags = 0;
    uint32_t m_contents = 0;
    uint32_t m_stateBits[2] = {};
    std::vector<TextureDesc> m_textures;
    std::vector<ConstantDesc> m_constants;
    std::string m_companion;
};

// Byte offsets of the header fields a test may damage.
enum : int {
    MATERIAL_FILE_NAME_OFFSET = 0x00,
    MATERIAL_FILE_SORT_KEY = 0x0D,
    MATERIAL_FILE_TEXTURE_COUNT = 0x34,
    MATERIAL_FILE_TECHSET_OFFSET = 0x38,
    MATERIAL_FILE_TEXTURES_OFFSET = 0x3C,
};
void MaterialFile_PutU32(std::string &file, int offset, uint32_t value);

// A state map whose ten states pass the material's state through, with the named states'
// bodies replaced (body text between the braces).
std::string StateMapText(const std::vector<std::pair<std::string, std::string>> &bodies = {});

// "label", "label": technique; groups in order.
struct TechniqueGroup {
    std::vector<std::string> labels;
    std::string technique;
};
std::string TechniqueSetText(const std::vector<TechniqueGroup> &groups);

// One pass: state map, shaders with their argument blocks, and mapping lines.
struct TechniquePass {
    std::string stateMap = "default";
    std::string vertexShader = "simple_vs.hlsl";
    std::string vertexArgs;
    std::string pixelShader = "simple_ps.hlsl";
    std::string pixelArgs;
    std::string mappings = "vertex.position = code.position;\n";
};
std::string TechniqueText(const std::vector<TechniquePass> &passes);

// "<dir>/share/raw/materialtechinfo/<name>.materialtechinfo": a header line and seven lines;
// line 0 is the default, line 1 is read for "mc" materials, 2..6 for "wc", "wpc", "wq", "wqc",
// "mlv". The material name's '/' becomes '~'.
void WriteMaterialTechInfo(const std::string &gameDir, const std::string &materialName,
                           const std::vector<std::string> &lines);
