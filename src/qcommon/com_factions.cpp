/*
 * Finds which faction plays a team on a map, using the team number as the column of the map's row,
 * and builds faction zone names from it. An empty answer is looked up again in the row named
 * "default". A name with a suffix comes from va, so it is temporary and must be used or copied
 * soon.
 */
#include "qcommon/com_factions.h"

#include <cstring>

#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_gameinfo.h"
#include "universal/assertive.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

static constexpr int MAPS_TABLE_NAME_COLUMN = 0;
static constexpr int MAPS_TABLE_SUFFIX_COLUMN = 16;

static const StringTable *Com_GetMapsTable()
{
    const StringTable *mapTable = nullptr;
    StringTable_GetAsset(UI_GetMapsTableName(), &mapTable);
    return mapTable;
}

const char *Com_GetFactionForTeam(int team, const char *mapName)
{
    const StringTable *mapTable = Com_GetMapsTable();
    ASSERT(mapTable);
    if (!mapTable)
        return nullptr;

    const char *faction;
    // Games of three or more teams share one faction: team 1 gets "multiteam", the others null,
    // for which Com_GetFactionZone returns false.
    if (Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT) < 3) {
        faction = StringTable_Lookup(mapTable, MAPS_TABLE_NAME_COLUMN, mapName, team);
        if (!faction[0])
            faction = StringTable_Lookup(mapTable, MAPS_TABLE_NAME_COLUMN, "default", team);
    } else {
        if (team != 1)
            return nullptr;
        faction = "multiteam";
    }
    // The suffix comes from the map's own row even when the faction came from "default":
    // "multiteam" with a suffix "x" gives "multiteam_x".
    const char *suffix = StringTable_Lookup(mapTable, MAPS_TABLE_NAME_COLUMN, mapName, MAPS_TABLE_SUFFIX_COLUMN);
    if (suffix[0])
        return va("%s_%s", faction, suffix);
    return faction;
}

const char *Com_GetTeam1Faction(const char *mapName)
{
    return Com_GetFactionForTeam(1, mapName);
}

const char *Com_GetTeam2Faction(const char *mapName)
{
    return Com_GetFactionForTeam(2, mapName);
}

static bool Com_GetFactionZone(const char *faction, char *buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
    if (!faction || !faction[0])
        return false;
    if (I_snprintf(buffer, size, "faction_%s_mp", faction) <= 0) {
        if (size > 0)
            buffer[0] = 0;
        return false;
    }
    return true;
}

bool Com_GetTeam1FactionZone(const char *mapName, char *buffer, int size)
{
    return Com_GetFactionZone(Com_GetTeam1Faction(mapName), buffer, size);
}

bool Com_GetTeam2FactionZone(const char *mapName, char *buffer, int size)
{
    return Com_GetFactionZone(Com_GetTeam2Faction(mapName), buffer, size);
}

bool Com_IsFactionZone(const char *zoneName)
{
    // Compares only the 8 characters of "faction_"; what follows is not checked.
    return !Com_SessionMode_IsZombiesGame() && std::strncmp(zoneName, "faction_", 8) == 0;
}
