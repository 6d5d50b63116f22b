// The path records a saved state brings back, then used: the saved path-node section (each node's
// dynamic record and link order, the third part when there is one), an entity's list of links it
// cut (8-byte pool entries following their next index, the second part) over a chain of nodes
// whose links the first part's third byte may leave cut, and node references (the rest of the
// first part, whose first bytes name the list's first entry). The restored records are checked
// as a loaded history is; searches (the fourth part) then run over the chain as it was restored,
// and again once the entity gave its links back.
#include "fuzz_harness.h"

#include <cstring>

#include "game/g_local.h"
#include "game/g_save_image.h"
#include "game/g_utils.h"
#include "game/path_dynamic.h"
#include "game/path_graph.h"
#include "game/pathnode.h"
#include "path_search.h"

namespace {

constexpr int kFuzzNodes = 8;

struct FuzzChain {
    pathlink_t links[kFuzzNodes][2] = {};
    FuzzChain()
    {
        Path_CreateNodes();
        g_pathData.nodeCount = kFuzzNodes;
        g_pathData.originalNodeCount = kFuzzNodes;
        g_path.actualNodeCount = kFuzzNodes;
        for (int i = 0; i < kFuzzNodes; ++i) {
            path_node_t &node = g_pathData.nodes[i];
            node.constant.type = NODE_PATHNODE;
            node.constant.origin[0] = 64.0f * static_cast<float>(i);
            node.constant.wOverlapNode[0] = node.constant.wOverlapNode[1] = -1;
            node.constant.Links = links[i];
            int count = 0;
            for (const int other : {i - 1, i + 1}) {
                if (other >= 0 && other < kFuzzNodes)
                    links[i][count++] = {64.0f, static_cast<uint16_t>(other), 0, 0, 0, {}, {}};
            }
            node.constant.totalLinkCount = static_cast<uint16_t>(count);
            node.dynamic.wLinkCount = static_cast<int16_t>(count);
            node.dynamic.turretEntNum = -1;
        }
        Path_InitDisconnectPool();
    }
    ~FuzzChain()
    {
        g_path = {};
        Path_FreeGraph();
    }
    // The last link of each node in the mask cut once, as a door's disconnection leaves it.
    void Cut(uint8_t mask)
    {
        for (int i = 0; i < kFuzzNodes; ++i) {
            path_node_t &node = g_pathData.nodes[i];
            if ((mask >> i) & 1) {
                --node.dynamic.wLinkCount;
                node.constant.Links[node.dynamic.wLinkCount].disconnectCount = 0;
            }
        }
    }
};

} // namespace

void Fuzz_Init()
{
    fuzz_path::InitSearches();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].size() < 3 || parts[1].empty())
        return;
    FuzzChain chain;
    chain.Cut(parts[0][2]);
    static game_entity_t door;
    door = {};
    door.flags = FL_DYNAMIC_PATH_BLOCKER;
    std::memcpy(&door.disconnectedLinks, parts[0].data(), sizeof(door.disconnectedLinks));
    // The node section comes first in a saved state, the entities' lists with the history.
    if (parts.size() > 2 && !parts[2].empty()) {
        MemoryFile *nodes = Fuzz_SegmentFile(parts[2].data(), parts[2].size());
        if (!nodes)
            return;
        G_LoadPathNodes(nodes);
    }
    MemoryFile *file = Fuzz_SegmentFile(parts[1].data(), parts[1].size());
    if (!file)
        return;
    Path_RestoreEntityDisconnects(&door, file);
    for (size_t i = 3; i + 4 <= parts[0].size(); i += 4) {
        uint32_t n;
        std::memcpy(&n, parts[0].data() + i, sizeof(n));
        Path_LoadNode(n);
    }
    G_CheckLoadedPathNodes();
    const FuzzBytes searches = parts.size() > 3 ? parts[3] : FuzzBytes();
    fuzz_path::RunSearches(searches, false);
    Path_EntityConnectPaths(&door);
    Path_CheckAllLinkRanges();
    fuzz_path::RunSearches(searches, false);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // Node 1's link to 2 and node 2's link to 1, in entries 7 and 9.
    const uint16_t entries[8] = {1, 2, 9, 9, 2, 1, 7, 7};
    FuzzBytes saved(reinterpret_cast<const uint8_t *>(entries), reinterpret_cast<const uint8_t *>(entries) + 16);
    const FuzzBytes head = {7, 0, 0x6, 3, 0, 0, 0};
    // Every node keeps its link count; node 3 has one user and a turret.
    FuzzBytes nodes;
    for (int i = 0; i < kFuzzNodes; ++i) {
        const int32_t flags = 0x4000;
        nodes.insert(nodes.end(), reinterpret_cast<const uint8_t *>(&flags), reinterpret_cast<const uint8_t *>(&flags) + 4);
        uint8_t dynamic[48] = {};
        const int16_t turret = i == 3 ? 7 : -1;
        const int16_t users = i == 3 ? 1 : 0;
        std::memcpy(dynamic + offsetof(pathnode_dynamic_t, turretEntNum), &turret, sizeof(turret));
        std::memcpy(dynamic + offsetof(pathnode_dynamic_t, userCount), &users, sizeof(users));
        nodes.insert(nodes.end(), dynamic, dynamic + sizeof(dynamic));
    }
    const FuzzBytes searches = fuzz_path::SeedSearches(kFuzzNodes - 1);
    return {Fuzz_Join({head, saved}), Fuzz_Join({FuzzBytes{5, 0, 0, 9, 0, 0, 0}, saved}),
            Fuzz_Join({head, saved, nodes, searches}), Fuzz_Join({head, saved, FuzzBytes(), searches})};
}
