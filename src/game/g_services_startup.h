#pragma once
// What the start-up asks of the server game's gamer profile settings by number (48 holds a
// pending invite), kept in memory only.

enum : int {
    GAMERPROFILE_SETTING_COUNT = 64,
    GAMERPROFILE_SETTING_SIZE = 64,
    GAMERPROFILE_SETTING_INVITE = 48,
};

// The setting's text; empty for an unknown setting or one never set.
const char *GamerProfile_GetSetting(int setting);
void GamerProfile_SetSetting(int setting, const char *text);
