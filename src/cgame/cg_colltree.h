#pragma once
// The client entity collision tree: a two-dimensional sector tree over the map in which every
// collidable client entity is filed by its absolute bounds. An entity lives in the deepest sector
// whose split plane it straddles (or in a leaf); each sector's list is in ascending entity number,
// which fixes the order in which area queries and traces meet entities. Links are "index + 1", so
// 0 is none. Main thread only.
#include <cstdint>

#include "universal/q_shared.h"

enum : int {
    CG_COLL_SECTORS = 1024,
    CG_COLL_ROOT_SECTOR = 1,
    CG_COLL_NODES = 1024 + 768,
    // A box this long or shorter on its longer side is never split.
    CG_COLL_MIN_SPLIT_SIZE = 512,
};

struct CgEntCollTree {
    float dist;
    uint16_t axis;
    // The parent while in use; the next free sector while free.
    uint16_t parent;
    // 0: the side above the plane, 1: the side below.
    uint16_t child[2];
};

struct CgEntCollSector {
    CgEntCollTree tree;
    uint16_t entListHead;
};

struct CgEntCollWorld {
    vec3_t mins;
    vec3_t maxs;
    uint16_t freeHead;
    CgEntCollSector sectors[CG_COLL_SECTORS];
};

struct CgEntCollNode {
    uint16_t sector;
    uint16_t nextEntInSector;
    vec3_t mins;
    vec3_t maxs;
};

// Empties the tree: only the root, split across the world's longer side (y on equal extents).
void CG_ClearEntityCollWorld(int localClientNum);
// Forgets every sector and filing, as before the first clear.
void CG_FreeEntityCollWorld();
// Files the entity with the absolute bounds, moving it when it is filed elsewhere.
void CG_LinkEntityColl(int localClientNum, int entityNum, const vec3_t absMins, const vec3_t absMaxs);
// Removes the entity when it is filed; empty childless sectors above it go back to the pool.
void CG_UnlinkEntityColl(int localClientNum, int entityNum);
CgEntCollNode *CG_GetCollNode(int localClientNum, int entityNum);
CgEntCollSector *CG_GetCollSector(int localClientNum, int sectorNum);
const CgEntCollWorld *CG_GetCollWorld(int localClientNum);

// The local client whose tree the area queries and traces walk.
extern int cg_collLocalClientNum;
void CG_SetCollTreeLocalClient(int localClientNum);
void CG_TrackCollTreeMemory();
