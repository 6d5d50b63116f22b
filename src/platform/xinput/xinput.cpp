/*
 * Answers the gamepad calls from one shared controller record: port 0 reads the state and stores
 * the vibration while connected, and any other port gets ERROR_DEVICE_NOT_CONNECTED.
 */
#include "platform/xinput/xinput.h"

#include <cstring>

XInputDevice g_xinputDevice;

uint32_t XInputGetState(uint32_t userIndex, XINPUT_STATE *state)
{
    if (userIndex != 0 || !g_xinputDevice.connected)
        return ERROR_DEVICE_NOT_CONNECTED;
    *state = g_xinputDevice.state;
    return ERROR_SUCCESS;
}

uint32_t XInputSetState(uint32_t userIndex, XINPUT_VIBRATION *vibration)
{
    if (userIndex != 0 || !g_xinputDevice.connected)
        return ERROR_DEVICE_NOT_CONNECTED;
    g_xinputDevice.vibration = *vibration;
    return ERROR_SUCCESS;
}

uint32_t XInputGetCapabilities(uint32_t userIndex, uint32_t flags, XINPUT_CAPABILITIES *capabilities)
{
    if (userIndex != 0 || !g_xinputDevice.connected || !(flags & XINPUT_FLAG_GAMEPAD))
        return ERROR_DEVICE_NOT_CONNECTED;
    // Success tells only that a gamepad is there, as type, buttons and motors all read zero.
    memset(capabilities, 0, sizeof(*capabilities));
    return ERROR_SUCCESS;
}
