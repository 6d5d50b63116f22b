// The fixture's menus from a fast file: the menufile asset registers and opens as the parsed
// menus do.
#include <gtest/gtest.h>

#include "database/db_registry.h"
#include "database/db_test_support.h"
#include "qcommon/dvar.h"
#include "support/files_test_support.h"
#include "support/menu_zone_writer.h"
#include "support/zone_asset_writer.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "win32/win_critsect.h"

namespace {

// Loads the fixture's menus from a zone built in memory, then registers and opens them through the
// calls used for parsed menus. The zone must load before FindList can get the MenuList from the
// asset registry, and the list must be added to uiInfoArray before a menu opens by name. Opening
// "main" leaves "second" open above it.
class UiMenusFastFile : public FastFileTest {
protected:
    void SetUp() override
    {
        FastFileTest::SetUp();
        Menus_Init(&uiInfoArray);
    }
    void TearDown() override
    {
        Menus_Shutdown(&uiInfoArray);
        FastFileTest::TearDown();
    }
    static MenuList *FindList(const char *name)
    {
        // The asset lookup runs inside the database lock, which is released before the entry is
        // read. An unknown name gives null.
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        XAssetEntry *entry = DB_FindXAssetEntry(ASSET_TYPE_MENULIST, name);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        return entry ? static_cast<MenuList *>(entry->asset.header.data) : nullptr;
    }
};

TEST_F(UiMenusFastFile, FixtureMenusGiveTheSameRegistryAndStack)
{
    // LoadZone reports failure as text, so an empty string means the zone loaded.
    ASSERT_EQ("", LoadZone(ZoneStream_Build({""}, {}, {ZoneAsset_FixtureMenuList()})));
    MenuList *list = FindList("ui/fixture.txt");
    ASSERT_TRUE(list);
    ASSERT_EQ(2, list->menuCount);
    FilesTest_SetDvarText("menu_fixture_opened", "0");
    Menus_AddList(0, &uiInfoArray, list, 1);
    EXPECT_EQ(2, uiInfoArray.menuCount);
    ASSERT_EQ(1, Menus_OpenByName(0, &uiInfoArray, "main"));
    EXPECT_STREQ("1", Dvar_GetString(Dvar_FindByName("menu_fixture_opened")));
    ASSERT_EQ(2, uiInfoArray.openMenuCount);
    EXPECT_STREQ("main", uiInfoArray.menuStack[0].menu->window.name);
    EXPECT_STREQ("second", uiInfoArray.menuStack[1].menu->window.name);
    EXPECT_TRUE(UI_IsMenuOpenAndVisible(0, "second"));
}

} // namespace
