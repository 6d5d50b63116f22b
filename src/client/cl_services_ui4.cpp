/*
 * Keeps one flag, false at start, between the setter and the getter.
 */
#include "client/cl_services_ui4.h"

static bool s_systemCursorShown = false;

void CL_ShowSystemCursor(bool show)
{
    s_systemCursorShown = show;
}

bool CL_IsSystemCursorShown()
{
    return s_systemCursorShown;
}
