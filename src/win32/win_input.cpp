/*
 * Follows the mouse by polling: a frame compares the cursor's screen position with the one kept in
 * g_wmv, hands the difference to the client and, if the client captures the mouse, puts the cursor
 * back in the window's centre. IN_Frame activates the mouse before it reads a move, so a fresh
 * activation has already reset the position to measure from. Without a game window in front, no
 * moves are passed on.
 */
#include "win32/win_input.h"

#include "client/cl_usercmd.h"
#include "platform/user32/user32.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "win32/win_gamepad.h"

WinMouseVars g_wmv;

static bool IN_SettingBool(const char *name)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    return dvar && Dvar_GetBool(dvar);
}

// The game's window: the one this process made active (none without a renderer window).
static HWND IN_GameWindow()
{
    return GetActiveWindow();
}

static bool IN_GameWindowInFront()
{
    const HWND window = IN_GameWindow();
    // Both calls can return null; without the first test two nulls would compare equal and count
    // as a window in front.
    return window && GetForegroundWindow() == window;
}

void IN_ActivateMouse(bool force)
{
    ASSERT((g_wmv.mouseInitialized));
    const bool active = IN_SettingBool(IN_SETTING_MOUSE) && IN_GameWindowInFront();
    if (!force && active == g_wmv.mouseActive)
        return;
    g_wmv.mouseActive = active;
    if (active)
        IN_CenterCursor();
}

void IN_DeactivateMouse()
{
    if (!g_wmv.mouseInitialized || !g_wmv.mouseActive)
        return;
    g_wmv.mouseActive = false;
    ClipCursor(nullptr);
}

void IN_CenterCursor()
{
    RECT rect;
    if (!GetWindowRect(IN_GameWindow(), &rect))
        return;
    g_wmv.windowCentre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    SetCursorPos(g_wmv.windowCentre.x, g_wmv.windowCentre.y);
    // Moves are measured from lastPos, so this keeps the jump to the centre from counting as a
    // move by the player.
    g_wmv.lastPos = g_wmv.windowCentre;
}

void IN_ClipCursor(POINT *point)
{
    RECT rect;
    if (!GetWindowRect(IN_GameWindow(), &rect))
        return;
    if (point->x < rect.left)
        point->x = rect.left;
    else if (point->x >= rect.right)
        point->x = rect.right - 1;
    if (point->y < rect.top)
        point->y = rect.top;
    else if (point->y >= rect.bottom)
        point->y = rect.bottom - 1;
}

void IN_SetCursorPos(int x, int y)
{
    POINT point = {x, y};
    if (ClientToScreen(IN_GameWindow(), &point))
        SetCursorPos(point.x, point.y);
}

void IN_StepCursorDisplayCount(bool show)
{
    const int target = show ? 0 : -1;
    // ShowCursor returns the count after its change. Showing from 2 gives 3 first, and the second
    // loop steps down to 0; hiding from 0 gives -1 at once.
    int count = ShowCursor(show);
    while (count < target)
        count = ShowCursor(true);
    while (count > target)
        count = ShowCursor(false);
}

void IN_ShowCursor(bool show)
{
    IN_StepCursorDisplayCount(show);
    g_wmv.cursorShown = show;
}

void IN_ShowSystemCursor()
{
    IN_ShowCursor(true);
}

void IN_MouseMove()
{
    if (!IN_GameWindowInFront())
        return;
    POINT pos;
    if (!GetCursorPos(&pos))
        return;
    const dvar_t *fullscreen = Dvar_FindByName("r_fullscreen");
    if (fullscreen && Dvar_GetInt(fullscreen) == 1)
        IN_ClipCursor(&pos);
    const bool moved = pos.x != g_wmv.lastPos.x || pos.y != g_wmv.lastPos.y;
    const int localClientNum = Com_LocalClients_GetPrimaryOrFirst();
    if (moved)
        Com_LocalClient_SetLastInputDevice(localClientNum, INPUT_DEVICE_MOUSE);
    POINT client = pos;
    ScreenToClient(IN_GameWindow(), &client);
    const bool capture =
        IN_MouseEvent(localClientNum, client.x, client.y, pos.x - g_wmv.lastPos.x, pos.y - g_wmv.lastPos.y) != 0;
    // Stored before the recentring, which replaces it with the centre.
    g_wmv.lastPos = pos;
    if (capture && moved)
        IN_CenterCursor();
}

void IN_Frame()
{
    if (IN_SettingBool("ClickToContinue")) {
        if (const HWND window = IN_GameWindow())
            PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }
    if (!g_wmv.mouseInitialized)
        return;
    if (g_wmv.appActive) {
        IN_ActivateMouse(false);
        IN_MouseMove();
        if (IN_GameWindowInFront())
            GPad_Frame();
    } else if (g_wmv.mouseActive) {
        // Clears mouseActive, so the cursor is released and shown once when the application goes
        // inactive, not on every frame.
        IN_DeactivateMouse();
        IN_ShowSystemCursor();
    }
}
