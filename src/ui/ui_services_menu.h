#pragma once
// What menu item placement asks of the menu system before it exists: placing one item in its
// menu. No menu is loaded in the dedicated server; the rectangle rule below is the one the menu
// system applies (its text rectangles come with the menu system).
struct ItemDef;

// The item's rectangle becomes its own "rect" moved by (x, y), and by its own borderSize when it
// has a border; an item whose alignments are both 0 takes the given ones.
void Item_PlaceInMenu(int contextIndex, ItemDef *item, float x, float y, int horzAlign, int vertAlign);
