#pragma once
// The gamepad port: one XInput controller with digital buttons, two analog triggers and two
// sticks (dead zones, stick directions with hysteresis, rumble). Each input frame reads the
// device and passes axis and button events to the client's input code. The pad settings belong
// to the client's input code; unregistered ones read as 0 or false, so on the dedicated server
// the pad never becomes enabled.
#include <cstdint>

#include "platform/xinput/xinput.h"
#include "qcommon/com_localclients.h"

// Input codes: digital buttons carry the XInput button mask, analog triggers and stick axes
// their index.
enum : uint32_t {
    GPAD_DIGITAL_MASK = 0x10000000,
    GPAD_ANALOG_MASK = 0x20000000,
    GPAD_STICK_MASK = 0x40000000,

    GPAD_UP = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_DPAD_UP,
    GPAD_DOWN = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_DPAD_DOWN,
    GPAD_LEFT = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_DPAD_LEFT,
    GPAD_RIGHT = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_DPAD_RIGHT,
    GPAD_START = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_START,
    GPAD_BACK = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_BACK,
    GPAD_L3 = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_LEFT_THUMB,
    GPAD_R3 = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_RIGHT_THUMB,
    GPAD_L_SHLDR = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_LEFT_SHOULDER,
    GPAD_R_SHLDR = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_RIGHT_SHOULDER,
    GPAD_A = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_A,
    GPAD_B = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_B,
    GPAD_X = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_X,
    GPAD_Y = GPAD_DIGITAL_MASK | XINPUT_GAMEPAD_Y,
    GPAD_L_TRIG = GPAD_ANALOG_MASK | 0,
    GPAD_R_TRIG = GPAD_ANALOG_MASK | 1,

    GPAD_LX = GPAD_STICK_MASK | 0,
    GPAD_LY = GPAD_STICK_MASK | 1,
    GPAD_RX = GPAD_STICK_MASK | 2,
    GPAD_RY = GPAD_STICK_MASK | 3,
};

enum : int {
    GPAD_STICK_POS = 0,
    GPAD_STICK_NEG = 1,
    GPAD_STICK_AXIS_COUNT = 4,
    GPAD_TRIGGER_COUNT = 2,
};

struct GamePad {
    bool enabled;
    bool keepEnabled;
    uint16_t digitals;
    uint16_t lastDigitals;
    float analogs[GPAD_TRIGGER_COUNT];
    float lastAnalogs[GPAD_TRIGGER_COUNT];
    float sticks[GPAD_STICK_AXIS_COUNT];
    float lastSticks[GPAD_STICK_AXIS_COUNT];
    bool stickDown[GPAD_STICK_AXIS_COUNT][2];
    bool stickDownLast[GPAD_STICK_AXIS_COUNT][2];
    float lowRumble;
    float highRumble;
    XINPUT_VIBRATION feedback;
    XINPUT_CAPABILITIES caps;
};

// Names of the pad settings the client's input code registers.
inline constexpr char GPAD_SETTING_ENABLED[] = "gpad_enabled";
inline constexpr char GPAD_SETTING_BUTTON_DEADZONE[] = "gpad_button_deadzone";
inline constexpr char GPAD_SETTING_STICK_DEADZONE[] = "gpad_stick_deadzone_min";
inline constexpr char GPAD_SETTING_STICK_SATURATION[] = "gpad_stick_deadzone_max";
inline constexpr char GPAD_SETTING_STICK_PRESSED[] = "gpad_stick_pressed";
inline constexpr char GPAD_SETTING_STICK_HYSTERESIS[] = "gpad_stick_pressed_hysteresis";
inline constexpr char GPAD_SETTING_READ_INTERVAL[] = "gpad_read_interval";

// Start-up registration of the pad record with memory tracking.
void GPad_RegisterStaticBuffers();

// Called when the pad becomes enabled or disabled (null: nobody).
void GPad_SetConnectionCallbacks(void (*connected)(int port), void (*disconnected)(int port));

void GPad_UpdateState(int portIndex, const XINPUT_GAMEPAD *gamepad);
void GPad_ReadDevice();
void GPad_UpdateConnection();
void GPad_Frame();

bool GPad_IsConnected(int portIndex);
bool GPad_IsActive(int localClientNum);
float GPad_GetButton(int portIndex, uint32_t button);
bool GPad_IsAnalogDown(int portIndex, uint32_t button);
bool GPad_ButtonPressed(int portIndex, uint32_t button);
bool GPad_ButtonReleased(int portIndex, uint32_t button);
float GPad_GetStick(int portIndex, uint32_t stick);
bool GPad_StickDirPressed(int portIndex, uint32_t stick, int stickDir);
bool GPad_StickDirReleased(int portIndex, uint32_t stick, int stickDir);
void GPad_SetLowRumble(int portIndex, float rumble);
void GPad_SetHighRumble(int portIndex, float rumble);
void GPad_StopRumble(int portIndex);

// The pad records, and the device read kept while reads happen only every few frames.
struct GPadDeviceRead {
    XINPUT_STATE storedState;
    bool storedStateValid;
    int framesSinceRead;
};
extern GamePad g_gamePads[MAX_GPAD_COUNT];
extern GPadDeviceRead g_gpadRead;
