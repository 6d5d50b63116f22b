#pragma once
// Questions asked of the node graph: nodes near a point (through the spatial tree), the node to
// start a path from, the pair relations of the precomputed bit matrices and the cover test.
#include <cstdint>

#include "game/pathnode.h"

enum : int {
    PATH_NEAREST_NODES = 64,
    PATH_MAX_DEFERRED_NODES = 256,
};

struct path_query_result_t {
    path_node_t *node;
    float distSq;
};

int Path_NodesInCylinder(const vec3_t centre, const float *facing, float radius, float height,
                         path_query_result_t *out, int capacity, int typeMask, uint32_t spawnFlagMask);
int Path_NodesInRadius(const vec3_t centre, float radius, path_query_result_t *out, int capacity, int typeMask,
                       uint32_t spawnFlagMask);
// Linked nodes first, then the nearer.
bool Path_CompareNodeDistances(const path_query_result_t &a, const path_query_result_t &b);

// A convex area of the ground that the caller wants a node in: a candidate whose x, y lie outside
// any of its planes (normal . position > distance) is tried only after those inside.
struct path_hull_t {
    uint32_t flags; // none set: the hull is not used
    int planeCount;
    const float (*planes)[4]; // normal x, y, z and distance
};

struct path_nearest_params_t {
    int typeMask;
    float radius;
    bool useRadiusQuery;
    int ignoreEntNum;
    float width;
    float height;
    uint32_t spawnFlagMask;
    const path_hull_t *hull = nullptr;
};
// The node a unit at the point can walk to first; candidates (sorted) are left in the array.
path_node_t *Path_NearestNode(const vec3_t point, path_query_result_t *candidates, int capacity,
                              const path_nearest_params_t &params, int *candidateCount);
path_node_t *Path_NearestNodeFromRadius(const vec3_t point, int ignoreEntNum, float width, float height,
                                        uint32_t spawnFlagMask);
// The same from a cylinder query, preferring nodes inside the hull.
path_node_t *Path_NearestNodeInHull(const vec3_t point, const path_hull_t *hull, int ignoreEntNum, float width,
                                    float height, uint32_t spawnFlagMask);
extern path_query_result_t g_nearestNodes[PATH_NEAREST_NODES];

bool Path_NodesVisible(const path_node_t *node0, const path_node_t *node1);
bool Path_NodesSecondRelation(const path_node_t *node0, const path_node_t *node1);
bool Path_NodesSmooth(const path_node_t *node0, const path_node_t *node1);
bool Path_NodeCoveredFrom(const path_node_t *node, const path_node_t *other);
// The height a flyer keeps over the node: the enabled brush-model surface nearest the node's
// height within 700 units, else the default fly height above the node.
float Path_NodeFlightLevel(const path_node_t *node);
