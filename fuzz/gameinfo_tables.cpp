// The map, game-type and start-location tables as CSV text registered as fast-file string tables
// (the input's three parts), loaded as the start-up loads them and then read as the feeders and
// the map-name lookups read them.
#include "fuzz_harness.h"

#include <string>

#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/csv_string_table.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_mapnames.h"

// Runs each input through one cycle: three tables are built from its parts, the two loaders read
// them, the lookups query the result, and the shared game info is cleared. The loaders must come
// before the queries, since the loop bounds come from UI_GetSelectableMapCount and from the counts
// in g_uiGameInfo. Lookup results are discarded, so the calls matter only for the reading they do.
void Fuzz_Init()
{
    if (!Dvar_FindByName("ui_mapCount"))
        Dvar_RegisterInt("ui_mapCount", 0, 0, 2147483647, 0, "Number of maps the player has");
}

static std::string Fuzz_Text(const std::vector<FuzzBytes> &parts, size_t i)
{
    // A missing part becomes empty text, so an input with one part still registers all three
    // tables.
    return i < parts.size() ? std::string(parts[i].begin(), parts[i].end()) : std::string();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    CsvStringTable maps("mp/mapsTable.csv", Fuzz_Text(parts, 0));
    CsvStringTable gameTypes("mp/gametypesTable.csv", Fuzz_Text(parts, 1));
    CsvStringTable startLocations("zm/gametypesTable.csv", Fuzz_Text(parts, 2));
    UI_LoadGameInfoTables();
    UI_LoadZombieStartLocations();
    const int shown = UI_GetSelectableMapCount();
    // The bound is inclusive, so the last pass asks for one entry past the end: with shown at 2, n
    // takes 0, 1 and 2.
    for (int n = 0; n <= shown; ++n) {
        UI_GetSelectableMapIndex(n);
        UI_GetSelectableMapLoadName(n);
        UI_GetSplitscreenMapIndex(n);
    }
    // The name look-ups over every listed map and game type, and over the tables directly.
    for (int m = 0; m < g_uiGameInfo.mapCount && m < UI_MAX_MAPS; ++m) {
        const char *map = g_uiGameInfo.maps[m].loadName;
        int length = 0;
        UI_GetMapDisplayName(map);
        UI_GetMapDisplayNameByPrefix(map, &length);
        UI_GetMapLoadScreenName(map);
        UI_GetMapLocationReference(map);
        UI_LookupMapName(map, false);
        UI_LookupMapImage(m);
        // Game types are looked up once per map, because both calls also take the map name; the
        // capacity test keeps g inside the array whatever the count says.
        for (int g = 0; g < g_uiGameInfo.gameTypeCount && g < UI_MAX_GAMETYPES; ++g) {
            UI_GetGameTypeDisplayName(g_uiGameInfo.gameTypes[g].name, map);
            UI_LookupGameTypeName(g_uiGameInfo.gameTypes[g].name, false, map);
        }
    }
    // g_uiGameInfo outlives this call, so it is emptied while the tables still exist.
    UI_ClearGameInfo();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes maps = Fuzz_Bytes("maxnum_map,2\nmappack_count,2\nbase,0\npack1,1\n"
                                      "mp_one,,,MPUI_ONE,,0,,,,,YES,0\nmp_two,,,MPUI_TWO,,1,,,,,no,1");
    const FuzzBytes gameTypes = Fuzz_Bytes("maxnum_gametype,2\n0,tdm,MPUI_TDM,,,0\n0,dm,MPUI_DM,,,1\n,,,,1,YES");
    const FuzzBytes startLocations =
        Fuzz_Bytes("maxnum_startloc,1\n5,0,loc_a,a,ZM_A,,,2\n6,0,,,zclassic\n6,1,,,zsurvival\n0,zclassic,ZM_CLASSIC,,,,YES");
    // The second seed declares counts with few or no rows behind them: 99999 maps, -5 map packs,
    // 4096 game types.
    return {Fuzz_Join({maps, gameTypes, startLocations}), Fuzz_Join({Fuzz_Bytes("maxnum_map,99999\nmappack_count,-5"),
                                                                     Fuzz_Bytes("maxnum_gametype,4096"),
                                                                     Fuzz_Bytes("maxnum_startloc,500\n5,0,,,,,,99999")})};
}
