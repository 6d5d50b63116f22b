#pragma once
// Placing a menu's items from the menu's origin, each time the menu's position is set or may have
// changed. The menu and item records are the menu system's: any menu record with its `window`
// (`rect` with x, y, horzAlign and vertAlign; `border`; `borderSize`), `itemCount` and `items`
// serves, and the menu system's Item_PlaceInMenu for that item record places each item.

// A null menu places nothing; a border moves the origin in by borderSize on both axes.
template <class MenuDef> void Menu_PlaceItems(int contextIndex, MenuDef *menu)
{
    if (!menu)
        return;
    float x = menu->window.rect.x;
    float y = menu->window.rect.y;
    if (menu->window.border) {
        x += menu->window.borderSize;
        y += menu->window.borderSize;
    }
    for (int i = 0; i < menu->itemCount; ++i)
        Item_PlaceInMenu(contextIndex, menu->items[i], x, y, menu->window.rect.horzAlign, menu->window.rect.vertAlign);
}
