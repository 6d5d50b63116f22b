#pragma once
// The path-node graph that actors walk: node, link and tree records, the level's path data and
// the node spawning that decorates it at map start.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "universal/q_shared.h"

struct sentient_t;
struct SpawnVar;

enum : int {
    PATH_MAX_NODES = 8192,
    PATH_MAX_RUNTIME_NODES = 128,
    PATH_MAX_MAP_NODES = PATH_MAX_NODES - PATH_MAX_RUNTIME_NODES,
    PATH_TEAM_COUNT = 5,
    PATH_VALID_TEAMS = 3, // teams with an invalid-until time and a danger mark
    PATH_NODE_SCRIPT_STRINGS = 5,
};

// The world spans this far from the origin on every axis.
constexpr float PATH_WORLD_HALF_SIZE = 131072.0f;

enum : int {
    NODE_BADNODE = 0,
    NODE_PATHNODE = 1,
    NODE_COVER_STAND = 2,
    NODE_COVER_CROUCH = 3,
    NODE_COVER_CROUCH_WINDOW = 4,
    NODE_COVER_PRONE = 5,
    NODE_COVER_RIGHT = 6,
    NODE_COVER_LEFT = 7,
    NODE_COVER_PILLAR = 8,
    NODE_AMBUSH = 9,
    NODE_EXPOSED = 10,
    NODE_CONCEALMENT_STAND = 11,
    NODE_CONCEALMENT_CROUCH = 12,
    NODE_CONCEALMENT_PRONE = 13,
    NODE_REACQUIRE = 14,
    NODE_BALCONY = 15,
    NODE_SCRIPTED = 16,
    NODE_NEGOTIATION_BEGIN = 17,
    NODE_NEGOTIATION_END = 18,
    NODE_TURRET = 19,
    NODE_GUARD = 20,
    NODE_NUMTYPES = 21,
};

enum : uint32_t {
    PNF_DONTLINK = 0x1,
    PNF_NO_STAND = 0x4,
    PNF_NO_CROUCH = 0x8,
    PNF_NO_PRONE = 0x10,
    PNF_PRIORITY = 0x40,
    PNF_CAN_PARENT = 0x100,
    PNF_DISABLED = 0x200,
    PNF_CHOKE = 0x1000,
    PNF_NEAR_CHOKE = 0x2000,
    PNF_LINKED_TO_RUNTIME_NODE = 0x4000,
    PNF_ANGLEVALID = 0x8000,
    PNF_SUSPENDED = 0x10000,
    PNF_EXPOSE_UP = 0x20000,
    PNF_EXPOSE_LEFT = 0x40000,
    PNF_EXPOSE_RIGHT = 0x80000,
    PNF_DOUBLE_WIDE = 0x100000,
    PNF_QUADROTOR = 0x200000,
    PNF_TRAVERSE_FIELD = 0x3C00000, // a negotiation begin with any of these needs no animscript
    PNF_NO_DOUBLE_WIDE = 0x4000000,
    PNF_NO_QUADROTOR = 0x8000000,

    // Node types as masks of 1 << type.
    PATH_COMBAT_NODE_TYPES = 0x83dfc,
    PATH_NON_STANCE_NODE_TYPES = 0x183dfc,
    PATH_COVER_OR_TURRET_NODE_TYPES = 0x801fc,
    PATH_BASENODE_DONTLINK = 0x200000,
};

enum : uint8_t {
    PLF_COVER_SAFE = 0x1,
    PLF_COVER_CORNER = 0x2,
    PLF_SCRIPT_LINK = 0x4,
    PLF_DOUBLE_WIDE = 0x8,
    PLF_IGNORED = 0x10,
    PLF_QUADROTOR = 0x20,
};

struct pathlink_t {
    float fDist;
    uint16_t nodeNum;
    uint8_t disconnectCount;
    uint8_t negotiationLink;
    uint8_t flags;
    uint8_t ubBadPlaceCount[PATH_TEAM_COUNT];
    uint8_t unused[2];
};
static_assert(sizeof(pathlink_t) == 16);

struct pathnode_constant_t {
    int32_t type;
    uint32_t spawnflags;
    // The script-string members, in this order (a block the fast file converts as one).
    uint16_t targetname;
    uint16_t script_linkname;
    uint16_t script_noteworthy;
    uint16_t target;
    uint16_t animscript;
    const char *animscriptHandle; // the loaded traverse script of a negotiation begin node
    vec3_t origin;
    float yaw;
    float forward[2];
    float radius;
    float minUseDistSq;
    int16_t wOverlapNode[2];
    uint16_t totalLinkCount;
    pathlink_t *Links;
};
static_assert(sizeof(pathnode_constant_t) == 68);

struct pathnode_dynamic_t {
    sentient_t *pOwner;
    int32_t iFreeTime;
    int32_t iValidTime[PATH_VALID_TEAMS];
    int32_t dangerousNodeTime[PATH_VALID_TEAMS]; // multiplayer: the first word holds dangerCounts
    int16_t wLinkCount; // the first wLinkCount links are connected
    int16_t wOverlapCount;
    int16_t turretEntNum;
    int16_t userCount; // paths whose negotiation begins here
    uint8_t hasBadPlaceLink;
};
static_assert(sizeof(pathnode_dynamic_t) == 44);

struct path_node_t;

// Scratch of the graph searches.
struct pathnode_transient_t {
    int32_t iSearchFrame;
    int32_t openSlot; // the node's entry in the open list, -1 when it is not in it
    int32_t spare; // unused: the record keeps its size
    path_node_t *pParent;
    float fCost;
    float fHeuristic;
    float nodeCost;
    int32_t linkIndex;
};
static_assert(sizeof(pathnode_transient_t) == 32);

struct path_node_t {
    pathnode_constant_t constant;
    pathnode_dynamic_t dynamic;
    pathnode_transient_t search;
};
static_assert(sizeof(path_node_t) == 144);
static_assert(offsetof(path_node_t, constant.targetname) == 8);
static_assert(offsetof(path_node_t, constant.totalLinkCount) == 60 && offsetof(path_node_t, constant.Links) == 64);

// The compact copy the tree queries read.
struct path_base_node_t {
    vec3_t origin;
    uint32_t type; // 1 << type, with PATH_BASENODE_DONTLINK for a node that is not linked
};
static_assert(sizeof(path_base_node_t) == 16);

// A node of the spatial tree: a leaf (axis -1) lists node indices, an inner node splits at dist.
struct path_tree_node_t {
    int32_t axis;
    float dist;
    union {
        path_tree_node_t *child[2];
        struct {
            int32_t nodeCount;
            uint16_t *nodes;
        } s;
    } u;
};
static_assert(sizeof(path_tree_node_t) == 16);

// The map's graph: from the world asset, or built at map start from node entities and lump 40.
struct path_data_t {
    uint32_t nodeCount;
    uint32_t originalNodeCount;
    path_node_t *nodes;
    path_base_node_t *basenodes;
    uint32_t visBytes;
    uint8_t *pathVis;
    uint32_t smoothBytes;
    uint8_t *smoothCache;
    uint32_t nodeTreeCount;
    path_tree_node_t *nodeTree;
};
static_assert(sizeof(path_data_t) == 40);

// One link cut by a dynamic blocking entity: an entry of that entity's circular list, or of the
// free list through entry 0.
struct path_disconnect_entry_t {
    uint16_t nodeIndex;
    uint16_t targetIndex;
    uint16_t prev;
    uint16_t next;
};
static_assert(sizeof(path_disconnect_entry_t) == 8);

// The per-map spawning state and the disconnected-link pool.
struct path_globals_t {
    uint32_t actualNodeCount;
    uint32_t extraNodes;
    uint32_t originErrors;
    uint32_t droppedNodes; // node entities beyond PATH_MAX_NODES
    path_disconnect_entry_t disconnects[2560];
    bool disconnectPoolInitialised;
};

extern path_data_t g_pathData; // the level's graph (the game world's path data)
extern path_globals_t g_path;

// Game start: the path statics recorded with memory tracking.
void Path_RegisterStaticMemory();

// The level's nodes: the map's graph, or none (count 0).
void Path_SetNodes(path_node_t *nodes, int count);
path_node_t *Path_ConvertIndexToNode(int index);
int Path_ConvertNodeToIndex(const path_node_t *node);
const char *Path_NodeTypeName(int type);
bool Path_IsRuntimeNode(const path_node_t *node);

// Finite and inside the world: a place a trace or a distance can start from. Inline: the searches
// ask it of every link they follow.
inline bool Path_IsOriginInWorld(const float *origin)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::fabs(origin[axis]) <= PATH_WORLD_HALF_SIZE))
            return false;
    }
    return true;
}
// A stored link length the searches can add: finite and not negative.
bool Path_IsLinkLengthUsable(float length);
// A unit's width or height a search was given, above zero and within the world; any other means
// none.
bool Path_IsUnitSizeGiven(float size);
// Spawn flags the map's data gave the node made usable: the run-time link block mark dropped
// unless the node's links are one, and a node that allows no stance allows every one (with an
// error line).
void Path_CheckStoredSpawnflags(path_node_t *node);

bool Path_IsAngleValidNode(const path_node_t *node);
bool Path_IsCombatNode(const path_node_t *node);
bool Path_IsPathStanceNode(const path_node_t *node);
bool Path_IsCoverOrTurretNode(const path_node_t *node);
bool Path_IsCornerNode(const path_node_t *node);
// Stances a node lets a path keep: bit 1 stand, 2 crouch, 4 prone.
int Path_GetNodeAllowedStances(const path_node_t *node);
float Path_GetNodeYawForCover(const path_node_t *node);
void Path_SetNodeYaw(path_node_t *node, float yaw);
path_node_t *Path_FirstNodeOfTypes(uint32_t typeMask);
path_node_t *Path_NextNodeOfTypes(const path_node_t *node, uint32_t typeMask);

// Map start: the spawning counters cleared.
void Path_Init(bool restart);
// A node entity of the entity string decorates the compiled node of its order (or the given one).
void Path_SpawnNode(const SpawnVar *spawnVar, path_node_t *node);
void Path_InitDynamicState();
// Every node onto the floor below it; a node in solid, above no floor or outside the world
// becomes a bad node.
void Path_DropNodesToFloor();
// updateOnly: a node dropped again keeps its parent record and only moves its offset.
void Path_DropNodeToFloor(path_node_t *node, bool updateOnly = false);
// Multiplayer map start: a node without a two-way link becomes a bad node.
void Path_CheckOneWayLinks();
void Path_InitLinkCounts();
void Path_FinishSpawning();
void Path_Shutdown();
// Every node of the map's graph in index order (with fast files the world asset's, which the
// script loader reads before the map spawns).
void Path_ForEachNode(void *context, void (*callback)(void *context, path_node_t *node));
// A negotiation begin node that names no traverse script, or whose script was not found, is
// printed and taken out of use (a bad node); whether it names one / keeps its type.
bool Path_CheckNodeNamesAnimscript(path_node_t *node);
void Path_CheckTraverseScript(path_node_t *node);
// A node entity of the map's entity string.
void G_SpawnPathNode(const SpawnVar *spawnVar, const char *classname);
