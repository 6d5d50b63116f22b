/*
 * Keeps numbered profile settings as short texts in a static table, which starts out empty.
 */
#include "game/g_services_startup.h"

#include "universal/assertive.h"
#include "universal/q_shared.h"

static char s_profileSettings[GAMERPROFILE_SETTING_COUNT][GAMERPROFILE_SETTING_SIZE];

const char *GamerProfile_GetSetting(int setting)
{
    ASSERT(static_cast<unsigned>(setting) < static_cast<unsigned>(GAMERPROFILE_SETTING_COUNT));
    // The cast turns -1 into a huge unsigned number, so one comparison rejects both ends.
    if (static_cast<unsigned>(setting) >= static_cast<unsigned>(GAMERPROFILE_SETTING_COUNT))
        return "";
    // Points at the live slot: a later GamerProfile_SetSetting changes the text seen through it.
    return s_profileSettings[setting];
}

void GamerProfile_SetSetting(int setting, const char *text)
{
    ASSERT(static_cast<unsigned>(setting) < static_cast<unsigned>(GAMERPROFILE_SETTING_COUNT));
    // A null text leaves the old setting in place.
    if (static_cast<unsigned>(setting) >= static_cast<unsigned>(GAMERPROFILE_SETTING_COUNT) || !text)
        return;
    // Longer text is cut to 63 characters and a terminator.
    I_strlcpy(s_profileSettings[setting], text, GAMERPROFILE_SETTING_SIZE);
}
