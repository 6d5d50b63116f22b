#pragma once
// The gamepad port as a fresh process has it: every pad disabled with every value 0, and no
// device read stored; and a controller on port 0 that reports this state, with no vibration sent
// yet (null: none again).
#include <cstring>

#include "win32/win_gamepad.h"

inline void GPadTest_Reset()
{
    std::memset(g_gamePads, 0, sizeof(g_gamePads));
    g_gpadRead = GPadDeviceRead{};
}

inline void XInputTest_SetPad(const XINPUT_STATE *state)
{
    g_xinputDevice = XInputDevice{};
    g_xinputDevice.connected = state != nullptr;
    if (state)
        g_xinputDevice.state = *state;
}
