/*
 * Stands in for the client game's accessors: the globals are always null, while the client number
 * and the entity array are whatever was last set through the test setters. The array is held by
 * pointer, not copied, so it must outlive its use.
 */
#include "cgame/cg_services_cmd.h"

#include "cgame/cg_services_entities.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"

cg_t *CG_GetLocalClientGlobals(int localClientNum)
{
    ASSERT((localClientNum == 0));
    return nullptr;
}

static int s_testClientNum = -1;

int CG_GetClientNum(int localClientNum)
{
    ASSERT((localClientNum == 0));
    return s_testClientNum;
}

void CG_SetClientNumForTest(int clientNum)
{
    s_testClientNum = clientNum;
}

static centity_t *s_testEntities;

void CG_SetEntitiesForTest(centity_t *entities)
{
    s_testEntities = entities;
}

centity_t *CG_GetEntity(int localClientNum, int entityIndex)
{
    ASSERT((unsigned)(localClientNum) < (unsigned)(1));
    // The limit is 1024 + 768 = 1792, so 0 to 1791 pass; the unsigned cast makes a negative index
    // fail too.
    ASSERT((unsigned)(entityIndex) < (unsigned)(((1<<10) + 768)));
    if (s_testEntities)
        return &s_testEntities[entityIndex];
    Com_Error(ERR_DROP, "You can't call this on the dedicated server, there is no local client!\n");
    return nullptr;
}
