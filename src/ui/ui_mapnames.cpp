/*
 * Turns the internal names of maps and game types into text for the menus, and writes two zombies
 * dvars. The UI_Get functions search the lists in g_uiGameInfo and hand back the given name when a
 * list does not hold it. The UI_Lookup functions read the string tables directly and return ""
 * when the table itself is missing. Both routes normally end in UI_TranslateString, since lists
 * and tables hold references rather than finished text.
 */
#include "ui/ui_mapnames.h"

#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_text.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

namespace {

// Column 0 of the game-type table tells what a row is, and the other columns depend on it: rows of
// kind "0" are game types and use columns 1, 2, 7 and 9, rows of kind "5" are texts and use
// columns 3 and 4.
enum : int {
    MAPS_COLUMN_NAME = 0,
    MAPS_COLUMN_DISPLAY = 3,
    MAPS_COLUMN_NUMBER = 5,
    MAPS_COLUMN_IMAGE = 7,
    GAMETYPES_COLUMN_KIND = 0,
    GAMETYPES_COLUMN_NAME = 1,
    GAMETYPES_COLUMN_DISPLAY = 2,
    GAMETYPES_COLUMN_TEXT_NAME = 3,
    GAMETYPES_COLUMN_TEXT = 4,
    GAMETYPES_COLUMN_PREFIX = 7,
    GAMETYPES_COLUMN_MODE_GROUP = 9,
    MODE_GROUP_SIZE = 24,
    // The fixed parts of "<prefix>_<map>_CAPS" take 6 characters and the terminator 1, which
    // leaves 57 for prefix and map name together.
    CAPS_KEY_SIZE = 64,
};

// Ignores case. The result points into g_uiGameInfo, so it holds only as long as that list is
// unchanged.
const MapInfo *FindMap(const char *mapName)
{
    for (int i = 0; i < g_uiGameInfo.mapCount && i < UI_MAX_MAPS; ++i) {
        if (!I_stricmp(g_uiGameInfo.maps[i].loadName, mapName))
            return &g_uiGameInfo.maps[i];
    }
    return nullptr;
}

const GameTypeInfo *FindGameType(const char *gameType)
{
    for (int i = 0; i < g_uiGameInfo.gameTypeCount && i < UI_MAX_GAMETYPES; ++i) {
        if (!I_stricmp(g_uiGameInfo.gameTypes[i].name, gameType))
            return &g_uiGameInfo.gameTypes[i];
    }
    return nullptr;
}

const StringTable *GameTypeTable()
{
    const StringTable *table = UI_FindGameInfoTable(UI_GameTypesTableName());
    if (!table)
        Com_PrintError(CON_CHANNEL_UI, "The game-type table %s is missing\n", UI_GameTypesTableName());
    return table;
}

// Prints an error on each call that finds no table; callers only have to handle the null.
const StringTable *MapTable()
{
    const StringTable *table = UI_FindGameInfoTable(UI_GetMapsTableName());
    if (!table)
        Com_PrintError(CON_CHANNEL_UI, "The map table %s is missing\n", UI_GetMapsTableName());
    return table;
}

// The game-type row's cell: column 0 "0", column 1 the game type.
const char *GameTypeCell(const StringTable *table, const char *gameType, int column)
{
    return StringTable_LookupByTwoValues(table, GAMETYPES_COLUMN_KIND, "0", GAMETYPES_COLUMN_NAME, gameType, column);
}

// "<prefix>_<map>_CAPS" translated, or null when the language has no such text.
const char *MapSpecificName(const char *prefix, const char *mapName)
{
    char key[CAPS_KEY_SIZE];
    I_snprintf(key, sizeof(key), "%s_%s_CAPS", prefix, mapName);
    const char *translated = UI_TranslateString(key);
    // UI_TranslateString hands back the key's own text when there is no translation, so the
    // contents are compared, not the pointers. That case returns null, which also keeps a pointer
    // to the local key from leaving the function.
    return translated && std::strcmp(translated, key) ? translated : nullptr;
}

// Tries three names in turn: the map-specific one when a map is given, the entry's translated
// display name, and, for a game type not in the list, the argument itself.
const char *GameTypeName(const char *gameType, const char *mapName)
{
    const GameTypeInfo *entry = FindGameType(gameType);
    if (!entry)
        return gameType;
    if (mapName) {
        // The entry's reference prefix is its row's column 7.
        const StringTable *table = UI_FindGameInfoTable(UI_GameTypesTableName());
        // Without the table the prefix is empty and the key begins with the underscore; the lookup
        // then normally finds nothing and the general name below is used.
        const char *prefix = table ? GameTypeCell(table, entry->name, GAMETYPES_COLUMN_PREFIX) : "";
        if (const char *specific = MapSpecificName(prefix, mapName))
            return specific;
    }
    return UI_TranslateString(entry->displayName);
}

// With raw set the caller gets the untranslated reference.
const char *Translated(const char *reference, bool raw)
{
    return raw ? reference : UI_TranslateString(reference);
}

} // namespace

const char *UI_GetPlaylistFileName()
{
    return Com_SessionMode_IsZombiesGame() ? "playlists_zm.info" : "playlists_mp.info";
}

const char *UI_GetMapDisplayName(const char *mapName)
{
    const MapInfo *map = FindMap(mapName);
    return map ? UI_TranslateString(map->displayName) : mapName;
}

// List order decides between names that share a beginning: with "mp_a" listed before "mp_ab", the
// text "mp_ab" gives the first map and a length of 4. When nothing matches, *length is left as it
// was.
const char *UI_GetMapDisplayNameByPrefix(const char *text, int *length)
{
    for (int i = 0; i < g_uiGameInfo.mapCount && i < UI_MAX_MAPS; ++i) {
        const MapInfo &map = g_uiGameInfo.maps[i];
        const int size = static_cast<int>(std::strlen(map.loadName));
        // An empty load name is skipped because comparing zero characters would match any text.
        if (size && !I_strnicmp(text, map.loadName, size)) {
            if (length)
                *length = size;
            return UI_TranslateString(map.displayName);
        }
    }
    return nullptr;
}

const char *UI_GetMapLoadScreenName(const char *mapName)
{
    const MapInfo *map = FindMap(mapName);
    return map ? UI_TranslateString(map->displayNameCaps) : mapName;
}

// For a listed map this is the display reference with "_LOC" added, not yet translated. It lies in
// va's temporary buffer, so a caller that keeps it must copy it.
const char *UI_GetMapLocationReference(const char *mapName)
{
    const MapInfo *map = FindMap(mapName);
    return map ? va("%s_LOC", map->displayName) : mapName;
}

const char *UI_GetGameTypeDisplayName(const char *gameType, const char *mapName)
{
    return GameTypeName(gameType, mapName);
}

// Gives the same text as UI_GetGameTypeDisplayName; game types have no separate load-screen field
// as maps do.
const char *UI_GetGameTypeLoadScreenName(const char *gameType, const char *mapName)
{
    return GameTypeName(gameType, mapName);
}

const char *UI_LookupMapName(const char *mapName, bool raw)
{
    const StringTable *table = MapTable();
    if (!table)
        return "";
    return Translated(StringTable_Lookup(table, MAPS_COLUMN_NAME, mapName, MAPS_COLUMN_DISPLAY), raw);
}

// The map-specific name is tried in zombies games only, and it comes back translated even when raw
// is set; raw affects just the general name.
const char *UI_LookupGameTypeName(const char *gameType, bool raw, const char *mapName)
{
    const StringTable *table = GameTypeTable();
    if (!table)
        return "";
    if (Com_SessionMode_IsZombiesGame() && mapName) {
        if (const char *specific = MapSpecificName(GameTypeCell(table, gameType, GAMETYPES_COLUMN_PREFIX), mapName))
            return specific;
    }
    return Translated(GameTypeCell(table, gameType, GAMETYPES_COLUMN_DISPLAY), raw);
}

const char *UI_LookupGameTypeText(const char *name, bool raw)
{
    const StringTable *table = GameTypeTable();
    if (!table)
        return "";
    return Translated(StringTable_LookupByTwoValues(table, GAMETYPES_COLUMN_KIND, "5", GAMETYPES_COLUMN_TEXT_NAME,
                                                    name, GAMETYPES_COLUMN_TEXT),
                      raw);
}

const char *UI_LookupMapImage(int mapNumber)
{
    const StringTable *table = MapTable();
    if (!table)
        return "";
    // Table cells are text, so the number is printed first. The longest int, "-2147483648", needs
    // 12 bytes with its terminator.
    char key[16];
    I_snprintf(key, sizeof(key), "%d", mapNumber);
    return StringTable_Lookup(table, MAPS_COLUMN_NUMBER, key, MAPS_COLUMN_IMAGE);
}

void UI_SetZombiesStartLocation(const char *text, bool fromParty)
{
    // Only the party decides where a zombies game starts; another caller is refused.
    if (!fromParty) {
        Com_PrintError(CON_CHANNEL_UI,
                       "Try to set ui_zm_mapstartlocation dvar from a place other than party with value of : %s\n",
                       text ? text : "");
        return;
    }
    if (const dvar_t *dvar = Dvar_FindByName("ui_zm_mapstartlocation"))
        Dvar_SetString(dvar, text ? text : "");
}

void UI_SetZombiesGameModeGroup(const char *gameType)
{
    if (!Com_SessionMode_IsZombiesGame()) {
        Com_PrintError(CON_CHANNEL_UI, "Try to set ui_zm_gamemodegroup dvar for multiplayer game with value of : %s\n",
                       gameType ? gameType : "");
        return;
    }
    const StringTable *table = GameTypeTable();
    if (!table)
        return;
    char group[MODE_GROUP_SIZE];
    // A null game type is looked up as "". The copy keeps at most 23 characters of the group.
    I_strlcpy(group, GameTypeCell(table, gameType ? gameType : "", GAMETYPES_COLUMN_MODE_GROUP), sizeof(group));
    // An enum dvar: the group names one of its values.
    if (Dvar_FindByName("ui_zm_gamemodegroup"))
        Dvar_SetFromStringByName("ui_zm_gamemodegroup", group);
}
