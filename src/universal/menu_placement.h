#pragma once
// Placing a menu's items from the menu's origin, each time the menu's position is set or may have
// changed: after a menu definition is read and whenever a menu whose "exp rect" X or Y sets its
// position is painted.
struct MenuDef;

// A null menu places nothing; a border moves the origin in by borderSize on both axes. Each item
// gets the menu's own alignment; an item whose rectangle a state animation gave is left as it is.
void Menu_PlaceItems(int contextIndex, MenuDef *menu);
