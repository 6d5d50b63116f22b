#pragma once
// The world sectors: a two-dimensional k-d tree over the map's horizontal extent that grows as
// entities and static models are linked, so things are found by position. A thing sits in the
// deepest sector whose split it straddles; each sector's list is sorted by number, and each
// sector keeps the contents of everything at or below it, so queries give a fixed order and
// prune whole subtrees.
#include <cstdint>

#include "qcommon/cm_local.h"

struct svEntity_t;

enum : int {
    // Sector 0 is never used (0 means none); sector 1 is the root.
    CM_WORLD_SECTOR_COUNT = 1024,
};

// A region this wide or narrower is not split.
constexpr float CM_WORLD_SECTOR_MIN_SPLIT = 512.0f;

struct WorldSectorContents {
    int32_t contentsStaticModels; // of the static models at or below this sector
    int32_t contentsEntities;     // of the entities at or below this sector
    uint16_t entities;            // first entity of the list: entity number + 1; 0: empty
    uint16_t staticModels;        // first static model of the list: index + 1; 0: empty
};

struct WorldSectorTree {
    float dist;
    uint16_t axis;     // 0 x, 1 y
    uint16_t parent;   // 0 for the root; while free, the next free sector
    uint16_t child[2]; // [0] wholly above dist, [1] wholly below; 0: none
};

struct WorldSector {
    WorldSectorContents contents;
    WorldSectorTree tree;
};
static_assert(sizeof(WorldSector) == 24);

struct cm_world_t {
    vec3_t mins; // the world model's bounds; x and y are used
    vec3_t maxs;
    uint16_t freeHead; // first free sector; 0: none left
    WorldSector sectors[CM_WORLD_SECTOR_COUNT];
};

extern cm_world_t cm_world;

// Map start: the sectors cleared, then every static model linked.
void CM_LinkWorld();
void CM_ClearWorld();
void CM_LinkAllStaticModels();
// Links or relinks an entity with the contents of its clip model.
void CM_LinkEntity(svEntity_t *ent, const vec3_t absmin, const vec3_t absmax, clipHandle_t clipHandle);
void CM_UnlinkEntity(svEntity_t *ent);
// The entities whose contents meet the mask and whose world bounds touch the box: each sector's
// own entities by number, then those under its child 0, then child 1. At most maxcount.
int CM_AreaEntities(const vec3_t mins, const vec3_t maxs, int *list, int maxcount, int contentmask);
