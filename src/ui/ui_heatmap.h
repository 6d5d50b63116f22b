#pragma once
// The playlist population heat map: the compressed list of player positions from the publisher
// storage becomes a 1,024 x 1,024 grey texture ("playlistpop"), each cell's grey telling how far
// its summed weight lies from the mean, in deviations.
#include <cstdint>

enum : int {
    HEATMAP_SIZE = 1024,
    POPULATION_SCRATCH_SIZE = 0x60000,
    POPULATION_HEADER_SIZE = 4,
    POPULATION_ENTRY_SIZE = 5,
    POPULATION_MAX_CELLS = (POPULATION_SCRATCH_SIZE - POPULATION_HEADER_SIZE) / POPULATION_ENTRY_SIZE,
};

struct PopulationCell {
    uint16_t u;
    uint16_t v;
    uint32_t weight; // summed weights of every entry in the cell
};

// Inflates the list into cells (at most what fits the scratch block); -1 when it does not inflate.
int UI_PopulationDecode(const uint8_t *data, int size, PopulationCell *cells, int maxCells);
// Sorts by u then v and adds the weights of equal cells into the first of them (the rest get 0).
void UI_PopulationMergeCells(PopulationCell *cells, int count);
// Writes the grey of every weighted cell into all four channels of texel (row 1023 - v, column u).
void UI_PopulationWriteTexels(const PopulationCell *cells, int count, uint8_t *texels, int rowPitch);

// Builds the texture once; true once it is built.
bool UI_BuildPopulationHeatMap();
bool UI_IsPopulationHeatMapBuilt();
// Forgets the built map (the next draw builds it again).
void UI_ResetPopulationHeatMap();
