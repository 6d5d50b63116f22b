/*
 * Gives the quit path empty calls, so it needs no test for these devices.
 */
#include "win32/win_services_config.h"

void Voice_Shutdown()
{
}

void IN_DeactivateMouse()
{
}
