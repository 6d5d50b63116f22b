#pragma once
// A small light grid: two rows along x, the first holding one run of 2 columns x 2 heights around
// the world origin, the second empty; two colour records (bright and dark) in the 168-byte form,
// and the world that holds it with hero lights when a test adds them.
#include <cstring>
#include <vector>

#include "gfx_d3d/r_hero_lights.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light_grid.h"
#include "gfx_d3d/r_lightgrid_sample.h"

struct LightGridTestWorld {
    // Grid coordinates of the world origin.
    static constexpr uint16_t kX = 4096, kY = 4096, kZ = 2048;

    GfxWorld world{};
    std::vector<uint16_t> rowStarts{0, GFX_LIGHTGRID_EMPTY_ROW};
    std::vector<uint8_t> rows;
    std::vector<GfxLightGridEntry> entries{{0, 1, 255}, {0, 1, 128}, {1, 2, 255}, {1, 255, 0}};
    std::vector<uint8_t> colors = std::vector<uint8_t>(2 * GFX_LIGHTGRID_COLOR_SIZE, 0);
    std::vector<GfxHeroLight> heroLights;

    LightGridTestWorld()
    {
        // colStart, colCount, zStart, zCount, firstEntry; one run: 2 columns, 2 heights from 0.
        const uint16_t head[4] = {kY, 2, kZ, 2};
        const uint32_t first = 0;
        rows.resize(16);
        std::memcpy(rows.data(), head, 8);
        std::memcpy(rows.data() + 8, &first, 4);
        rows[12] = 2;
        rows[13] = 2;
        rows[14] = 0;
        std::memset(colors.data(), 255, GFX_LIGHTGRID_COLOR_SIZE);
        GfxLightGrid &g = world.lightGrid;
        g.mins[0] = kX;
        g.mins[1] = kY;
        g.mins[2] = kZ;
        g.maxs[0] = kX + 1;
        g.maxs[1] = kY + 1;
        g.maxs[2] = kZ + 1;
        g.rowAxis = 0;
        g.colAxis = 1;
        g.sunPrimaryLightIndex = 1;
        world.sunPrimaryLightIndex = 1;
        world.primaryLightCount = 4;
        Link();
    }
    // Points the grid at the vectors again after a test changed them.
    void Link()
    {
        GfxLightGrid &g = world.lightGrid;
        g.rowDataStart = rowStarts.data();
        g.rawRowData = rows.data();
        g.rawRowDataSize = uint32_t(rows.size());
        g.entries = entries.data();
        g.entryCount = uint32_t(entries.size());
        g.colors = colors.data();
        g.colorCount = uint32_t(colors.size() / GFX_LIGHTGRID_COLOR_SIZE);
        world.heroLightCount = uint32_t(heroLights.size());
        world.heroLights = heroLights.empty() ? nullptr : reinterpret_cast<uint8_t *>(heroLights.data());
    }
    // An omni hero light.
    void AddOmni(float x, float y, float z, float radius, float brightness)
    {
        GfxHeroLight l{};
        l.type = GFX_LIGHT_TYPE_OMNI;
        l.color[0] = l.color[1] = l.color[2] = brightness;
        l.origin[0] = x;
        l.origin[1] = y;
        l.origin[2] = z;
        l.radius = radius;
        heroLights.push_back(l);
        Link();
    }
};
