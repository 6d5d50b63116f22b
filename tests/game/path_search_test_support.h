#pragma once
// A started multiplayer game on the path test map whose graph a fixture describes as a list of
// node positions and two-way links (lengths from the positions); the map start builds it as it
// builds any map's graph, tree included.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "game/actor_navigation.h"
#include "game/path_find.h"
#include "game/path_test_support.h"

struct PathGraphSpec {
    std::vector<std::pair<float, float>> points; // x, y on the floor
    std::vector<std::pair<int, int>> links;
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
        std::vector<PathTestNode> nodes;
        for (const auto &[x, y] : Graph().points) {
            PathTestNode node;
            node.origin[0] = x;
            node.origin[1] = y;
            node.origin[2] = 8.0f;
            nodes.push_back(node);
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
        return PathLump_Build(graph);
    }
    void SetUp() override
    {
        PathMapTest::SetUp();
        Path_Init(&m_path);
        m_path.iRandomPercent = 0;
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
};
