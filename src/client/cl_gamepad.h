#pragma once
// Gamepad input of a local client: the six physical axes mapped onto the virtual axes that user
// commands read ("bindaxis", "unbindallaxis"), stick directions as emulated keys, and gamepad
// buttons run through the bindings or the menus.

enum : int {
    GPAD_PHYSAXIS_NONE = -1,
    GPAD_PHYSAXIS_COUNT = 6,
    GPAD_VIRTAXIS_COUNT = 6,
    GPAD_MAP_COUNT = 2,
    GPAD_VA_SIDE = 0,
    GPAD_VA_FORWARD = 1,
    GPAD_VA_UP = 2,
    GPAD_VA_YAW = 3,
    GPAD_VA_PITCH = 4,
    GPAD_VA_ATTACK = 5,
    GPAD_MAP_LINEAR = 0,
    GPAD_MAP_SQUARED = 1,
};

// The names "bindaxis" takes and the configuration writer writes, by number.
extern const char *const g_gpadPhysicalAxisNames[GPAD_PHYSAXIS_COUNT];
extern const char *const g_gpadVirtualAxisNames[GPAD_VIRTAXIS_COUNT];
extern const char *const g_gpadMapTypeNames[GPAD_MAP_COUNT];

// Registers "bindaxis" and "unbindallaxis"; the engine start-up runs it, also in the dedicated server.
void CL_InitGamepadCommands();
void CL_ShutdownGamepadCommands();
// Every virtual axis unbound and every axis value 0.
void CL_GamepadResetAxes();
void CL_GamepadSetLastEventTime();
int CL_GamepadGetLastEventTime();
// -1..1; 0 for an unbound axis or while the developer menu is open.
float CL_GamepadVirtualAxisValue(int localClientNum, int virtualAxis);
// event 0 up, 1 down, 2 down repeated by the platform.
void CL_GamepadButtonEvent(int localClientNum, int controllerIndex, int key, int event, unsigned int time,
                           int analogSource);
// Whether a menu scroll key press passes the repeat limiter.
bool CL_GamepadMenuScrollRepeat(int localClientNum, int key, int repeats, int time);
void CL_GamepadMenuScrollReset(int localClientNum, int key, bool down, int time);
// The last value of each physical axis, per local client (scaled by 65,535).
struct GamepadAxes {
    int axisValues[GPAD_PHYSAXIS_COUNT];
};
extern GamepadAxes cl_gamepadAxes[1];
// An axis moved: physical axis 0..5, value scaled by 65,535 (cl_gamepad).
void CL_GamepadEvent(int controllerIndex, int physicalAxis, int value, int time);
// A button changed: event 0 up, 1 down, 2 held (analog); the input code is the analog source.
void CL_GamepadButtonEventForPort(int controllerIndex, int key, int event, int time, int analogSource);
