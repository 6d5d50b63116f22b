#pragma once
// The menu registry (every loaded menu, sorted by name hash, with a small lookup cache) and the
// open-menu stack of the one UI context, with focus hand-over and the open/close events.
#include <cstdint>

#include "ui/ui_menu_def.h"

enum : int {
    MAX_MENUS = 600,
    MAX_OPEN_MENUS = 16,
    MENU_CACHE_SIZE = 4,
};

struct MenuRegistryEntry {
    uint32_t hash;
    MenuDef *menu;
};

enum : int {
    MAX_BLUR_MENUS = 8,
    BLUR_MENU_NAME_SIZE = 64,
    TOAST_TEXT_SIZE = 256,
};

struct ScreenPlacement;

// The toast popup "opentoastpopup" shows.
struct UiToastPopup {
    char icon[TOAST_TEXT_SIZE];
    char title[TOAST_TEXT_SIZE];
    char description[TOAST_TEXT_SIZE];
    int32_t displayTime;
    int32_t startTime;
    uint8_t active;
};

struct MenuStackEntry {
    MenuDef *menu;
    int32_t openerClient;
};

struct UiContext {
    int32_t contextIndex;
    int32_t realTime;
    float cursorX;
    float cursorY;
    int32_t cursorActive;
    MenuRegistryEntry Menus[MAX_MENUS];
    int32_t menuCount;
    MenuStackEntry menuStack[MAX_OPEN_MENUS];
    int32_t openMenuCount;
    uint8_t menuTransitions;
    MenuRegistryEntry menuCache[MENU_CACHE_SIZE];
    uint8_t menuCacheNewest;
    uint8_t menuCacheCount;
    MenuDef *blurMenu;
    MenuDef *toastPopupMenu;
    MenuDef *subtitlesMenu;
    MenuDef *cinematicSubtitlesMenu;
    uint64_t visibilityBits;
    // Frame state: the placement painting goes through, the debug display (F11), frames per
    // second, the world blur of this frame and the blur stack of menu names.
    const ScreenPlacement *placement;
    int32_t debugMode;
    float fps;
    float blurRadiusOut;
    char blurStack[MAX_BLUR_MENUS][BLUR_MENU_NAME_SIZE];
    int32_t blurStackTop;
    // When a list box was last clicked (one double-click window for all lists).
    int32_t lastListClickTime;
    UiToastPopup toast;
    // Start-up and frame state: virtual pixels added on wide screens, the screen, the frame
    // time with the last UI_FRAME_SAMPLES frames, whether the cursor lies on the 640 x 480
    // screen, and the float the client reads after the frame rate (nothing here writes it).
    float bias;
    int32_t screenWidth;
    int32_t screenHeight;
    float screenAspect;
    int32_t frameTime;
    int32_t frameCount;
    int32_t frameTimes[4];
    // The real time of the last frame the UI timed: the client game sets realTime to its own
    // clock for the menus it draws.
    int32_t frameRealTime;
    float extraValue;
    // The UIMENU number last set (0: no UI), the flag script popups read (1 except while one
    // closes; scripts send script-menu responses only while it is set), the player the lobby
    // lists have selected and when their list is next rebuilt.
    uint32_t activeMenu;
    uint8_t scriptPopupFlag;
    int32_t playerIndex;
    int32_t playerRefreshTime;
};

extern UiContext uiInfoArray;
UiContext *UI_GetContext(int localClientNum);

uint32_t Menu_HashName(const char *name);

void Menus_Init(UiContext *dc);
// Empties the registry and the stack without events (shutdown and tests).
void Menus_Shutdown(UiContext *dc);
void Menus_AddList(int localClientNum, UiContext *dc, MenuList *menuList, int closeEach);
void Menus_Remove(MenuDef *menu);
// Places one item in its menu for a UI context: its rectangle becomes its own "rect" moved by
// (x, y), and by its own borderSize when it has a border; an item whose alignments are both 0
// takes the given ones; a text item's text rectangle is laid out again (size and alignment 0).
void Item_SetScreenCoords(int contextIndex, ItemDef *item, float x, float y, int horzAlign, int vertAlign);
// Takes the menu off the open-menu stack (no events: its zone is going) and out of the registry.
void UI_RemoveOpenMenu(MenuDef *menu);
MenuDef *Menus_FindByName(UiContext *dc, const char *name);
// The first item of the menu with that name (any case); null when there is none.
ItemDef *Menu_FindItemByName(MenuDef *menu, const char *name);
MenuDef *Menus_FindByHash(UiContext *dc, uint32_t hash);
int Menus_FindIndexByHash(const UiContext *dc, uint32_t hash);
bool Menus_IsInStack(const UiContext *dc, const MenuDef *menu);
int Menus_GetOpener(const UiContext *dc, const MenuDef *menu);

int Menus_OpenByName(int localClientNum, UiContext *dc, const char *name);
int Menus_OpenByNameImmediate(int localClientNum, UiContext *dc, const char *name);
void Menus_Open(int localClientNum, UiContext *dc, MenuDef *menu);
// A menu sound: fades sound in and plays the alias for the local client, not at a place.
void UI_PlayLocalSound(int localClientNum, const char *alias);
// The menu's "soundLoop" alias, when it has one.
void Menu_PlaySoundLoop(int localClientNum, const MenuDef *menu);
// Starts the open slide and fade a menu has (both then last the longer time).
void Menu_StartOpenTransition(MenuDef *menu, int now);
// The same with the menu's close slide and fade.
void Menu_StartCloseTransition(MenuDef *menu, int now);
void Menus_Close(int localClientNum, UiContext *dc, MenuDef *menu);
int Menus_CloseByName(int localClientNum, UiContext *dc, const char *name);
void Menus_CloseAll(int localClientNum, UiContext *dc);
void Menus_CloseAllToMain(int localClientNum, UiContext *dc);
void Menus_CloseDownTo(int localClientNum, UiContext *dc, const char *name);
void Menus_ShowByName(UiContext *dc, const char *name);
void Menus_HideByName(UiContext *dc, const char *name);

MenuDef *Menus_GetFocusedMenu(UiContext *dc);
bool Menus_AnyFullscreenVisible(UiContext *dc);
bool Menus_TopVisibleAllowsSignIn(UiContext *dc);
int Menus_CountVisible(UiContext *dc);
bool Menus_StackHasControl(UiContext *dc, const MenuDef *menu, int value);
int Menus_StackControl(UiContext *dc, const MenuDef *menu);
void Menus_PrintLoaded(UiContext *dc);

void Menu_GainFocus(int localClientNum, UiContext *dc, MenuDef *menu);
void Menu_TakeFocus(UiContext *dc, MenuDef *menu, int localClientNum);
void Menu_LoseFocus(MenuDef *menu, int localClientNum, UiContext *dc);
ItemDef *Menu_ClearItemFocus(MenuDef *menu, int localClientNum, UiContext *dc);

// Runs a menu's named event (onOpen, onClose, ...) with the menu as the script's parent.
void Menu_RunNamedEvent(int localClientNum, UiContext *dc, MenuDef *menu, const char *name);
// Checks a menu from a fast file before it is registered (programs end within their count, op
// indices and counts in range, lists bounded); false refuses it.
bool Menu_Validate(MenuDef *menu);
// Shown: the visible flags, the visibility bits and the "visible when" expression.
bool Menu_IsVisible(int localClientNum, UiContext *dc, MenuDef *menu);
bool UI_IsMenuOpenAndVisible(int localClientNum, const char *menuName);
