#pragma once
// What the script memory tree and the string list need of the script runtime before it exists:
// with no script loaded there are no threads or variables to report.

// Raises a terminal script error on an instance (0 server, 1 client).
void Scr_TerminalError(int inst, const char *error);
// The thread and variable dumps printed when script memory runs out.
void Scr_DumpScriptThreads(int inst);
void Scr_DumpScriptVariablesDefault(int inst);
