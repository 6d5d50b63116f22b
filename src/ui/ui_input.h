#pragma once
// Menu input: which item has the focus, how keys move it and run actions, how the mouse moves
// it, clicks outside a menu, and the mouse capture of scroll arrows, list thumbs and sliders.
// Main thread; the editing, binding and capture modes are one set for the process.
#include "ui/ui_menu_def.h"

struct UiContext;

// Key numbers of the client's key layer; a typed character arrives with UI_KEY_CHAR_BIT.
enum : int {
    UI_KEY_CHAR_BIT = 0x400,
    K_BUTTON_A = 1,
    K_BUTTON_B = 2,
    K_BACKSPACE_CHAR = 8,
    K_TAB = 9,
    K_ENTER = 13,
    K_BUTTON_START = 14,
    K_BUTTON_BACK = 15,
    K_DPAD_UP = 20,
    K_DPAD_DOWN = 21,
    K_DPAD_LEFT = 22,
    K_DPAD_RIGHT = 23,
    K_ESCAPE = 27,
    K_APAD_UP = 28,
    K_APAD_DOWN = 29,
    K_APAD_LEFT = 30,
    K_APAD_RIGHT = 31,
    K_SPACE = 32,
    K_BACKSPACE = 127,
    K_UPARROW = 154,
    K_DOWNARROW = 155,
    K_LEFTARROW = 156,
    K_RIGHTARROW = 157,
    K_INS = 161,
    K_DEL = 162,
    K_PGDN = 163,
    K_PGUP = 164,
    K_HOME = 165,
    K_END = 166,
    K_F11 = 177,
    K_F12 = 178,
    K_KP_HOME = 182,
    K_KP_UPARROW = 183,
    K_KP_PGUP = 184,
    K_KP_LEFTARROW = 185,
    K_KP_RIGHTARROW = 187,
    K_KP_END = 188,
    K_KP_DOWNARROW = 189,
    K_KP_PGDN = 190,
    K_KP_ENTER = 191,
    K_KP_INS = 192,
    K_KP_DEL = 193,
    K_MOUSE1 = 200,
    K_MOUSE2 = 201,
    K_MOUSE3 = 202,
    K_MWHEELDOWN = 205,
    K_MWHEELUP = 206,
};

// Scroll repeat of a captured arrow: first repeat and interval, speed-up step and floor (ms).
enum : int {
    SCROLL_REPEAT_FIRST = 500,
    SCROLL_SPEEDUP_PERIOD = 150,
    SCROLL_SPEEDUP_STEP = 40,
    SCROLL_INTERVAL_FLOOR = 20,
};

// Back to no focus mode, no edit, binding or capture (start-up, shutdown, tests).
void Menu_ResetInputState();
// Registers the scroll capture record with the memory tracker.
void Menu_RegisterInputStaticMemory();

bool Item_IsFocusableType(int type);
bool Rect_ContainsPoint(int contextIndex, const rectDef *rect, float x, float y);
// A point of the cursor's space (alignment 4) in the virtual space of the rectangle's alignment,
// where the rectangle's own coordinates measure it; the point as given for a rectangle of no size.
void Rect_MapPoint(int contextIndex, const rectDef *rect, float x, float y, float *outX, float *outY);
bool Item_ContainsCursor(const UiContext *dc, ItemDef *item);

void Menu_HandleKey(int localClientNum, UiContext *dc, MenuDef *menu, int key, int down);
int Item_HandleKey(ItemDef *item, int localClientNum, UiContext *dc, int key, int down);
int Menu_HandleMouseMove(int localClientNum, UiContext *dc, MenuDef *menu);
void Menus_HandleMouseMove(int localClientNum, UiContext *dc);
int Item_SetFocus(int localClientNum, UiContext *dc, ItemDef *item, float x, float y);
void Item_MouseEnter(ItemDef *item, int localClientNum, UiContext *dc, float x, float y);
void Item_MouseLeave(ItemDef *item, int localClientNum, UiContext *dc);
ItemDef *Menu_SetNextCursorItem(int localClientNum, UiContext *dc, MenuDef *menu, int stopAtEnd);
ItemDef *Menu_SetPrevCursorItem(int localClientNum, UiContext *dc, MenuDef *menu);
void Menu_HandleOutOfBoundsClick(MenuDef *menu, int localClientNum, UiContext *dc, int key, int down);
// The focused item of a menu: the last visible item with the focus.
ItemDef *Menu_GetFocusedItem(int localClientNum, UiContext *dc, MenuDef *menu);
void Item_RunAction(int localClientNum, UiContext *dc, ItemDef *item);
// The capture's per-frame step (arrow repeat, thumb and slider drag).
void Menu_RunCaptureCallback(int localClientNum, UiContext *dc);

// Edit and key-binding modes.
ItemDef *UI_GetEditingItem();
void UI_StartEditingItem(ItemDef *item);
void UI_StopEditing();
ItemDef *UI_GetBindingItem();
void UI_SetBindingItem(ItemDef *item);
// True while the given item's thumb is being dragged.
bool UI_IsThumbCaptured(const ItemDef *item);

// The key layer's entry: keys and characters for the top menu of the local client's context.
// Routes a key to the focused menu when its control rules let the client in; non-zero when a
// menu still has the focus afterwards. With no menu focused the UI lets go of the keys.
int UI_KeyEvent(int localClientNum, int key, bool down);
