/*
 * Gives the client's shutdown and removal steps empty bodies, so calling them changes nothing.
 */
#include "client/cl_services_config.h"

#include <cstring>


void CL_ShutdownRef()
{
}

void CL_RemoveInputCommands()
{
}

void CL_RemoveProfileCommands()
{
}

void CL_ShutdownRenderer()
{
}

void CL_FlushGumps()
{
}
