#pragma once
// The client game's loading line and the waiting-for-server-load text.

void CG_LoadingString(int localClientNum, const char *text);
void CG_DrawWaitingForServerLoad(int localClientNum);
bool CG_ServerLoadProgressStarted();
bool CG_FastFileLoadProgressStarted();
// The dots after the waiting text at a time: none, ".", ".." or "..." each half second.
const char *CG_WaitingDots(int msec);
