/*
 * Answers false whatever the id, so no user counts as local.
 */
#include "live/live_services_voice.h"

bool Live_XUIDIsLocalPlayer(uint64_t)
{
    return false;
}
