/*
 * Stores game-type settings in two arrays, current and default, that share the index order of the
 * name table. Access by name searches that table first, while Com_GametypeSettings_GetSetting
 * takes the index directly. Writes by name change just the current value.
 */
#include "qcommon/com_services_sockets.h"

#include "universal/assertive.h"
#include "universal/q_shared.h"

// A name's position is its setting index, "teamCount" being 4, so the order must match the setting
// numbers callers pass.
static const char *const s_settingNames[GAMETYPE_SETTINGS_NUM] = {
    "disallowaimslowdown", "disallowprone", "allowSpectating",
    "autoTeamBalance", "teamCount", "presetClassesPerTeam",
    "maxAllocation", "hardcoreMode", "disableThirdPersonSpectating",
};

// No game type has been set: every setting reads 0 until one is written.
static uint32_t s_currentSettings[GAMETYPE_SETTINGS_NUM];
static uint32_t s_defaultSettings[GAMETYPE_SETTINGS_NUM];

static int Com_GametypeSettings_FindByName(const char *name)
{
    for (int setting = 0; setting < GAMETYPE_SETTINGS_NUM; ++setting) {
        if (I_strcmp(s_settingNames[setting], name) == 0)
            return setting;
    }
    return -1;
}

uint32_t Com_GametypeSettings_GetSetting(int setting)
{
    ASSERT(setting >= GAMETYPE_SETTINGS_FIRST);
    ASSERT(setting < GAMETYPE_SETTINGS_NUM);
    // Repeats the asserted range as a real test, so a bad index reads as 0 even where an assert
    // does not stop the program.
    if (setting < GAMETYPE_SETTINGS_FIRST || setting >= GAMETYPE_SETTINGS_NUM)
        return 0;
    return s_currentSettings[setting];
}

// An unknown name returns 0, which a caller cannot tell from a setting that holds 0.
uint32_t Com_GametypeSettings_GetValueByName(const char *name, bool fromDefault)
{
    const int setting = Com_GametypeSettings_FindByName(name);
    const bool success = setting >= 0;
    ASSERT(success);
    if (!success)
        return 0;
    return fromDefault ? s_defaultSettings[setting] : s_currentSettings[setting];
}

bool Com_GametypeSettings_SetValueByName(const char *name, uint32_t value)
{
    const int setting = Com_GametypeSettings_FindByName(name);
    const bool success = setting >= 0;
    ASSERT(success);
    if (!success)
        return false;
    s_currentSettings[setting] = value;
    return true;
}
