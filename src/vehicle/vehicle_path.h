#pragma once
// The vehicle paths of a level: the path nodes level designers place, the links between graph
// nodes, the route buffers vehicles hold, the helicopter height-lock patches, and the path
// position a vehicle keeps while it follows a chain, a route or a spline.
#include <cstdint>

#include "universal/q_shared.h"

enum : int {
    VEHICLE_NODE_COUNT = 2000,
    VEHICLE_NODE_LINK_COUNT = 2000,
    MAX_CUSTOM_PATHS = 32,
    MAX_AI_VEHICLE_PATHS = 32,
    VEHICLE_CUSTOM_PATH_NODES = 128,
    VEHICLE_PATH_QUEUE_MAX = 128,
    MAX_HELI_HEIGHT_LOCK_PATCHES = 32,
};

// vehicle_node_t::spawnflags: the map's own in the low 16 bits, the code's above them.
enum : int32_t {
    VNODE_GRAPH = 0x2,
    VNODE_SPLINE = 0x4,
    VNODE_ROTATE = 0x10000,
    VNODE_HAS_SPEED = 0x20000,
    VNODE_HAS_LOOKAHEAD = 0x40000,
    VNODE_HAS_RADIUS = 0x80000,
    VNODE_DISABLED = 0x100000,
    VNODE_HAS_TENSION = 0x200000,
};

// The angles a node was given no angles for.
inline constexpr float VNODE_ANGLES_UNSET = 3.1415927f;
// Map and script speeds are miles per hour; the game runs in inches per second.
inline constexpr float VEH_MPH_TO_INCHES = 17.6f;

// Two readings of one storage: a chain node's neighbours, a graph node's links.
union vehicle_node_spline_t {
    struct {
        int16_t nextIdx;
        int16_t prevIdx;
    } splineNode;
    struct {
        int16_t numLinks;
        int16_t firstLink;
    } graph;
};

struct vehicle_node_t {
    uint16_t targetname;
    uint16_t target;
    uint16_t target2;
    uint16_t script_linkname;
    uint16_t script_noteworthy;
    int16_t index; // -1: deleted
    int32_t spawnflags;
    float speed;     // inches per second; -1 not given
    float lookahead; // seconds; -1 not given
    vec3_t origin;
    vec3_t angles;
    float radius;
    float tension;
    vehicle_node_spline_t link;
    float length; // to the next node; the last node's from the previous one
    vec3_t dir;
    float splineParam;
};

struct vehicle_node_link_t {
    int16_t nextIdx;
    float length;
    vec3_t dir;
};

// A route over the graph: node indices and the link that leaves each, ended by -1.
struct vehicle_custom_path_t {
    int16_t nodes[VEHICLE_CUSTOM_PATH_NODES];
    int16_t links[VEHICLE_CUSTOM_PATH_NODES];
    uint8_t inUse;
};

struct heli_height_lock_patch_t {
    int32_t model; // brush model index
    vec3_t origin;
    uint16_t targetname;
    int32_t enabled;
};

// vehicle_pathpos_t::flags.
enum : int32_t {
    VPP_DRIVE_PATH = 0x10,
};

struct vehicle_pathpos_t {
    int16_t nodeIdx; // on a custom route: the position in the route
    int16_t prevNodeIdx;
    int16_t endReached;
    float frac;
    float speed;
    float lookahead;
    float rotateWeight;
    float width;
    float carriedFraction;
    float widthLookaheadFrac;
    float distanceTraveled;
    vec3_t origin;
    vec3_t angles;
    vec3_t lookaheadPoint;
    vec3_t trackedOrigin;
    vec3_t splineStartAngles;
    vec3_t splineStartOrigin;
    int32_t useNodeSpeeds;
    vehicle_node_t switchNode;
    vehicle_node_t switchNodeSaved;
    int32_t flags;
    int32_t customPath; // slot index, -1 none
    float goalLegLength;
    vec3_t goalLegDir;
    int32_t aiPath; // slot index, -1 none
    int32_t splineMode;
    int16_t splineStartNode;
    float splineT;
    float splineLength;
    float splineTime;
};

extern vehicle_node_t s_nodes[VEHICLE_NODE_COUNT];
extern int16_t s_numNodes;
extern vehicle_node_link_t s_node_links[VEHICLE_NODE_LINK_COUNT];
extern int16_t s_numVehicleNodeLinks;
extern int32_t num_heli_height_lock_patches;
extern heli_height_lock_patch_t heli_height_lock_patches[MAX_HELI_HEIGHT_LOCK_PATCHES];

// True when the point lies inside an enabled height-lock volume in x and y (z is ignored).
bool VEH_IsInsideHeightLock(const vec3_t origin);
