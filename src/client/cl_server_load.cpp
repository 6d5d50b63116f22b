#include "client/cl_server_load.h"

#include "client/cl_cgame_mp.h"
#include "database/db_commands.h"
#include "database/db_zones.h"

uint8_t cl_serverChangingMaps;
float cl_serverLoadProgress;
uint8_t cl_levelUnloaded;

float CL_GetServerLoadProgress()
{
    return cl_serverLoadProgress;
}

bool CL_IsServerChangingMaps()
{
    return cl_serverChangingMaps != 0;
}

void CL_UnloadLevelZones()
{
    CL_CGameUnloadWorld(nullptr);
    DB_SyncXAssets();
    DB_UnloadLevelZones();
}
