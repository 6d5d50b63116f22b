#include "platform/xinput/xinput.h"

#include <cstring>

static bool s_testPadConnected;
static XINPUT_STATE s_testPadState;
static XINPUT_VIBRATION s_testPadVibration;

uint32_t XInputGetState(uint32_t userIndex, XINPUT_STATE *state)
{
    if (userIndex != 0 || !s_testPadConnected)
        return ERROR_DEVICE_NOT_CONNECTED;
    *state = s_testPadState;
    return ERROR_SUCCESS;
}

uint32_t XInputSetState(uint32_t userIndex, XINPUT_VIBRATION *vibration)
{
    if (userIndex != 0 || !s_testPadConnected)
        return ERROR_DEVICE_NOT_CONNECTED;
    s_testPadVibration = *vibration;
    return ERROR_SUCCESS;
}

uint32_t XInputGetCapabilities(uint32_t userIndex, uint32_t flags, XINPUT_CAPABILITIES *capabilities)
{
    if (userIndex != 0 || !s_testPadConnected || !(flags & XINPUT_FLAG_GAMEPAD))
        return ERROR_DEVICE_NOT_CONNECTED;
    memset(capabilities, 0, sizeof(*capabilities));
    return ERROR_SUCCESS;
}

void XInput_SetPadForTest(const XINPUT_STATE *state)
{
    s_testPadConnected = state != nullptr;
    if (state)
        s_testPadState = *state;
    memset(&s_testPadVibration, 0, sizeof(s_testPadVibration));
}

XINPUT_VIBRATION XInput_LastVibrationForTest()
{
    return s_testPadVibration;
}
