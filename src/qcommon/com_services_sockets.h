#pragma once
// The game-type settings as the factions read them: the nine pre-resolved settings by number
// and by name, without the data-definition buffer behind them.
#include <cstdint>

enum gametypeSetting_t : int32_t {
    GAMETYPE_SETTINGS_FIRST = 0,
    GAMETYPE_SETTINGS_DISALLOW_AIM_SLOWDOWN = 0,
    GAMETYPE_SETTINGS_DISALLOW_PRONE = 1,
    GAMETYPE_SETTINGS_ALLOW_SPECTATING = 2,
    GAMETYPE_SETTINGS_AUTO_TEAM_BALANCE = 3,
    GAMETYPE_SETTINGS_TEAM_COUNT = 4,
    GAMETYPE_SETTINGS_PRESET_CLASSES_PER_TEAM = 5,
    GAMETYPE_SETTINGS_MAX_ALLOCATION = 6,
    GAMETYPE_SETTINGS_HARDCORE_MODE = 7,
    GAMETYPE_SETTINGS_DISABLE_THIRD_PERSON_SPECTATING = 8,
    GAMETYPE_SETTINGS_NUM = 9,
};

uint32_t Com_GametypeSettings_GetSetting(int setting);
uint32_t Com_GametypeSettings_GetValueByName(const char *name, bool fromDefault);
bool Com_GametypeSettings_SetValueByName(const char *name, uint32_t value);
