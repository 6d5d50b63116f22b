#include "client/cl_services_config.h"

void CL_FreeConsoleBuffers()
{
}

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

void Key_Shutdown()
{
}

void CL_GetConfigString(int index, char *buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
}
