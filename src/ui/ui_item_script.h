#pragma once
// Item scripts: the command table run on the item whose script runs, event lists with their
// if/elseif/else segments, named event handlers and key handlers. Main thread only.
#include "ui/ui_menu_def.h"

struct UiContext;

enum : int {
    MAX_SCRIPT_CONDITIONS = 64,
};

void Item_RunScript(int localClientNum, UiContext *dc, ItemDef *item, const char *script);
void Item_RunEventList(int localClientNum, UiContext *dc, ItemDef *item, MenuEventHandler *eventList);
int Item_RunNamedEvent(int localClientNum, UiContext *dc, ItemDef *item, const char *name);
int Item_RunNamedEventInList(int localClientNum, UiContext *dc, ItemDef *item, MenuEventHandlerSet *list,
                             const char *name);
bool Item_HasNamedEvent(const ItemDef *item, const char *name);
bool Menu_HasNamedEvent(const MenuDef *menu, const char *name);
int Menu_RunExecKey(UiContext *dc, MenuDef *menu, int localClientNum, int key);
// The next token of a script ("@" references translated); false at the end.
bool String_Parse(const char **cursor, char *out, int size);
// The text up to the first ";" outside quotes; false when empty or longer than the buffer.
bool Script_ReadCommandText(const char **cursor, char *out, int size);
// Registers the command table with the memory tracker.
void Script_RegisterStaticMemory();

// The UI front end's handler of commands the table does not know; it reads its own arguments.
void UI_RunMenuScript(int localClientNum, UiContext *dc, ItemDef *item, const char **args, const char *script,
                      const char *command);
