#pragma once
// What the server asks of the client side: the server thread's debug drawing and the notices of a
// map change. A dedicated server draws nothing and has no local client to tell.

void CL_DebugInitSVThreadVariables();
void CL_DebugBeginServerFrame();
void CL_DebugFlushServerFrame();
void CL_MapLoading(const char *mapName);
void CL_InitGameType();
// Resets the client side's connection after the server shut down.
void CL_ResetServerConnection();
// The voice module's connectivity bits of the session host; none without a voice session.
unsigned int Voice_GetSessionHostConnectivityBits();
