/*
 * Keeps a test's gamepad receiver and location selection for the input code to read back, and
 * answers the remaining client game, menu and demo calls with fixed values or nothing.
 */
#include "client/cl_services_input.h"

// Only the pointer is kept, so the receiver must outlive its use here.
static const ClientGamepadEventsForTest *s_gamepadEventsForTest;

void CL_SetGamepadEventsForTest(const ClientGamepadEventsForTest *events)
{
    s_gamepadEventsForTest = events;
}

const ClientGamepadEventsForTest *CL_GetGamepadEventsForTest()
{
    return s_gamepadEventsForTest;
}


void CG_StartHoldBreath(int) {}

// One selection serves all local clients, as the getters ignore the client number.
static bool s_selectingLocationForTest;
static int s_locationSelectionTypeForTest;

bool CG_IsSelectingLocation(int)
{
    return s_selectingLocationForTest;
}

int CG_GetLocationSelectionType(int)
{
    return s_locationSelectionTypeForTest;
}

void CG_SetLocationSelectionForTest(bool selecting, int type)
{
    s_selectingLocationForTest = selecting;
    s_locationSelectionTypeForTest = type;
}

void CL_ToggleMenu(int) {}

int CG_GetControlModePhase(int)
{
    return 0;
}


bool IN_SpectatorKey(int, int)
{
    return false;
}

void Demo_KeyEvent(int, int, bool) {}
