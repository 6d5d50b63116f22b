// The Steam glue's start-up differs between the two executables: only the one with the Steam
// game server writes its application id file.
#include "live/live_steam.h"
#include "server/sv_variant.h"

void LiveSteam_Init()
{
#if VRN_BUILD_PC
    LiveSteam_WriteAppIdFile();
#endif
}
