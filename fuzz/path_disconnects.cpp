// The path records a saved state brings back: an entity's list of links it cut (8-byte pool
// entries following their next index) over a chain of nodes whose links the input's first bytes
// may leave cut, then node references. The first part names the list's first entry and the
// references; the second part is the saved segment.
#include "fuzz_harness.h"

#include <cstring>

#include "game/g_local.h"
#include "game/path_dynamic.h"
#include "game/path_graph.h"
#include "game/pathnode.h"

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
            node.constant.Links = links[i];
            int count = 0;
            for (const int other : {i - 1, i + 1}) {
                if (other >= 0 && other < kFuzzNodes)
                    links[i][count++] = {64.0f, static_cast<uint16_t>(other), 0, 0, 0, {}, {}};
            }
            node.constant.totalLinkCount = static_cast<uint16_t>(count);
            node.dynamic.wLinkCount = static_cast<int16_t>(count);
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
    std::memcpy(&door.disconnectedLinks, parts[0].data(), sizeof(door.disconnectedLinks));
    MemoryFile *file = Fuzz_SegmentFile(parts[1].data(), parts[1].size());
    if (!file)
        return;
    Path_RestoreEntityDisconnects(&door, file);
    for (size_t i = 3; i + 4 <= parts[0].size(); i += 4) {
        uint32_t n;
        std::memcpy(&n, parts[0].data() + i, sizeof(n));
        Path_LoadNode(n);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // Node 1's link to 2 and node 2's link to 1, in entries 7 and 9.
    const uint16_t entries[8] = {1, 2, 9, 9, 2, 1, 7, 7};
    FuzzBytes saved(reinterpret_cast<const uint8_t *>(entries), reinterpret_cast<const uint8_t *>(entries) + 16);
    const FuzzBytes head = {7, 0, 0x6, 3, 0, 0, 0};
    return {Fuzz_Join({head, saved}), Fuzz_Join({FuzzBytes{5, 0, 0, 9, 0, 0, 0}, saved})};
}
