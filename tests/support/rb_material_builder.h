#pragma once
// Materials built in memory for the back end's tests: techniques of chosen types, each with its
// passes, shader arguments and state words, over the null device's shaders, input layouts and
// state objects. The builder owns every record; the material lives as long as it does.
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx_d3d/r_material.h"

class RbMaterialBuilder {
public:
    explicit RbMaterialBuilder(const char *name);
    ~RbMaterialBuilder();
    RbMaterialBuilder(const RbMaterialBuilder &) = delete;
    RbMaterialBuilder &operator=(const RbMaterialBuilder &) = delete;

    // Starts a technique of the type; the passes that follow belong to it.
    RbMaterialBuilder &Technique(int techType, uint16_t flags = 0);
    // A pass of the current technique with its state words; vertex layouts exist for the
    // vertex types in layoutMask (bit per type).
    RbMaterialBuilder &Pass(uint32_t stateBits0, uint32_t stateBits1, uint32_t layoutMask = 1);
    // Arguments of the current pass, by how often they change (0 per primitive, 1 per object,
    // 2 stable); each list keeps the order of the calls.
    RbMaterialBuilder &Arg(int frequency, const MtlShaderArg &arg);
    RbMaterialBuilder &Texture(uint32_t nameHash, uint8_t samplerState, GfxImage *image);
    RbMaterialBuilder &Constant(uint32_t nameHash, float x, float y, float z, float w);
    Material *Build();

    static MtlShaderArg CodeConst(uint16_t type, int buffer, int offset, int index, int firstRow = 0, int rows = 1);
    static MtlShaderArg Literal(uint16_t type, int buffer, int offset, const float *value);
    static MtlShaderArg Named(uint16_t type, int buffer, int offset, uint32_t nameHash);
    static MtlShaderArg Sampler(uint16_t type, int textureSlot, int samplerSlot, uint32_t source);

private:
    struct PassData;
    struct TechniqueData;
    std::vector<std::unique_ptr<TechniqueData>> m_techniques;
    std::vector<MtlTextureEntry> m_textures;
    std::vector<MtlConstantEntry> m_constants;
    std::vector<MtlStateBits> m_states;
    MaterialTechniqueSet m_set = {};
    Material m_material = {};
    bool m_built = false;
};
