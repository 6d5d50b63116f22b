// The map, game-type and start-location lists: filled from the string tables of the fast files.
#include "ui/ui_gameinfo.h"

#include <cstdlib>
#include <cstring>

#include "database/db_registry.h"
#include "qcommon/com_print.h"
#include "qcommon/com_content.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_text.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

// GAMEINFO_KEY_SIZE leaves room for three digits and the terminator, so an index up to 999 keeps
// its full text as a key. The name sizes cover the table paths copied into them:
// "mp/mapsTable.csv" takes 17 bytes and "zm/gametypesTable.csv" 22, terminators included.
enum : int {
    GAMEINFO_KEY_SIZE = 4,
    MAP_TABLE_NAME_SIZE = 21,
    ZOMBIE_TABLE_NAME_SIZE = 23,
    MAP_COLUMN_LOADNAME = 0,
    MAP_COLUMN_PACK_INDEX = 1,
    MAP_COLUMN_DISPLAYNAME = 3,
    MAP_COLUMN_INDEX = 5,
    MAP_COLUMN_SPLITSCREEN = 10,
    MAP_COLUMN_PACK = 11,
};

// Shared by the whole file: the loaders fill it and the selection functions read it, so those find
// no maps until UI_LoadMapsTable has run.
UiGameInfo g_uiGameInfo;

// The session mode is asked on each call, so lists loaded in one mode stay as they are after a
// mode change until the loaders run again.
const char *UI_GetMapsTableName()
{
    return Com_SessionMode_IsZombiesGame() ? "zm/mapsTable.csv" : "mp/mapsTable.csv";
}

const char *UI_GameTypesTableName()
{
    return Com_SessionMode_IsZombiesGame() ? "zm/gametypesTable.csv" : "mp/gametypesTable.csv";
}

// The table of that name, or null when the fast files hold none (its lookups then report it and
// read as empty): the registry's default table is not taken, as a zone set may lack it too.
const StringTable *UI_FindGameInfoTable(const char *name)
{
    if (IsFastFileLoad() && !DB_XAssetExists(ASSET_TYPE_STRINGTABLE, name))
        return nullptr;
    const StringTable *table = nullptr;
    StringTable_GetAsset(name, &table);
    return table;
}

// Keys are written into 4-character buffers, as the tables expect.
static void UI_IndexKey(char *key, int index)
{
    I_snprintf(key, GAMEINFO_KEY_SIZE, "%i", index);
}

// A count read from the table, cut to the room of its array with a warning.
static int UI_TableCount(const StringTable *table, const char *key, int capacity, const char *what)
{
    // The count sits in column 1 of the row whose column 0 is the key. Empty text converts to 0,
    // so a missing table gives empty lists and the loading loops never run.
    int count = std::atoi(StringTable_Lookup(table, 0, key, 1));
    if (count < 0)
        count = 0;
    if (count > capacity) {
        Com_PrintWarning(CON_CHANNEL_UI, "%s holds %i %s; only the first %i are used\n", key, count, what, capacity);
        count = capacity;
    }
    return count;
}

// The match is exact and case-sensitive: "yes" or an empty cell counts as false.
static bool UI_CellIsYes(const char *cell)
{
    return !std::strcmp(cell, "YES");
}

void UI_LoadMapsTable()
{
    char tableName[MAP_TABLE_NAME_SIZE];
    I_strlcpy(tableName, UI_GetMapsTableName(), sizeof(tableName));
    const StringTable *table = UI_FindGameInfoTable(tableName);

    UiGameInfo *info = &g_uiGameInfo;
    // Clearing the whole array keeps entries of a longer earlier list from surviving past the new
    // count.
    std::memset(info->maps, 0, sizeof(info->maps));
    info->availableMapCount = 0;
    const int mapCount = UI_TableCount(table, "maxnum_map", UI_MAX_MAPS, "maps");
    const int packCount = UI_TableCount(table, "mappack_count", UI_MAX_MAP_PACKS, "map packs");
    for (int i = 0; i < packCount; ++i) {
        char key[GAMEINFO_KEY_SIZE];
        UI_IndexKey(key, i);
        // Pack rows are found by their index in column 1 and carry the pack's name in column 0,
        // the column that holds the load name in map rows.
        I_strlcpy(info->mapPackNames[i], StringTable_Lookup(table, MAP_COLUMN_PACK_INDEX, key, MAP_COLUMN_LOADNAME),
                  sizeof(info->mapPackNames[i]));
    }
    for (int i = 0; i < mapCount; ++i) {
        char key[GAMEINFO_KEY_SIZE];
        UI_IndexKey(key, i);
        MapInfo *map = &info->maps[i];
        // The cell is kept as text as well as a number: the text is the key that finds the pack's
        // own row below, the number goes to the content check.
        const char *packText = StringTable_Lookup(table, MAP_COLUMN_INDEX, key, MAP_COLUMN_PACK);
        const int packIndex = std::atoi(packText);
        I_strlcpy(map->loadName, StringTable_Lookup(table, MAP_COLUMN_INDEX, key, MAP_COLUMN_LOADNAME),
                  sizeof(map->loadName));
        I_strlcpy(map->displayName, StringTable_Lookup(table, MAP_COLUMN_INDEX, key, MAP_COLUMN_DISPLAYNAME),
                  sizeof(map->displayName));
        I_strlcpy(map->mapPackName, StringTable_Lookup(table, MAP_COLUMN_PACK_INDEX, packText, MAP_COLUMN_LOADNAME),
                  sizeof(map->mapPackName));
        map->mapPackIndex = packIndex;
        // Builds a second string name from the first: a display name of "MPUI_X" gives
        // "MPUI_X_CAPS".
        I_snprintf(map->displayNameCaps, sizeof(map->displayNameCaps), "%s%s", map->displayName, "_CAPS");
        map->splitscreen = UI_CellIsYes(StringTable_Lookup(table, MAP_COLUMN_INDEX, key, MAP_COLUMN_SPLITSCREEN));
        // This count depends on the packs present alone and ignores ui_showDLCMaps, so it can
        // differ from UI_GetSelectableMapCount.
        if (Content_IsMapPackAvailable(packIndex))
            ++info->availableMapCount;
    }
    info->mapCount = mapCount;
    if (const dvar_t *count = Dvar_FindByName("ui_mapCount"))
        Dvar_SetInt(count, mapCount);
}

// Picks the row where column 0 equals rowKind and keyColumn equals key, since the table mixes
// several kinds of rows. The flag is left for the caller to set.
static void UI_ReadGameType(const StringTable *table, const char *rowKind, int keyColumn, const char *key,
                            GameTypeInfo *gameType)
{
    I_strlcpy(gameType->name, StringTable_LookupByTwoValues(table, 0, rowKind, keyColumn, key, 1),
              sizeof(gameType->name));
    I_strlcpy(gameType->displayName, StringTable_LookupByTwoValues(table, 0, rowKind, keyColumn, key, 2),
              sizeof(gameType->displayName));
}

void UI_LoadZombieStartLocations()
{
    char tableName[ZOMBIE_TABLE_NAME_SIZE];
    I_strlcpy(tableName, "zm/gametypesTable.csv", sizeof(tableName));
    const StringTable *table = UI_FindGameInfoTable(tableName);
    UiGameInfo *info = &g_uiGameInfo;
    info->startLocationCount = UI_TableCount(table, "maxnum_startloc", UI_MAX_START_LOCATIONS, "start locations");
    // Runs on across all locations and is not reset for each one, because the "6" rows are
    // numbered in one sequence. If location 0 offers three game types it reads rows 0 to 2, and
    // location 1 starts at row 3, so the locations must be read in order.
    int binding = 0;
    for (int i = 0; i < info->startLocationCount; ++i) {
        char key[GAMEINFO_KEY_SIZE];
        UI_IndexKey(key, i);
        StartLocationInfo *location = &info->startLocations[i];
        I_strlcpy(location->locationName, StringTable_LookupByTwoValues(table, 0, "5", 1, key, 2),
                  sizeof(location->locationName));
        I_strlcpy(location->name, StringTable_LookupByTwoValues(table, 0, "5", 1, key, 3), sizeof(location->name));
        I_strlcpy(location->displayName, StringTable_LookupByTwoValues(table, 0, "5", 1, key, 4),
                  sizeof(location->displayName));
        int count = std::atoi(StringTable_LookupByTwoValues(table, 0, "5", 1, key, 7));
        if (count < 0)
            count = 0;
        // gameTypes is a fixed array in each location, so the count has to be cut before the loop
        // below writes to it.
        if (count > UI_MAX_START_LOCATION_GAMETYPES) {
            Com_PrintWarning(CON_CHANNEL_UI, "Start location %s offers %i game types; only the first %i are used\n",
                             location->name, count, static_cast<int>(UI_MAX_START_LOCATION_GAMETYPES));
            count = UI_MAX_START_LOCATION_GAMETYPES;
        }
        location->gameTypeCount = count;
        for (int j = 0; j < count; ++j, ++binding) {
            char bindingKey[GAMEINFO_KEY_SIZE];
            UI_IndexKey(bindingKey, binding);
            GameTypeInfo *gameType = &location->gameTypes[j];
            const char *gtName = StringTable_LookupByTwoValues(table, 0, "6", 1, bindingKey, 4);
            I_strlcpy(gameType->name, gtName, sizeof(gameType->name));
            // The "6" row gives just the game type's name; that name is then the key into the "0"
            // rows, where the display name is.
            I_strlcpy(gameType->displayName, StringTable_LookupByTwoValues(table, 0, "0", 1, gtName, 2),
                      sizeof(gameType->displayName));
            gameType->flag = UI_CellIsYes(StringTable_Lookup(table, 1, gtName, 6));
        }
    }
}

void UI_LoadGameTypesTable()
{
    // Start locations are read in zombies mode only; in other modes whatever startLocations
    // already held is left untouched.
    if (Com_SessionMode_IsZombiesGame())
        UI_LoadZombieStartLocations();
    const StringTable *table = UI_FindGameInfoTable(UI_GameTypesTableName());
    UiGameInfo *info = &g_uiGameInfo;
    info->gameTypeCount = UI_TableCount(table, "maxnum_gametype", UI_MAX_GAMETYPES, "game types");
    for (int i = 0; i < info->gameTypeCount; ++i) {
        char key[GAMEINFO_KEY_SIZE];
        UI_IndexKey(key, i);
        GameTypeInfo *gameType = &info->gameTypes[i];
        UI_ReadGameType(table, "0", 5, key, gameType);
        gameType->flag = UI_CellIsYes(StringTable_Lookup(table, 4, key, 5));
    }
}

// The two loaders fill separate fields of g_uiGameInfo and neither reads the other's results.
void UI_LoadGameInfoTables()
{
    UI_LoadGameTypesTable();
    UI_LoadMapsTable();
}

// Only pack-0 maps are shown unless "ui_showDLCMaps" shows every map whose pack is here.
static bool UI_IsMapShown(const MapInfo *map)
{
    // Static, so the lookup state is kept between calls; this check runs once per map in every
    // scan of the list.
    static DvarLookup s_showDLCMaps{"ui_showDLCMaps"};
    const dvar_t *showDLC = Dvar_FindCached(&s_showDLCMaps);
    if (showDLC && Dvar_GetBool(showDLC))
        return Content_IsMapPackAvailable(map->mapPackIndex);
    return map->mapPackIndex == 0;
}

// The maps index of the n-th shown map, -1 when there is none.
static int UI_FindShownMap(int n)
{
    int shown = 0;
    for (int i = 0; i < g_uiGameInfo.mapCount; ++i) {
        if (!UI_IsMapShown(&g_uiGameInfo.maps[i]))
            continue;
        if (shown++ == n)
            return i;
    }
    return -1;
}

// Uses the same filter as UI_FindShownMap, so each n from 0 to this count minus 1 finds a map as
// long as the dvar and the available content do not change in between.
int UI_GetSelectableMapCount()
{
    int shown = 0;
    for (int i = 0; i < g_uiGameInfo.mapCount; ++i)
        shown += UI_IsMapShown(&g_uiGameInfo.maps[i]);
    return shown;
}

// Falls back to 0 when n is out of range, so callers always get a valid array index but cannot
// tell the fallback from a real first map.
int UI_GetSelectableMapIndex(int n)
{
    const int index = UI_FindShownMap(n);
    return index < 0 ? 0 : index;
}

// The returned pointer leads into g_uiGameInfo, so its text changes when the maps are reloaded or
// cleared. The fallback is entry 0 of the full list, whether or not the filter shows that map.
const char *UI_GetSelectableMapLoadName(int n)
{
    const int index = UI_FindShownMap(n);
    if (index < 0) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Warning: Invalid Map load name Index found. Setting it to the first map of the "
                                       "current selected map pack type\n");
        return g_uiGameInfo.maps[0].loadName;
    }
    return g_uiGameInfo.maps[index].loadName;
}

// Counts splitscreen maps alone, without the pack filter of the functions above. Unlike
// UI_GetSelectableMapIndex it returns -1 when n is out of range, so the result must be checked
// before it is used as an index.
int UI_GetSplitscreenMapIndex(int n)
{
    int found = 0;
    for (int i = 0; i < g_uiGameInfo.mapCount; ++i) {
        // The order of the tests matters: found advances for splitscreen maps only. With flags
        // yes, no, yes, n = 1 returns index 2.
        if (g_uiGameInfo.maps[i].splitscreen && found++ == n)
            return i;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Warning: Index out of range for splitscreen game\n");
    return -1;
}

// Zeroing the counts along with the arrays makes every list read as empty; the ui_mapCount dvar
// keeps its last value.
void UI_ClearGameInfo()
{
    std::memset(&g_uiGameInfo, 0, sizeof(g_uiGameInfo));
}

