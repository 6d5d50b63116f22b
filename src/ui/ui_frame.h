#pragma once
// The menu frame: visibility of menus, slide and fade transitions, item state animations, the
// end of closing transitions, the blur stack and painting the menus in stack order.
#include <cstdint>

#include "ui/ui_menu_def.h"

struct UiContext;

void Menu_PaintAll(int localClientNum, UiContext *dc);
bool Menu_Paint(int localClientNum, UiContext *dc, MenuDef *menu, int ui3dWindow);
void Menu_UpdateTransitions(int localClientNum, UiContext *dc, MenuDef *menu);

void Item_StartStateAnimation(const ItemAnimState *state, int localClientNum, UiContext *dc, ItemDef *item,
                              int milliseconds, bool useSystemTime);
void Item_AnimateStep(int localClientNum, UiContext *dc, ItemDef *item);
void Item_ApplyAnimFrame(ItemDef *item, int localClientNum, float fraction);
// Stops the item's animation where it stands and runs its target state's onEnter.
void Item_EndAnimation(int localClientNum, UiContext *dc, ItemDef *item);
// Every animating item of the menu jumps to its target state (a closing menu ends them at once).
void Menu_FinishItemAnimations(int localClientNum, UiContext *dc, MenuDef *menu);
bool Item_IsAnimating(const ItemDef *item);
// True once a state animation has given the item its rectangle, while it runs and after it ended:
// placing the item from its menu again would undo what the animation gave it.
bool Item_HasAnimatedRect(const ItemDef *item);
// The item's state of that name (case-insensitive); null when it has none.
const ItemAnimState *Item_FindAnimState(const ItemDef *item, const char *stateName);
void UI_AnimateMenuItems(int localClientNum, UiContext *dc, const char *menuName, const char *itemName,
                         const char *stateName, int milliseconds, bool useSystemTime);

void UI_SetVisibilityBit(int localClientNum, int position, bool on);
void UI_ClearVisibilityBits(int localClientNum);

void Blur_Activate(int localClientNum, UiContext *dc, ItemDef *item);
void Blur_Deactivate(int localClientNum, UiContext *dc, ItemDef *item);
int Menu_GetBlurIndex(UiContext *dc);
// Shader code constant 25 (the UI time) from the context's real time, as (sin 2 pi f, cos 2 pi f,
// f, t) of its seconds t with fraction f.
void UI_SetTimeConstant(int localClientNum);
void UI_ClearErrorDvars();
// The real pixel of a virtual cursor point, the inverse of the mouse event's mapping (the context's
// placement times the placement scale factor), rounded; false for a point that is not finite.
bool UI_CursorToRealPixels(const UiContext *dc, float x, float y, int *realX, int *realY);
// Moves the system cursor to the virtual point.
void UI_SetCursorPos(const UiContext *dc, float x, float y);
