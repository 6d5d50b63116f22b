#pragma once
// The list feeders: for a list box's feeder id, its row count, cell texts and pictures, cell
// colours, the selection fixup, key navigation and what a selection does. Feeder 54 is the
// list that menu scripts fill ("dynamic_menu_feeder"). Main thread.
#include <cstdint>

#include "ui/ui_menu_def.h"

struct Material;
struct UiContext;

enum : int {
    FEEDER_MAPS = 1,
    FEEDER_WINDOW = 2,
    FEEDER_PLAYER_LIST = 7,
    FEEDER_PLAYER_LIST_ALT = 19,
    FEEDER_PLAYLIST_GAMETYPES = 27,
    FEEDER_GAMETYPES = 48,
    FEEDER_DYNAMIC = 54,
    FEEDER_EVENT_SIZE = 32,
    FEEDER_FIRST_SCRIPT_COLUMN = 3,
    // One cell argument for each column a script fills.
    FEEDER_MAX_ROW_ARGS = MAX_LB_COLUMNS - FEEDER_FIRST_SCRIPT_COLUMN,
};

void UI_FeederRegisterDvars();
int UI_FeederCount(int localClientNum, int contextIndex, float feederId, ItemDef *item);
const char *UI_FeederItemText(int localClientNum, int contextIndex, ItemDef *item, float feederId, int row, int column,
                              Material **image);
void UI_FeederItemColor(int localClientNum, int contextIndex, ItemDef *item, float feederId, int row, int column,
                        float *colour, bool selected);
void UI_FeederValidateSelection(int localClientNum, int contextIndex, ItemDef *item);
bool UI_FeederKeyNavigate(int localClientNum, UiContext *dc, ItemDef *item, int key);
void UI_FeederSetSelection(int localClientNum, int contextIndex, float feederId, int row);
bool UI_FeederGetData(int localClientNum, ItemDef *item, const char *key, const char **text, int *number);

// The script-filled list of a menu: its "dynamic_menu_feeder" item (null, after a message, when
// the menu has none).
ItemDef *UI_FindDynamicFeederItem(MenuDef *menu, const char *command);
void UI_DynamicFeederAddRow(ItemDef *listItem, const char *actionEvent, const char *focusEvent, int status, int argCount,
                            const char *const *args);
void UI_DynamicFeederClear(ItemDef *listItem, bool resetCursor);
void UI_DynamicFeederSetRowStatus(ItemDef *listItem, int rowId, int status);
void UI_DynamicFeederRaiseEvent(int localClientNum, UiContext *dc, ItemDef *listItem, const char *eventName);
// "Populate" before painting: the list emptied and its populate event run.
void UI_DynamicFeederPopulate(int localClientNum, UiContext *dc, ItemDef *listItem);

// The rows of a script-filled list, made by the menu parser from its "menuItemsDef" block.
struct FeederCell {
    int32_t type;
    int32_t size;
    char *text;
};

struct FeederRow {
    FeederCell *columns;
    char actionEvent[FEEDER_EVENT_SIZE];
    char focusEvent[FEEDER_EVENT_SIZE];
    int32_t status;
    int32_t rowId;
};

struct DynamicFeederData {
    int32_t maxRows;
    int32_t rowCount;
    int32_t numColumns;
    FeederRow *rows;
};

enum : int {
    FEEDER_ROW_NORMAL = 0,
    FEEDER_ROW_DISABLED = 1,
    FEEDER_ROW_HIDDEN = 2,
    FEEDER_MAX_ROWS = 1024,
    FEEDER_CELL_MAX_SIZE = 1024,
};

// Allocates the rows on the UI pool; cell sizes are maxChars + 1, clamped.
DynamicFeederData *UI_DynamicFeederCreate(int maxRows, int numColumns, const int *types, const int *maxChars);
DynamicFeederData *UI_GetDynamicFeeder(ItemDef *listItem);
// True for rows this process made (a list from a fast file brings none of its own).
bool UI_IsDynamicFeederData(const DynamicFeederData *data);
// Forgets the rows made so far (the menus and their memory are gone).
void UI_DynamicFeederReset();
