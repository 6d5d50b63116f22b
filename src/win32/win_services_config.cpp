#include "win32/win_services_config.h"

void Voice_Shutdown()
{
}

void Sys_FlushRemoteDebugQueue()
{
}

void IN_DeactivateMouse()
{
}
