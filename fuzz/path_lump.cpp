// A map start without fast files from its node entities on: the nodes the entity string spawns
// (type, origin and angles from the input's first part) are dropped onto the floor of the path
// test map, lump 40 (the second part) gives their links, vis and smooth bits as Path_InitGraph
// reads them, and the third part's searches run over the graph; the graph is released after each
// input.
#include "fuzz_harness.h"

#include <cstdio>
#include <cstring>

#include "game/g_spawnvars.h"
#include "game/path_dynamic.h"
#include "game/path_generate.h"
#include "game/path_graph.h"
#include "game/pathnode.h"
#include "path_search.h"
#include "support/bsp_writer.h"
#include "support/path_test_map.h"

namespace {

constexpr size_t kMaxFuzzNodes = 64;

struct FuzzNodeRecord {
    uint8_t type;
    float origin[3];
    float yaw;
};
constexpr size_t kNodeRecordSize = 17;

struct FuzzGraph {
    FuzzGraph()
    {
        g_path = {};
        Path_CreateNodes();
    }
    ~FuzzGraph()
    {
        g_path = {};
        Path_FreeGraph();
    }
};

// The node entity's keys as the entity string gives them.
void SpawnNode(const FuzzNodeRecord &record)
{
    char origin[64];
    char angles[32];
    std::snprintf(origin, sizeof(origin), "%.9g %.9g %.9g", record.origin[0], record.origin[1], record.origin[2]);
    std::snprintf(angles, sizeof(angles), "0 %.9g 0", record.yaw);
    SpawnVar vars = {};
    vars.spawnVarsValid = true;
    vars.numSpawnVars = 2;
    vars.spawnVars[0][0] = "origin";
    vars.spawnVars[0][1] = origin;
    vars.spawnVars[1][0] = "angles";
    vars.spawnVars[1][1] = angles;
    Path_AddMapNode(&vars, record.type % NODE_NUMTYPES);
}

FuzzBytes NodeBytes(const std::vector<FuzzNodeRecord> &records)
{
    FuzzBytes bytes;
    for (const FuzzNodeRecord &r : records) {
        bytes.push_back(r.type);
        const uint8_t *floats = reinterpret_cast<const uint8_t *>(r.origin);
        bytes.insert(bytes.end(), floats, floats + 12);
        const uint8_t *yaw = reinterpret_cast<const uint8_t *>(&r.yaw);
        bytes.insert(bytes.end(), yaw, yaw + 4);
    }
    return bytes;
}

// Nodes along the floor of the test map, 64 units apart.
std::vector<FuzzNodeRecord> Lane(int n, uint8_t type = NODE_PATHNODE)
{
    std::vector<FuzzNodeRecord> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back({type, {-600.0f + 64.0f * static_cast<float>(i), 32.0f, 8.0f}, 90.0f});
    return nodes;
}

} // namespace

// The path test map's collision, loaded once: the drops and sight traces run against it.
void Fuzz_Init()
{
    fuzz_path::InitSearches();
    static BspLoadScope *map = new BspLoadScope;
    map->LoadMap(PathTestMap_Build(PathTestMap_EntityText({}), nullptr));
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2)
        return;
    FuzzGraph graph;
    const FuzzBytes &nodes = parts[0];
    for (size_t at = 0; at + kNodeRecordSize <= nodes.size() && at / kNodeRecordSize < kMaxFuzzNodes;
         at += kNodeRecordSize) {
        FuzzNodeRecord record;
        record.type = nodes[at];
        std::memcpy(record.origin, &nodes[at + 1], sizeof(record.origin));
        std::memcpy(&record.yaw, &nodes[at + 13], sizeof(record.yaw));
        SpawnNode(record);
    }
    Path_InitDynamicState();
    Path_DropNodesToFloor();
    Path_FinishSpawning();
    // Path_InitGraph's steps for a map file's saved graph.
    const FuzzBytes &lump = parts[1];
    if (!Path_LoadPathsFromBuffer(lump.data(), static_cast<uint32_t>(lump.size())))
        Path_SetGraphError("fuzz");
    Path_InitLinkCounts();
    Path_InitDisconnectPool();
    Path_CheckNodeOverlaps();
    Path_CheckAllLinkRanges();
    if (parts.size() > 2)
        fuzz_path::RunSearches(parts[2], true);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    PathLumpGraph cached = PathLump_Chain(4, 64.0f);
    cached.vis = {0x3f, 0x00};
    cached.smooth = {0x21, 0x84};
    PathLumpGraph wide = PathLump_Chain(40, 32.0f);
    wide.vis.assign((40 * 39 + 7) / 8, 0);
    wide.vis[3] = 7;
    wide.smooth.assign((40 * 40 + 7) / 8, 0x55);
    std::vector<FuzzNodeRecord> negotiation = Lane(4);
    negotiation[1].type = NODE_NEGOTIATION_BEGIN;
    negotiation[2].type = NODE_NEGOTIATION_END;
    std::vector<FuzzNodeRecord> wideLane = Lane(40);
    for (FuzzNodeRecord &node : wideLane)
        node.origin[0] = -1000.0f + (node.origin[0] + 600.0f) * 0.5f;
    return {Fuzz_Join({NodeBytes(Lane(4)), PathLump_Build(PathLump_Chain(4, 64.0f)), fuzz_path::SeedSearches(3)}),
            Fuzz_Join({NodeBytes(Lane(4)), PathLump_Build(cached), fuzz_path::SeedSearches(3)}),
            Fuzz_Join({NodeBytes(negotiation), PathLump_Build(PathLump_Chain(4, 64.0f)), fuzz_path::SeedSearches(2)}),
            Fuzz_Join({NodeBytes(wideLane), PathLump_Build(wide), fuzz_path::SeedSearches(39)})};
}
