#include "client/cl_services_server.h"

void CL_DebugInitSVThreadVariables()
{
}

void CL_DebugBeginServerFrame()
{
}

void CL_DebugFlushServerFrame()
{
}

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
