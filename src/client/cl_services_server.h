#pragma once
// What the server asks of the client side: the notices of a map change. A dedicated server has
// no local client to tell.

void CL_MapLoading(const char *mapName);
void CL_InitGameType();
// Resets the client side's connection after the server shut down.
void CL_ResetServerConnection();
// The voice module's connectivity bits of the session host; none without a voice session.
unsigned int Voice_GetSessionHostConnectivityBits();
