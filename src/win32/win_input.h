#pragma once
// The mouse in the game window: activation while the window is in front, cursor capture and
// centring, clipping in fullscreen, and cursor visibility; and the input frame that reads the
// mouse and the gamepad. The dedicated server has no game window, so the mouse never becomes
// active there.

#include "platform/user32/user32.h"

inline constexpr char IN_SETTING_MOUSE[] = "in_mouse";

// The mouse layer's state: set up, captured by the game, whether the application is active, the
// cursor shown, and the window centre and last position the moves are measured from.
struct WinMouseVars {
    bool mouseInitialized;
    bool mouseActive;
    bool appActive;
    bool cursorShown;
    POINT windowCentre;
    POINT lastPos;
};
extern WinMouseVars g_wmv;

void IN_ActivateMouse(bool force);
void IN_DeactivateMouse();
void IN_MouseMove();
void IN_CenterCursor();
// Keeps the point inside the game window's rectangle.
void IN_ClipCursor(POINT *point);
// A position in the game window's client area.
void IN_SetCursorPos(int x, int y);
// Records the request for the system cursor (cursorShown) and steps the display count to it.
void IN_ShowCursor(bool show);
// Steps the display count to 0 (shown) or -1 (hidden) from wherever it stands; records nothing.
void IN_StepCursorDisplayCount(bool show);
void IN_ShowSystemCursor();
// Once per client frame.
void IN_Frame();
