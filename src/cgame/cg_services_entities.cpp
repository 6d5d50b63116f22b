/*
 * Forwards entity and world queries to two tables of function pointers, and gives a fixed "nothing
 * there" answer when the table is null. The entity table's entries are tested one by one, so it
 * may be partly filled; the world table's are called untested, so it must be complete. Both tables
 * are held by pointer, so they must stay alive until replaced or set to null.
 */
#include "cgame/cg_services_entities.h"

static const CgEntityServices *s_testServices;
static const CgWorldServices *s_testWorld;

void CG_SetEntityServicesForTest(const CgEntityServices *services)
{
    s_testServices = services;
}

void CG_SetWorldServicesForTest(const CgWorldServices *services)
{
    s_testWorld = services;
}

bool CG_DObjGetWorldTagMatrix(int localClientNum, int entityIndex, unsigned int tagName, vec3_t axis[3],
                              vec3_t origin)
{
    if (s_testServices && s_testServices->getWorldTagMatrix)
        return s_testServices->getWorldTagMatrix(localClientNum, entityIndex, tagName, axis, origin);
    // The axis and origin are left unwritten here, so a caller must check the answer before using
    // them.
    return false;
}

bool CG_EntityHasDestructible(int localClientNum, int entityIndex)
{
    if (s_testServices && s_testServices->hasDestructible)
        return s_testServices->hasDestructible(localClientNum, entityIndex);
    return false;
}

int CG_GetClientTime(int localClientNum)
{
    if (s_testServices && s_testServices->clientTime)
        return s_testServices->clientTime(localClientNum);
    return 0;
}

bool CG_GetViewOriginAndForward(int localClientNum, vec3_t origin, vec3_t forward)
{
    if (s_testServices && s_testServices->viewOriginAndForward)
        return s_testServices->viewOriginAndForward(localClientNum, origin, forward);
    return false;
}

bool CG_GetLocalPlayerOrigin(int localClientNum, vec3_t origin)
{
    // Only the table is tested, not its entry: a null localPlayerOrigin in an installed table
    // would be called.
    if (s_testWorld)
        return s_testWorld->localPlayerOrigin(localClientNum, origin);
    return false;
}

int CG_AreaEntities(int localClientNum, const vec3_t mins, const vec3_t maxs, int *entityList, int maxCount,
                    int contentMask)
{
    if (s_testWorld)
        return s_testWorld->areaEntities(localClientNum, mins, maxs, entityList, maxCount, contentMask);
    // No entities found; entityList is left as the caller passed it.
    return 0;
}

bool CG_GetEntityPose(int localClientNum, int entityIndex, vec3_t origin, vec3_t angles)
{
    if (s_testWorld)
        return s_testWorld->entityPose(localClientNum, entityIndex, origin, angles);
    return false;
}

int CG_GetSnapshotTimeOffset(int localClientNum)
{
    // Neither table is asked, so this stays -1 even while a test has both installed.
    return -1;
}
