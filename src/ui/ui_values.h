#pragma once
// Items that show and change one value: multi-value, profile multi-value, enum, yes/no,
// slider, key binding and the edit fields; their key handling and their painting.
#include "ui/ui_menu_def.h"

struct UiContext;

constexpr float SLIDER_WIDTH = 100.0f;
constexpr float SLIDER_HEIGHT = 9.0f;
constexpr float SLIDER_TRACK_OFFSET = 6.0f;
constexpr float SLIDER_TRACK_LENGTH = 88.0f;

bool Item_AcceptsKey(ItemDef *item, const UiContext *dc, int key);
int Item_NextIndex(int count, int key, int current);

int Item_Multi_CurrentIndex(ItemDef *item);
const char *Item_Multi_Text(ItemDef *item);
int Item_Multi_HandleKey(ItemDef *item, UiContext *dc, int key);
int Item_Enum_Count(ItemDef *item);
int Item_Enum_CurrentIndex(ItemDef *item);
const char *Item_Enum_Text(ItemDef *item);
int Item_Enum_HandleKey(ItemDef *item, UiContext *dc, int key);
int Item_YesNo_HandleKey(ItemDef *item, UiContext *dc, int key);

float Item_Slider_ThumbPosition(UiContext *dc, ItemDef *item);
bool Item_Slider_OverThumb(UiContext *dc, ItemDef *item, float x, float y);
void Item_Slider_SetFromCursor(UiContext *dc, ItemDef *item);
int Item_Slider_HandleKey(ItemDef *item, UiContext *dc, int key);

// The localized names of the keys bound to a command (the first binding set), two joined by the
// translation of "KEY_OR", into the buffer; the number of keys (0 to 2), an empty text for none.
int UI_GetKeyBindingName(int localClientNum, const char *command, char *buffer, int size);
int Item_Bind_HandleKey(ItemDef *item, int localClientNum, UiContext *dc, int key, int down);
// What a key-binding item shows: the pending text while it waits for a key, the fixed text of a
// stick or direction command, else the keys bound to its command (or to that command's twin).
void Item_Bind_Text(int localClientNum, ItemDef *item, char *out, int size);

void Item_StartEditing(int localClientNum, UiContext *dc, ItemDef *item);
void EditField_ScrollToCursor(ItemDef *item);
int Item_TextField_HandleKey(int localClientNum, UiContext *dc, ItemDef *item, int key);

// The value painting of these types after the label (multi and enum texts, yes/no, slider,
// bind, edit field).
void Item_Value_Paint(UiContext *dc, ItemDef *item, int localClientNum);
