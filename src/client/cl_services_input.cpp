#include "client/cl_services_input.h"

static const ClientGamepadEventsForTest *s_gamepadEventsForTest;
static bool s_talkKeyHeldForTest;

void CL_GamepadEvent(int controllerIndex, int physicalAxis, int value, int time)
{
    if (s_gamepadEventsForTest)
        s_gamepadEventsForTest->axis(controllerIndex, physicalAxis, value, time);
}

void CL_GamepadButtonEventForPort(int controllerIndex, int key, int event, int time, int analogSource)
{
    if (s_gamepadEventsForTest)
        s_gamepadEventsForTest->button(controllerIndex, key, event, time, analogSource);
}

int IN_MouseEvent(int, int, int, int, int)
{
    return 0;
}

bool IN_IsTalkKeyHeld(int)
{
    return s_talkKeyHeldForTest;
}

void CL_SetGamepadEventsForTest(const ClientGamepadEventsForTest *events)
{
    s_gamepadEventsForTest = events;
}

void CL_SetTalkKeyHeldForTest(bool held)
{
    s_talkKeyHeldForTest = held;
}
