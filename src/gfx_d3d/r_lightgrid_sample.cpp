/*
 * Turns a world position into light from the grid. GridCoords finds the cell, two
 * R_LightGridLookupRow calls fetch the entries at its eight corners, and R_LightGridSampleCorners
 * drops those of little weight or out of sight and picks one primary light.
 * R_LightGridSampleCoeffs and R_LightGridSampleColor merge the corners by colour index and blend
 * the decoded records, into directional samples with coefficients or into a single colour. When no
 * corner is kept, ChooseFallback decides instead. Corner numbers keep one bit order throughout: 4
 * for the row axis, 2 for the column axis, 1 for height.
 */
#include "gfx_d3d/r_lightgrid_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light_grid.h"
#include "gfx_d3d/r_reflection_probe.h"
#include "gfx_d3d/r_debug.h"
#include "qcommon/cm_sighttrace.h"
#include "qcommon/com_bsp.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// The cell sizes must agree with the shifts in GridCoords: 32 is a shift by 5, 64 a shift by 6.
constexpr float kCellXY = 32.0f;
constexpr float kCellZ = 64.0f;
constexpr float kAverage = 1.0f / 56.0f;
// One slot per corner, enough when each of the eight names a colour of its own.
constexpr int kMaxColors = 8;

// The row record's fixed part and one column of it: where its entries start and which heights
// they cover, relative to the row's zStart.
struct GridRow {
    const uint8_t *data;
    uint32_t size;
    uint32_t at; // first run
    uint16_t colStart, colCount, zStart, zCount;
    uint32_t firstEntry;
};

struct GridColumn {
    // A column without heights is still found, with zCount 0; R_LightGridLookupRow treats that
    // differently from a column that could not be read.
    bool found;
    // Index into the grid's entries of the column's lowest height; the heights above follow it one
    // by one.
    uint32_t base;
    int zStart;
    int zCount;
};

uint16_t ReadU16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Fails, leaving the row unset, when there are no row bytes or the 12-byte fixed part would run
// past them. The runs behind it are checked later, as FindColumn walks them.
bool ReadRow(const GfxLightGrid *grid, uint32_t rowStart, GridRow *row)
{
    const uint64_t at = uint64_t(rowStart) * 4;
    if (!grid->rawRowData || at + 12 > grid->rawRowDataSize)
        return false;
    const uint8_t *p = grid->rawRowData + at;
    row->data = grid->rawRowData;
    row->size = grid->rawRowDataSize;
    row->at = uint32_t(at + 12);
    row->colStart = ReadU16(p);
    row->colCount = ReadU16(p + 2);
    row->zStart = ReadU16(p + 4);
    row->zCount = ReadU16(p + 6);
    std::memcpy(&row->firstEntry, p + 8, 4);
    return true;
}

// Column col (0 .. colCount - 1) of the row; not found when the runs leave the row bytes.
GridColumn FindColumn(const GridRow &row, int col)
{
    // Runs have no index, so the walk starts at the first one and adds up columns and entries
    // until the run holding col is reached.
    uint32_t at = row.at;
    uint64_t base = row.firstEntry;
    int cols = 0;
    const int startSize = row.zCount >= 256 ? 2 : 1;
    while (cols < row.colCount) {
        if (uint64_t(at) + 2 > row.size)
            return {};
        const int runCols = row.data[at];
        const int runZCount = row.data[at + 1];
        at += 2;
        int runZStart = 0;
        if (runZCount) {
            if (uint64_t(at) + startSize > row.size)
                return {};
            runZStart = startSize == 2 ? ReadU16(row.data + at) : row.data[at];
            at += startSize;
        }
        if (!runCols)
            return {};
        // Say firstEntry is 100 and the runs are 3 columns of 5 heights, then 4 columns of 2.
        // Column 4 passes the first run, which leaves base at 115 and cols at 3, and lies 1 column
        // into the second, so its entries start at 115 + 1 * 2 = 117.
        if (col < cols + runCols)
            return {true, uint32_t(base + uint64_t(col - cols) * runZCount), runZStart, runZCount};
        base += uint64_t(runCols) * runZCount;
        cols += runCols;
    }
    return {};
}

// d counts heights from the column's own start. An entry whose colour index is out of range is
// treated as absent, so the record decoders, which check no index themselves, can use what comes
// from here.
const GfxLightGridEntry *EntryAt(const GfxLightGrid *grid, const GridColumn &column, int d)
{
    if (d < 0 || d >= column.zCount)
        return nullptr;
    const uint64_t index = uint64_t(column.base) + uint32_t(d);
    if (!grid->entries || index >= grid->entryCount)
        return nullptr;
    const GfxLightGridEntry *entry = &grid->entries[index];
    return entry->colorsIndex < R_LightGridColorCount(grid) ? entry : nullptr;
}

// Writes the corner at the cell's height and the one above it. The two are tested apart, so a
// position just under a column still gets the column's lowest entry as its upper corner. An absent
// column leaves out untouched, which is why the caller nulls it first.
void FillColumn(const GfxLightGrid *grid, const GridColumn &column, int dz, const GfxLightGridEntry **out)
{
    if (!column.found || !column.zCount)
        return;
    out[0] = EntryAt(grid, column, dz - column.zStart);
    out[1] = EntryAt(grid, column, dz - column.zStart + 1);
}

void GridCoords(const float position[3], int g[3])
{
    for (int i = 0; i < 3; ++i) {
        // Far outside the world (or not a number) counts as outside the grid.
        const float p = std::isfinite(position[i]) ? std::clamp(position[i], -1.0e9f, 1.0e9f) : -1.0e9f;
        // Adding half the world's size moves the origin to the world's low corner, so coordinates
        // inside the world are not negative. A shifted value of 100 falls in cell 3 across and
        // cell 1 in height. Taking the floor first keeps negative fractions from rounding up into
        // the next cell.
        const int64_t v = int64_t(std::floor(p)) + LIGHT_GRID_WORLD_HALF_SIZE;
        g[i] = int(v >> (i == 2 ? 6 : 5));
    }
}

// Trilinear weights from the position's fraction within the cell; the eight add up to 1. With
// fractions 0.25 on the row axis and 0.5 on the other two, corner 0 weighs 0.75 * 0.5 * 0.5 =
// 0.1875 and corner 4 weighs 0.0625.
void CornerWeights(const GfxLightGrid *grid, const float position[3], const int g[3], float w[8])
{
    const uint32_t row = grid->rowAxis, col = grid->colAxis;
    const float half = float(LIGHT_GRID_WORLD_HALF_SIZE);
    const float fr = (position[row] + half) / kCellXY - float(g[row]);
    const float fc = (position[col] + half) / kCellXY - float(g[col]);
    const float fz = (position[2] + half) / kCellZ - float(g[2]);
    for (int corner = 0; corner < LIGHT_GRID_CORNER_COUNT; ++corner)
        w[corner] = ((corner & 4) ? fr : 1.0f - fr) * ((corner & 2) ? fc : 1.0f - fc) * ((corner & 1) ? fz : 1.0f - fz);
}

// The axes are used as indices into three-element arrays, so anything but x and y in either order
// has to be turned away before the first lookup.
bool ValidAxes(const GfxLightGrid *grid)
{
    return (grid->rowAxis == 0 && grid->colAxis == 1) || (grid->rowAxis == 1 && grid->colAxis == 0);
}

// Maps the 16-bit range evenly onto -16 to 16: 0 gives -16 and 65535 gives 16.
float DecodeCoeff(uint16_t u)
{
    return float(u) * 32.0f / 65535.0f - 16.0f;
}

// The nine coefficient vectors of a record, each scaled.
void DecodeCoeffRecord(const GfxLightGrid *grid, uint32_t index, float scale, float out[9][3])
{
    // A record is nine vectors of three 16-bit values, 54 bytes with no padding; vector 2, channel
    // 1 sits at byte (2 * 3 + 1) * 2 = 14.
    const uint8_t *rec = static_cast<const uint8_t *>(grid->coeffColors) + size_t(index) * GFX_LIGHTGRID_COEFF_COLOR_SIZE;
    for (int v = 0; v < 9; ++v)
        for (int c = 0; c < 3; ++c)
            out[v][c] = DecodeCoeff(ReadU16(rec + (v * 3 + c) * 2)) * scale;
}

void EvaluateCoeffs(const float c[9][3], float colors[POINT_LIGHT_BASIS_COUNT][3])
{
    for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n) {
        const float x = g_pointLightBasis[n][0], y = g_pointLightBasis[n][1], z = g_pointLightBasis[n][2];
        for (int ch = 0; ch < 3; ++ch) {
            // A second-degree polynomial in the direction: one constant, three linear and five
            // quadratic terms. It can dip below zero for some directions, hence the clamp, which
            // is made for each record before the records are added together.
            const float v = c[0][ch] + c[1][ch] * x + c[2][ch] * y + c[3][ch] * z + c[4][ch] * z * x +
                            c[5][ch] * z * y + c[6][ch] * y * x + c[7][ch] * (3.0f * z * z - 1.0f) +
                            c[8][ch] * (x * x - y * y);
            colors[n][ch] = std::max(0.0f, v);
        }
    }
}

void DecodeOldRecord(const GfxLightGrid *grid, uint32_t index, float scale, float colors[POINT_LIGHT_BASIS_COUNT][3])
{
    const uint8_t *rec = static_cast<const uint8_t *>(grid->colors) + size_t(index) * GFX_LIGHTGRID_COLOR_SIZE;
    for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n)
        for (int ch = 0; ch < 3; ++ch) {
            const float b = float(rec[n * 3 + ch]) / 255.0f;
            // Bytes hold the square root of the colour, scaled so that 255 means 32; a byte of 128
            // gives about 8.06. The weight is applied after squaring, so that blending takes place
            // on the linear values.
            colors[n][ch] = b * b * 32.0f * scale;
        }
}

// Adds a record's 56 colours (and its coefficient vectors, when it has them) at that scale.
void AccumulateRecord(const GfxLightGrid *grid, uint32_t index, float scale, float colors[][3], float vectors[9][3])
{
    // Adds to the output instead of setting it, so callers start from zeroed arrays. The old
    // colour format has no coefficients and leaves vectors as they are.
    float decoded[POINT_LIGHT_BASIS_COUNT][3];
    if (grid->colors) {
        DecodeOldRecord(grid, index, scale, decoded);
    } else {
        float c[9][3];
        DecodeCoeffRecord(grid, index, scale, c);
        EvaluateCoeffs(c, decoded);
        for (int v = 0; v < 9; ++v)
            for (int ch = 0; ch < 3; ++ch)
                vectors[v][ch] += c[v][ch];
    }
    for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n)
        for (int ch = 0; ch < 3; ++ch)
            colors[n][ch] += decoded[n][ch];
}

// Old-format grids get all-zero coefficients. R_AddHeroLights runs last because it works on the
// finished samples; it is not given coeffsOut, so the coefficients come from the grid records
// alone.
void FinishCoeffs(const GfxLightGrid *grid, const float colors[][3], const float vectors[9][3], const float *position,
                  GfxLightGridSamples basisOut, GfxLightingCoeffs *coeffsOut)
{
    if (grid->colors)
        std::memset(coeffsOut, 0, sizeof(*coeffsOut));
    else
        R_ComputeLightingCoeffs(vectors, coeffsOut->v);
    for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n) {
        for (int ch = 0; ch < 3; ++ch)
            basisOut[n][ch] = colors[n][ch];
        basisOut[n][3] = 0.0f;
    }
    R_AddHeroLights(basisOut, position);
}

// The average of the 56 colours of a record.
void AverageRecord(const GfxLightGrid *grid, uint32_t index, float scale, float out[3])
{
    // The scale goes in before averaging, so a caller can pass each record's share of the total
    // weight and simply add the results.
    float colors[POINT_LIGHT_BASIS_COUNT][3] = {};
    float vectors[9][3] = {};
    AccumulateRecord(grid, index, scale, colors, vectors);
    for (int ch = 0; ch < 3; ++ch) {
        float sum = 0.0f;
        for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n)
            sum += colors[n][ch];
        out[ch] = sum * kAverage;
    }
}

// True only when the dvar is registered and switched off; in the other cases every corner counts
// as visible and no trace is made.
bool TraceCorners()
{
    // Unregistered counts as its default, on.
    return r_disableLightGridSuppresion && !Dvar_GetBool(r_disableLightGridSuppresion);
}

// The reverse of GridCoords: the world position of the cell's low corner, moved one cell along
// each axis whose bit is set. Corner 5 is one cell along the row axis and one up.
void CornerPoint(const int g[3], const GfxLightGrid *grid, int corner, float out[3])
{
    const float half = float(LIGHT_GRID_WORLD_HALF_SIZE);
    out[0] = float(g[0]) * kCellXY - half;
    out[1] = float(g[1]) * kCellXY - half;
    out[2] = float(g[2]) * kCellZ - half;
    if (corner & 4)
        out[grid->rowAxis] += kCellXY;
    if (corner & 2)
        out[grid->colAxis] += kCellXY;
    if (corner & 1)
        out[2] += kCellZ;
}

void ShowLightGridSample(const GfxLightGrid *grid, const float position[3], const int g[3],
                         const GfxLightGridEntry *const entries[8], const bool visible[8])
{
    static const vec4_t kLightColors[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    const vec4_t white = {1.0f, 1.0f, 1.0f, 1.0f};
    const vec3_t mins = {position[0] - 1.0f, position[1] - 1.0f, position[2] - 1.0f};
    const vec3_t maxs = {position[0] + 1.0f, position[1] + 1.0f, position[2] + 1.0f};
    R_AddDebugBox(R_GetFrameDebugGlobals(), mins, maxs, white);
    for (int corner = 0; corner < LIGHT_GRID_CORNER_COUNT; ++corner) {
        if (!entries[corner])
            continue;
        float p[3];
        CornerPoint(g, grid, corner, p);
        const uint8_t light = entries[corner]->primaryLightIndex;
        // The corner boxes are black for light 0, yellow for light 1, blue for the sun marker and
        // red for other lights; a corner out of sight gets the smaller box.
        const int kind = light == 0 ? 0 : light == 1 ? 1 : light == LIGHT_GRID_SUN_LIGHT ? 2 : 3;
        const float size = visible[corner] ? 2.0f : 1.0f;
        const vec3_t lo = {p[0] - size, p[1] - size, p[2] - size};
        const vec3_t hi = {p[0] + size, p[1] + size, p[2] + size};
        R_AddDebugBox(R_GetFrameDebugGlobals(), lo, hi, kLightColors[kind]);
        float avg[3];
        AverageRecord(grid, entries[corner]->colorsIndex, 1.0f, avg);
        // The square root brightens dim averages for display: 0.25 is drawn as 0.5.
        const vec4_t decoded = {std::sqrt(std::min(avg[0], 32.0f)), std::sqrt(std::min(avg[1], 32.0f)),
                                std::sqrt(std::min(avg[2], 32.0f)), 1.0f};
        R_AddDebugLine(R_GetFrameDebugGlobals(), position, p, decoded, true);
    }
}

// The distinct colours of the kept corners with their summed weights, in first-seen order.
struct ColorGroups {
    uint16_t index[kMaxColors];
    float weight[kMaxColors];
    int count = 0;

    // Corners sharing a colour are merged so its record is decoded once: colours 7, 7, 9 with
    // weights 0.2, 0.3, 0.5 become two groups of 0.5 each. There is no bounds check, so no more
    // than kMaxColors distinct colours may be added.
    void Add(uint16_t colorsIndex, float w)
    {
        for (int i = 0; i < count; ++i)
            if (index[i] == colorsIndex) {
                weight[i] += w;
                return;
            }
        index[count] = colorsIndex;
        weight[count++] = w;
    }
};

// What a position without kept corners gets: the fallback colour, the sky volume's, or none.
struct Fallback {
    bool hasColor;
    // Set only together with hasColor false; it asks for the marker colour in place of the plain
    // default.
    bool missing;
    uint32_t colorIndex;
    uint32_t light;
    float visibility;
};

Fallback ChooseFallback(const GfxLightGrid *grid, const float position[3], uint32_t fallbackColor, bool modelFallback)
{
    // An unusable fallback colour ends the choice here, before the sky volumes are tried.
    if (fallbackColor >= R_LightGridColorCount(grid))
        return {false, false, 0, 0, 0.0f};
    Fallback f{true, false, fallbackColor, grid->sunPrimaryLightIndex, 1.0f};
    // The lookup writes its outputs only when it succeeds, so after a miss f still holds the
    // fallback colour, the sun's light index and full visibility.
    if (R_LightGridSkyVolumeLookup(&f.visibility, &f.light, position, grid, &f.colorIndex))
        return f;
    // Colour 0 is what R_LightGridSampleCorners reports for a position below the grid's data. Such
    // a model is shown as missing only if the dvar asks for it.
    if (fallbackColor == 0 && modelFallback && Dvar_GetBool(r_showMissingLightGrid))
        return {false, true, 0, 0, 0.0f};
    return f;
}

} // namespace

// With neither format loaded the count is 0, so every index check against it fails and nothing is
// decoded.
uint32_t R_LightGridColorCount(const GfxLightGrid *lightGrid)
{
    if (lightGrid->colors)
        return lightGrid->colorCount;
    return lightGrid->coeffColors ? lightGrid->coeffColorCount : 0u;
}

// Fills two columns of one row: slots 0 and 1 for the cell's own column, 2 and 3 for the next, the
// upper height second. belowFlag is only ever cleared here, so the caller sets it beforehand and
// can pass the same one for both rows.
void R_LightGridLookupRow(const GfxLightGrid *lightGrid, const int gridCoord[3], const GfxLightGridEntry *entriesOut[4],
                          uint32_t *belowFlag)
{
    for (int i = 0; i < 4; ++i)
        entriesOut[i] = nullptr;
    const uint32_t rowAxis = lightGrid->rowAxis, colAxis = lightGrid->colAxis;
    const int rowIndex = gridCoord[rowAxis] - lightGrid->mins[rowAxis];
    if (!lightGrid->rowDataStart || rowIndex < 0 || rowIndex > lightGrid->maxs[rowAxis] - lightGrid->mins[rowAxis])
        return;
    const uint16_t start = lightGrid->rowDataStart[rowIndex];
    GridRow row;
    if (start == GFX_LIGHTGRID_EMPTY_ROW || !ReadRow(lightGrid, start, &row))
        return;
    const int c = gridCoord[colAxis] - row.colStart;
    if (c < -1 || c >= row.colCount)
        return;
    const int dz = gridCoord[2] - row.zStart;
    if (dz >= row.zCount)
        return;
    if (gridCoord[2] < row.zStart)
        *belowFlag = 0;
    // The cell just before the row's first column still has that column as its far side, so only
    // slots 2 and 3 can be filled.
    if (c == -1) {
        const GridColumn next = FindColumn(row, 0);
        if (next.found && next.zCount && dz < next.zStart)
            *belowFlag = 0;
        FillColumn(lightGrid, next, dz, entriesOut + 2);
        return;
    }
    const GridColumn column = FindColumn(row, c);
    const GridColumn next = c + 1 < row.colCount ? FindColumn(row, c + 1) : GridColumn{};
    if (column.found && column.zCount && dz < column.zStart)
        *belowFlag = 0;
    // A column without heights has no start to compare with, so its neighbour decides: anything
    // under the neighbour's top counts as below.
    if (column.found && !column.zCount && next.found && next.zCount && dz < next.zStart + next.zCount)
        *belowFlag = 0;
    FillColumn(lightGrid, column, dz, entriesOut);
    FillColumn(lightGrid, next, dz, entriesOut + 2);
}

bool R_LightGridCornerVisible(const float position[3], const int gridCoord[3], const GfxLightGrid *lightGrid,
                              int corner)
{
    float point[3];
    CornerPoint(gridCoord, lightGrid, corner, point);
    float dir[3] = {position[0] - point[0], position[1] - point[1], position[2] - point[2]};
    Vec3Normalize(dir);
    // The trace ends 0.01 units short of the corner, so that a surface the corner merely touches
    // is less likely to hide it.
    for (int i = 0; i < 3; ++i)
        point[i] += dir[i] * 0.01f;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    return CM_BoxSightTrace(0, position, point, zero, zero, 0, 0x2001) == 0;
}

// Returns 0 when no light is found and may return the sun marker, which callers turn into an
// index. A dropped corner has a null entry but keeps its weight in weightsOut, so callers must
// test the entry before adding the weight.
uint32_t R_LightGridSampleCorners(uint32_t *fallbackColorIndexOut, float weightsOut[LIGHT_GRID_CORNER_COUNT],
                                  const GfxLightGrid *lightGrid, const float position[3],
                                  const GfxLightGridEntry *entriesOut[LIGHT_GRID_CORNER_COUNT])
{
    *fallbackColorIndexOut = 1;
    for (int i = 0; i < LIGHT_GRID_CORNER_COUNT; ++i) {
        entriesOut[i] = nullptr;
        weightsOut[i] = 0.0f;
    }
    if (!ValidAxes(lightGrid))
        return 0;
    int g[3];
    GridCoords(position, g);
    CornerWeights(lightGrid, position, g, weightsOut);
    R_LightGridLookupRow(lightGrid, g, entriesOut, fallbackColorIndexOut);
    // The next row supplies corners 4 to 7, which matches bit 4 in CornerWeights.
    int next[3] = {g[0], g[1], g[2]};
    ++next[lightGrid->rowAxis];
    R_LightGridLookupRow(lightGrid, next, entriesOut + 4, fallbackColorIndexOut);

    const bool trace = TraceCorners();
    bool visible[LIGHT_GRID_CORNER_COUNT] = {};
    bool foundVisible = false;
    uint32_t light = 0;
    float best = 0.0f;
    for (int i = 0; i < LIGHT_GRID_CORNER_COUNT; ++i) {
        if (!entriesOut[i])
            continue;
        if (weightsOut[i] < LIGHT_GRID_MIN_WEIGHT) {
            entriesOut[i] = nullptr;
            continue;
        }
        visible[i] = !trace || R_LightGridCornerVisible(position, g, lightGrid, i);
        // Hidden corners are kept only as long as no visible one has turned up. The first visible
        // corner throws out all earlier ones and restarts the choice of light; if none is visible,
        // the hidden ones are used together.
        if (!visible[i] && foundVisible) {
            entriesOut[i] = nullptr;
            continue;
        }
        const uint32_t index = entriesOut[i]->primaryLightIndex;
        if (visible[i] && !foundVisible) {
            foundVisible = true;
            for (int k = 0; k < i; ++k)
                entriesOut[k] = nullptr;
            light = index;
            best = weightsOut[i];
            continue;
        }
        // A light of the map's list beats the sun marker, which beats 0; between two listed lights
        // the heavier corner wins. Corners naming 0 (0.4), sun (0.3), 3 (0.1) and 5 (0.2) move the
        // choice from 0 to sun to 3 and end at 5, since 0.2 exceeds 0.1.
        if (light == 0 || (index != 0 && (light == LIGHT_GRID_SUN_LIGHT ||
                                          (index != LIGHT_GRID_SUN_LIGHT && weightsOut[i] > best)))) {
            light = index;
            best = weightsOut[i];
        }
    }
    if (Dvar_GetBool(r_showLightGrid))
        ShowLightGridSample(lightGrid, position, g, entriesOut, visible);
    return light;
}

void R_GetLightGridCoeffs(const GfxLightGrid *lightGrid, uint32_t colorsIndex, const float *position,
                          GfxLightGridSamples basisOut, GfxLightingCoeffs *coeffsOut)
{
    float colors[POINT_LIGHT_BASIS_COUNT][3] = {};
    float vectors[9][3] = {};
    // An index out of range leaves the grid's part black, but the samples are still finished and
    // hero lights still added.
    if (colorsIndex < R_LightGridColorCount(lightGrid))
        AccumulateRecord(lightGrid, colorsIndex, 1.0f, colors, vectors);
    FinishCoeffs(lightGrid, colors, vectors, position, basisOut, coeffsOut);
}

void R_BlendLightGridCoeffs(const float *position, GfxLightingCoeffs *coeffsOut, const GfxLightGrid *lightGrid,
                            const uint16_t *colorIndices, const float *weights, int count, float invTotal,
                            GfxLightGridSamples basisOut)
{
    float colors[POINT_LIGHT_BASIS_COUNT][3] = {};
    float vectors[9][3] = {};
    const uint32_t colorCount = R_LightGridColorCount(lightGrid);
    // invTotal brings the weights to a sum of 1: 0.3 and 0.1 with 2.5 become 0.75 and 0.25.
    for (int i = 0; i < count; ++i)
        if (colorIndices[i] < colorCount)
            AccumulateRecord(lightGrid, colorIndices[i], weights[i] * invTotal, colors, vectors);
    FinishCoeffs(lightGrid, colors, vectors, position, basisOut, coeffsOut);
}

// The first volume holding the position wins, bounds included, so the order of the volumes matters
// where they overlap. One with a colour index out of range is passed over. The outputs stay
// untouched when false is returned, which ChooseFallback depends on.
bool R_LightGridSkyVolumeLookup(float *visibilityOut, uint32_t *primaryLightOut, const float position[3],
                                const GfxLightGrid *lightGrid, uint32_t *colorIndexOut)
{
    if (!lightGrid->skyGridVolumes)
        return false;
    const uint32_t colorCount = R_LightGridColorCount(lightGrid);
    for (uint32_t i = 0; i < lightGrid->skyGridVolumeCount; ++i) {
        GfxSkyGridVolume volume;
        std::memcpy(&volume, static_cast<const uint8_t *>(lightGrid->skyGridVolumes) + size_t(i) * sizeof(volume),
                    sizeof(volume));
        bool inside = volume.colorsIndex < colorCount;
        for (int k = 0; k < 3 && inside; ++k)
            inside = volume.mins[k] <= position[k] && position[k] <= volume.maxs[k];
        if (!inside)
            continue;
        *colorIndexOut = volume.colorsIndex;
        *primaryLightOut = volume.primaryLightIndex;
        *visibilityOut = float(volume.visibility) / 255.0f;
        if (Dvar_GetBool(r_showLightGrid)) {
            const vec4_t cyan = {0.0f, 1.0f, 1.0f, 1.0f};
            R_AddDebugBox(R_GetFrameDebugGlobals(), volume.mins, volume.maxs, cyan);
            const vec3_t lo = {position[0] - 2.0f, position[1] - 2.0f, position[2] - 2.0f};
            const vec3_t hi = {position[0] + 2.0f, position[1] + 2.0f, position[2] + 2.0f};
            R_AddDebugBox(R_GetFrameDebugGlobals(), lo, hi, cyan);
        }
        return true;
    }
    return false;
}

void R_SetDefaultLightingCoeffs(float *visibilityOut, GfxLightingCoeffs *coeffsOut)
{
    *visibilityOut = 0.0f;
    *coeffsOut = {{1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
}

// The leading 0, 16, 16 is the same colour R_LightGridSampleColor gives for a missing sample;
// change both together.
void R_SetMissingLightingCoeffs(float *visibilityOut, GfxLightingCoeffs *coeffsOut)
{
    *visibilityOut = 0.0f;
    *coeffsOut = {{0.0f, 16.0f, 16.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
}

// The missing and default cases return light 0 with visibility 0 and do not write basisOut, so its
// contents count only when a colour was found.
uint32_t R_LightGridFallbackCoeffs(const GfxLightGrid *lightGrid, const float position[3], uint32_t fallbackColor,
                                   bool modelFallback, const float *heroPoint, GfxLightGridSamples basisOut,
                                   float *visibilityOut, GfxLightingCoeffs *coeffsOut)
{
    const Fallback f = ChooseFallback(lightGrid, position, fallbackColor, modelFallback);
    if (f.missing) {
        R_SetMissingLightingCoeffs(visibilityOut, coeffsOut);
        return 0;
    }
    if (!f.hasColor) {
        R_SetDefaultLightingCoeffs(visibilityOut, coeffsOut);
        return 0;
    }
    R_GetLightGridCoeffs(lightGrid, f.colorIndex, heroPoint, basisOut, coeffsOut);
    *visibilityOut = f.visibility;
    return f.light;
}

uint32_t R_LightGridSampleCoeffs(const GfxLightGrid *lightGrid, const float position[3], GfxLightGridSamples basisOut,
                                 float *visibilityOut, GfxLightingCoeffs *coeffsOut, bool modelFallback,
                                 bool passPosition)
{
    ASSERT_MSG(lightGrid, "(remoteLightGrid)");
    uint32_t fallbackColor;
    float weights[LIGHT_GRID_CORNER_COUNT];
    const GfxLightGridEntry *entries[LIGHT_GRID_CORNER_COUNT];
    uint32_t light = R_LightGridSampleCorners(&fallbackColor, weights, lightGrid, position, entries);
    const bool sun = light == LIGHT_GRID_SUN_LIGHT;
    if (sun)
        light = lightGrid->sunPrimaryLightIndex;
    const float *heroPoint = passPosition ? position : nullptr;

    float total = 0.0f, visWeight = 0.0f, matchWeight = 0.0f;
    ColorGroups groups;
    for (int i = 0; i < LIGHT_GRID_CORNER_COUNT; ++i) {
        if (!entries[i])
            continue;
        total += weights[i];
        const uint32_t index = entries[i]->primaryLightIndex;
        // Corners may name the sun by the marker or by its own index; both count once the marker
        // has been chosen.
        if (index == light || (index == LIGHT_GRID_SUN_LIGHT && sun)) {
            visWeight += float(entries[i]->primaryVisibility) * weights[i];
            matchWeight += weights[i];
        }
        groups.Add(entries[i]->colorsIndex, weights[i]);
    }
    ASSERT_MSG(total >= 0.0f, "((maxWeight >= 0.0f))\n\t(maxWeight) = %g", double(total));
    if (!groups.count)
        return R_LightGridFallbackCoeffs(lightGrid, position, fallbackColor, modelFallback, heroPoint, basisOut,
                                         visibilityOut, coeffsOut);
    ASSERT(total > 0.0f);
    *visibilityOut = matchWeight > 0.0f ? visWeight / (matchWeight * 255.0f) : 0.0f;
    // With one colour the normalised weight would be 1, so the blend is skipped. Otherwise 1 /
    // total makes up for dropped corners: a kept total of 0.8 scales the rest by 1.25.
    if (groups.count == 1)
        R_GetLightGridCoeffs(lightGrid, groups.index[0], heroPoint, basisOut, coeffsOut);
    else
        R_BlendLightGridCoeffs(heroPoint, coeffsOut, lightGrid, groups.index, groups.weight, groups.count,
                               1.0f / total, basisOut);
    return light;
}

namespace {

// The primary light's colour at a position: distance falloff, and the cone for a spot light.
void AddPrimaryLightColor(const ComPrimaryLight &l, const float position[3], float factor, float out[3])
{
    // Here vecB is the light's position, vecC its colour and vecA a direction compared with the
    // one towards the light. Falloff is the square of the remaining distance share, so halfway to
    // the radius gives 0.25.
    const float d = Vec3Distance(l.vecB, position);
    if (!(l.radius > 0.0f))
        return;
    const float near = 1.0f - std::min(d / l.radius, 1.0f);
    float attenuation = near * near;
    if (l.type == GFX_LIGHT_TYPE_SPOT) {
        // At the light's own position the distance is 0; dividing by 1 instead gives a zero
        // direction and so a cosine of 0.
        const float dd = d != 0.0f ? d : 1.0f;
        const float toLight[3] = {(l.vecB[0] - position[0]) / dd, (l.vecB[1] - position[1]) / dd,
                                  (l.vecB[2] - position[2]) / dd};
        const float c = std::max(Vec3Dot(l.vecA, toLight), 0.0f);
        // The cone fades linearly between the two cosines: with inner 0.9 and outer 0.7, a cosine
        // of 0.8 gives 0.5.
        const float range = l.coneCosInner - l.coneCosOuter;
        // A cone with no soft edge lights fully inside and not at all outside.
        const float cone = range > 0.0f ? (c - l.coneCosOuter) / range : (c > l.coneCosOuter ? 1.0f : 0.0f);
        attenuation *= std::clamp(cone, 0.0f, 1.0f);
    }
    for (int i = 0; i < 3; ++i)
        out[i] += l.vecC[i] * attenuation * factor;
}

} // namespace

// Adds the grid's ambient colour and the chosen primary light; scale affects only the latter.
// Without a world the result is black.
void R_LightGridSampleColor(const float position[3], float scale, float colorOut[3])
{
    colorOut[0] = colorOut[1] = colorOut[2] = 0.0f;
    const GfxWorld *world = rgp.world;
    if (!world)
        return;
    const GfxLightGrid *grid = &world->lightGrid;
    uint32_t fallbackColor;
    float weights[LIGHT_GRID_CORNER_COUNT];
    const GfxLightGridEntry *entries[LIGHT_GRID_CORNER_COUNT];
    uint32_t light = R_LightGridSampleCorners(&fallbackColor, weights, grid, position, entries);
    // This method treats light 1 as the sun, whereas R_LightGridSampleCoeffs takes the index from
    // the grid.
    if (light == LIGHT_GRID_SUN_LIGHT)
        light = 1;
    float total = 0.0f, primaryWeight = 0.0f;
    ColorGroups groups;
    for (int i = 0; i < LIGHT_GRID_CORNER_COUNT; ++i) {
        if (!entries[i])
            continue;
        total += weights[i];
        const uint32_t index = entries[i]->primaryLightIndex;
        // Unlike the ambient shares, this sum is not divided by total, so dropped corners make the
        // primary light weaker.
        if (index && (index == light || (index == LIGHT_GRID_SUN_LIGHT && light == 1)))
            primaryWeight += float(entries[i]->primaryVisibility) / 255.0f * weights[i];
        groups.Add(entries[i]->colorsIndex, weights[i]);
    }
    ASSERT_MSG(total >= 0.0f && primaryWeight >= 0.0f, "((primaryWeight >= 0.0f))\n\t(primaryWeight) = %g",
               double(primaryWeight));
    float ambient[3] = {};
    if (groups.count) {
        for (int i = 0; i < groups.count; ++i) {
            float avg[3];
            AverageRecord(grid, groups.index[i], groups.weight[i] / total, avg);
            for (int ch = 0; ch < 3; ++ch)
                ambient[ch] += avg[ch];
        }
    } else {
        const Fallback f = ChooseFallback(grid, position, fallbackColor, true);
        // primaryWeight is still 0 here, so the sun branch below adds nothing and a fallback gives
        // ambient colour alone.
        light = f.hasColor ? 1u : 0u;
        if (f.missing) {
            ambient[1] = ambient[2] = 16.0f;
        } else if (f.hasColor) {
            AverageRecord(grid, f.colorIndex, 1.0f, ambient);
        }
    }
    for (int ch = 0; ch < 3; ++ch)
        colorOut[ch] = ambient[ch];
    if (light == 0)
        return;
    if (light == 1) {
        const GfxSunSettings &sun = world->sunSettings;
        const float factor = sun.sunLight * primaryWeight * scale;
        for (int ch = 0; ch < 3; ++ch)
            colorOut[ch] += sun.sunColor[ch] * factor;
        return;
    }
    // Entries name lights of the map's own list; one past it lights nothing more.
    if (light < comWorld.primaryLightCount && comWorld.primaryLights)
        AddPrimaryLightColor(comWorld.primaryLights[light], position, primaryWeight * scale, colorOut);
}
