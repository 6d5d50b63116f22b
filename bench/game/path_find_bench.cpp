// Path_FindPath between far corners of a generated 64 x 64 grid of 4,096 nodes (64 units apart,
// linked to their four neighbours), beside a plain breadth-first walk of the same graph from
// the same corner in the same run.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/actor_dvars.h"
#include "game/g_local.h"
#include "game/path_find.h"
#include "game/pathnode.h"
#include "support/engine_env.h"

namespace {

// Times the path search across a square grid against a breadth-first walk of the same nodes and
// links. TheGrid() starts the engine, builds the grid once and hands its nodes to the path code;
// both benchmarks then use that one instance. Nodes are numbered row by row, so node 0 is the
// corner at the origin and node 4,095 the opposite corner at (4032, 4032). The walk has no goal
// and visits every node.
constexpr int kSide = 64;
constexpr int kNodes = kSide * kSide;
constexpr float kSpacing = 64.0f;

struct Grid {
    std::vector<path_node_t> nodes = std::vector<path_node_t>(kNodes);
    // Four slots per node, with node i owning those from i * 4. The nodes keep raw pointers into
    // this vector, so it must not be resized.
    std::vector<pathlink_t> links = std::vector<pathlink_t>(kNodes * 4);

    Grid()
    {
        for (int i = 0; i < kNodes; ++i) {
            path_node_t &node = nodes[static_cast<size_t>(i)];
            const int x = i % kSide;
            const int y = i / kSide;
            node.constant.type = NODE_PATHNODE;
            node.constant.origin[0] = kSpacing * static_cast<float>(x);
            node.constant.origin[1] = kSpacing * static_cast<float>(y);
            node.constant.wOverlapNode[0] = node.constant.wOverlapNode[1] = -1;
            node.constant.Links = &links[static_cast<size_t>(i) * 4];
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : neighbours) {
                // Neighbours outside the grid get no link and leave no gap in the slots: node 0
                // has two links, to nodes 1 and 64.
                if (n[0] < 0 || n[0] >= kSide || n[1] < 0 || n[1] >= kSide)
                    continue;
                pathlink_t &link = node.constant.Links[node.constant.totalLinkCount++];
                link.nodeNum = static_cast<uint16_t>(n[1] * kSide + n[0]);
                link.fDist = kSpacing;
            }
            node.dynamic.wLinkCount = static_cast<int16_t>(node.constant.totalLinkCount);
        }
    }
};

Grid &TheGrid()
{
    static Grid *grid = [] {
        EngineEnv_InitCore();
        Actor_RegisterDvars();
        auto *g = new Grid;
        Path_SetNodes(g->nodes.data(), kNodes);
        return g;
    }();
    return *grid;
}

void BM_PathFindPath(benchmark::State &state)
{
    Grid &grid = TheGrid();
    path_t path;
    Path_Init(&path);
    path.iRandomPercent = 0;
    path.flags = PATH_SEARCH_ONLY;
    path_node_t *from = &grid.nodes.front();
    path_node_t *to = &grid.nodes.back();
    for (auto _ : state) {
        PathFindInput input = {};
        input.pPath = &path;
        input.vStartPos = from->constant.origin;
        input.vGoalPos = to->constant.origin;
        input.pNodeFrom = from;
        input.pNodeTo = to;
        input.searchEntNum = ENTITYNUM_NONE;
        input.eTeam = 1;
        benchmark::DoNotOptimize(Path_FindPath(&input));
    }
}
BENCHMARK(BM_PathFindPath);

// The reference: every node reached once from the same corner, in link order.
void BM_BreadthFirstWalk(benchmark::State &state)
{
    Grid &grid = TheGrid();
    std::vector<int> queue(kNodes);
    std::vector<int> seen(kNodes, 0);
    int stamp = 0;
    for (auto _ : state) {
        // A new stamp makes the marks of earlier walks stale, so seen need not be cleared. The
        // first walk uses 1, which tells its marks from the initial zeros.
        ++stamp;
        int head = 0;
        int tail = 0;
        queue[tail++] = 0;
        seen[0] = stamp;
        while (head < tail) {
            const path_node_t &node = grid.nodes[static_cast<size_t>(queue[head++])];
            for (int i = 0; i < node.dynamic.wLinkCount; ++i) {
                const int next = node.constant.Links[i].nodeNum;
                // Marking a node as it enters the queue keeps it to one entry, so kNodes slots are
                // enough and tail ends at 4,096.
                if (seen[static_cast<size_t>(next)] != stamp) {
                    seen[static_cast<size_t>(next)] = stamp;
                    queue[tail++] = next;
                }
            }
        }
        benchmark::DoNotOptimize(tail);
    }
}
BENCHMARK(BM_BreadthFirstWalk);

} // namespace
