#include "cgame/cg_services_localents.h"

#include <cstring>

static localEntity_t s_localEntities[CG_LOCAL_ENTITY_COUNT];
static int s_nextLocalEntity;

localEntity_t *CG_AllocLocalEntity(int)
{
    localEntity_t *le = &s_localEntities[s_nextLocalEntity];
    s_nextLocalEntity = (s_nextLocalEntity + 1) % CG_LOCAL_ENTITY_COUNT;
    memset(le, 0, sizeof(*le));
    return le;
}

int CG_GetFrameTime(int)
{
    return 0;
}

int CG_GetLocalClientNumber(int)
{
    return -1;
}

bool CG_IsTeammate(int, const centity_t *)
{
    return false;
}

bool CG_ClientHasPerk(int, int, int)
{
    return false;
}
