#include "client/cl_server_load.h"

#include "client/cl_cgame_mp.h"
#include "client/client.h"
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

namespace {
bool s_serverLoadMessageShown[MAX_LOCAL_CLIENTS];
} // namespace

bool CL_IsServerLoadPending(int localClientNum)
{
    // The byte stays set after the map's load until the next host; the wait ends for this client
    // once the server's game state of the new map arrived.
    return cl_waitingForMapLoad && localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS &&
           CL_GetLocalClientConnectionState(localClientNum) < CA_LOADING;
}

bool CL_IsServerLoadMessageShown(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && s_serverLoadMessageShown[localClientNum];
}

void CL_SetServerLoadMessageShown(int localClientNum, bool shown)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_serverLoadMessageShown[localClientNum] = shown;
}

void CL_UnloadLevelZones()
{
    CL_CGameUnloadWorld(nullptr);
    DB_SyncXAssets();
    DB_UnloadLevelZones();
}
