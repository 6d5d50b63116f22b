/*
 * Keeps the two texts in static buffers that the setters overwrite; the getters return pointers
 * into them, so a pointer obtained earlier shows later changes.
 */
#include "live/live_fileshare_names.h"

#include "universal/q_shared.h"

namespace {
char s_pendingName[LIVE_FILESHARE_NAME_SIZE];
char s_pendingDescription[LIVE_FILESHARE_DESCRIPTION_SIZE];
} // namespace

void LiveFileShare_SetPendingName(const char *text)
{
    // Null text empties the name.
    I_strlcpy(s_pendingName, text ? text : "", sizeof(s_pendingName));
}

void LiveFileShare_SetPendingDescription(const char *text)
{
    I_strlcpy(s_pendingDescription, text ? text : "", sizeof(s_pendingDescription));
}

const char *LiveFileShare_GetPendingName()
{
    return s_pendingName;
}

const char *LiveFileShare_GetPendingDescription()
{
    return s_pendingDescription;
}
