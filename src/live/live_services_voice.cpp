#include "live/live_services_voice.h"

bool Live_XUIDIsLocalPlayer(uint64_t)
{
    return false;
}

int Session_FindRegisteredUser(uint64_t)
{
    return -1;
}
