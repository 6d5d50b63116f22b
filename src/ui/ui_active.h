#pragma once
// The UI's active menu: the client, the error path and the lobby set a UIMENU number and the UI
// opens its menus, sets the key catchers and wakes the lobby. Also the front end's UI scripts,
// which keys reach a menu, the toast popup and open/close by menu name. Main thread only.
#include <cstdint>

struct UiContext;
struct MenuDef;

enum UiMenuNumber : int {
    UIMENU_NONE = 0,
    UIMENU_MAIN = 1,
    UIMENU_INGAME = 3,
    UIMENU_PREGAME_LOADERROR = 4,
    UIMENU_WM_QUICKMESSAGE = 6,
    UIMENU_SCRIPT_POPUP = 7,
    UIMENU_SCOREBOARD = 8,
    UIMENU_PLAYERCARD = 9,
    UIMENU_UNMUTE_ERROR = 10,
    UIMENU_SPLITSCREEN = 11,
    UIMENU_SYSTEMLINK = 12,
    UIMENU_PARTY = 13,
    UIMENU_PARTY_WAGER = 14,
    UIMENU_GAMELOBBY = 16,
    UIMENU_GAMELOBBY_WAGER = 17,
    UIMENU_PRIVATELOBBY = 18,
    UIMENU_THEATER = 20,
    UIMENU_MIGRATION = 21,
};

enum : uint32_t {
    UI_KEYCATCH_UI = 8,
    UI_KEYCATCH_UI_EXTRA = 16,
    UI_KEYCATCH_QUICKMESSAGE = 64,
    UI_KEYCATCH_MENU_MASK = 72,
};

enum : int {
    UI_MAX_PLAYERS = 64,
    UI_PLAYER_NAME_SIZE = 32,
    UI_SCRIPT_TOKEN_SIZE = 1024,
};

// The players the lobby lists show; voteKick and voteTempBan take the selected one.
struct UiPlayerList {
    int32_t count;
    int32_t clientNums[UI_MAX_PLAYERS];
    char names[UI_MAX_PLAYERS][UI_PLAYER_NAME_SIZE];
};
extern UiPlayerList g_uiPlayerList;

// 1 when the number opened its menus, 0 otherwise (also for every number while no menu is
// loaded); the number is stored either way.
int UI_SetActiveMenu(int localClientNum, int menu);
int UI_GetActiveMenu(int localClientNum);
bool UI_IsActiveMenuIngame(int localClientNum);
int UI_SetActiveMenuByName(int localClientNum, const char *name);
void UI_OpenLobbyMenu(int localClientNum, bool party, int gameMode, const char *maxPlayersDvar,
                      const char *maxLocalPlayersDvar, bool resetDemo);

void UI_SetMenuPause(int localClientNum, bool on);
void UI_DismissMenus(int localClientNum);
void UI_CloseScriptPopup(int localClientNum, uint8_t flag);
uint8_t UI_GetScriptPopupFlag(int localClientNum);
void UI_LeaveMenus(int localClientNum);
void UI_CloseAllMenus(int localClientNum);
void UI_OpenMenu(int localClientNum, const char *menuName);
// Opens a popup menu with a localized title and text and a value for the menu.
void UI_OpenPopupWithText(int localClientNum, const char *menuName, const char *titleReference,
                          const char *textReference, int value);
void UI_CloseMenu(int localClientNum, const char *menuName);
void UI_CloseMenuAndAbove(int localClientNum, const char *menuName);
// Does nothing when no toast popup menu is loaded.
void UI_ShowToast(int localClientNum, const char *description, const char *icon, const char *title,
                  int displayTime);
// Whether an error message waits in "ui_errorMessage".
bool UI_CheckErrorMessage();
// "ui_drawCrosshair".
bool UI_IsCrosshairDrawn();
// Forgets the online layer's pending session of the local client's controller.
void UI_ClearOnlinePendingFlag(int localClientNum);
void UI_ReleaseKeysOfFirstClient();

// Whether the menu's control type lets the local client's keys reach it; an unknown type is
// reported and allowed.
bool UI_MenuAllowsClient(int localClientNum, UiContext *dc, MenuDef *menu);
// Removes the UI catcher, releases the keys and lets the game run again when no menu holds them.
void UI_ReleaseMenuKeys(int localClientNum);
