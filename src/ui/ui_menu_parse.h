#pragma once
// Menu list files and menu files into menu records, through the precompiler's source handles;
// from fast files the loaders return the menufile asset. Main thread only.
#include <cstdint>

#include "ui/ui_menu_def.h"

// Asset globals of a load: the fade defaults of the menus parsed after an assetGlobalDef block.
struct MenuLoadAssets {
    float fadeClamp;
    int32_t fadeCycle;
    float fadeAmount;
    float fadeInAmount;
};

MenuList *UI_LoadMenuList(const char *listName, int imageTrack);
MenuList *UI_LoadMenu(const char *menuFile, int imageTrack);
bool UI_ParseMenuFile(const char *menuFile, int imageTrack);
// Parses menu text from memory into the current load record (the fuzz targets use it).
bool UI_ParseMenuText(const char *name, const char *text, int length, int imageTrack);
// Starts an empty load record; the list it returns is what UI_ParseMenuText fills.
MenuList *UI_BeginMenuLoad(const char *listName);

void Menu_InitKeywordHash();
void Item_InitKeywordHash();

// Value readers shared by the menu and item keywords.
bool PC_Int_Parse(int handle, int *value);
bool PC_Float_Parse(int handle, float *value);
bool PC_Color_Parse(int handle, float *color);
bool PC_Rect_Parse(int handle, rectDef *rect);
bool PC_String_Parse(int handle, const char **out);
bool PC_Script_Parse(int handle, const char **out);
int PC_OptionalInt(int handle);
bool Menu_ParseEventScript(int handle, MenuEventHandler **out);
bool Menu_ParseVisibilityBits(int handle, uint64_t *showBits, uint64_t *hideBits);
bool Menu_ReadExpression(int handle, ExpressionStatement *out);
bool Menu_ParseFrame(int handle, windowDef *window);
bool Menu_ParseByte(int handle, uint8_t *out);
void Menu_AddEventHandler(MenuEventHandlerSet **list, const char *name, MenuEventHandler *script);
void Menu_AddKeyHandler(ItemKeyHandler **list, int key, MenuEventHandler *script);
Material *Menu_RegisterMaterial(const char *name, int imageTrack);
void Menu_PrintError(int handle, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

struct ItemKeyword {
    const char *keyword;
    bool (*func)(ItemDef *item, int handle);
};
const ItemKeyword *Item_KeywordTable(int *count);

// The item block reader of the item keyword table.
bool Item_ParseKeywords(ItemDef *item, int handle);
void Item_Init(ItemDef *item, int imageTrack);
bool Item_ParseVisible(int handle, windowDef *window, ExpressionStatement *visibleExp);
