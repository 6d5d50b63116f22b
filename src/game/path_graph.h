#pragma once
// The path graph's creation at map start without fast files, lump 40 (load and save) and the
// spatial tree over the nodes.
#include <cstdint>
#include <vector>

#include "game/pathnode.h"

struct SpawnVar;

enum : int {
    PATH_LUMP_VERSION = 10,
    PATH_MAX_TOTAL_LINKS = 0x80000,
};

// Map start without fast files: the node storage made and emptied.
void Path_CreateNodes();
void Path_ResetNodeData(bool keepArrays);
void Path_FreeGraph();

// The node type of a class name; -1 (find) or a drop error (the map's spawn) for none.
int Path_FindNodeTypeForClassname(const char *classname);
int Path_NodeTypeForClassname(const char *classname);
void Path_SpawnNodeByClassname(const SpawnVar *spawnVar, const char *classname);
path_node_t *Path_AddMapNode(const SpawnVar *spawnVar, int type);
// A node spawned by a script: a new record past the map's, or a deleted one reused.
path_node_t *Path_AddRuntimeNode(const SpawnVar *spawnVar, int type);
path_node_t *Path_SpawnRuntimeNodeByClassname(const SpawnVar *spawnVar, const char *classname);
void Path_InitNodeFromSpawnVars(const SpawnVar *spawnVar, path_node_t *node, int type);
// Map end without fast files: the names the spawn keys gave the node go.
void Path_ReleaseNodeStrings(path_node_t *node);

// The first graph error of a map is kept and disconnects the whole graph.
void Path_SetGraphError(const char *text);
const char *Path_GetGraphError();

path_tree_node_t *Path_AllocPathnodeTree(uint16_t *indices, int count);
void Path_MakeLinksPermanent(const pathlink_t *links, int totalLinkCount, const uint8_t *vis, int visBytes,
                             const uint8_t *smooth, int smoothBytes);

// Lump 40 read from memory: false for a missing, old or malformed lump (nothing changed then).
bool Path_LoadPathsFromBuffer(const uint8_t *data, uint32_t size);
bool Path_LoadPaths();
void Path_LoadPathsOrFail();
// The lump of the current graph.
std::vector<uint8_t> Path_BuildPathLump();
void Path_SavePaths();

// The vis bits' run-length code.
void Path_EncodeVis(const uint8_t *data, uint32_t size, std::vector<uint8_t> *out);
// False unless the tokens make exactly size bytes within the input.
bool Path_DecodeVis(const uint8_t *in, uint32_t inSize, uint32_t *used, uint8_t *out, uint32_t size);

// With fast files the map's world asset brings the graph: its path data becomes the level's
// graph once it holds together (counts within the limits, every link, overlap and tree index on
// a node, matrices as long as their node count needs); otherwise the reason is printed and the
// map runs without nodes.
const char *Path_CheckWorldGraph(const path_data_t &world);
void Path_UseWorldGraph(const path_data_t &world);

// The game frame's path work: the bad places of the frame.
void Path_RunFrame();

// After the game's scripts load: without fast files the saved graph is read from lump 40.
void Path_InitGraph();
