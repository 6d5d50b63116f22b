#pragma once
// What the platform input layer hands to the client's input code: gamepad axes and buttons
// (cl_gamepad), mouse motion, and the talk button that voice sending reads. The dedicated
// server's client takes no input: the mouse is never captured and nobody holds the talk button.

// An axis moved: physical axis 0..5, value scaled by 65,535 (cl_gamepad).
void CL_GamepadEvent(int controllerIndex, int physicalAxis, int value, int time);
// A button changed: event 0 up, 1 down, 2 held (analog); the input code is the analog source.
void CL_GamepadButtonEventForPort(int controllerIndex, int key, int event, int time, int analogSource);
// Mouse motion in the client area (cl_usercmd); 1 when taken as mouse look, 0 when a menu or
// the chat line takes it.
int IN_MouseEvent(int localClientNum, int x, int y, int dx, int dy);
// Slot 44 (talk) is held (cl_input).
bool IN_IsTalkKeyHeld(int localClientNum);

// Test-only: a receiver of the gamepad events (null drops them again).
struct ClientGamepadEventsForTest {
    void (*axis)(int controllerIndex, int physicalAxis, int value, int time);
    void (*button)(int controllerIndex, int key, int event, int time, int analogSource);
};
void CL_SetGamepadEventsForTest(const ClientGamepadEventsForTest *events);
const ClientGamepadEventsForTest *CL_GetGamepadEventsForTest();

// What the input code asks of the client game before it exists. With no client game loaded
// nothing is shown or cycled, no weapon is selected and location selection never applies.
void CG_ScoresDown(int localClientNum);
void CG_ScoresUp(int localClientNum);
void CG_ToggleScores(int localClientNum);
void CG_StartHoldBreath(int localClientNum);
// Whether the client game still selects a map location, and the kind of selection (2 and 4
// want a direction too).
bool CG_IsSelectingLocation(int localClientNum);
int CG_GetLocationSelectionType(int localClientNum);
// Test-only: the location selection the client game reports.
void CG_SetLocationSelectionForTest(bool selecting, int type);
// The in-game menu opens or closes.
void CL_ToggleMenu(int localClientNum);

// What the key handling asks of the client game, the input code and the demo player before they
// have it: the phase of the client game's control mode (0: none), hiding the scoreboard, the
// spectator key handling (never consumes a key) and the demo player's keys (no film plays in this
// program).
int CG_GetControlModePhase(int localClientNum);
void CG_HideScoreboard(int localClientNum);
bool IN_SpectatorKey(int localClientNum, int key);
void Demo_KeyEvent(int localClientNum, int key, bool down);
