#pragma once
// What the UI cursor asks of the client before its window layer exists: whether the system
// cursor shows. The screen's size comes from the client-game interface.
#include "client/cl_cgame.h"

void CL_ShowSystemCursor(bool show);
bool CL_IsSystemCursorShown();
