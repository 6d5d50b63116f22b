#pragma once
// Render assets for zone streams: a material with a technique set of one technique whose pass has
// a vertex shader, a vertex declaration and a pixel shader, one state entry and one image; the
// image with its level bytes; a model with one surface of vertices and triangle indices.
#include <cstdint>
#include <string>
#include <vector>

#include "support/fastfile_writer.h"

// A 2x2 RGBA image with a full mip chain (2 levels, 20 bytes).
ZoneAsset ZoneAsset_RenderImage(const std::string &name);
ZoneAsset ZoneAsset_RenderTechniqueSet(const std::string &name, const std::vector<uint8_t> &program);

// One shader argument; a literal argument's four floats follow the argument list.
struct ZoneRenderArg {
    uint16_t type;
    uint16_t location;
    uint16_t size;
    uint16_t buffer;
    uint32_t u;
    float literal[4];
};
// A technique of one pass at its technique-set slot, its arguments in their three lists.
struct ZoneRenderTechnique {
    int type;
    std::vector<ZoneRenderArg> perPrim;
    std::vector<ZoneRenderArg> perObject;
    std::vector<ZoneRenderArg> stable;
};
ZoneAsset ZoneAsset_RenderTechniques(const std::string &name, const std::vector<uint8_t> &program,
                                     const std::vector<ZoneRenderTechnique> &techniques);
// The material's state entry holds the two words given.
ZoneAsset ZoneAsset_RenderMaterial(const std::string &name, const ZoneAsset &techniqueSet, const ZoneAsset &image,
                                   uint32_t stateBits0, uint32_t stateBits1);
// A material with one state entry per technique type listed (its two words), the texture
// entry named by textureHash.
struct ZoneRenderState {
    int techType;
    uint32_t bits[2];
};
ZoneAsset ZoneAsset_RenderMaterialStates(const std::string &name, const ZoneAsset &techniqueSet, const ZoneAsset &image,
                                         uint32_t textureHash, const std::vector<ZoneRenderState> &states);
// One surface of three vertices and one triangle; its index-buffer slot stores indexSlotBytes.
ZoneAsset ZoneAsset_RenderModel(const std::string &name, const ZoneAsset &material, uint32_t indexSlotBytes);
