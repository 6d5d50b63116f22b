/*
 * Reads the frame time of client 0 and records laser entities in two fixed lists, one for queued
 * sights and one for drawn lasers. Both lists grow through AddLaser until CG_ResetIndicatorLists
 * empties them, and the getters hand out pointers into these static arrays.
 */
#include "cgame/cg_services_localents.h"

#include "cgame/cg_laser.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"

namespace {

struct LaserList {
    uint16_t entityNums[CG_MAX_QUEUED_LASERS];
    int count;
};

LaserList s_queuedLasers;
LaserList s_drawnLasers;

// Drops entries silently once the list is full; duplicates are kept and use up room.
void AddLaser(LaserList *list, int entityNum)
{
    if (list->count < CG_MAX_QUEUED_LASERS && entityNum >= 0 && entityNum < CG_MAX_ENTITIES)
        list->entityNums[list->count++] = static_cast<uint16_t>(entityNum);
}

} // namespace

int CG_GetFrameTime(int localClientNum)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    return cgameGlob ? cgameGlob->frametime : 0;
}

void CG_ResetIndicatorLists()
{
    s_queuedLasers.count = 0;
    s_drawnLasers.count = 0;
}

void CG_QueueLaser(int entityNum)
{
    AddLaser(&s_queuedLasers, entityNum);
}

int CG_GetQueuedLasers(const uint16_t **entityNums)
{
    *entityNums = s_queuedLasers.entityNums;
    return s_queuedLasers.count;
}

void CG_LaserDraw(int localClientNum, centity_t *cent, DObj *obj, const float *viewOrigin)
{
    // The entity number is cent's distance from entity 0, so cent must point into this client's
    // entity array, not at a copy.
    AddLaser(&s_drawnLasers, static_cast<int>(cent - CG_GetEntity(localClientNum, 0)));
    CG_LaserDraw(localClientNum, Weapon{0}, cent, obj, &cent->pose, viewOrigin, LASER_OWNER_NON_PLAYER, true);
}

int CG_GetDrawnLasers(const uint16_t **entityNums)
{
    *entityNums = s_drawnLasers.entityNums;
    return s_drawnLasers.count;
}
