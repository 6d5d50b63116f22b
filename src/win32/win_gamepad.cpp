/*
 * Reads an XInput controller, turns its raw state into dead-zoned sticks, triggers and button
 * bits, and reports the changes to the client. GPad_Frame drives this for port 0: it refreshes the
 * connection and state, sends axes, then buttons, and records the pad as the last input device if
 * it was used. The query functions and the frame share g_gamePads, where current values sit beside
 * those of the previous update. Presses and releases come from comparing the two, so each update
 * must save the old values before writing new ones.
 */
#include "win32/win_gamepad.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/cl_gamepad.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"

enum : int {
    GPAD_AXIS_EVENT_COUNT = 6,
};

GamePad g_gamePads[MAX_GPAD_COUNT];
// Holds the delayed read: the raw state waiting to be applied and the countdown to the next read.
// It is used only while the read interval is negative.
GPadDeviceRead g_gpadRead;
static void (*s_onConnected)(int port);
static void (*s_onDisconnected)(int port);

void GPad_RegisterStaticBuffers()
{
    track_static_alloc(g_gamePads, sizeof(g_gamePads), "s_gamePads", TRACK_MISC);
}

// Either callback may be null, which skips that notice. A change that happened before registration
// is not reported again later.
void GPad_SetConnectionCallbacks(void (*connected)(int port), void (*disconnected)(int port))
{
    s_onConnected = connected;
    s_onDisconnected = disconnected;
}

static GamePad *GPad_Get(int portIndex)
{
    // An out-of-range port asserts and then falls back to pad 0, so callers always get a usable
    // pointer and need no null check.
    ASSERT(((portIndex >= 0) && (portIndex < MAX_GPAD_COUNT)));
    return &g_gamePads[portIndex >= 0 && portIndex < MAX_GPAD_COUNT ? portIndex : 0];
}

// ---- settings ---------------------------------------------------------------------------------

// ---- state ------------------------------------------------------------------------------------

// One stick's pair of axes: dead zone below, saturation above, a linear ramp between.
static void GPad_UpdateStick(float *out, int16_t rawX, int16_t rawY, float deadZone, float saturation)
{
    const float x = static_cast<float>(rawX) * (1.0f / 32767.0f);
    const float y = static_cast<float>(rawY) * (1.0f / 32767.0f);
    const float length = std::sqrt(x * x + y * y);
    // A centred stick has zero length; dividing by 1 instead keeps the direction at zero and
    // avoids a 0/0.
    const float scale = length == 0.0f ? 1.0f : length;
    // The ramp works on the length of the pair, so the direction is kept. With dead zone 0.2 and
    // saturation 0.1, a length of 0.55 gives (0.55 - 0.2) / 0.7 = 0.5, and anything above 0.9
    // gives 1. A full diagonal therefore reads about 0.71 on each axis, not 1.
    float magnitude;
    if (length < deadZone)
        magnitude = 0.0f;
    else if (length > 1.0f - saturation)
        magnitude = 1.0f;
    else
        magnitude = (length - deadZone) / (1.0f - (saturation + deadZone));
    out[0] = x / scale * magnitude;
    out[1] = y / scale * magnitude;
}

// A direction flag needs the threshold plus the hysteresis to set and falls below it minus the
// hysteresis to clear.
static void GPad_UpdateStickDirections(GamePad *pad)
{
    const float threshold = Dvar_GetFloatByName(GPAD_SETTING_STICK_PRESSED);
    const float hysteresis = Dvar_GetFloatByName(GPAD_SETTING_STICK_HYSTERESIS);
    for (int axis = 0; axis < GPAD_STICK_AXIS_COUNT; ++axis) {
        for (int dir = GPAD_STICK_POS; dir <= GPAD_STICK_NEG; ++dir) {
            pad->stickDownLast[axis][dir] = pad->stickDown[axis][dir];
            // The limit depends on the flag's present state. With threshold 0.5 and hysteresis
            // 0.1, a direction sets above 0.6 and then holds until the value is 0.4 or less, so a
            // stick hovering near 0.5 does not flicker.
            const float limit = pad->stickDown[axis][dir] ? threshold - hysteresis : threshold + hysteresis;
            const float value = pad->sticks[axis];
            pad->stickDown[axis][dir] = dir == GPAD_STICK_POS ? value > limit : value < -limit;
        }
    }
}

static void GPad_UpdateSticks(GamePad *pad, const XINPUT_GAMEPAD *gamepad)
{
    memcpy(pad->lastSticks, pad->sticks, sizeof(pad->sticks));
    const float deadZone = Dvar_GetFloatByName(GPAD_SETTING_STICK_DEADZONE);
    const float saturation = Dvar_GetFloatByName(GPAD_SETTING_STICK_SATURATION);
    // Each call fills two adjacent floats, so sticks holds left x, left y, right x, right y in
    // that order.
    GPad_UpdateStick(&pad->sticks[0], gamepad->sThumbLX, gamepad->sThumbLY, deadZone, saturation);
    GPad_UpdateStick(&pad->sticks[2], gamepad->sThumbRX, gamepad->sThumbRY, deadZone, saturation);
    // Must follow both stick updates, because the direction flags are worked out from the new
    // values.
    GPad_UpdateStickDirections(pad);
}

// A stick pushed past the profile's dead zone does not also count as a click of that stick.
static void GPad_UpdateDigitals(int portIndex, GamePad *pad, const XINPUT_GAMEPAD *gamepad)
{
    pad->lastDigitals = pad->digitals;
    pad->digitals = gamepad->wButtons;
    const float rightDeadZone = GamerProfile_GetFloat(PROFILE_GPAD_RSTICK_DEFLECT_MAX, portIndex);
    const float leftDeadZone = GamerProfile_GetFloat(PROFILE_GPAD_LSTICK_DEFLECT_MAX, portIndex);
    // Each axis is tested alone, on the value after the dead-zone ramp. With a limit of 0.5, a
    // stick at (0.4, 0.4) keeps its click although its length is 0.57. Clearing the bit while the
    // stick is held in also makes GPad_ButtonReleased report a release.
    if (std::fabs(pad->sticks[2]) > rightDeadZone || std::fabs(pad->sticks[3]) > rightDeadZone)
        pad->digitals &= ~XINPUT_GAMEPAD_RIGHT_THUMB;
    if (std::fabs(pad->sticks[0]) > leftDeadZone || std::fabs(pad->sticks[1]) > leftDeadZone)
        pad->digitals &= ~XINPUT_GAMEPAD_LEFT_THUMB;
}

static float GPad_TriggerValue(uint8_t raw, float deadZone)
{
    // A dead zone of 1 or more leaves no travel, and at exactly 1 the division below would be by
    // zero.
    if (deadZone >= 1.0f)
        return 0.0f;
    // Rescales the travel past the dead zone to 0..1. With dead zone 0.2, a raw 153 is 0.6 and
    // gives 0.4 / 0.8 = 0.5. Inside the dead zone the result is negative and becomes exactly 0,
    // which the queries read as "not down".
    const float value = (static_cast<float>(raw) / 255.0f - deadZone) / (1.0f - deadZone);
    return value < 0.0f ? 0.0f : value;
}

static void GPad_UpdateAnalogs(GamePad *pad, const XINPUT_GAMEPAD *gamepad)
{
    memcpy(pad->lastAnalogs, pad->analogs, sizeof(pad->analogs));
    const float deadZone = Dvar_GetFloatByName(GPAD_SETTING_BUTTON_DEADZONE);
    pad->analogs[0] = GPad_TriggerValue(gamepad->bLeftTrigger, deadZone);
    pad->analogs[1] = GPad_TriggerValue(gamepad->bRightTrigger, deadZone);
}

void GPad_UpdateState(int portIndex, const XINPUT_GAMEPAD *gamepad)
{
    GamePad *pad = GPad_Get(portIndex);
    // Sticks go first: GPad_UpdateDigitals reads the new stick values to decide whether a stick
    // click counts.
    GPad_UpdateSticks(pad, gamepad);
    GPad_UpdateDigitals(portIndex, pad, gamepad);
    GPad_UpdateAnalogs(pad, gamepad);
}

// Acts only on a change of the enabled flag, so each callback runs once per transition, after the
// flag has its new value. Turning the setting off counts as a disconnect even with the pad still
// plugged in.
void GPad_UpdateConnection()
{
    GamePad *pad = GPad_Get(0);
    const bool connected = XInputGetCapabilities(0, XINPUT_FLAG_GAMEPAD, &pad->caps) == ERROR_SUCCESS &&
                           Dvar_IsOnByName(GPAD_SETTING_ENABLED);
    if (pad->enabled && !connected) {
        pad->enabled = false;
        const XINPUT_GAMEPAD released = {};
        // An all-zero state goes through the normal update, so held values move into the previous
        // set and the queries see releases instead of buttons stuck down.
        GPad_UpdateState(0, &released);
        if (s_onDisconnected)
            s_onDisconnected(0);
    } else if (!pad->enabled && connected) {
        pad->enabled = true;
        if (s_onConnected)
            s_onConnected(0);
    }
}

// A negative read interval reads the pad only every -interval frames and applies the stored
// state on the frame after each read.
void GPad_ReadDevice()
{
    const int interval = Dvar_GetIntByName(GPAD_SETTING_READ_INTERVAL);
    if (interval >= 0) {
        GPad_UpdateConnection();
        XINPUT_STATE state;
        if (XInputGetState(0, &state) == ERROR_SUCCESS)
            GPad_UpdateState(0, &state.Gamepad);
        return;
    }
    // With interval -3 the counter goes 0, -1, -2, and on reaching -3 the device is read and the
    // counter returns to 0. The next frame finds 0 here and applies the stored state. At -1 the
    // pad is read every frame and applied one frame later.
    if (g_gpadRead.framesSinceRead == 0 && g_gpadRead.storedStateValid)
        GPad_UpdateState(0, &g_gpadRead.storedState.Gamepad);
    --g_gpadRead.framesSinceRead;
    if (g_gpadRead.framesSinceRead > interval)
        return;
    GPad_UpdateConnection();
    // A failed read clears the flag, so the next frame does not apply a stale state.
    g_gpadRead.storedStateValid = XInputGetState(0, &g_gpadRead.storedState) == ERROR_SUCCESS;
    g_gpadRead.framesSinceRead = 0;
}

// ---- queries ----------------------------------------------------------------------------------

bool GPad_IsConnected(int portIndex)
{
    return GPad_Get(portIndex)->enabled;
}

// Tells which device the client used last, not whether a pad is connected; GPad_Frame records it.
bool GPad_IsActive(int localClientNum)
{
    return Com_LocalClient_GetLastInputDevice(localClientNum) == INPUT_DEVICE_GAMEPAD;
}

static int GPad_AnalogIndex(uint32_t button)
{
    // Removing the kind bit from an input code leaves the trigger's index: 0 for left, 1 for
    // right.
    const int index = static_cast<int>(button & ~GPAD_ANALOG_MASK);
    ASSERT(index < GPAD_TRIGGER_COUNT);
    return index < GPAD_TRIGGER_COUNT ? index : 0;
}

static uint16_t GPad_DigitalBits(uint32_t button)
{
    return static_cast<uint16_t>(button & ~GPAD_DIGITAL_MASK);
}

// Digital buttons give exactly 0 or 1, triggers their position past the dead zone.
float GPad_GetButton(int portIndex, uint32_t button)
{
    const GamePad *pad = GPad_Get(portIndex);
    ASSERT((button & (0x10000000 | 0x20000000)));
    if (button & GPAD_DIGITAL_MASK)
        return (pad->digitals & GPad_DigitalBits(button)) ? 1.0f : 0.0f;
    if (button & GPAD_ANALOG_MASK)
        return pad->analogs[GPad_AnalogIndex(button)];
    return 0.0f;
}

bool GPad_IsAnalogDown(int portIndex, uint32_t button)
{
    const GamePad *pad = GPad_Get(portIndex);
    return (button & GPAD_ANALOG_MASK) && pad->analogs[GPad_AnalogIndex(button)] > 0.0f;
}

// A direction-pad code counts as down only when the state's direction bits are exactly its own,
// so that a diagonal press is not also a press of each direction.
static bool GPad_DigitalDownForPress(uint16_t state, uint16_t bits)
{
    // The low four bits are XInput's directions. With up and right held the state is 0x0009, so
    // asking for up (0x0001) gives false.
    const uint16_t dpad = bits & 0x000F;
    if (dpad)
        return (state & 0x000F) == dpad;
    return (state & bits) != 0;
}

bool GPad_ButtonPressed(int portIndex, uint32_t button)
{
    const GamePad *pad = GPad_Get(portIndex);
    if (button & GPAD_DIGITAL_MASK) {
        const uint16_t bits = GPad_DigitalBits(button);
        // Both updates go through the exact direction match, so sliding from up-right back to up
        // counts as a new press of up.
        return GPad_DigitalDownForPress(pad->digitals, bits) && !GPad_DigitalDownForPress(pad->lastDigitals, bits);
    }
    // Any code without the digital bit is taken as a trigger here.
    const int index = GPad_AnalogIndex(button);
    return pad->analogs[index] > 0.0f && !(pad->lastAnalogs[index] > 0.0f);
}

bool GPad_ButtonReleased(int portIndex, uint32_t button)
{
    const GamePad *pad = GPad_Get(portIndex);
    if (button & GPAD_DIGITAL_MASK) {
        const uint16_t bits = GPad_DigitalBits(button);
        // Tests the button's own bits without the exact direction match used for presses, so
        // letting go of up while right stays held still reports up's release.
        return !(pad->digitals & bits) && (pad->lastDigitals & bits);
    }
    const int index = GPad_AnalogIndex(button);
    return !(pad->analogs[index] > 0.0f) && pad->lastAnalogs[index] > 0.0f;
}

static int GPad_StickIndex(uint32_t stick)
{
    ASSERT((stick & 0x40000000));
    const int index = static_cast<int>(stick & ~GPAD_STICK_MASK);
    ASSERT(index < GPAD_STICK_AXIS_COUNT);
    return index < GPAD_STICK_AXIS_COUNT ? index : 0;
}

float GPad_GetStick(int portIndex, uint32_t stick)
{
    return GPad_Get(portIndex)->sticks[GPad_StickIndex(stick)];
}

static bool GPad_StickDirChanged(int portIndex, uint32_t stick, int stickDir, bool nowDown)
{
    const GamePad *pad = GPad_Get(portIndex);
    ASSERT(((stickDir == GPAD_STICK_POS) || (stickDir == GPAD_STICK_NEG)));
    const int dir = stickDir == GPAD_STICK_NEG ? GPAD_STICK_NEG : GPAD_STICK_POS;
    const int index = GPad_StickIndex(stick);
    // The flag must have changed in the last update and now equal nowDown; that one test serves
    // both pressed and released.
    return pad->stickDown[index][dir] != pad->stickDownLast[index][dir] && pad->stickDown[index][dir] == nowDown;
}

bool GPad_StickDirPressed(int portIndex, uint32_t stick, int stickDir)
{
    return GPad_StickDirChanged(portIndex, stick, stickDir, true);
}

bool GPad_StickDirReleased(int portIndex, uint32_t stick, int stickDir)
{
    return GPad_StickDirChanged(portIndex, stick, stickDir, false);
}

static float GPad_RumbleValue(float rumble)
{
    ASSERT(rumble >= 0.0f && rumble <= 1.0f);
    // The clamp still bounds the value if execution continues past the assert.
    return I_fclamp(rumble, 0.0f, 1.0f);
}

// Only stores the strength; nothing is sent to the device here.
void GPad_SetLowRumble(int portIndex, float rumble)
{
    GPad_Get(portIndex)->lowRumble = GPad_RumbleValue(rumble);
}

void GPad_SetHighRumble(int portIndex, float rumble)
{
    GPad_Get(portIndex)->highRumble = GPad_RumbleValue(rumble);
}

void GPad_StopRumble(int portIndex)
{
    GamePad *pad = GPad_Get(portIndex);
    memset(&pad->feedback, 0, sizeof(pad->feedback));
    // The stored feedback is cleared in any case, but the device is called only while the pad is
    // enabled.
    if (pad->enabled)
        XInputSetState(static_cast<uint32_t>(portIndex), &pad->feedback);
}

// ---- the frame --------------------------------------------------------------------------------

namespace {

struct GPadButtonKey {
    uint32_t button;
    int key;
};

} // namespace

// Input codes and the client's button numbers, in the order the frame reports them.
static const GPadButtonKey s_gpadButtonKeys[] = {
    {GPAD_X, 3},
    {GPAD_A, 1},
    {GPAD_B, 2},
    {GPAD_Y, 4},
    {GPAD_L_TRIG, 18},
    {GPAD_R_TRIG, 19},
    {GPAD_L_SHLDR, 5},
    {GPAD_R_SHLDR, 6},
    {GPAD_START, 14},
    {GPAD_BACK, 15},
    {GPAD_L3, 16},
    {GPAD_R3, 17},
    {GPAD_UP, 20},
    {GPAD_DOWN, 21},
    {GPAD_LEFT, 22},
    {GPAD_RIGHT, 23},
};

// The six axes the client reads: right x and y, left x and y, right and left trigger.
static bool GPad_SendAxes(const GamePad *pad, int time)
{
    const float axes[GPAD_AXIS_EVENT_COUNT] = {pad->sticks[2], pad->sticks[3], pad->sticks[0],
                                               pad->sticks[1], pad->analogs[1], pad->analogs[0]};
    bool moved = false;
    for (int axis = 0; axis < GPAD_AXIS_EVENT_COUNT; ++axis) {
        // Every axis is sent on every call, zeros included, so the client also sees a stick return
        // to centre. Full deflection becomes 65535 and -0.5 becomes -32767, as the cast drops the
        // fraction.
        CL_GamepadEvent(0, axis, static_cast<int>(axes[axis] * 65535.0f), time);
        // Comparing with exact zero works because the dead zones write a true 0 for a resting
        // stick or trigger.
        moved |= axes[axis] != 0.0f;
    }
    return moved;
}

static bool GPad_SendButtons(int time)
{
    bool pressed = false;
    for (const GPadButtonKey &entry : s_gpadButtonKeys) {
        // The press test comes first because a trigger just pulled is also down. It sends 1 on the
        // first frame, 2 while held and 0 on release; a held digital button sends nothing.
        if (GPad_ButtonPressed(0, entry.button)) {
            CL_GamepadButtonEventForPort(0, entry.key, 1, time, static_cast<int>(entry.button));
            pressed = true;
        } else if (GPad_IsAnalogDown(0, entry.button)) {
            CL_GamepadButtonEventForPort(0, entry.key, 2, time, static_cast<int>(entry.button));
        } else if (GPad_ButtonReleased(0, entry.button)) {
            CL_GamepadButtonEventForPort(0, entry.key, 0, time, static_cast<int>(entry.button));
        }
    }
    return pressed;
}

void GPad_Frame()
{
    GPad_ReadDevice();
    const GamePad *pad = GPad_Get(0);
    if (!pad->enabled)
        return;
    const int time = Sys_Milliseconds();
    const bool moved = GPad_SendAxes(pad, time);
    const bool pressed = GPad_SendButtons(time);
    // A resting pad, or a frame with only a release, does not take over as the last input device.
    if (!moved && !pressed)
        return;
    const int localClientNum = Com_ControllerIndex_GetLocalClientNum(0);
    // The controller may have no local client assigned, and then there is nobody to record the
    // device for.
    if (localClientNum != INVALID_LOCAL_CLIENT)
        Com_LocalClient_SetLastInputDevice(localClientNum, INPUT_DEVICE_GAMEPAD);
}
