#pragma once
// The game world asset (game_map_mp) of a fast file: a 44-byte record whose path data carries
// path nodes of 144 bytes (the 32-bit layout the loader reads in place), their links, the vis
// and smoothing bytes and a node tree of one leaf listing every node.
#include <cstdint>
#include <string>
#include <vector>

#include "support/fastfile_writer.h"
#include "support/path_test_map.h"

struct PathWorldNode {
    int32_t type = 1;
    uint32_t spawnflags = 0;
    float origin[3] = {};
    float yaw = 0.0f;
    uint16_t targetname = 0; // index into the zone's script-string list
    uint16_t animscript = 0; // the same
    uint32_t animscriptHandle = 0; // as stored: the loaded traverse script's place in memory
    int16_t overlaps[2] = {-1, -1};
    std::vector<PathLumpLink> links;
};

struct PathWorld {
    std::string name = "maps/mp/mp_paths.d3dbsp";
    std::vector<PathWorldNode> nodes;
    std::vector<uint8_t> vis;    // as it is, not coded; empty: none
    std::vector<uint8_t> smooth; // empty: none
    // Added to every index the tree's leaf lists (a corrupt tree when it passes the nodes).
    uint16_t leafIndexBias = 0;
};

ZoneAsset ZoneAsset_PathWorld(const PathWorld &world);
