#pragma once
// What the menu targets share: the menu runtime up on the hunk for one input, and the use of
// what an input registers (every menu opened, its scripts run, then all closed).
#include "fuzz_harness.h"

#include "support/engine_env.h"
#include "ui/ui_item_script.h"
#include "ui/ui_localvars.h"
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
    }
    Menus_PrintLoaded(dc);
    Menus_CloseAll(0, dc);
}
