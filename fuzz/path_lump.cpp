// Lump 40 of a map as a map start without fast files reads it: the stored links, vis and smooth
// bits of the graph whose nodes the entity string made. The node count is the lump's own (kept
// small), so that inputs reach past the count check; the graph is released after each input.
#include "fuzz_harness.h"

#include <cstring>

#include "game/path_graph.h"
#include "game/pathnode.h"
#include "support/path_test_map.h"

namespace {

constexpr uint32_t kMaxFuzzNodes = 256;

struct FuzzGraph {
    FuzzGraph() { Path_CreateNodes(); }
    ~FuzzGraph() { Path_FreeGraph(); }
};

} // namespace

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzGraph graph;
    uint16_t count = 0;
    if (size >= 6)
        std::memcpy(&count, input + 4, sizeof(count));
    g_pathData.nodeCount = count % (kMaxFuzzNodes + 1);
    g_pathData.originalNodeCount = g_pathData.nodeCount;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        g_pathData.nodes[i].constant.type = static_cast<int>(i % NODE_NUMTYPES);
        g_pathData.nodes[i].constant.origin[0] = static_cast<float>(i * 37 % 1000);
        g_pathData.nodes[i].constant.origin[1] = static_cast<float>(i * 91 % 700);
    }
    if (!Path_LoadPathsFromBuffer(input, static_cast<uint32_t>(size)))
        Path_SetGraphError("fuzz");
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    PathLumpGraph chain = PathLump_Chain(4, 64.0f);
    PathLumpGraph cached = PathLump_Chain(4, 64.0f);
    cached.vis = {0x3f, 0x00};
    cached.smooth = {0x21, 0x84};
    PathLumpGraph wide = PathLump_Chain(40, 32.0f);
    wide.vis.assign((40 * 39 + 7) / 8, 0);
    wide.vis[3] = 7;
    return {PathLump_Build(chain), PathLump_Build(cached), PathLump_Build(wide)};
}
