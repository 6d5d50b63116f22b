/*
 * Empty notices and a zero bit mask: calling them changes no state.
 */
#include "client/cl_services_server.h"

void CL_MapLoading(const char *mapName)
{
}

void CL_InitGameType()
{
}

void CL_ResetServerConnection()
{
}

unsigned int Voice_GetSessionHostConnectivityBits()
{
    return 0;
}
