/*
 * Collects render geometry and lighting data, then writes them as lumps into a BspWriter. The quad
 * methods append to the shared vertex, index and surface arrays, and Apply encodes the surfaces in
 * the record layout of the writer's version. GfxWorldImage joins this with a collision map: it
 * points the world model at the surfaces, makes the writer and applies the lumps before the image
 * is written.
 */
#include "support/gfx_world_writer.h"

#include <cstring>
#include <utility>

#include "gfx_d3d/r_light_grid.h"
#include "gfx_d3d/r_lightmap.h"
#include "gfx_d3d/r_reflection_probe.h"

int GfxWorldWriter::AddQuad(int material, float x0, float y0, float x1, float y1, float z, float u0, float v0)
{
    const int first = int(vertices.size());
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
        GfxDiskVertex v = {};
        v.xyz[0] = corners[i][0];
        v.xyz[1] = corners[i][1];
        v.xyz[2] = z;
        v.normal[2] = 1.0f;
        v.tangent[0] = 1.0f;
        v.binormal[1] = 1.0f;
        std::memset(v.color, 0xFF, sizeof(v.color));
        // Corners 1 and 2 lie at x1 and corners 2 and 3 at y1, so these get the extra 1. The
        // lightmap coordinates drop the start again: with u0 = 3 the texture runs from 3 to 4 and
        // the lightmap from 0 to 1.
        v.texCoord[0] = u0 + (i == 1 || i == 2 ? 1.0f : 0.0f);
        v.texCoord[1] = v0 + (i >= 2 ? 1.0f : 0.0f);
        v.lmapCoord[0] = v.texCoord[0] - u0;
        v.lmapCoord[1] = v.texCoord[1] - v0;
        vertices.push_back(v);
    }
    GfxDiskSurface s = {};
    s.materialIndex = uint16_t(material);
    s.lightmapIndex = GFX_LIGHTMAP_NONE;
    s.primaryLightIndex = 1;
    s.firstVertex = first;
    s.vertexCount = 4;
    s.indexCount = 6;
    s.firstIndex = int32_t(indices.size());
    // Indices count from the surface's firstVertex, not from the start of the vertex array, so
    // every quad stores 0 to 3.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(i);
    surfaces.push_back(s);
    return int(surfaces.size()) - 1;
}

// The copied record keeps firstVertex and both counts, so no vertices are added. The triangles are
// wound the other way round and face down, though the shared vertex normals still point up. shared
// must be the number of an existing surface.
int GfxWorldWriter::AddSharedQuad(int material, int shared)
{
    GfxDiskSurface s = surfaces[shared];
    s.materialIndex = uint16_t(material);
    s.firstIndex = int32_t(indices.size());
    for (uint16_t i : {0, 2, 1, 0, 3, 2})
        indices.push_back(i);
    surfaces.push_back(s);
    return int(surfaces.size()) - 1;
}

void GfxWorldWriter::Apply(BspWriter *writer) const
{
    const uint32_t version = writer->version;
    const uint32_t size = R_DiskSurfaceSize(version);
    std::vector<uint8_t> disk;
    for (const GfxDiskSurface &s : surfaces) {
        uint8_t rec[sizeof(GfxDiskSurface)] = {};
        if (size == sizeof(GfxDiskSurface)) {
            std::memcpy(rec, &s, sizeof(s));
        } else {
            // The shorter records are packed by hand: material, lightmap and probe fill bytes 0 to
            // 3, and the vertex range and indices take twelve more, 16 in all. The 20-byte form
            // puts the layer offset in between. The primary light has no place in either.
            std::memcpy(rec, &s.materialIndex, 2);
            rec[2] = s.lightmapIndex;
            rec[3] = s.reflectionProbeIndex;
            int at = 4;
            if (size == 20) {
                std::memcpy(rec + at, &s.vertexLayerOffset, 4);
                at += 4;
            }
            std::memcpy(rec + at, &s.firstVertex, 4);
            std::memcpy(rec + at + 4, &s.vertexCount, 2);
            std::memcpy(rec + at + 6, &s.indexCount, 2);
            std::memcpy(rec + at + 8, &s.firstIndex, 4);
        }
        disk.insert(disk.end(), rec, rec + size);
    }
    writer->SetLump(GFX_LUMP_SURFACES, disk);
    writer->SetLumpArray(GFX_LUMP_VERTICES, vertices);
    writer->SetLumpArray(GFX_LUMP_INDICES, indices);
    // From here on a lump without data is left out altogether, not written with length 0.
    if (!layers.empty())
        writer->SetLump(GFX_LUMP_VERTEX_LAYERS, layers);
    if (!lightGridHeader.empty())
        writer->SetLump(LUMP_LIGHTGRID_HEADER, lightGridHeader);
    if (!lightGridEntries.empty())
        writer->SetLumpArray(LUMP_LIGHTGRID_POINTS, lightGridEntries);
    if (!lightGridRows.empty())
        writer->SetLump(LUMP_LIGHTGRID_ROWS, lightGridRows);
    // The version picks both the lump and the record size; the records themselves are all zero.
    if (lightGridColorCount)
        writer->SetLump(version < 60 ? LUMP_LIGHTGRID_COLORS_OLD : LUMP_LIGHTGRID_COLORS,
                        std::vector<uint8_t>(size_t(lightGridColorCount) *
                                             (version < 60 ? GFX_LIGHTGRID_COLOR_SIZE : GFX_LIGHTGRID_COEFF_COLOR_SIZE)));
    if (lightmapCount) {
        std::vector<uint8_t> pixels(size_t(lightmapCount) * GFX_LIGHTMAP_SOURCE_SIZE);
        // The first lightmap is filled with bytes of 1, the second with 2, so a test can tell from
        // a pixel which source it came from.
        for (int i = 0; i < lightmapCount; ++i)
            std::memset(pixels.data() + size_t(i) * GFX_LIGHTMAP_SOURCE_SIZE, i + 1, GFX_LIGHTMAP_SOURCE_SIZE);
        writer->SetLump(LUMP_LIGHTMAPS, std::move(pixels));
    }
    if (reflectionProbeCount) {
        std::vector<uint8_t> probes(size_t(reflectionProbeCount) * sizeof(GfxDiskReflectionProbe));
        // Only the origin is filled in, the rest of each record staying zero: the first probe is
        // at x = 64, the second at x = 128.
        for (int i = 0; i < reflectionProbeCount; ++i) {
            const float origin[3] = {64.0f * float(i + 1), 0.0f, 0.0f};
            std::memcpy(probes.data() + size_t(i) * sizeof(GfxDiskReflectionProbe), origin, sizeof(origin));
        }
        writer->SetLump(LUMP_REFLECTION_PROBES, std::move(probes));
    }
    for (const auto &[lump, bytes] : extraLumps)
        writer->SetLump(lump, bytes);
}

std::vector<uint8_t> GfxWorldWriter::EmptyLightGridHeader()
{
    // Equal bounds still span one row, as both ends count, so exactly one row start is given.
    const uint16_t zero[3] = {};
    return LightGridHeader(zero, zero, 0, {GFX_LIGHTGRID_EMPTY_ROW});
}

std::vector<uint8_t> GfxWorldWriter::LightGridHeader(const uint16_t mins[3], const uint16_t maxs[3], uint32_t rowAxis,
                                                     const std::vector<uint16_t> &rowDataStart)
{
    std::vector<uint8_t> out(GFX_LIGHTGRID_HEADER_SIZE + rowDataStart.size() * 2);
    // The row axis must be 0 or 1, which makes the column axis the other one.
    const uint32_t colAxis = 1 - rowAxis;
    std::memcpy(out.data(), mins, 6);
    std::memcpy(out.data() + 6, maxs, 6);
    std::memcpy(out.data() + 12, &rowAxis, 4);
    std::memcpy(out.data() + 16, &colAxis, 4);
    // Bounds take twelve bytes and the two axes eight, so the row starts follow at byte 20, two
    // bytes each.
    std::memcpy(out.data() + 20, rowDataStart.data(), rowDataStart.size() * 2);
    return out;
}

std::vector<uint8_t> GfxWorldImage(BspMapBuilder map, const GfxWorldWriter &world, uint32_t version)
{
    // The world model has to name its surfaces before Writer is called on the map. The map is a
    // copy, so the caller's builder is unchanged. The count is stored in 16 bits, which limits a
    // world to 65535 surfaces.
    map.models[0].rendererData[0] = 0;
    map.models[0].rendererData[1] = uint16_t(world.surfaces.size());
    BspWriter writer = map.Writer(version);
    world.Apply(&writer);
    return writer.Write();
}
