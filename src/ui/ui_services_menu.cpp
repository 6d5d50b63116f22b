/*
 * Computes an item's placed rectangle from its client rectangle, starting from a fresh copy so
 * that placing it again does not add the offsets twice.
 */
#include "ui/ui_services_menu.h"

#include "ui/ui_menu_def.h"
#include "universal/assertive.h"

void Item_PlaceInMenu(int, ItemDef *item, float x, float y, int horzAlign, int vertAlign)
{
    ASSERT((item));
    if (!item)
        return;
    windowDef *window = &item->window;
    window->rect = window->rectClient;
    window->rect.x += x;
    window->rect.y += y;
    if (window->border) {
        window->rect.x += window->borderSize;
        window->rect.y += window->borderSize;
    }
    // One nonzero alignment is enough for the item to keep both of its own.
    if (window->rectClient.horzAlign == 0 && window->rectClient.vertAlign == 0) {
        window->rect.horzAlign = horzAlign;
        window->rect.vertAlign = vertAlign;
    }
}
