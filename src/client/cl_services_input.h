#pragma once
// What the platform input layer hands to the client's input code before it exists: gamepad
// axes and buttons, mouse motion, and the talk button that voice sending reads. The dedicated
// server's client takes no input: events are dropped, the mouse is never captured and nobody
// holds the talk button.

// An axis moved: physical axis 0..5, value scaled by 65,535.
void CL_GamepadEvent(int controllerIndex, int physicalAxis, int value, int time);
// A button changed: event 0 up, 1 down, 2 held (analog); the input code is the analog source.
void CL_GamepadButtonEventForPort(int controllerIndex, int key, int event, int time, int analogSource);
// Mouse motion in the client area; true when the client wants the cursor kept captured.
int IN_MouseEvent(int localClientNum, int x, int y, int dx, int dy);
bool IN_IsTalkKeyHeld(int localClientNum);

// Test-only: a receiver of the gamepad events (null drops them again).
struct ClientGamepadEventsForTest {
    void (*axis)(int controllerIndex, int physicalAxis, int value, int time);
    void (*button)(int controllerIndex, int key, int event, int time, int analogSource);
};
void CL_SetGamepadEventsForTest(const ClientGamepadEventsForTest *events);
void CL_SetTalkKeyHeldForTest(bool held);
