#include "client/cl_server_load.h"

uint8_t cl_serverChangingMaps;
float cl_serverLoadProgress;

float CL_GetServerLoadProgress()
{
    return cl_serverLoadProgress;
}

bool CL_IsServerChangingMaps()
{
    return cl_serverChangingMaps != 0;
}
