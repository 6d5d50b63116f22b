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
// The material's state entry holds the two words given.
ZoneAsset ZoneAsset_RenderMaterial(const std::string &name, const ZoneAsset &techniqueSet, const ZoneAsset &image,
                                   uint32_t stateBits0, uint32_t stateBits1);
// One surface of three vertices and one triangle; its index-buffer slot stores indexSlotBytes.
ZoneAsset ZoneAsset_RenderModel(const std::string &name, const ZoneAsset &material, uint32_t indexSlotBytes);
