#pragma once
// The graph's run-time state: links cut and restored by doors and movers (each node keeps its
// connected links first), the pool that remembers which entity cut which link, the per-team
// bad-place counts of links, link arrays replaced by script links, run-time node deletion and the
// save-game readers of this state.
#include <cstdint>

#include "game/pathnode.h"

struct game_entity_t;
struct MemoryFile;

enum : int {
    PATH_MAX_DISCONNECTED = 2560, // entry 0 is the free list's sentinel
    PATH_MAX_NODES_IN_BRUSH = 512,
    PATH_BLOCKER_SEARCH_GROW = 266,
};

enum : int32_t {
    FL_PATHS_CONNECTED = 0x4000000,
    FL_DISCONNECT_AT_LEVEL_START = 0x40000000,
};

// A bad place of arc shape: the sector from start yaw to end yaw (degrees, counter-clockwise).
struct path_badplace_arc_t {
    vec3_t origin;
    float radius;
    float halfHeight;
    float angle0;
    float angle1;
};

bool Path_IsDynamicBlockingEntity(const game_entity_t *ent);

void Path_CheckLinkRanges(const path_node_t *node);
void Path_CheckAllLinkRanges();
void Path_DisconnectPath(pathlink_t *link, path_node_t *node);
void Path_ConnectPath(path_node_t *node, pathlink_t *link);

void Path_InitDisconnectPool();
void Path_CheckDisconnectPool();
// Entries of the free list, counted forward (for checks and tests).
int Path_FreeDisconnectEntries();
void Path_EntityDisconnectPaths(game_entity_t *ent);
void Path_EntityConnectPaths(game_entity_t *ent);
void Path_ReconnectPath(path_node_t *node, int targetIndex);
void Path_DisconnectLinksAtLevelStart();

void Path_UpdateBadPlaceCount(pathlink_t *link, int teamMask, int delta);
void Path_UpdateHasBadPlaceLink(path_node_t *node);
bool Path_IsLinkBadForTeam(int fromIndex, int toIndex, int teamSlot);
// Squared horizontal distance of the point c from the segment p-e.
float Path_SegmentDistSq2D(const float *p, const float *e, const float *c);
bool Path_NodeInArc(const path_node_t *node, const vec3_t origin, float radius, float angle0, float angle1,
                    float halfHeight);
void Path_BadPlaceArcSweep(const path_badplace_arc_t *arc, int teamMask, int delta);
void Path_BadPlaceArcFlood(const path_badplace_arc_t *arc, int teamMask, int delta, int depthLimit);
// How far the brush reaches from its origin horizontally.
float Path_BadPlaceBrushRadius(const game_entity_t *brush);
// Outside input (a script's brush) is checked before: pitch and roll must be 0.
void Path_BadPlaceBrush(const game_entity_t *brush, int teamMask, int delta);

struct pathnode_resized_links {
    path_node_t *m_node;
    pathlink_t *m_old_links;
    uint16_t m_old_count;
    pathlink_t *m_new_links;
    uint16_t m_new_count;
};

pathnode_resized_links *Path_GetResizedLinks(path_node_t *node);
bool Path_HasResizedLinks(const path_node_t *node);
// False when the link exists already (with errorIfPresent it is then an invariant failure).
bool pathnode_resized_links_add(path_node_t *from, path_node_t *to, bool errorIfPresent);
// False when there is no such link.
bool pathnode_resized_links_remove(path_node_t *from, path_node_t *to);
void destroy_pathnode_resized_links(pathnode_resized_links *record, bool restoring);
// Map start, restart or restore: the replaced arrays go (put back when restoring).
void Path_ClearResizedLinks(bool restoreLinks);
int Path_ResizedLinkRecordCount();
bool Path_NodesAreLinked(path_node_t *from, const path_node_t *to);

void G_DeleteRunTimePathnode(path_node_t *node);

// Save-game readers: a bad index or count from the file is a drop error.
path_node_t *Path_LoadNode(uint32_t n);
void Path_RestoreEntityDisconnects(game_entity_t *ent, MemoryFile *memFile);
void Path_RestoreDynamicLinkState(MemoryFile *memFile);
