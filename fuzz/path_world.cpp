// The game world asset of a fast file as a map start with fast files takes it: the zone stream is
// loaded, the world's path data is checked and, when it holds together, made the level's graph;
// its nodes are dropped onto the floor of the path test map, the one-way check and the link
// counts run as at map start, and the searches the input's second part names run over it (the
// first part is the zone stream). The zone and the graph go after each input. A zone that brings
// a collision map of its own lands on the room's (the one collision map is the asset's record) and
// leaves it pointing into freed zone memory: such an input ends there and the room's collision
// map is put back (the zone's collision maps are not this target's ground).
#include "fastfile_load.h"

#include "database/db_assettypes.h"
#include "qcommon/cm_local.h"
#include "game/path_dynamic.h"
#include "game/path_graph.h"
#include "game/path_query.h"
#include "path_search.h"
#include "support/bsp_writer.h"
#include "support/path_test_map.h"
#include "support/path_world_writer.h"

namespace {

// The room's collision map, as the fixture loaded it.
ClipMap s_roomCollision;

struct FuzzWorld {
    ~FuzzWorld()
    {
        g_path = {};
        g_pathData = {};
        std::memset(&gameWorldMp, 0, sizeof(gameWorldMp));
        std::memcpy(&cm, &s_roomCollision, sizeof(cm));
    }
};

PathWorld SeedWorld(int n)
{
    PathWorld world;
    for (int i = 0; i < n; ++i) {
        PathWorldNode node;
        node.origin[0] = -600.0f + 48.0f * static_cast<float>(i);
        node.origin[2] = 8.0f;
        if (i > 0)
            node.links.push_back({static_cast<uint16_t>(i - 1), 0, 48.0f});
        if (i + 1 < n)
            node.links.push_back({static_cast<uint16_t>(i + 1), 0, 48.0f});
        world.nodes.push_back(node);
    }
    world.vis.assign((n * (n - 1) + 7) / 8, 0x5A);
    world.smooth.assign((n * n + 7) / 8, 0xA5);
    return world;
}

// The map start's steps with fast files once the world's graph is the level's.
void StartGraph()
{
    Path_InitDynamicState();
    Path_DropNodesToFloor();
    Path_CheckOneWayLinks();
    Path_FinishSpawning();
    Path_InitDisconnectPool();
    Path_CheckAllLinkRanges();
}

} // namespace

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    fuzz_path::InitSearches();
    static BspLoadScope *map = new BspLoadScope;
    map->LoadMap(PathTestMap_Build(PathTestMap_EntityText({}), nullptr));
    std::memcpy(&s_roomCollision, &cm, sizeof(cm));
    Dvar_SetBool(Dvar_FindByName("useFastFile"), true);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    FuzzWorld world;
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(parts[0]);
    Fuzz_LoadFastFileThen(file.data(), file.size(), [&] {
        if (std::memcmp(&cm, &s_roomCollision, sizeof(cm)) != 0)
            return;
        Path_UseWorldGraph(gameWorldMp.path);
        if (!g_pathData.nodeCount)
            return;
        StartGraph();
        path_query_result_t found[PATH_NEAREST_NODES];
        const vec3_t centre = {0.0f, 0.0f, 0.0f};
        Path_NodesInRadius(centre, 1e6f, found, PATH_NEAREST_NODES, -1, 0);
        if (parts.size() > 1)
            fuzz_path::RunSearches(parts[1], true);
        g_path = {};
        g_pathData = {};
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    PathWorld overlapping = SeedWorld(4);
    overlapping.nodes[1].overlaps[0] = 2;
    overlapping.nodes[2].overlaps[0] = 1;
    overlapping.nodes[3].type = NODE_NEGOTIATION_END;
    const auto zone = [](const PathWorld &w) { return ZoneStream_Build({""}, {}, {ZoneAsset_PathWorld(w)}); };
    return {Fuzz_Join({zone(SeedWorld(1))}), Fuzz_Join({zone(SeedWorld(6)), fuzz_path::SeedSearches(5)}),
            Fuzz_Join({zone(overlapping), fuzz_path::SeedSearches(3)})};
}
