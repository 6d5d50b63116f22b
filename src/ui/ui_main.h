#pragma once
// The UI's start-up and shutdown: the one context, the "ui_" dvars, the UI materials, the menu
// lists, the frame time and rate, the cursor and the menu language. The client's start-up
// calls UI_Init; the dedicated server never starts the UI.
#include "ui/ui_menus.h"

enum : int {
    UI_FRAME_SAMPLES = 4,
    UI_MENU_FILE_MAX = 32768,
};

void UI_Init();
void UI_Shutdown(int localClientNum);
// The virtual pixels added on a screen wider than 4:3.
float UI_ComputeBias(int width, int height);
void UI_SetFrameTime(int localClientNum, int realTime);
// Screen pixels into the 640 x 480 cursor; the system cursor shows while it lies outside.
void UI_MouseEvent(int localClientNum, int x, int y);
// Hands the cursor to the menus while it lies on the screen and menus are loaded.
void UI_MouseMoved(int localClientNum);
// Shows the menus' cursor while the UI holds the keys of a mouse user; the window is told only
// when that changes.
void UI_UpdateCursorVisibility(int localClientNum);
// The last decision of UI_UpdateCursorVisibility: the menus show their cursor.
bool UI_IsMenuCursorVisible();
bool UI_IsFullscreenMenuUp(int localClientNum);
float UI_GetContextExtraValue(int localClientNum);
// The in-game menu lists, once per local client until reset.
void UI_LoadIngameMenus(int localClientNum);
void UI_ResetIngameMenus(int localClientNum);
// Loads "ui_mp/scriptmenus/<name>.menu" and adds its menus; false when it holds none.
bool UI_LoadScriptMenu(int localClientNum, const char *menuName, int imageTrack);
// The UI's static records for the memory tracker.
void UI_RegisterStaticMemory();
// Moves "ui_language" to an available language and sets "ui_languagechanged".
void UI_VerifyLanguage();
// The text of a menu file (from the fast file's raw file, or read from disk into one static
// buffer); null with a message when missing or of UI_MENU_FILE_MAX bytes or more.
const char *UI_LoadMenuFileText(const char *path);
