#pragma once
// Nodes that ride on moving entities: each keeps its offset in its parent's frame and follows
// the parent as the mover code moves it (only while enable_moving_paths is 1).
#include "game/pathnode.h"

struct game_entity_t;

struct path_parented_node_t {
    vec3_t localOffset;
    int32_t parentEntNum;
    path_node_t *node;
    path_parented_node_t *next; // the parent's next node
};

bool Path_MovingPathsEnabled();
// The node's record; a node that rides on nothing answers with a record whose parent is the world.
const path_parented_node_t *Path_GetParentedNode(const path_node_t *node);
int Path_GetNodeParentEntNum(int nodeIndex);
void Path_AddParentedNode(path_node_t *node, int parentEntNum, const vec3_t localOffset);
void Path_SetParentedNodeOffset(const path_node_t *node, const vec3_t localOffset);
// Map start: each parent's list, and its nodes placed where the parent is.
void Path_BuildParentedListMap();
// The parent moved: its nodes follow, their yaw turned by the parent's.
void Path_UpdateParentedNodes(int entnum, const vec3_t axis[3], const vec3_t origin, float yawChange);
// The nodes riding on the entity, null when none.
const path_parented_node_t *Path_ParentedNodesOf(int entnum);
bool Path_HasParentedNodes();
// The entity was freed: its list goes.
void Path_ForgetParent(int entnum);
void G_ReleaseMovingPath(game_entity_t *ent);
// Map start: the parents' lists go, and the records too unless restoring.
void Path_ClearDynamicLinkMaps(bool restoreLinks);
// Placing a node dropped to the floor on its parent (the node's target names it): false when the
// parent cannot be set up.
bool Path_SetupParentedNode(path_node_t *node, int hitEntNum, const vec3_t hit, bool updateOnly);
