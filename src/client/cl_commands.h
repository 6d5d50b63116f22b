#pragma once
// The client's console commands, registered by the client start-up (also in the dedicated
// server) and removed at quit.

void CL_InitCommands();
void CL_RemoveCommands();
