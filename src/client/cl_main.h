#pragma once
// The client's start and quit: its dvars, its start-up (console, commands, input, the renderer,
// physics and ragdolls), the dedicated renderer's start, the input tables, split screen, and the
// releases at quit. The dedicated server has no window, no renderer device, no keyboard and no
// gamepad; its one local client is marked for split screen only so that the per-client code paths
// find it.

void CL_RegisterDvars();
void CL_Init();
// Renderer start-up with the client-view, entity, model and thread counts, then the main window.
void CL_InitDedicatedRenderer();
// "bindaxis" and "unbindallaxis".
void CL_RegisterGamepadCommands();
void CL_ResetInputTable();
void CL_SetSplitscreenActive(int localClientNum, bool active);
bool CL_IsSplitscreenActiveFor(int localClientNum);

// Restart and quit: the renderer references (the running renderer stops as for a map load), the
// input commands, the profile commands, and the renderer itself (CL_StopRenderer, the window too).
void CL_ShutdownRef();
void CL_RemoveInputCommands();
void CL_RemoveProfileCommands();
void CL_ShutdownRenderer();
// The common restart: every loaded gump is flushed.
void CL_FlushGumps();

// One client frame of msec milliseconds, after the event loop handed in what the server sent:
// the real time, the connect packets a connection in progress resends, the server clock with
// the snapshots it reaches, the user commands of a client waiting for its first snapshot, the
// command packet and the screen refresh (whose client game frame samples the input). The
// dedicated server never runs one.
void CL_Frame(int localClientNum, int msec);
