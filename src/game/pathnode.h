#pragma once
// The path-node graph that actors walk: node and link records and the level's node array.
#include <cstdint>

#include "universal/q_shared.h"

struct sentient_t;

enum : int {
    PATH_MAX_NODES = 8192,
    PATH_TEAM_COUNT = 5,
    NODE_BADNODE = 0,
    NODE_PATHNODE = 1,
    NODE_NEGOTIATION_BEGIN = 17,
    NODE_NEGOTIATION_END = 18,
    NODE_GUARD = 20,
    NODE_TYPE_COUNT = 21,
};

enum : uint32_t {
    PNF_DONTLINK = 0x1,
    PNF_SPAWNFLAG_8000 = 0x8000,
    // Node types of the combat set, and the types that do not restrict a path's stances.
    PATH_COMBAT_NODE_TYPES = 0x83dfc,
    PATH_NON_STANCE_NODE_TYPES = 0x183dfc,
    PATH_COVER_OR_TURRET_NODE_TYPES = 0x801fc,
};

enum : uint8_t {
    PATHLINK_DOUBLE_WIDE = 0x8,
    PATHLINK_CLOSED = 0x10,
    PATHLINK_FLYING = 0x20,
};

struct pathlink_t {
    float fDist;
    uint16_t nodeNum;
    uint8_t disconnectCount;
    uint8_t flags;
    uint8_t ubBadPlaceCount[PATH_TEAM_COUNT];
};

struct pathnode_constant_t {
    int32_t type;
    uint32_t spawnflags;
    uint16_t targetname;
    uint16_t target;
    uint16_t script_noteworthy;
    uint16_t animscript;
    const char *animscriptfunc; // the loaded traverse script of a negotiation begin node
    vec3_t vOrigin;
    float fAngle;
    float minUseDistSq;
    uint16_t totalLinkCount;
    pathlink_t *Links;
};

struct pathnode_dynamic_t {
    int16_t wLinkCount; // the first wLinkCount links are connected
    int16_t userCount;  // paths whose negotiation begins here
    int32_t iFreeTime;
    sentient_t *pOwner;
};

struct pathnode_t {
    pathnode_constant_t constant;
    pathnode_dynamic_t dynamic;
};

struct path_data_t {
    pathnode_t *nodes;
    int32_t actualNodeCount;
};

extern path_data_t g_path;

// The level's nodes: the map's graph, or none (count 0).
void Path_SetNodes(pathnode_t *nodes, int count);
pathnode_t *Path_ConvertIndexToNode(int index);
int Path_ConvertNodeToIndex(const pathnode_t *node);
const char *Path_NodeTypeName(int type);

bool Path_IsNodeSpawnFlag8000(const pathnode_t *node);
bool Path_IsCombatNode(const pathnode_t *node);
bool Path_IsPathStanceNode(const pathnode_t *node);
bool Path_IsCoverOrTurretNode(const pathnode_t *node);
// Stances a node lets a path keep: bit 1 stand, 2 crouch, 4 prone.
int Path_GetNodeAllowedStances(const pathnode_t *node);
