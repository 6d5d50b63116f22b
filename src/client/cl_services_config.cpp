#include "client/cl_services_config.h"

#include "glass/glass_client.h"

void CL_Disconnect(int localClientNum, bool deactivate)
{
    // The primary local client's disconnect ends the map's broken glass.
    if (localClientNum == 0)
        GlassCl_Reset();
}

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

void CL_FreePerLocalClientMemory()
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
