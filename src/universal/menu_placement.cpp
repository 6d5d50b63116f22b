/*
 * Works out the point a menu's items are placed from, the inner corner of its border, and passes
 * it to every item without an animated rectangle.
 */
#include "universal/menu_placement.h"

#include "ui/ui_frame.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"

void Menu_PlaceItems(int contextIndex, MenuDef *menu)
{
    if (!menu)
        return;
    float x = menu->window.rect.x;
    float y = menu->window.rect.y;
    // A rect at 10 with borderSize 2 puts the origin at 12.
    if (menu->window.border) {
        x += menu->window.borderSize;
        y += menu->window.borderSize;
    }
    for (int i = 0; i < menu->itemCount; ++i) {
        if (Item_HasAnimatedRect(menu->items[i]))
            continue;
        Item_SetScreenCoords(contextIndex, menu->items[i], x, y, menu->window.rect.horzAlign, menu->window.rect.vertAlign);
    }
}
