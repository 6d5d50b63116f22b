#pragma once
// A started multiplayer game on the path test map whose graph a fixture describes as a list of
// node positions and two-way links (lengths from the positions); the map start builds it as it
// builds any map's graph, tree included.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/actor_navigation.h"
#include "game/g_utils.h"
#include "game/path_find.h"
#include "game/path_test_support.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

struct PathGraphSpec {
    std::vector<std::pair<float, float>> points; // x, y on the floor
    std::vector<std::pair<int, int>> links;
    std::vector<std::pair<int, PathTestNode>> special; // nodes of other classes or with keys
};

inline PathGraphSpec PathGraph_Chain(int n, float x0, float spacing)
{
    PathGraphSpec spec;
    for (int i = 0; i < n; ++i) {
        spec.points.emplace_back(x0 + spacing * static_cast<float>(i), 0.0f);
        if (i)
            spec.links.emplace_back(i - 1, i);
    }
    return spec;
}

class PathSearchTest : public PathMapTest {
protected:
    virtual PathGraphSpec Graph() const = 0;
    std::vector<PathTestNode> Nodes() const override
    {
        const PathGraphSpec spec = Graph();
        std::vector<PathTestNode> nodes(spec.points.size());
        for (const auto &[index, node] : spec.special)
            nodes[static_cast<size_t>(index)] = node;
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].origin[0] = spec.points[i].first;
            nodes[i].origin[1] = spec.points[i].second;
            nodes[i].origin[2] = 8.0f;
        }
        return nodes;
    }
    std::vector<uint8_t> Lump() const override
    {
        const PathGraphSpec spec = Graph();
        PathLumpGraph graph;
        graph.nodes.resize(spec.points.size());
        for (const auto &[a, b] : spec.links) {
            const float dx = spec.points[static_cast<size_t>(a)].first - spec.points[static_cast<size_t>(b)].first;
            const float dy = spec.points[static_cast<size_t>(a)].second - spec.points[static_cast<size_t>(b)].second;
            const float dist = std::sqrt(dx * dx + dy * dy);
            graph.nodes[static_cast<size_t>(a)].links.push_back({static_cast<uint16_t>(b), 0, dist});
            graph.nodes[static_cast<size_t>(b)].links.push_back({static_cast<uint16_t>(a), 0, dist});
        }
        // The lump's spawn flags are the ones the graph keeps.
        for (const auto &[index, node] : spec.special) {
            for (const auto &[key, value] : node.keys) {
                if (key == "spawnflags")
                    graph.nodes[static_cast<size_t>(index)].spawnflags = static_cast<uint32_t>(std::stoul(value));
            }
        }
        return PathLump_Build(graph);
    }
    void SetUp() override
    {
        PathMapTest::SetUp();
        Path_Init(&m_path);
        m_path.iRandomPercent = 0;
    }
    void TearDown() override
    {
        for (game_entity_t *ent : m_boxes)
            G_FreeEntity(ent);
        Path_Clear(&m_path);
        PathMapTest::TearDown();
    }
    path_node_t *Node(int i) { return &g_pathData.nodes[i]; }
    pathlink_t *Link(int from, int to)
    {
        path_node_t *node = Node(from);
        for (int i = 0; i < node->constant.totalLinkCount; ++i) {
            if (node->constant.Links[i].nodeNum == to)
                return &node->constant.Links[i];
        }
        return nullptr;
    }
    // A solid box standing on the floor, freed at tear-down.
    game_entity_t *SolidBox(float x, float y, float half)
    {
        game_entity_t *ent = G_Spawn();
        const vec3_t origin = {x, y, 0.0f}, mins = {-half, -half, 0}, maxs = {half, half, 100};
        Vec3Copy(origin, ent->r.currentOrigin);
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        ent->r.contents = 1;
        SV_LinkEntity(ent);
        m_boxes.push_back(ent);
        return ent;
    }
    // A search input from a position to a position on m_path; nodes looked up unless given.
    PathFindInput Input(const float *start, const float *goal, path_node_t *from = nullptr, path_node_t *to = nullptr)
    {
        PathFindInput input = {};
        input.pPath = &m_path;
        input.vStartPos = start;
        input.vGoalPos = goal;
        input.pNodeFrom = from;
        input.pNodeTo = to;
        input.searchEntNum = ENTITYNUM_NONE;
        input.eTeam = 1;
        return input;
    }
    // The nodes of the path, goal first (-1 for a point that is no node).
    std::vector<int> PathNodes() const
    {
        std::vector<int> out;
        for (int i = 0; i < m_path.wPathLen; ++i)
            out.push_back(m_path.pts[i].iNodeNum);
        return out;
    }

    path_t m_path;
    std::vector<game_entity_t *> m_boxes;
};
