/*
 * Creates no struct: the id is always 0 and field values are dropped.
 */
#include "cgame/cscr_services_liveupdate.h"

unsigned int CScr_CreateStructFromSpawnVars(const SpawnVar *spawnVar)
{
    return 0;
}

void CG_SetEntityScriptVariableInternal(unsigned int structId, const char *key, const char *value)
{
}
