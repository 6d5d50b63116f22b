#pragma once
// Theater controls: while a film plays the client's key events come here first and drive pause,
// speed, seeking, cameras, player switching, the HUD toggles, screenshots and clip recording in
// one of four controller layouts; the record button's press-and-hold; the screen fade over jumps,
// segment changes and waits; and what the HUD hides during playback.
#include <cstdint>

// The client's key codes the theater reads.
enum demoKey_t : int32_t {
    DEMO_KEY_BUTTON_A = 1,
    DEMO_KEY_BUTTON_B = 2,
    DEMO_KEY_BUTTON_X = 3,
    DEMO_KEY_BUTTON_Y = 4,
    DEMO_KEY_BUTTON_LSHLDR = 5,
    DEMO_KEY_BUTTON_RSHLDR = 6,
    DEMO_KEY_BUTTON_LSTICK = 16,
    DEMO_KEY_BUTTON_RSTICK = 17,
    DEMO_KEY_BUTTON_LTRIG = 18,
    DEMO_KEY_BUTTON_RTRIG = 19,
    DEMO_KEY_DPAD_UP = 20,
    DEMO_KEY_DPAD_DOWN = 21,
    DEMO_KEY_DPAD_LEFT = 22,
    DEMO_KEY_DPAD_RIGHT = 23,
    DEMO_KEY_ESCAPE = 27,
    DEMO_KEY_SPACE = 32,
    DEMO_KEY_F = 'f',
    DEMO_KEY_R = 'r',
    DEMO_KEY_UPARROW = 154,
    DEMO_KEY_DOWNARROW = 155,
    DEMO_KEY_LEFTARROW = 156,
    DEMO_KEY_RIGHTARROW = 157,
    DEMO_KEY_F2 = 168,
    DEMO_KEY_F3 = 169,
    DEMO_KEY_F4 = 170,
    DEMO_KEY_MOUSE1 = 200,
    DEMO_KEY_MOUSE2 = 201,
};

enum : int32_t {
    DEMO_CONTROLLER_CONFIG_COUNT = 4,
    DEMO_HOLD_TIME = 250,
    DEMO_THEATER_KEY_CATCHER = 8,
};

// Whether the theater took the key (only while a film plays).
bool Demo_HandleKeyEvent(int localClientNum, int key, bool down);
void Demo_HandleLayoutKey(int key, int localClientNum, int gamepadPort, bool down);
void Demo_BeginHold(int key);
void Demo_FireHold(int localClientNum, int key, bool longPress);
// The demo frame's part: a hold that has lasted 250 ms fires as a long press; the fade moves on.
void Demo_UpdateControls(int localClientNum);

void Demo_StartFade(int localClientNum, int type);
void Demo_StartTransitionFade(int localClientNum, int on);
void Demo_UpdateFade(int localClientNum);
bool Demo_IsFadeActive();

int Demo_GetControllerConfig();
// The theater layout of the player's profile (setting 38, demo_switchcontrols); -1 stores the one
// after the stored layout (after 3 comes 0).
void Demo_SwitchControls(int layout);
bool Demo_IsControlsHudHidden();
bool Demo_IsTheaterHudHidden(int localClientNum);
bool Demo_ShouldHideHudItem(uint32_t itemFlags);
bool Demo_IsTheaterInputAllowed(int localClientNum);
bool Demo_IsInputFree(int localClientNum);
