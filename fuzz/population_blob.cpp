// The playlist population list as the publisher storage hands it over: inflated into cells, the
// cells merged and written into a heat-map texture as the heat-map build does.
#include "fuzz_harness.h"

#include <vector>

#include "support/population_blob.h"
#include "ui/ui_heatmap.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *data, size_t size)
{
    static std::vector<PopulationCell> s_cells(POPULATION_MAX_CELLS);
    static std::vector<uint8_t> s_texels(HEATMAP_SIZE * HEATMAP_SIZE * 4);
    const int count = UI_PopulationDecode(data, static_cast<int>(size), s_cells.data(), POPULATION_MAX_CELLS);
    if (count < -1 || count > POPULATION_MAX_CELLS)
        __builtin_trap();
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        if (s_cells[i].u >= HEATMAP_SIZE || s_cells[i].v >= HEATMAP_SIZE)
            __builtin_trap();
    }
    UI_PopulationMergeCells(s_cells.data(), count);
    UI_PopulationWriteTexels(s_cells.data(), count, s_texels.data(), HEATMAP_SIZE * 4);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {PopulationBlob_Write({{0, 0, 10}, {9000, 0, 10}, {0, 0, 20}, {0, 4500, 50}}),
            PopulationBlob_Write({{-18000, -9000, 255}, {17999, 8999, 1}}, 5), PopulationBlob_Write({{0, 0, 7}})};
}
