/*
 * Drops each piece of an outgoing debug message and reports no incoming data.
 */
#include "win32/win_services_scrdebug.h"

void Sys_BeginDebugSocketMessage(int)
{
}

void Sys_WriteDebugSocketString(const char *)
{
}

void Sys_WriteDebugSocketUInt(unsigned int)
{
}

void Sys_WriteDebugSocketInt(int)
{
}

void Sys_EndDebugSocketMessage()
{
}

// Both outputs are cleared, so a caller that ignores the result sees null and size 0.
bool Sys_ReadDebugSocketData(const void **data, int *size)
{
    *data = nullptr;
    *size = 0;
    return false;
}
