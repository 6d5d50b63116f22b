#pragma once
// Quitting, the switch to a sibling executable, and the tear-downs between matches.

// Set once the quit has begun; the physical-memory layer ignores frees afterwards.
extern bool com_quitting;

enum : int {
    SYS_PENDING_PROCESS_SIZE = 1024,
    SYS_SIBLING_EXE_NAME_SIZE = 256,
};

// The "quit" command: the ordered shutdown of every subsystem, then the process exit.
[[noreturn]] void Com_Quit_f();
// The last step of quitting.
[[noreturn]] void Sys_Quit();
// Shuts the server and the game down between matches; reason is a text for the clients.
void Com_ShutdownServerAndGame(const char *reason);
// The common restart of the per-map systems.
void Com_Restart();
void Com_ResetUiZones();
void Com_ResetClientSideSystems();
// The executable of another mode ("sp", "mp" or "zm") beside this one: the two letters before
// the last '_' of the base name (or before its end) become the mode's, "mp" for "zm".
const char *Sys_BuildSiblingExeName(const char *mode);
const char *Sys_BuildSiblingExeNameFromPath(const char *exePath, const char *mode);
// Queues the start of exeName (in the current folder) at exit and quits.
void Sys_QueueProcessAndQuit(const char *exeName, const char *arguments);
void Sys_StartPendingProcess();
// The command line of the queued process; empty when none.
const char *Sys_GetPendingProcess();
