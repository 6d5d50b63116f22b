/*
 * Answers window and cursor calls for a machine with no desktop: calls that need a window return
 * null or false, while the cursor position and display count live in static variables.
 */
#include "platform/user32/user32.h"

static POINT s_cursor;
static int s_cursorDisplayCount;
const char *g_clipboardText;

HWND GetActiveWindow()
{
    return nullptr;
}

HWND GetForegroundWindow()
{
    return nullptr;
}

bool GetCursorPos(POINT *point)
{
    *point = s_cursor;
    return true;
}

bool SetCursorPos(int x, int y)
{
    s_cursor = {x, y};
    return true;
}

int ShowCursor(bool show)
{
    // Starts at 0, so one hide gives -1 and needs one show to undo.
    s_cursorDisplayCount += show ? 1 : -1;
    return s_cursorDisplayCount;
}

bool ClipCursor(const RECT *)
{
    return true;
}

bool GetWindowRect(HWND, RECT *)
{
    return false;
}

bool ClientToScreen(HWND, POINT *)
{
    return false;
}

bool ScreenToClient(HWND, POINT *)
{
    return false;
}

bool PostMessageA(HWND, uint32_t, uintptr_t, intptr_t)
{
    return false;
}
