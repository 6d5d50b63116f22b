/*
 * Declines instant messages by returning false and ignores video-account registration results.
 */
#include "live/live_services_social.h"

bool LiveMessages_HandleInstantMessage(int, uint64_t, const char *, const void *, uint32_t)
{
    return false;
}

void LiveYouTube_HandleRegistration(int, uint32_t)
{
}
