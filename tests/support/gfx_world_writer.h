#pragma once
// The render world's lumps of a BSP: disk surfaces (written in each version's record layout),
// disk vertices, indices and vertex layer bytes, the light grid, lightmaps, reflection probes and
// any further lump as bytes, added to a BspWriter beside the collision lumps.
#include <cstdint>
#include <map>
#include <vector>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "support/bsp_writer.h"

class GfxWorldWriter {
public:
    std::vector<GfxDiskSurface> surfaces;
    std::vector<GfxDiskVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> layers;
    // The light grid: by default an empty one (a header of one empty row and no entries).
    std::vector<uint8_t> lightGridHeader = EmptyLightGridHeader();
    std::vector<GfxLightGridEntry> lightGridEntries;
    std::vector<uint8_t> lightGridRows;
    uint32_t lightGridColorCount = 0; // zeroed colour records in the version's layout
    int lightmapCount = 0;            // source lightmaps, each filled with its number
    int reflectionProbeCount = 0;     // map probes, each at (64 x its number, 0, 0)
    std::map<int, std::vector<uint8_t>> extraLumps;

    static std::vector<uint8_t> EmptyLightGridHeader();
    // A header over rows [mins[rowAxis], maxs[rowAxis]] with the given row starts.
    static std::vector<uint8_t> LightGridHeader(const uint16_t mins[3], const uint16_t maxs[3], uint32_t rowAxis,
                                                const std::vector<uint16_t> &rowDataStart);

    // A quad of two triangles at height z over x0..x1, y0..y1 with four new vertices, facing up,
    // texture coordinates (u0, v0) to (u0 + 1, v0 + 1). Returns the surface number.
    int AddQuad(int material, float x0, float y0, float x1, float y1, float z = 0.0f, float u0 = 0.0f,
                float v0 = 0.0f);
    // A further quad over the vertices of surface `shared` (its own indices, same first vertex).
    int AddSharedQuad(int material, int shared);

    // Lumps 9, 10, 11 and 42 (when there are layer bytes) in the writer's version, the lighting
    // lumps and the extra ones.
    void Apply(BspWriter *writer) const;
};

// The room of the collision fixture with its world model naming the first `surfaceCount`
// surfaces, written with the render lumps.
std::vector<uint8_t> GfxWorldImage(BspMapBuilder map, const GfxWorldWriter &world, uint32_t version = BSP_VERSION);
