#pragma once
// The client game's loading line and the waiting-for-server-load text.

void CG_LoadingString(int localClientNum, const char *text);
// The client game's part of the load screen, which the menus' load screen draws around; what it
// draws is not specified, so it draws nothing.
void CG_DrawLoadScreen(int localClientNum);
void CG_DrawWaitingForServerLoad(int localClientNum);
bool CG_ServerLoadProgressStarted();
bool CG_FastFileLoadProgressStarted();
// The dots after the waiting text at a time: none, ".", ".." or "..." each half second.
const char *CG_WaitingDots(int msec);
