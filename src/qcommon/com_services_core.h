#pragma once
// What the main loop and the error path ask of engine-core modules that are not built yet:
// the asset-editor queue, the common restart, the map-load profiler and the BSP lumps.

// Set while the process shuts down (the quit path).
extern bool com_quitting;

// Applies the queued asset-editor live updates; none arrive here.
bool GDT_RunPendingCommands();
// Shuts the running match down with a message (the common restart).
void Com_ShutdownServerAndGame(const char *message);
// The "quit" command.
[[noreturn]] void Com_Quit_f();
bool Com_ProfileMapLoad_IsLoading();
void Com_ProfileMapLoad_End();
void Com_ReleaseBspLumps();
