#pragma once
// What the command buffer needs of the script debugger.

// Told of every text queued with Cbuf_AddText.
void Scr_DebuggerCheckMapRestart(const char *text, int inst);
// The script debugger's map-restart flag of a script instance (0 server, 1 client).
bool Scr_DebuggerMapRestartRequested(int inst);
void Scr_DebuggerClearMapRestart(int inst);
