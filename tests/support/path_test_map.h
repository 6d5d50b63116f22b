#pragma once
// The path tests' map and its path lump. The map: a floor whose top is z = 0 for x below
// kPathDropX and a floor 300 units lower beyond it, walls around. PathLump_Build writes lump 40
// as the map compiler stores a generated graph, with its own run-length coder of the vis bits;
// PathTestMap_NodeText gives the node entities of the entity string.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr float kPathDropX = 256.0f;
inline constexpr float kPathDropDepth = 300.0f;

struct PathLumpLink {
    uint16_t target;
    uint8_t flags;
    float dist;
};

struct PathLumpNode {
    uint32_t spawnflags = 0;
    std::vector<PathLumpLink> links;
};

struct PathLumpGraph {
    uint32_t version = 10;
    std::vector<PathLumpNode> nodes;
    std::vector<uint8_t> vis;    // coded when written; empty: every bit clear
    std::vector<uint8_t> smooth; // empty: every bit clear
    // Both tables written as none (0 bytes): the loader builds them.
    bool withoutTables = false;
};

std::vector<uint8_t> PathLump_EncodeVis(const std::vector<uint8_t> &bits);
std::vector<uint8_t> PathLump_Build(const PathLumpGraph &graph);
// A chain graph of n nodes, each linked both ways to its neighbours at the given spacing.
PathLumpGraph PathLump_Chain(int n, float spacing);

struct PathTestNode {
    std::string classname = "node_pathnode";
    float origin[3] = {};
    std::vector<std::pair<std::string, std::string>> keys;
};
// The worldspawn and the node entities, in order.
std::string PathTestMap_EntityText(const std::vector<PathTestNode> &nodes);
// The map's BSP file, with lump 40 when a lump is given.
std::vector<uint8_t> PathTestMap_Build(const std::string &entityText, const std::vector<uint8_t> *pathLump);
