// The map and game-type lists read from their string tables.
#include <gtest/gtest.h>

#include <string>

#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/csv_string_table.h"
#include "support/files_test_support.h"
#include "ui/ui_feeders.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_menu_def.h"
#include "universal/q_shared.h"

namespace {

// Fixture for tests that load the lists into the global g_uiGameInfo. A test keeps a
// CsvStringTable in scope under the name the loader looks up, runs the loader, then checks the
// records, counts and dvars.
class UiGameInfoTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        // The dvar may still exist from an earlier test, so it is registered only when absent.
        // MapCountDvar reads back what the map loader writes here.
        if (!Dvar_FindByName("ui_mapCount"))
            Dvar_RegisterInt("ui_mapCount", 0, 0, 2147483647, 0, "Number of maps the player has");
        UI_ClearGameInfo();
    }
    void TearDown() override { UI_ClearGameInfo(); }
    static int MapCountDvar() { return Dvar_GetInt(Dvar_FindByName("ui_mapCount")); }
};

// Counting fields from 0, a map row holds the load name in 0, the display name in 3, the map's
// index in 5, the split-screen mark in 10 and the pack index in 11. So mp_two belongs to pack 1,
// which the row above names pack1.
const char *const kMapsTable = "MAXNUM_MAP,3\n"
                               "mappack_count,2\n"
                               "base,0\n"
                               "pack1,1\n"
                               "mp_one,x,x,MPUI_ONE,x,0,x,x,x,x,YES,0\n"
                               "mp_two,x,x,MPUI_A_VERY_LONG_DISPLAY_NAME_XX,x,1,x,x,x,x,yes,1\n"
                               "mp_three,x,x,MPUI_THREE,x,2,x,x,x,x,YES,0";

TEST_F(UiGameInfoTables, MapsLoadFromTheTable)
{
    CsvStringTable table("mp/mapsTable.csv", kMapsTable);
    UI_LoadMapsTable();
    EXPECT_EQ(3, g_uiGameInfo.mapCount);
    EXPECT_EQ(3, MapCountDvar());
    EXPECT_EQ(2, g_uiGameInfo.availableMapCount);
    EXPECT_STREQ("mp_two", g_uiGameInfo.maps[1].loadName);
    EXPECT_STREQ("pack1", g_uiGameInfo.maps[1].mapPackName);
    EXPECT_EQ(1, g_uiGameInfo.maps[1].mapPackIndex);
    EXPECT_EQ(0, g_uiGameInfo.maps[1].splitscreen) << "only \"YES\" marks a split-screen map";
    EXPECT_EQ(1, g_uiGameInfo.maps[0].splitscreen);
    // The name has 32 characters and _CAPS would make it 37; the field keeps 31 and a terminator.
    EXPECT_EQ(31u, std::string(g_uiGameInfo.maps[1].displayNameCaps).size());
    EXPECT_STREQ("MPUI_ONE_CAPS", g_uiGameInfo.maps[0].displayNameCaps);

    // Without "ui_showDLCMaps" only the pack-0 maps are shown.
    EXPECT_EQ(2, UI_GetSelectableMapCount());
    // Shown rows and map indices differ: mp_two is in pack 1 and hidden, so row 1 is map 2. A row
    // past the end gives map 0.
    EXPECT_EQ(2, UI_GetSelectableMapIndex(1));
    EXPECT_EQ(0, UI_GetSelectableMapIndex(5));
    FilesPrintCapture prints;
    EXPECT_STREQ("mp_one", UI_GetSelectableMapLoadName(7));
    EXPECT_TRUE(prints.Saw("Invalid Map load name Index")) << prints.Text();
    // Maps 0 and 2 carry the mark, so entry 1 is map 2. Past the end this lookup gives -1, where
    // the selectable one falls back to 0.
    EXPECT_EQ(2, UI_GetSplitscreenMapIndex(1));
    EXPECT_EQ(-1, UI_GetSplitscreenMapIndex(2));
}

// The map and game-type lists put the chosen row's name in "ui_preview".
TEST_F(UiGameInfoTables, MapAndGameTypeListsSetThePreview)
{
    if (!Dvar_FindByName("ui_preview"))
        Dvar_RegisterString("ui_preview", "", 0, "");
    if (!Dvar_FindByName("ui_mapPackChanged"))
        Dvar_RegisterBool("ui_mapPackChanged", false, 0, "");
    const auto preview = [] { return std::string(Dvar_GetString(Dvar_FindByName("ui_preview"))); };
    CsvStringTable table("mp/mapsTable.csv", kMapsTable);
    UI_LoadMapsTable();
    UI_FeederSetSelection(0, 0, 1.0f, 1);
    EXPECT_EQ("mp_three", preview()) << "the second shown map";
    {
        FilesPrintCapture prints;
        UI_FeederSetSelection(0, 0, 1.0f, 2);
        EXPECT_EQ("mp_one", preview()) << "a row within the table but past the shown maps takes the first";
        EXPECT_TRUE(prints.Saw("Invalid Map load name Index")) << prints.Text();
    }
    Dvar_SetFromStringByName("ui_preview", "kept");
    // Row 3 is past all three maps of the table, so the selection is ignored and not sent to the
    // first map as row 2 was.
    UI_FeederSetSelection(0, 0, 1.0f, 3);
    EXPECT_EQ("kept", preview());

    // The map list's fixup: a changed pack puts the cursor on row 0 and leaves the preview.
    listBoxDef list{};
    list.feeder = 1.0f;
    // The list box is reached through the item's text and focus data, so the whole chain must be
    // linked before the fixup runs.
    focusItemDef focus{};
    focus.focusTypeData.listBox = &list;
    textDef text{};
    text.textTypeData.focusItem = &focus;
    ItemDef item{};
    item.type = item.dataType = ITEM_TYPE_LISTBOX;
    item.typeData.text = &text;
    list.cursorPos[0] = 1;
    Dvar_SetFromStringByName("ui_mapPackChanged", "1");
    UI_FeederValidateSelection(0, 0, &item);
    EXPECT_EQ(0, list.cursorPos[0]);
    EXPECT_FALSE(Dvar_GetBool(Dvar_FindByName("ui_mapPackChanged")));
    EXPECT_EQ("kept", preview());
    list.cursorPos[0] = 1;
    // The first call cleared the flag, so the same call now keeps the cursor and previews its row.
    UI_FeederValidateSelection(0, 0, &item);
    EXPECT_EQ("mp_three", preview());
    list.cursorPos[0] = -1;
    {
        FilesPrintCapture prints;
        UI_FeederValidateSelection(0, 0, &item);
        EXPECT_EQ("mp_one", preview()) << "a cursor on no shown map previews the first map";
        EXPECT_TRUE(prints.Saw("Invalid Map load name Index")) << prints.Text();
    }

    // With game-mode bit 1 the game-type list has a first row that previews nothing.
    I_strlcpy(g_uiGameInfo.gameTypes[0].name, "dm", sizeof(g_uiGameInfo.gameTypes[0].name));
    I_strlcpy(g_uiGameInfo.gameTypes[1].name, "tdm", sizeof(g_uiGameInfo.gameTypes[1].name));
    g_uiGameInfo.gameTypeCount = 2;
    const bool wasMode = Com_GameMode_IsMode(1);
    Com_GameMode_SetMode(1, true);
    // Feeder 48.0 is the game-type list: two types and the extra first row make 3.
    EXPECT_EQ(3, UI_FeederCount(0, 0, 48.0f, nullptr));
    Dvar_SetFromStringByName("ui_preview", "kept");
    UI_FeederSetSelection(0, 0, 48.0f, 0);
    EXPECT_EQ("kept", preview());
    // The extra row shifts the types by one, so row 2 is gameTypes[1]; with the mode off, row 0 is
    // gameTypes[0] again.
    UI_FeederSetSelection(0, 0, 48.0f, 2);
    EXPECT_EQ("tdm", preview());
    Com_GameMode_SetMode(1, false);
    UI_FeederSetSelection(0, 0, 48.0f, 0);
    EXPECT_EQ("dm", preview());
    Com_GameMode_SetMode(1, wasMode);
    Dvar_SetFromStringByName("ui_preview", "");
}

TEST_F(UiGameInfoTables, MissingOrOversizedCountsAreSafe)
{
    {
        CsvStringTable table("mp/mapsTable.csv", "mp_one,x,x,MPUI_ONE,x,0");
        // The table has a map row but no count row, and the count decides. Starting from 7 shows
        // that the load writes 0 to the dvar and doesn't just leave it.
        Dvar_SetInt(Dvar_FindByName("ui_mapCount"), 7);
        UI_LoadMapsTable();
        EXPECT_EQ(0, g_uiGameInfo.mapCount);
        EXPECT_EQ(0, g_uiGameInfo.availableMapCount);
        EXPECT_EQ(0, MapCountDvar());
    }
    {
        // The keys match in lower case too. A count of 5000 is cut to UI_MAX_MAPS, the size the
        // list can hold.
        CsvStringTable table("mp/mapsTable.csv", "maxnum_map,5000\nmappack_count,99999");
        FilesPrintCapture prints;
        UI_LoadMapsTable();
        EXPECT_EQ(UI_MAX_MAPS, g_uiGameInfo.mapCount);
        EXPECT_TRUE(prints.Saw("only the first 128 are used")) << prints.Text().substr(0, 300);
    }
    // No maps table (nor a default one): every lookup reports it and the list is empty.
    FilesPrintCapture prints;
    UI_LoadMapsTable();
    EXPECT_EQ(0, g_uiGameInfo.mapCount);
    EXPECT_EQ(0, MapCountDvar());
    EXPECT_TRUE(prints.Saw("Unable to find the lookup table in the fastfile")) << prints.Text();
}

TEST_F(UiGameInfoTables, GameTypesLoadAndAReloadKeepsLaterRecords)
{
    {
        CsvStringTable table("mp/gametypesTable.csv", "maxnum_gametype,2\n"
                                                      "0,tdm,MPUI_TDM,x,x,0\n"
                                                      "0,dm,MPUI_DM,x,x,1\n"
                                                      "x,x,x,x,1,YES");
        UI_LoadGameTypesTable();
        EXPECT_EQ(2, g_uiGameInfo.gameTypeCount);
        EXPECT_STREQ("tdm", g_uiGameInfo.gameTypes[0].name);
        EXPECT_STREQ("MPUI_DM", g_uiGameInfo.gameTypes[1].displayName);
        EXPECT_EQ(1, g_uiGameInfo.gameTypes[1].flag);
    }
    CsvStringTable table("mp/gametypesTable.csv", "maxnum_gametype,1\n0,sd,MPUI_SD,x,x,0");
    UI_LoadGameTypesTable();
    EXPECT_EQ(1, g_uiGameInfo.gameTypeCount);
    EXPECT_STREQ("sd", g_uiGameInfo.gameTypes[0].name);
    // The reload wrote one record and did not clear the second, so readers must go by
    // gameTypeCount and not by what the array holds.
    EXPECT_STREQ("dm", g_uiGameInfo.gameTypes[1].name);
}

} // namespace
