#pragma once
// Convex hulls of point sets as closed triangle meshes, for the collision display of the
// physics debug tools, and the cache that keeps one mesh chain per source while the display
// keeps asking for it. Nothing in the simulation reads these meshes. Main thread only.
#include <cstdint>

#include "universal/q_shared.h"

struct CollisionAabbTree;
struct CollisionBrush;
struct CollmapGeomList;

struct phys_hull_mesh_t {
    int32_t vertCount;
    float (*verts)[4]; // x, y, z and a fourth float nothing reads
    int32_t indexCount; // 3 per triangle
    uint16_t *indices;
    phys_hull_mesh_t *next; // the next mesh of the same source
    int32_t inUse; // asked for since the last sweep
    const void *key;
    phys_hull_mesh_t *nextEntry; // the cache list
};

enum : int {
    PHYS_HULL_MAX_POINTS = 6144,
    PHYS_HULL_MAX_VERTS = 128,
    PHYS_HULL_MAX_OPEN_TRIS = 256,
    PHYS_HULL_MAX_EDGES = 128,
    PHYS_HULL_MAX_TRIS = 128,
};

// A point counts as outside a triangle only above this distance.
#define CONVEX_HULL_VERT_ADD_DIST_THRESH 0.034f

// The builder over its point pool: fills the pool, builds, makes a mesh. Build refuses (false,
// one printed line) a pool beyond the builder's sizes or points with no area between them.
void Phys_HullResetPoints();
bool Phys_HullAddPoint(const vec3_t point);
bool Phys_HullBuild(int maxVerts, float volumeRatio);
phys_hull_mesh_t *Phys_HullMakeMesh();
// Fill, build and make in one: the mesh of the points, or null when the builder refused them.
phys_hull_mesh_t *Phys_HullFromPoints(const vec3_t *points, int count);
void Phys_HullFreeMesh(phys_hull_mesh_t *mesh);

// Cached lookups; each marks the chain asked for and returns its first mesh (null when nothing
// could be built, and then nothing is cached).
phys_hull_mesh_t *Phys_HullForCollmap(const CollmapGeomList *collmap, const void *key);
phys_hull_mesh_t *Phys_HullForBrushModel(uint32_t clipHandle, const void *key);
phys_hull_mesh_t *Phys_HullForBrush(const CollisionBrush *brush);
phys_hull_mesh_t *Phys_HullForPartition(const CollisionAabbTree *leaf);
// Frees the entries not asked for since the previous sweep (start of every physics frame).
void Phys_HullCacheSweep();
// Frees every entry (the physics memory is going away).
void Phys_HullCacheClear();
int Phys_HullCacheCount();
