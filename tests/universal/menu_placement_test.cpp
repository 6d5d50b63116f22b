#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "universal/menu_placement.h"

namespace menu_placement_test {

struct Rect {
    float x, y, w, h;
    int32_t horzAlign, vertAlign;
};
struct Window {
    Rect rect;
    uint8_t border;
    float borderSize;
};
struct Item {
    int id;
};
struct Menu {
    Window window;
    int32_t itemCount;
    Item **items;
};

struct Placement {
    int context;
    int item;
    float x, y;
    int horzAlign, vertAlign;
    bool operator==(const Placement &) const = default;
};
std::vector<Placement> g_placed;

void Item_PlaceInMenu(int contextIndex, Item *item, float x, float y, int horzAlign, int vertAlign)
{
    g_placed.push_back({contextIndex, item->id, x, y, horzAlign, vertAlign});
}

} // namespace menu_placement_test

using namespace menu_placement_test;

TEST(MenuPlacementTest, ItemsArePlacedFromTheMenuOriginInsideItsBorder)
{
    Item first = {1};
    Item second = {2};
    Item *items[] = {&first, &second};
    Menu menu = {{{100, 50, 200, 100, 0, 0}, 0, 4.0f}, 2, items};

    g_placed.clear();
    Menu_PlaceItems(3, &menu);
    EXPECT_EQ(g_placed, (std::vector<Placement>{{3, 1, 100, 50, 0, 0}, {3, 2, 100, 50, 0, 0}}))
        << "borderSize counts only with a border; alignments 0 are passed on as they are";

    menu.window.border = 1;
    menu.window.rect.horzAlign = 2;
    menu.window.rect.vertAlign = 7;
    g_placed.clear();
    Menu_PlaceItems(0, &menu);
    EXPECT_EQ(g_placed, (std::vector<Placement>{{0, 1, 104, 54, 2, 7}, {0, 2, 104, 54, 2, 7}}));

    g_placed.clear();
    for (int count : {0, -1}) {
        menu.itemCount = count;
        Menu_PlaceItems(0, &menu);
    }
    Menu_PlaceItems(0, static_cast<Menu *>(nullptr));
    EXPECT_TRUE(g_placed.empty());
}
