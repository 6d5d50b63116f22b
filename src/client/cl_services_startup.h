#pragma once
// What the start-up asks of the client before it exists. The dedicated server has no window,
// no renderer device, no keyboard and no gamepad; its one local client is marked for split
// screen only so that the per-client code paths find it.

void CL_RegisterDvars();
void CL_Init();
// Renderer start-up with the client-view, entity, model and thread counts, then the main window.
void CL_InitDedicatedRenderer();
// "bindaxis" and "unbindallaxis".
void CL_RegisterGamepadCommands();
void CL_ResetInputTable();
void CL_SetSplitscreenActive(int localClientNum, bool active);
bool CL_IsSplitscreenActiveFor(int localClientNum);
