#pragma once
// Server commands for the client game: the client game asks for the connection's stored
// reliable commands one by one, in order; the client first handles what concerns itself (the
// pieces of a long config string, config-string changes, disconnects and map restarts).

// True when the command is for the client game: its tokens are then the thread's current
// command arguments (one level pushed, which the caller pops). False when the command was taken
// here or is not available during demo playback; nothing stays pushed then.
bool CL_CGameNeedsServerCommand(int localClientNum, int serverCommandNumber);
// Applies the current arguments: token 1 the index, token 2 the text.
void CL_ConfigstringModified(int localClientNum);
// All 128 stored commands on the error channel.
void CL_PrintServerCommands(int localClientNum);
// Forgets a half-assembled long config string.
void CL_ClearBigConfigString();
