/*
 * Checks that Menu_PlaceItems computes each item's rectangle from its client rectangle and the
 * menu's origin, with and without a border, and that an empty or null menu changes nothing. Each
 * test owns a static TestMenu, zeroed and filled by its constructor.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "ui/ui_menu_def.h"
#include "universal/menu_placement.h"

namespace {

struct TestMenu {
    TestMenu()
    {
        memset(&menu, 0, sizeof(menu));
        memset(items, 0, sizeof(items));
        menu.window.rect = {100, 50, 200, 100, 0, 0};
        menu.window.borderSize = 4.0f;
        menu.itemCount = 2;
        menu.items = pointers;
        items[0].window.rectClient = {10, 20, 30, 40, 0, 0};
        items[1].window.rectClient = {1, 2, 3, 4, 5, 6};
    }
    MenuDef menu;
    ItemDef items[2];
    // These point into this object's own items, so a copied TestMenu would still refer to the
    // source.
    ItemDef *pointers[2] = {&items[0], &items[1]};
};

void ExpectRect(const rectDef &r, float x, float y, float w, float h, int horzAlign, int vertAlign)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
    EXPECT_EQ(r.horzAlign, horzAlign);
    EXPECT_EQ(r.vertAlign, vertAlign);
}

} // namespace

TEST(MenuPlacementTest, ItemsArePlacedFromTheMenuOriginInsideItsBorder)
{
    static TestMenu t;
    Menu_PlaceItems(0, &t.menu);
    ExpectRect(t.items[0].window.rect, 110, 70, 30, 40, 0, 0);
    // An item with its own alignment keeps it.
    ExpectRect(t.items[1].window.rect, 101, 52, 3, 4, 5, 6);

    // borderSize was 4 from the start but counts only once border is set: 100 + 10 = 110 becomes
    // 100 + 4 + 10 = 114.
    t.menu.window.border = 1;
    t.menu.window.rect.horzAlign = 2;
    t.menu.window.rect.vertAlign = 7;
    Menu_PlaceItems(1, &t.menu);
    // The border moves the origin in by borderSize.
    ExpectRect(t.items[0].window.rect, 114, 74, 30, 40, 2, 7);
    ExpectRect(t.items[1].window.rect, 105, 56, 3, 4, 5, 6);
}

TEST(MenuPlacementTest, NoItemsAndNoMenuPlaceNothing)
{
    static TestMenu t;
    for (int count : {0, -1}) {
        t.menu.itemCount = count;
        Menu_PlaceItems(0, &t.menu);
    }
    Menu_PlaceItems(0, nullptr);
    ExpectRect(t.items[0].window.rect, 0, 0, 0, 0, 0, 0);
}
