#pragma once
// What the menu targets share: the menu runtime up on the hunk for one input, and the use of
// what an input registers (every menu opened, its scripts run, then all closed).
#include "fuzz_harness.h"

#include "support/engine_env.h"
#include "ui/ui_feeders.h"
#include "ui/ui_frame.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_localvars.h"
#include "ui/ui_main.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_precomp.h"
#include "universal/com_hunk.h"

// Menus, sources and strings of one input, released however the input ends.
struct FuzzMenuRun {
    int mark;
    FuzzMenuRun()
    {
        mark = Hunk_GetMarkLow();
        Menus_Init(&uiInfoArray);
        String_Init();
    }
    ~FuzzMenuRun()
    {
        Menus_Shutdown(&uiInfoArray);
        Source_FreeAll();
        String_Init();
        UILocalVars_Shutdown();
        Hunk_ClearToMarkLow(mark);
    }
};

// The menu frame and input on the open menus: painted frames, keys, characters and the mouse
// over every item, the script-filled lists filled and cleared.
inline void Fuzz_DriveMenu(UiContext *dc, MenuDef *menu)
{
    static const int keys[] = {K_TAB, K_DOWNARROW, K_UPARROW, K_RIGHTARROW, K_LEFTARROW, K_ENTER, K_MOUSE1,
                               K_MOUSE2, K_HOME, K_END, K_PGDN, K_PGUP, K_MWHEELDOWN, K_BACKSPACE, K_DEL,
                               'a' | UI_KEY_CHAR_BIT, '7' | UI_KEY_CHAR_BIT, K_ESCAPE, K_F11};
    dc->cursorActive = 1;
    for (int j = 0; j < menu->itemCount && j < 16; ++j) {
        ItemDef *item = menu->items[j];
        if (!item)
            continue;
        if (ItemDef *list = UI_GetDynamicFeeder(item) ? item : nullptr) {
            const char *args[2] = {"cell", "more"};
            UI_DynamicFeederAddRow(list, "action", "focus", j & 1, 2, args);
            UI_DynamicFeederSetRowStatus(list, 0, 2);
        }
        int realX = 0, realY = 0;
        if (UI_CursorToRealPixels(dc, item->window.rect.x + item->window.rect.w * 0.5f,
                                  item->window.rect.y + item->window.rect.h * 0.5f, &realX, &realY)) {
            UI_MouseEvent(0, realX, realY);
            UI_MouseMoved(0);
        }
        for (int key : keys) {
            Menu_HandleKey(0, dc, menu, key, 1);
            Menu_RunCaptureCallback(0, dc);
            Menu_HandleKey(0, dc, menu, key, 0);
        }
        Menu_PaintAll(0, dc);
    }
    UI_StopEditing();
    UI_SetBindingItem(nullptr);
}

// Registers the list and opens, focuses and closes every registered menu.
inline void Fuzz_UseMenus(MenuList *list)
{
    UiContext *dc = &uiInfoArray;
    Menus_AddList(0, dc, list, 1);
    for (int i = 0; i < dc->menuCount && i < 32; ++i) {
        MenuDef *menu = dc->Menus[i].menu;
        dc->menuTransitions = static_cast<uint8_t>(i & 1);
        Menus_Open(0, dc, menu);
        Menu_IsVisible(0, dc, menu);
        Menu_RunExecKey(dc, menu, 0, 13);
        for (int j = 0; j < menu->itemCount; ++j) {
            Item_IsEnabledByDvar(menu->items[j], 4);
            Item_RunNamedEvent(0, dc, menu->items[j], "action");
        }
        if (Menus_IsInStack(dc, menu))
            Fuzz_DriveMenu(dc, menu);
    }
    Menu_PaintAll(0, dc);
    Menus_PrintLoaded(dc);
    Menus_CloseAll(0, dc);
}
