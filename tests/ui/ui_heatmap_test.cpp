// The population heat map: entries into cells, cells merged, greys by deviation, and the map
// built into the "playlistpop" texture.
#include <gtest/gtest.h>

#include <vector>

#include "support/population_blob.h"
#include "ui/ui_heatmap.h"

namespace {

// Coordinates of three cells: (0, 0) -> (512, 512), (90, 0) -> (768, 512), (0, 45) -> (512, 768).
constexpr int16_t kEast = 9000;
constexpr int16_t kNorth = 4500;

std::vector<PopulationCell> Decode(const std::vector<uint8_t> &blob, int *count)
{
    std::vector<PopulationCell> cells(POPULATION_MAX_CELLS);
    *count = UI_PopulationDecode(blob.data(), static_cast<int>(blob.size()), cells.data(), POPULATION_MAX_CELLS);
    return cells;
}

// The greys written for the entries, read at texel (row 1023 - v, column u).
struct Texels {
    explicit Texels(const std::vector<PopulationEntry> &entries) : bytes(HEATMAP_SIZE * HEATMAP_SIZE * 4)
    {
        int count = 0;
        std::vector<PopulationCell> cells = Decode(PopulationBlob_Write(entries), &count);
        UI_PopulationMergeCells(cells.data(), count);
        UI_PopulationWriteTexels(cells.data(), count, bytes.data(), HEATMAP_SIZE * 4);
    }
    int Grey(int u, int v, int channel = 0) const { return bytes[((HEATMAP_SIZE - 1 - v) * HEATMAP_SIZE + u) * 4 + channel]; }
    std::vector<uint8_t> bytes;
};

} // namespace

TEST(PopulationHeatMap, EntriesOfOneCellCountOnceAndGreyFollowsTheDeviation)
{
    const std::vector<PopulationEntry> entries = {{0, 0, 10}, {kEast, 0, 10}, {0, 0, 20}, {0, kNorth, 50}};
    int count = 0;
    std::vector<PopulationCell> cells = Decode(PopulationBlob_Write(entries), &count);
    ASSERT_EQ(count, 4);
    UI_PopulationMergeCells(cells.data(), count);
    EXPECT_EQ(cells[0].u, 512);
    EXPECT_EQ(cells[0].v, 512);
    EXPECT_EQ(cells[0].weight, 30u) << "the two entries at (0, 0) summed into the first";
    EXPECT_EQ(cells[1].weight, 0u);

    // Weights 30, 10 and 50: mean 30, sample deviation 20, so z is 0, -1 and 1.
    const Texels texels(entries);
    EXPECT_EQ(texels.Grey(512, 512), 128);
    EXPECT_EQ(texels.Grey(768, 512), 65);
    EXPECT_EQ(texels.Grey(512, 768), 191);
    for (int channel = 1; channel < 4; ++channel)
        EXPECT_EQ(texels.Grey(512, 768, channel), 191) << "every channel";
    EXPECT_EQ(texels.Grey(0, 0), 0) << "cells without weight stay clear";
}

TEST(PopulationHeatMap, NoSpreadGivesTheMeanGreyAndTheListIsBounded)
{
    // Fewer than two cells, or weights without spread, put every cell at z = 0.
    EXPECT_EQ(Texels({{0, 0, 7}}).Grey(512, 512), 128);
    const Texels equal({{0, 0, 5}, {kEast, 0, 5}});
    EXPECT_EQ(equal.Grey(512, 512), 128);
    EXPECT_EQ(equal.Grey(768, 512), 128);
    // A weight that goes far beyond the others clamps at z = 1; an empty cell keeps no grey.
    const Texels clamped({{0, 0, 255}, {kEast, 0, 1}, {0, kNorth, 1}, {kEast, kNorth, 1}});
    EXPECT_EQ(clamped.Grey(512, 512), 191);

    struct Case {
        const char *name;
        std::vector<uint8_t> blob;
        int cells;
    };
    std::vector<PopulationEntry> many(POPULATION_MAX_CELLS + 100, PopulationEntry{100, 100, 1});
    std::vector<uint8_t> broken = PopulationBlob_Write({{0, 0, 1}});
    broken[2] ^= 0xFF;
    const Case cases[] = {
        {"entries beyond the scratch block are dropped", PopulationBlob_Write(many), POPULATION_MAX_CELLS},
        {"the count ends the list", PopulationBlob_Write({{0, 0, 1}, {1, 1, 1}, {2, 2, 2}}, 2), 2},
        {"a count beyond the stream reads what is there", PopulationBlob_Write({{0, 0, 1}}, 50), 1},
        {"a broken stream", broken, -1},
        {"no count", PopulationBlob_Write({}, 0), 0},
        {"an empty buffer", {}, -1},
    };
    for (const Case &c : cases) {
        int count = 0;
        Decode(c.blob, &count);
        EXPECT_EQ(count, c.cells) << c.name;
    }
}
