#pragma once
// Painting one window (background and border) and one item (text, value, list, owner draw) in
// the 640 x 480 virtual screen through the context's screen placement.
#include "ui/ui_menu_def.h"

struct Font;
struct ScreenPlacement;
struct UiContext;

// The placement painting goes through: the frame's, else the context's view.
const ScreenPlacement *UI_GetPlacement(const UiContext *dc);
// The colour pulsing between itself and 0.8 of itself by (sin(realTime / period) + 1) / 2.
void UI_PulseColour(const float *colour, int realTime, float period, float *out);

// Shown: the visible flag, the visibility bits and the "visible when" expression.
bool Item_IsVisible(int localClientNum, UiContext *dc, ItemDef *item);

// The values of the item's rectangle expressions (x and y moved by the menu's position) into
// the fields that have one; the others are left as they are.
void Item_EvaluateRectExpressions(int localClientNum, ItemDef *item, float *rect);

void Window_Paint(UiContext *dc, windowDef *window, float fadeAmount, float fadeInAmount, float fadeClamp,
                  int fadeCycle, int itemType, ItemDef *item);
void Item_Paint(UiContext *dc, ItemDef *item, int localClientNum);

Font *Item_GetFont(ItemDef *item, int contextIndex);
void Item_SetTextRect(ItemDef *item, int localClientNum, int contextIndex, const char *text);
// The cached text rectangle; null for items without text data.
rectDef *Item_GetTextRect(ItemDef *item, int contextIndex);
void Item_TextColor(UiContext *dc, ItemDef *item, float *colour);
// The text an item shows (its text, its text expression or its dvar), translated; "" for none.
const char *Item_GetDisplayText(int localClientNum, ItemDef *item, char *buffer, int size);
void Item_Text_Paint(UiContext *dc, ItemDef *item, int localClientNum);
// Plain text of the item at its text rectangle's origin moved by dx, in a colour.
void Item_DrawTextAt(UiContext *dc, ItemDef *item, int localClientNum, const char *text, float dx, const float *colour);
// The length of the next line of text that fits the width, breaking at a space where it can.
int UI_NextLineLength(const char *text, const Font *font, float scale, float width);
// Text wrapped into the width of rect (no width: lines stay whole), a line below the other from
// (x, y), placed by rect's alignment codes. Alignment mode 1 centres each line in the rectangle and
// balances the lines, 2 aligns them right. textRectOut, when given, gets the area drawn. Gives the
// widest line's width, or -1 (with a warning) when a line cannot be broken.
float UI_DrawWrappedText(int localClientNum, const ScreenPlacement *placement, const char *text, const rectDef *rect,
                         const Font *font, float x, float y, float scale, const float *colour, int style,
                         int textAlignMode, rectDef *textRectOut);
void Item_OwnerDraw_Paint(UiContext *dc, ItemDef *item, int localClientNum);
void Item_GameMsgWindow_Paint(UiContext *dc, ItemDef *item, int localClientNum);
