/*
 * Lays out the lane as entity text and as a path lump, and measures how closely a walk followed
 * it. Both forms list the lane's nodes in array order with the isolated node last, so node numbers
 * match between them.
 */
#include "support/zombie_path_lane.h"

#include <cmath>
#include <cstdio>

#include "support/entity_text.h"
#include "support/path_test_map.h"

namespace {

void AddNode(EntityText *text, float x, float y)
{
    char origin[64];
    std::snprintf(origin, sizeof(origin), "%g %g 8", x, y);
    text->Entity("node_pathnode").Key("origin", origin);
}

} // namespace

std::vector<float> ZombiePathLane_CornerMisses(const std::vector<std::pair<float, float>> &trail, int lastCorner)
{
    std::vector<float> misses;
    size_t at = 0;
    for (int corner = 1; corner <= lastCorner && at < trail.size(); ++corner) {
        const float cx = kZombieLane[corner][0];
        const float cy = kZombieLane[corner][1];
        // The search starts at the previous corner's sample, which keeps the corners in walking
        // order; ties keep the earlier sample, and two corners may share one. An empty trail gives
        // no misses.
        size_t nearest = at;
        for (size_t i = at; i < trail.size(); ++i) {
            if (std::hypot(trail[i].first - cx, trail[i].second - cy) <
                std::hypot(trail[nearest].first - cx, trail[nearest].second - cy))
                nearest = i;
        }
        misses.push_back(std::hypot(trail[nearest].first - cx, trail[nearest].second - cy));
        at = nearest;
    }
    return misses;
}

std::string ZombiePathLane_EntityText()
{
    EntityText text;
    for (const auto &point : kZombieLane)
        AddNode(&text, point[0], point[1]);
    AddNode(&text, kZombieIsolated[0], kZombieIsolated[1]);
    return text.Text();
}

std::vector<uint8_t> ZombiePathLane_Lump()
{
    PathLumpGraph graph;
    // The extra node, index 7, gets no links. Neighbours are linked both ways with the same
    // length, 100 units for each stretch of the lane.
    graph.nodes.resize(kZombieLaneNodes + 1);
    for (int i = 0; i + 1 < kZombieLaneNodes; ++i) {
        const float dist = std::hypot(kZombieLane[i + 1][0] - kZombieLane[i][0], kZombieLane[i + 1][1] - kZombieLane[i][1]);
        graph.nodes[static_cast<size_t>(i)].links.push_back({static_cast<uint16_t>(i + 1), 0, dist});
        graph.nodes[static_cast<size_t>(i + 1)].links.push_back({static_cast<uint16_t>(i), 0, dist});
    }
    return PathLump_Build(graph);
}
