#pragma once
// The window and cursor calls the mouse layer makes, and the desktop clipboard the console pastes
// from. This machine has no desktop: no window is active or in the foreground, the cursor stays
// where it is set and its display count is kept, and the clipboard is empty.
#include <cstdint>

typedef struct WindowHandle *HWND;

struct POINT {
    int32_t x;
    int32_t y;
};

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

enum : uint32_t {
    WM_SETCURSOR = 0x0020,
    WM_LBUTTONDOWN = 0x0201,
    MK_LBUTTON = 0x0001,
};

HWND GetActiveWindow();
HWND GetForegroundWindow();
bool GetCursorPos(POINT *point);
bool SetCursorPos(int x, int y);
// The new display count: the cursor shows while it is 0 or more.
int ShowCursor(bool show);
// Null frees the cursor.
bool ClipCursor(const RECT *rect);
bool GetWindowRect(HWND window, RECT *rect);
bool ClientToScreen(HWND window, POINT *point);
bool ScreenToClient(HWND window, POINT *point);
bool PostMessageA(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The clipboard's text: null while it holds none, as on this machine.
extern const char *g_clipboardText;
