#pragma once
// List boxes (item type 4): scroll and selection state, rows and scroll-bar parts under the
// mouse, keys, wheel and clicks, and painting of rows and scroll bar from the list's feeder.
#include <cstdint>

#include "ui/ui_menu_def.h"

struct UiContext;

constexpr float SCROLLBAR_SIZE = 16.0f;
constexpr int LISTBOX_DOUBLE_CLICK_MS = 300;

struct DynamicFeederData;

// The list's run-time words kept in its record's runtime bytes (zero from the parser; a fast
// file's are read only through range checks).
struct ListBoxRuntime {
    int32_t mousePos;
    int32_t drawPadding;
    DynamicFeederData *dynamic; // rows of a script-filled list
};
static_assert(sizeof(ListBoxRuntime) <= sizeof(listBoxDef::runtime));
ListBoxRuntime *ListBox_Runtime(listBoxDef *list);

int ListBox_VisibleRows(int localClientNum, int contextIndex, ItemDef *item);
int ListBox_RowCount(int localClientNum, int contextIndex, ItemDef *item);
int ListBox_MaxStart(int localClientNum, int contextIndex, ItemDef *item);
int ListBox_RowAtCursor(const UiContext *dc, ItemDef *item, float x, float y);
float ListBox_ThumbPosition(int localClientNum, const UiContext *dc, ItemDef *item);
uint32_t ListBox_OverLBPart(int localClientNum, const UiContext *dc, ItemDef *item, float x, float y);
void ListBox_SetCursor(int localClientNum, UiContext *dc, ItemDef *item, int limit, int visible, int row);
int ListBox_HandleKey(UiContext *dc, int localClientNum, ItemDef *item, int key, int force);
void ListBox_MouseOver(ItemDef *item, int localClientNum, UiContext *dc, float x, float y);
void ListBox_Paint(int localClientNum, UiContext *dc, ItemDef *item);
// Dragging the thumb: startPos from the cursor along the list's axis.
void ListBox_DragThumb(int localClientNum, UiContext *dc, ItemDef *item);
// The first visible row and the selection moved to the row, with the feeder told (movefeeder).
void ListBox_MoveTo(int localClientNum, UiContext *dc, ItemDef *item, int row);
void ListBox_Top(int localClientNum, UiContext *dc, ItemDef *item);
void ListBox_Bottom(int localClientNum, UiContext *dc, ItemDef *item);
// The text scale of a column's cells: the name columns of feeders 74 and 83 (columns 0 and 4) run
// long in some languages and paint at 0.85 of the scale there.
float ListBox_ColumnScale(const listBoxDef *list, int column, float scale);
