// The game world asset of a fast file as a map start with fast files takes it: the zone stream is
// loaded, the world's path data is checked and, when it holds together, made the level's graph
// and walked by a tree query over the whole map; the zone and the graph go after each input.
#include "fastfile_load.h"

#include "game/g_services_assets.h"
#include "game/path_graph.h"
#include "game/path_query.h"
#include "support/path_world_writer.h"

namespace {

struct FuzzWorld {
    ~FuzzWorld()
    {
        g_pathData = {};
        std::memset(&gameWorldMp, 0, sizeof(gameWorldMp));
    }
};

PathWorld SeedWorld(int n)
{
    PathWorld world;
    for (int i = 0; i < n; ++i) {
        PathWorldNode node;
        node.origin[0] = 48.0f * static_cast<float>(i);
        if (i + 1 < n)
            node.links.push_back({static_cast<uint16_t>(i + 1), 0, 48.0f});
        world.nodes.push_back(node);
    }
    world.vis.assign((n * (n - 1) + 7) / 8, 0x5A);
    world.smooth.assign((n * n + 7) / 8, 0xA5);
    return world;
}

} // namespace

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzWorld world;
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(FuzzBytes(input, input + size));
    Fuzz_LoadFastFileThen(file.data(), file.size(), [] {
        Path_UseWorldGraph(gameWorldMp.path);
        path_query_result_t found[PATH_NEAREST_NODES];
        const vec3_t centre = {0.0f, 0.0f, 0.0f};
        Path_NodesInRadius(centre, 1e6f, found, PATH_NEAREST_NODES, -1, 0);
        g_pathData = {};
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {ZoneStream_Build({""}, {}, {ZoneAsset_PathWorld(SeedWorld(1))}),
            ZoneStream_Build({""}, {}, {ZoneAsset_PathWorld(SeedWorld(6))})};
}
