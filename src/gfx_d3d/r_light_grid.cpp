/*
 * Loads the map's light grid lumps into s_world.lightGrid and refuses a grid that later lookups
 * could not walk. Colours come first, because entries are checked against their count; the entries
 * and the raw row bytes must be there before the header, whose loading ends in a walk of the used
 * rows. Lumps are copied to the world hunk, and a failed check ends in Com_Error with ERR_DROP.
 */
#include "gfx_d3d/r_light_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

namespace {

void *CopyToHunk(const void *data, uint64_t size, const char *label)
{
    void *out = R_WorldHunkAlloc(size, label);
    if (out)
        std::memcpy(out, data, size_t(size));
    return out;
}

// The row checks have no return after this call: they rely on ERR_DROP not coming back, as the
// lines that follow read the bytes just tested.
void BadRow(uint32_t row, const char *what)
{
    Com_Error(ERR_DROP, "\x15" "ERROR: light grid row %u %s in %s", row, what, s_world.name);
}

// Copied bytewise because a run's start height can fall on an odd offset, where a direct 16-bit
// read would be misaligned.
uint16_t ReadU16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// One row's header and column runs must lie inside the row bytes and name entries that exist.
void R_ValidateLightGridRow(const GfxLightGrid *grid, uint32_t row)
{
    const uint8_t *data = grid->rawRowData;
    const uint32_t size = grid->rawRowDataSize;
    // Row starts count in units of 4 bytes, so 16 bits reach past 64 KB: a start of 20000 is byte
    // 80000.
    uint64_t at = uint64_t(grid->rowDataStart[row]) * 4;
    // The fixed part is 12 bytes: first column, column count, first height and height count in 16
    // bits each, then the 32-bit index of the first entry.
    if (at + 12 > size)
        BadRow(row, "starts outside the row data");
    const uint16_t colCount = ReadU16(data + at + 2);
    const uint16_t zCount = ReadU16(data + at + 6);
    uint32_t firstEntry;
    std::memcpy(&firstEntry, data + at + 8, 4);
    if (firstEntry >= grid->entryCount)
        BadRow(row, "names an entry past the grid's entries");
    at += 12;
    uint64_t entries = firstEntry;
    uint32_t cols = 0;
    while (cols < colCount) {
        if (at + 2 > size)
            BadRow(row, "runs past the row data");
        const uint8_t runCols = data[at];
        const uint8_t runZCount = data[at + 1];
        at += 2;
        if (!runCols)
            BadRow(row, "has a run of no columns");
        // A run of zero heights stores no start height. Otherwise the start takes two bytes when
        // the row spans 256 heights or more, else one; FindColumn has to read it the same way.
        if (runZCount) {
            const int startSize = zCount >= 256 ? 2 : 1;
            if (at + startSize > size)
                BadRow(row, "runs past the row data");
            const uint32_t runZStart = startSize == 2 ? ReadU16(data + at) : data[at];
            at += startSize;
            if (runZStart + runZCount > zCount)
                BadRow(row, "has a run above its heights");
        }
        // Summed in 64 bits so that a long row cannot wrap round to a small total; 3 columns of 5
        // heights take 15 entries.
        entries += uint64_t(runCols) * runZCount;
        cols += runCols;
    }
    if (cols != colCount)
        BadRow(row, "has runs past its columns");
    if (entries > grid->entryCount)
        BadRow(row, "names entries past the grid's entries");
}

} // namespace

void R_LoadLightGridColors(uint32_t bspVersion)
{
    GfxLightGrid &grid = s_world.lightGrid;
    if (bspVersion <= 10)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: light grid of BSP version %u in %s", bspVersion, s_world.name);
    uint32_t count = 0;
    // Versions 11 to 59 carry 168-byte colour records, later ones 54-byte coefficient records. The
    // unused pointer is nulled because the sampler picks its decoder by testing grid.colors.
    if (bspVersion < 60) {
        const void *colors = Com_GetBspLump(LUMP_LIGHTGRID_COLORS_OLD, GFX_LIGHTGRID_COLOR_SIZE, &count);
        grid.colors = CopyToHunk(colors, uint64_t(count) * GFX_LIGHTGRID_COLOR_SIZE, "R_LoadLightGridColors");
        grid.colorCount = count;
        grid.coeffColorCount = 0;
        grid.coeffColors = nullptr;
        return;
    }
    const void *colors = Com_GetBspLump(LUMP_LIGHTGRID_COLORS, GFX_LIGHTGRID_COEFF_COLOR_SIZE, &count);
    grid.coeffColors = CopyToHunk(colors, uint64_t(count) * GFX_LIGHTGRID_COEFF_COLOR_SIZE, "R_LoadLightGridColors");
    grid.coeffColorCount = count;
    grid.colorCount = 0;
    grid.colors = nullptr;
}

void R_LoadLightGridPoints()
{
    GfxLightGrid &grid = s_world.lightGrid;
    uint32_t count = 0;
    const void *entries = Com_GetBspLump(LUMP_LIGHTGRID_POINTS, sizeof(GfxLightGridEntry), &count);
    grid.entries = static_cast<GfxLightGridEntry *>(
        CopyToHunk(entries, uint64_t(count) * sizeof(GfxLightGridEntry), "R_LoadLightGridPoints"));
    grid.entryCount = count;
    const uint32_t colorCount = grid.colors ? grid.colorCount : grid.coeffColorCount;
    for (uint32_t i = 0; i < count; ++i) {
        const GfxLightGridEntry &e = grid.entries[i];
        if (e.colorsIndex >= colorCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: light grid entry %u names colour %u of %u in %s", i, e.colorsIndex,
                      colorCount, s_world.name);
        // Index 255 is exempt from the range check, and without primary lights in the world the
        // check is skipped altogether.
        if (s_world.primaryLightCount && e.primaryLightIndex != 255 &&
            e.primaryLightIndex >= s_world.primaryLightCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: light grid entry %u names primary light %u of %u in %s", i,
                      e.primaryLightIndex, s_world.primaryLightCount, s_world.name);
    }
}

void R_LoadLightGridHeader()
{
    GfxLightGrid &grid = s_world.lightGrid;
    uint32_t size = 0;
    const auto *header = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_LIGHTGRID_HEADER, 1, &size));
    if (size < GFX_LIGHTGRID_HEADER_SIZE)
        Com_Error(ERR_DROP, "\x15" "ERROR: light grid header is truncated");
    uint16_t mins[3], maxs[3];
    uint32_t rowAxis, colAxis;
    std::memcpy(mins, header, 6);
    std::memcpy(maxs, header + 6, 6);
    std::memcpy(&rowAxis, header + 12, 4);
    std::memcpy(&colAxis, header + 16, 4);
    // The row axis indexes the bounds: x or y, the column axis the other one.
    if (rowAxis > 1 || colAxis != 1 - rowAxis)
        Com_Error(ERR_DROP, "\x15" "ERROR: light grid header has unexpected size");
    // Bounds are inclusive, and 64-bit arithmetic keeps a reversed pair negative. With mins 6 and
    // maxs 10 there are 5 rows, so the lump must be 22 + 2 * 4 = 30 bytes: 20 of header and 2 per
    // row.
    const int64_t rowCount = int64_t(maxs[rowAxis]) - mins[rowAxis] + 1;
    if (rowCount < 1 || int64_t(size) != 22 + 2 * (rowCount - 1))
        Com_Error(ERR_DROP, "\x15" "ERROR: light grid header has unexpected size");

    grid.sunPrimaryLightIndex = s_world.sunPrimaryLightIndex;
    std::memcpy(grid.mins, mins, sizeof(mins));
    std::memcpy(grid.maxs, maxs, sizeof(maxs));
    grid.rowAxis = rowAxis;
    grid.colAxis = colAxis;
    grid.rowDataStart = static_cast<uint16_t *>(
        CopyToHunk(header + GFX_LIGHTGRID_HEADER_SIZE, uint64_t(rowCount) * 2, "R_LoadLightGridHeader"));

    // Without entries the row table just copied is replaced by a single row, 0 to 0, marked empty,
    // which a lookup leaves at once.
    if (!grid.entryCount) {
        std::memset(grid.mins, 0, sizeof(grid.mins));
        std::memset(grid.maxs, 0, sizeof(grid.maxs));
        grid.rowAxis = 0;
        grid.colAxis = 1;
        grid.rowDataStart = static_cast<uint16_t *>(Hunk_Alloc(2, "R_InitEmptyLightGrid", TRACK_RENDERER_WORLD));
        grid.rowDataStart[0] = GFX_LIGHTGRID_EMPTY_ROW;
    } else {
        R_ValidateLightGrid(&grid);
    }
    int textSize = 0;
    grid.offset = R_ParseLightGridOffset(Com_GetBspEntityString(&textSize));
}

void R_ValidateLightGrid(const GfxLightGrid *grid)
{
    static const char *const kAxisText[3] = {
        "\x15" "lightGrid->mins[0] <= lightGrid->maxs[0]\n\t%i, %i",
        "\x15" "lightGrid->mins[1] <= lightGrid->maxs[1]\n\t%i, %i",
        "\x15" "lightGrid->mins[2] <= lightGrid->maxs[2]\n\t%i, %i",
    };
    for (int axis = 0; axis < 3; ++axis)
        if (grid->mins[axis] > grid->maxs[axis])
            Com_Error(ERR_DROP, kAxisText[axis], grid->mins[axis], grid->maxs[axis]);
    const int rowCount = grid->maxs[grid->rowAxis] - grid->mins[grid->rowAxis] + 1;
    if (rowCount > GFX_LIGHTGRID_ROW_LIMIT)
        Com_Error(ERR_DROP, "\x15" "rowCount <= WORLD_SIZE >> GFX_LIGHTGRID_BITS_XY\n\t%i, %i", rowCount,
                  int(GFX_LIGHTGRID_ROW_LIMIT));
    // An empty row has no record to walk: its start is a marker and not an offset.
    for (int row = 0; row < rowCount; ++row)
        if (grid->rowDataStart[row] != GFX_LIGHTGRID_EMPTY_ROW)
            R_ValidateLightGridRow(grid, uint32_t(row));
}

float R_ParseLightGridOffset(const char *entityString)
{
    float offset = 0.0f;
    // When the key is repeated the last finite value wins. Text that atof cannot read counts as 0,
    // and infinity or NaN leaves the offset as it was.
    R_ParseFirstEntity(entityString, "R_LoadLightGridHeader", [&offset](const char *key, const char *value) {
        if (strcasecmp(key, "lightgridoffset"))
            return;
        const float v = float(std::atof(value));
        if (std::isfinite(v))
            offset = std::clamp(v, -GFX_LIGHTGRID_OFFSET_LIMIT, GFX_LIGHTGRID_OFFSET_LIMIT);
    });
    return offset;
}
