#pragma once
// The map, game-type and zombies start-location lists, read from string tables at start-up.
#include <cstdint>

enum : int {
    UI_MAX_MAPS = 128,
    UI_MAX_MAP_PACKS = 16,
    UI_MAX_GAMETYPES = 32,
    UI_MAX_START_LOCATIONS = 16,
    UI_MAX_START_LOCATION_GAMETYPES = 16,
};

struct MapInfo {
    char displayName[32];
    char loadName[24];
    char displayNameCaps[32];
    int32_t splitscreen;
    char mapPackName[16];
    int32_t mapPackIndex;
};

struct GameTypeInfo {
    char name[12];
    char displayName[32];
    int32_t flag;
};

struct StartLocationInfo {
    char name[12];
    char displayName[32];
    char locationName[24];
    int32_t gameTypeCount;
    GameTypeInfo gameTypes[UI_MAX_START_LOCATION_GAMETYPES];
};

struct UiGameInfo {
    int32_t mapCount;
    int32_t availableMapCount;
    MapInfo maps[UI_MAX_MAPS];
    char mapPackNames[UI_MAX_MAP_PACKS][16];
    int32_t gameTypeCount;
    GameTypeInfo gameTypes[UI_MAX_GAMETYPES];
    int32_t startLocationCount;
    StartLocationInfo startLocations[UI_MAX_START_LOCATIONS];
};

extern UiGameInfo g_uiGameInfo;

// "zm/mapsTable.csv" in a zombies session, else "mp/mapsTable.csv".
const char *UI_GetMapsTableName();
// "zm/gametypesTable.csv" in a zombies session, else "mp/gametypesTable.csv".
const char *UI_GameTypesTableName();
struct StringTable;
// The table of that name, or null when the fast files hold none.
const StringTable *UI_FindGameInfoTable(const char *name);
// Fills the map list (also "loadMaps") and sets "ui_mapCount".
void UI_LoadMapsTable();
void UI_LoadGameTypesTable();
void UI_LoadZombieStartLocations();
// Game types, then maps: the end of engine start-up.
void UI_LoadGameInfoTables();
int UI_GetSelectableMapCount();
int UI_GetSelectableMapIndex(int n);
const char *UI_GetSelectableMapLoadName(int n);
int UI_GetSplitscreenMapIndex(int n);
// Empties the lists (tests, and a fresh start of the engine in the same process).
void UI_ClearGameInfo();
