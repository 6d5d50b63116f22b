/*
 * Keeps a binary tree of sectors split along X or Y and files each linked entity in the list of
 * one sector. Linking descends from the root until the box meets a dividing plane or a child is
 * missing, then sorts that sector's list one level down; unlinking returns emptied sectors to a
 * pool. Sectors and entities refer to each other by index with 0 for none, so entity links hold
 * the number plus one. CG_ClearEntityCollWorld has to run before the first link, since it builds
 * the pool and the root's plane.
 */
#include "cgame/cg_colltree.h"

#include <cstring>

#include "qcommon/cm_local.h"
#include "qcommon/com_localclients.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

int cg_collLocalClientNum;

namespace {

CgEntCollWorld cgEntCollWorld[MAX_LOCAL_CLIENTS];
CgEntCollNode cgEntCollNodes[MAX_LOCAL_CLIENTS][CG_COLL_NODES];

CgEntCollWorld *World(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return &cgEntCollWorld[localClientNum];
}

// Takes a sector from the pool for the box, or 0 when the pool is empty or the box is too short
// to be split.
uint16_t CG_AllocCollSector(int localClientNum, const float *mins, const float *maxs)
{
    CgEntCollWorld *world = World(localClientNum);
    if (!world->freeHead)
        return 0;
    const float sizeX = maxs[0] - mins[0];
    const float sizeY = maxs[1] - mins[1];
    // The longer side is split, and a tie goes to Y. A box of 512 by 1024 starting at the origin
    // is divided on Y at 512.
    const int axis = sizeX <= sizeY ? 1 : 0;
    if ((axis ? sizeY : sizeX) <= static_cast<float>(CG_COLL_MIN_SPLIT_SIZE))
        return 0;
    const uint16_t sectorNum = world->freeHead;
    CgEntCollSector *sector = &world->sectors[sectorNum];
    // A free sector uses its parent field as the link to the next free one. The caller must
    // overwrite it with the real parent. Lists and children need no clearing, because a sector is
    // freed only when both are empty.
    world->freeHead = sector->tree.parent;
    sector->tree.axis = static_cast<uint16_t>(axis);
    sector->tree.dist = (mins[axis] + maxs[axis]) * 0.5f;
    return sectorNum;
}

// The entity must not be in another list, since its next link is overwritten here.
void CG_AddEntityToCollSector(int localClientNum, int entityNum, uint16_t sectorNum)
{
    CgEntCollWorld *world = World(localClientNum);
    CgEntCollNode *nodes = cgEntCollNodes[localClientNum];
    uint16_t *link = &world->sectors[sectorNum].entListHead;
    // Keeps the list in ascending entity number. Adding 5 to a list of 3 and 7, stored as 4 and 8,
    // passes the 4 and stops at the 8.
    while (*link && *link - 1 <= entityNum)
        link = &nodes[*link - 1].nextEntInSector;
    nodes[entityNum].nextEntInSector = *link;
    *link = static_cast<uint16_t>(entityNum + 1);
    nodes[entityNum].sector = sectorNum;
}

// One level of redistribution: entities wholly on one side of the plane move into that child,
// made from the box when missing; they are not sorted further there.
void CG_SortCollSector(int localClientNum, uint16_t sectorNum, const float *mins, const float *maxs)
{
    CgEntCollWorld *world = World(localClientNum);
    CgEntCollNode *nodes = cgEntCollNodes[localClientNum];
    CgEntCollSector *sector = &world->sectors[sectorNum];
    const float dist = sector->tree.dist;
    const int axis = sector->tree.axis;
    uint16_t *link = &sector->entListHead;
    while (*link) {
        const int entityNum = *link - 1;
        CgEntCollNode *node = &nodes[entityNum];
        int side;
        // The comparisons are strict, as in CG_LinkEntityColl, so a box that merely touches the
        // plane stays in this sector.
        if (node->mins[axis] > dist)
            side = 0;
        else if (node->maxs[axis] < dist)
            side = 1;
        else {
            link = &node->nextEntInSector;
            continue;
        }
        uint16_t child = sector->tree.child[side];
        if (!child) {
            child = CG_AllocCollSector(localClientNum, mins, maxs);
            // No sector could be had, so the entity stays where it is. That is still a valid
            // place, only less finely sorted.
            if (!child) {
                link = &node->nextEntInSector;
                continue;
            }
            sector->tree.child[side] = child;
            world->sectors[child].tree.parent = sectorNum;
        }
        *link = node->nextEntInSector;
        // By now the entity is out of this list, which the insertion requires. The link already
        // refers to the following entity, so it is not advanced.
        CG_AddEntityToCollSector(localClientNum, entityNum, child);
    }
}

} // namespace

void CG_ClearEntityCollWorld(int localClientNum)
{
    CgEntCollWorld *world = World(localClientNum);
    std::memset(world, 0, sizeof(*world));
    std::memset(cgEntCollNodes[localClientNum], 0, sizeof(cgEntCollNodes[localClientNum]));
    // No map yet: a tree over an empty world, which files everything in the root.
    if (cm.numSubModels)
        CM_ModelBounds(0, world->mins, world->maxs);
    // Chains the sectors from 2 up to the last one through their parent fields, with 0 as the end.
    world->freeHead = 2;
    for (int i = 2; i < CG_COLL_SECTORS - 1; ++i)
        world->sectors[i].tree.parent = static_cast<uint16_t>(i + 1);
    world->sectors[CG_COLL_SECTORS - 1].tree.parent = 0;
    CgEntCollTree &root = world->sectors[CG_COLL_ROOT_SECTOR].tree;
    const int axis = world->maxs[1] - world->mins[1] >= world->maxs[0] - world->mins[0] ? 1 : 0;
    root.axis = static_cast<uint16_t>(axis);
    root.dist = (world->mins[axis] + world->maxs[axis]) * 0.5f;
}

// This also empties the pool, so no sector can be split off until CG_ClearEntityCollWorld builds
// the chain again.
void CG_FreeEntityCollWorld()
{
    std::memset(cgEntCollWorld, 0, sizeof(cgEntCollWorld));
    std::memset(cgEntCollNodes, 0, sizeof(cgEntCollNodes));
}

// Serves for first linking and for moving alike. The outer loop runs at most twice, because after
// an unlink the entity has no sector and the second descent ends in an insertion.
void CG_LinkEntityColl(int localClientNum, int entityNum, const vec3_t absMins, const vec3_t absMaxs)
{
    CgEntCollWorld *world = World(localClientNum);
    CgEntCollNode *node = CG_GetCollNode(localClientNum, entityNum);
    for (;;) {
        float mins[2] = {world->mins[0], world->mins[1]};
        float maxs[2] = {world->maxs[0], world->maxs[1]};
        uint16_t sectorNum = CG_COLL_ROOT_SECTOR;
        bool straddles = false;
        for (;;) {
            const CgEntCollTree &tree = world->sectors[sectorNum].tree;
            int side;
            // Child 0 lies above the plane and child 1 below it. With the plane at 512, a box from
            // 600 to 700 goes to child 0 and raises the lower bound to 512, while one from 400 to
            // 600 straddles and stops here.
            if (absMins[tree.axis] > tree.dist) {
                mins[tree.axis] = tree.dist;
                side = 0;
            } else if (absMaxs[tree.axis] < tree.dist) {
                maxs[tree.axis] = tree.dist;
                side = 1;
            } else {
                straddles = true;
                break;
            }
            if (!tree.child[side])
                break;
            sectorNum = tree.child[side];
        }
        // The cheap case for a moving entity: it still crosses the same plane, so only its bounds
        // change and the list stays as it is.
        if (straddles && node->sector == sectorNum) {
            Vec3Copy(absMins, node->mins);
            Vec3Copy(absMaxs, node->maxs);
            return;
        }
        if (node->sector && node->sector != sectorNum) {
            // Unlinking may free the sectors the descent went through.
            CG_UnlinkEntityColl(localClientNum, entityNum);
            continue;
        }
        // Still in the sector where it stopped for want of a child: the sort may now make it.
        if (!node->sector)
            CG_AddEntityToCollSector(localClientNum, entityNum, sectorNum);
        // The bounds must be stored before the sort, which reads them from the node to choose a
        // side for this entity too.
        Vec3Copy(absMins, node->mins);
        Vec3Copy(absMaxs, node->maxs);
        CG_SortCollSector(localClientNum, sectorNum, mins, maxs);
        return;
    }
}

void CG_UnlinkEntityColl(int localClientNum, int entityNum)
{
    CgEntCollWorld *world = World(localClientNum);
    CgEntCollNode *nodes = cgEntCollNodes[localClientNum];
    CgEntCollNode *node = CG_GetCollNode(localClientNum, entityNum);
    uint16_t sectorNum = node->sector;
    // An entity that is not linked has sector 0, so unlinking it again does nothing.
    if (!sectorNum)
        return;
    node->sector = 0;
    uint16_t *link = &world->sectors[sectorNum].entListHead;
    ASSERT(*link);
    while (*link != entityNum + 1) {
        ASSERT(*link);
        link = &nodes[*link - 1].nextEntInSector;
    }
    *link = node->nextEntInSector;
    node->nextEntInSector = 0;
    // Climbs toward the root and frees each sector left with no entities and no children. The root
    // is never freed, even when empty.
    for (;;) {
        CgEntCollSector *sector = &world->sectors[sectorNum];
        if (sector->entListHead || sector->tree.child[0] || sector->tree.child[1])
            return;
        // The parent has to be read first, because the same field becomes the free-list link just
        // below.
        const uint16_t parentNum = sector->tree.parent;
        if (!parentNum) {
            ASSERT(sectorNum == CG_COLL_ROOT_SECTOR);
            return;
        }
        sector->tree.parent = world->freeHead;
        world->freeHead = sectorNum;
        CgEntCollTree &parent = world->sectors[parentNum].tree;
        if (parent.child[0] == sectorNum)
            parent.child[0] = 0;
        else
            parent.child[1] = 0;
        sectorNum = parentNum;
    }
}

CgEntCollNode *CG_GetCollNode(int localClientNum, int entityNum)
{
    ASSERT(localClientNum == 0);
    ASSERT(entityNum >= 0 && entityNum < CG_COLL_NODES);
    return &cgEntCollNodes[localClientNum][entityNum];
}

CgEntCollSector *CG_GetCollSector(int localClientNum, int sectorNum)
{
    ASSERT(sectorNum > 0 && sectorNum < CG_COLL_SECTORS);
    return &World(localClientNum)->sectors[sectorNum];
}

const CgEntCollWorld *CG_GetCollWorld(int localClientNum)
{
    return World(localClientNum);
}

// Main thread only, because the number is a plain global without a lock.
void CG_SetCollTreeLocalClient(int localClientNum)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(localClientNum == 0);
    cg_collLocalClientNum = localClientNum;
}

// Reports the full size of both static arrays, whatever number of entities is linked.
void CG_TrackCollTreeMemory()
{
    track_static_alloc(cgEntCollWorld, sizeof(cgEntCollWorld), "cgEntCollWorld", TRACK_COLLISION_MISC);
    track_static_alloc(cgEntCollNodes, sizeof(cgEntCollNodes), "cgEntCollNodes_data", TRACK_COLLISION_MISC);
}
