#pragma once
// Services the menu parser and runtime share: the UI allocator, the shared string pool, window
// flags, the typed accessors of an item's type data and small text helpers. Main thread only;
// one UI context (index 0).
#include <cstdint>

#include "ui/ui_menu_def.h"

enum : int {
    MAX_UI_CONTEXTS = 1,
    MAX_MENUDEFS_PER_LIST = 512,
    MAX_ITEMDEFS_PER_MENU = 512,
    MAX_ITEM_STATES = 256,
    MAX_MULTI_DVARS = 32,
};

// Window state flags: bits 0..19 per context, bits 20..31 set by the parser.
enum : uint32_t {
    WF_MOUSEOVER = 0x1,
    WF_HASFOCUS = 0x2,
    WF_VISIBLE = 0x4,
    WF_FADINGOUT = 0x10,
    WF_FADINGIN = 0x20,
    WF_MOUSEOVERTEXT = 0x40,
    WF_LB_LEFTARROW = 0x80,
    WF_LB_RIGHTARROW = 0x100,
    WF_LB_THUMB = 0x200,
    WF_LB_PGUP = 0x400,
    WF_LB_PGDN = 0x800,
    WF_CLOSEFADE = 0x2000,
    WF_FORCEVISIBLE = 0x4000,
    WF_BACKCOLORSET = 0x8000,
    WF_FORECOLORSET = 0x10000,
    WF_OPENSLIDE = 0x20000,
    WF_CLOSESLIDE = 0x40000,
    WF_OPENFADE = 0x80000,
    WF_DYNAMIC_MASK = 0xFFFFF,

    WF_DECORATION = 0x100000,
    WF_HORIZONTALSCROLL = 0x200000,
    WF_AUTOWRAPPED = 0x800000,
    WF_POPUP = 0x1000000,
    WF_OUTOFBOUNDSCLICK = 0x2000000,
    WF_LEGACYSPLITSCREENSCALE = 0x4000000,
    WF_ALLOWSIGNIN = 0x8000000,
    WF_HIDDENDURINGFLASH = 0x10000000,
    WF_HIDDENDURINGSCOPE = 0x20000000,
    WF_HIDDENDURINGUI = 0x40000000,
};

enum : int32_t {
    ITEM_TYPE_TEXT = 1,
    ITEM_TYPE_BUTTON = 3,
    ITEM_TYPE_EDITFIELD = 5,
    ITEM_TYPE_NUMERICFIELD = 7,
    ITEM_TYPE_SLIDER = 8,
    ITEM_TYPE_YESNO = 9,
    ITEM_TYPE_BIND = 12,
    ITEM_TYPE_VALIDFILEFIELD = 13,
    ITEM_TYPE_UPREDITFIELD = 14,
    ITEM_TYPE_OD_TEXT = 18,
    ITEM_TYPE_OD_BUTTON = 20,
    ITEM_TYPE_DECIMALFIELD = 30,
};

// Permanent memory from the low end of the hunk; never freed one by one.
void *UI_Alloc(int size, int alignment);
void String_Init();
// Registers the shared strings' chain table with the memory tracker.
void String_RegisterStaticMemory();
// One shared copy of each text (main thread); null for null.
const char *String_Alloc(const char *text);
// The same sharing for the string tables' cells, from the zone rather than the hunk: the tables
// read their files while the hunk's low end is lent out as temporary memory.
const char *UI_StringAlloc(const char *text);
// Frees every pooled text (quit): the string tables that held them went with the hunk.
void UI_FreeStringPool();

void Window_SetDynamicFlags(int contextIndex, windowDef *window, uint32_t flags);
void Window_AddDynamicFlags(int contextIndex, windowDef *window, uint32_t flags);
void Window_RemoveDynamicFlags(int contextIndex, windowDef *window, uint32_t flags);
uint32_t Window_GetDynamicFlags(int contextIndex, const windowDef *window);
// Visible and focused: a hidden window never has the focus, whatever its focus bit says.
bool Window_HasFocus(int contextIndex, const windowDef *window);
void Window_SetStaticFlags(windowDef *window, uint32_t flags);
void Menu_SetCursorItem(int contextIndex, MenuDef *menu, int index);

// Which type data an item type carries.
bool Item_TypeHasTextData(int type);
bool Item_TypeHasFocusData(int type);
bool Item_TypeHasEditData(int type);
bool Item_IsOwnerDrawType(int type);
bool Item_IsEditFieldType(int type);

// Allocates the type data of the item's type once; a later different type keeps the first data.
void Item_SetupTypeData(ItemDef *item, int type);
// Decimal-field type data this process made (fast files bring none that is readable), and
// forgetting it with the menus.
bool Item_IsMadeDecimalData(const void *data);
void Item_ResetMadeDecimalData();
textDef *Item_GetTextDef(ItemDef *item);
focusItemDef *Item_GetFocusDef(ItemDef *item);
editFieldDef *Item_GetEditFieldDef(ItemDef *item);
multiDef *Item_GetMultiDef(ItemDef *item);
multiDef *Item_GetProfileMultiDef(ItemDef *item);
listBoxDef *Item_GetListBoxDef(ItemDef *item);
// The list box's row height, -1 for an item that is no list box.
float Item_GetListBoxElementHeight(ItemDef *item);
// Stores rect as the text rectangle of the item's context; null for an item without text data.
rectDef *Item_SetTextRectForContext(int contextIndex, ItemDef *item, const rectDef *rect);
enumDvarDef *Item_GetEnumDvarDef(ItemDef *item);
gameMsgWindowDef *Item_GetGameMsgWindowDef(ItemDef *item);
ExpressionStatement *Item_GetOwnerDrawData(ItemDef *item);

bool Item_IsEnabledByDvar(const ItemDef *item, int flagMask);
void Item_SaveState(ItemDef *item, ItemAnimState *state);
void Item_RestoreState(ItemDef *item, const ItemAnimState *state);

// Moves the edit cursor of the item's context by steps characters (negative: backwards) within
// text, a colour code (a caret and a digit) counting as one; stores and returns the position.
int Item_EditCursorMove(int contextIndex, ItemDef *item, const char *text, int steps);
// The bytes of the display letter at the position (a UTF-8 sequence of the text layer is one
// letter; 0 at the end), and where the letter that ends at the position begins.
int UI_LetterLengthAt(const char *text, int position);
int UI_LetterStartBefore(const char *text, int position);
// Whether the list box's selected row is one of the rows it shows.
bool Item_ListBoxCursorInView(int contextIndex, ItemDef *item);
// The next token on the line as a float (0 for text that is no finite number); false at the end
// of the line.
bool UI_ParseFloatOnLine(const char **text, float *out);

// The menus' list of game-type scripts (and the game-type feeder's copy of it): entry 0 is the
// fixed first entry, with no name; then a game type per script of the game folder, each with the
// display name, second name and description its description file gives (else its internal name).
enum : int {
    UI_MAX_GAMETYPE_SCRIPTS = 32,
};
struct UiGameTypeScript {
    char internalName[12];
    char displayName[32];
    char description[32];
    char secondName[32];
};
struct UiGameTypeScripts {
    int32_t count;
    UiGameTypeScript entries[UI_MAX_GAMETYPE_SCRIPTS];
    int32_t feederCount;
    UiGameTypeScript feederEntries[UI_MAX_GAMETYPE_SCRIPTS];
};
extern UiGameTypeScripts g_uiGameTypeScripts;
enum : int {
    UI_ALIAS_KEY_LIMIT = 255,
};
// Rebuilds the list; a folder without any game type is fatal.
void UI_LoadGameTypeScripts();
// Reads "key,material" lines and makes each material known as "$key" (lower case); a key of
// UI_ALIAS_KEY_LIMIT characters or more, or one without a material, is a drop error.
void UI_LoadMaterialAliases(const char *fileName);

bool UI_IsValidText(const char *text);
const char *UI_LoadingDots();

// Console commands the client's command set registers: "listmenus" and
// "selectStringTableEntryInDvar <tableFileName> <columnNum> <dvarName>".
void UI_ListMenus_f();
void UI_SelectStringTableEntryInDvar_f();
// The row the command picks for a 15-bit random number: always below the row count.
int UI_PickStringTableRow(int random15, int rowCount);
