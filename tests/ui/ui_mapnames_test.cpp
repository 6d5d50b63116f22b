// Display names of maps and game types from the lists and the string tables.
#include <gtest/gtest.h>

#include <string>

#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/csv_string_table.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_mapnames.h"

namespace {

// Turns map and game type load names into the display text, string references and image names that
// menus show, fed by two small CSV tables and a few localized strings. The fixture links the
// strings and empties the loaded lists around each test. A test then puts its tables in place
// under their paths before anything is loaded or looked up. The session mode picks the table
// folder and the playlist file, and decides whether the UI_Lookup calls consider a map-specific
// game type name.
const char *const kMapsTable = "maxnum_map,2\n"
                               "mappack_count,1\n"
                               "base,0\n"
                               "mp_room,x,x,MPUI_ROOM,x,0,x,loadscreen_room,x,x,YES,0\n"
                               "mp_roomy,x,x,MPUI_ROOMY,x,1,x,loadscreen_roomy,x,x,YES,0";

// Columns count from 0. Rows that begin with 0 are game types, and the row that begins with 5 is a
// text: "rules" in column 3 leads to MPUI_RULES_TEXT in column 4. Column 7 of dm, ZMUI_DM, is the
// stem of the map-specific reference ZMUI_DM_mp_room_CAPS.
const char *const kGameTypesTable = "maxnum_gametype,2\n"
                                    "0,dm,MPUI_DM,x,x,0,x,ZMUI_DM,x,ZCLASSIC\n"
                                    "0,tdm,MPUI_TDM,x,x,1,x,ZMUI_TDM,x,ZSURVIVAL\n"
                                    "5,x,x,rules,MPUI_RULES_TEXT";

class UiMapNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        // TearDown leaves this dvar registered, so it is added only when an earlier test has not
        // done so.
        if (!Dvar_FindByName("ui_mapCount"))
            Dvar_RegisterInt("ui_mapCount", 0, 0, 2147483647, 0, "Number of maps the player has");
        UI_ClearGameInfo();
        LocTest_LinkLocalize("MPUI_ROOM", "The Room");
        LocTest_LinkLocalize("MPUI_ROOM_CAPS", "THE ROOM");
        LocTest_LinkLocalize("MPUI_DM", "Free-for-all");
        LocTest_LinkLocalize("ZMUI_DM_mp_room_CAPS", "ROOM SURVIVAL");
        LocTest_LinkLocalize("MPUI_RULES_TEXT", "The rules");
    }
    void TearDown() override
    {
        UI_ClearGameInfo();
        LocTest_ForgetAssets();
    }
};

} // namespace

TEST_F(UiMapNames, MapsAndGameTypesAreNamedFromTheListsAndTables)
{
    CsvStringTable maps("mp/mapsTable.csv", kMapsTable);
    CsvStringTable gameTypes("mp/gametypesTable.csv", kGameTypesTable);
    // The lists are filled from the tables, so both tables must exist before this call.
    UI_LoadGameInfoTables();

    EXPECT_STREQ("The Room", UI_GetMapDisplayName("MP_ROOM"));
    EXPECT_STREQ("mp_nowhere", UI_GetMapDisplayName("mp_nowhere")) << "an unlisted map keeps its name";
    EXPECT_STREQ("THE ROOM", UI_GetMapLoadScreenName("mp_room"));
    EXPECT_STREQ("MPUI_ROOM_LOC", UI_GetMapLocationReference("mp_room"));
    int length = 0;
    // "mp_room" is 7 characters long and begins the text. "mp_roomy" does not, because its eighth
    // character is 'y' where the text has '_'.
    EXPECT_STREQ("The Room", UI_GetMapDisplayNameByPrefix("mp_room_night", &length));
    EXPECT_EQ(7, length) << "the first listed load name that begins the text";
    EXPECT_EQ(nullptr, UI_GetMapDisplayNameByPrefix("mp_ro", &length));

    EXPECT_STREQ("Free-for-all", UI_GetGameTypeDisplayName("DM"));
    EXPECT_STREQ("ROOM SURVIVAL", UI_GetGameTypeDisplayName("dm", "mp_room")) << "the map-specific name";
    EXPECT_STREQ("Free-for-all", UI_GetGameTypeLoadScreenName("dm", "mp_roomy")) << "none for that map";
    EXPECT_STREQ("koth", UI_GetGameTypeDisplayName("koth"));

    EXPECT_STREQ("The Room", UI_LookupMapName("mp_room", false));
    EXPECT_STREQ("MPUI_ROOM", UI_LookupMapName("mp_room", true));
    EXPECT_STREQ("Free-for-all", UI_LookupGameTypeName("dm", false));
    EXPECT_STREQ("Free-for-all", UI_LookupGameTypeName("dm", false, "mp_room")) << "map names are the zombies' own";
    EXPECT_STREQ("The rules", UI_LookupGameTypeText("rules", false));
    // The number is matched against column 5 of the maps table, where mp_roomy has 1. No row has
    // 9, which gives an empty string and not null.
    EXPECT_STREQ("loadscreen_roomy", UI_LookupMapImage(1));
    EXPECT_STREQ("", UI_LookupMapImage(9));
    EXPECT_STREQ("playlists_mp.info", UI_GetPlaylistFileName());
}

TEST_F(UiMapNames, ZombiesNamesAndTheirDvars)
{
    // In this mode the game type table is looked for under zm/, so the same text is now placed
    // there.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    CsvStringTable gameTypes("zm/gametypesTable.csv", kGameTypesTable);
    EXPECT_STREQ("ROOM SURVIVAL", UI_LookupGameTypeName("dm", false, "mp_room"));
    EXPECT_STREQ("MPUI_TDM", UI_LookupGameTypeName("tdm", true, "mp_room")) << "no map-specific text: the plain name";
    EXPECT_STREQ("playlists_zm.info", UI_GetPlaylistFileName());
    EXPECT_STREQ("zm/mapsTable.csv", UI_GetMapsTableName());

    if (!Dvar_FindByName("ui_zm_mapstartlocation"))
        Dvar_RegisterString("ui_zm_mapstartlocation", "", 0, "");
    FilesPrintCapture prints;
    UI_SetZombiesStartLocation("farm", true);
    EXPECT_STREQ("farm", Dvar_GetString(Dvar_FindByName("ui_zm_mapstartlocation")));
    UI_SetZombiesStartLocation("town", false);
    EXPECT_STREQ("farm", Dvar_GetString(Dvar_FindByName("ui_zm_mapstartlocation"))) << "only the party sets it";
    EXPECT_TRUE(prints.Saw("Try to set ui_zm_mapstartlocation dvar from a place other than party with value of : town"));
    // Leaving zombies mode restores the shared mode and is also what makes the next call refuse
    // its value.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    UI_SetZombiesGameModeGroup("dm");
    EXPECT_TRUE(prints.Saw("Try to set ui_zm_gamemodegroup dvar for multiplayer game with value of : dm"));
}
