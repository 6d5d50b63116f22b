#pragma once
// The gamepad axis bindings as the saved configuration records them: per local client, the
// physical axis and the map type bound to each virtual axis.
#include "client/cl_gamepad.h"
#include "qcommon/files.h"

enum : int {
    GPAD_AXIS_LOCAL_CLIENTS = 1,
};

struct GpadAxisBinding {
    int physicalAxis;
    int mapType;
};

// What "unbindallaxis" and "bindaxis" leave: every axis unbound (each keeps its map type), or one
// binding set. False when a number is out of range.
void CL_UnbindAllAxes(int localClientNum);
// The start-up state: every axis unbound with the squared map.
void CL_ResetAxisBindings(int localClientNum);
bool CL_BindAxis(int localClientNum, int physicalAxis, int virtualAxis, int mapType);
GpadAxisBinding CL_GetAxisBinding(int localClientNum, int virtualAxis);
// "unbindallaxis", then one "bindaxis %s %s %s" line for each bound virtual axis.
void CL_WriteAxisBindings(int localClientNum, fileHandle_t file);
