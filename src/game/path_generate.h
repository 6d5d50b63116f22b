#pragma once
// The path graph made from the nodes of a map run from its map file: every pair tested for a
// walkable link, links past choke and door nodes cut, redundant links removed or ignored, cover
// links classified, the visibility and smoothing bit tables built; and run-time nodes linked in.
#include <cstdint>

#include "game/pathnode.h"

enum : int {
    PATH_RUNTIME_LINK_BLOCKS = 128,
    PATH_RUNTIME_BLOCK_LINKS = 16,
};

// The alternative exposure points of a cover pillar that allows standing.
const vec3_t *Path_GetStandPeekOutOffsets();
// The exposure table, for memory tracking.
void Path_RegisterGenerateStatics();
// A point of the node's frame (forward, left, up) in the world.
void Path_NodeSpacePoint(const path_node_t *node, const float *local, vec3_t out);
// The node's exposure point of slot 0 to 2 (flags PNF_EXPOSE_UP, _LEFT, _RIGHT); false for none.
bool Path_NodePeekOutPoint(const path_node_t *node, int slot, vec3_t out);
uint32_t Path_PeekOutSlotFlag(int slot);
// A path search between two nodes, ignoring no entity.
bool Path_NodesConnected(path_node_t *from, path_node_t *to);

bool Path_CanLinkNodes(bool *negotiationLink, const path_node_t *from, const path_node_t *to, float *distance,
                       float width);
// Appends the link from -> to at links[from's totalLinkCount]; maxLinks is the room of links.
bool Path_AddLinkIfValid(path_node_t *to, path_node_t *from, pathlink_t *links, int maxLinks);
bool Path_TryLinkNodes(path_node_t *from, path_node_t *to, pathlink_t *links, int maxLinks);
pathlink_t *Path_DisconnectNodesOnOppositeSideOfChokeNode(uint32_t *totalLinkCount, pathlink_t *links);
pathlink_t *Path_OptimizeGraph(pathlink_t *links, uint32_t *totalLinkCount, bool removeLinks);
void Path_MarkSafeCoverLinks();
void Path_BuildNodeVis(uint8_t *bits, int size);
void Path_BuildSmoothCache(uint8_t *bits, int size);
bool Path_CheckNodeOverlaps();
void Path_SetNodeExposureFlags();
void Path_ConnectPaths();
// The offline connect-paths run: every dog spawn node must reach every exit node.
void Path_CheckDogSpawns();

// A node a script spawned joins the graph (16 links at most on either side).
void Path_LinkRuntimeNode(path_node_t *node);
void Path_ResetRuntimeLinkBlocks();
// Whether the links are one of the run-time link blocks.
bool Path_IsRuntimeLinkBlock(const pathlink_t *links);
