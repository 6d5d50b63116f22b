#pragma once
// What quitting and the common restart ask of the client before it exists. The dedicated server
// has no connected local client, console buffers, renderer, key bindings or gumps to release.
#include "client/cl_keys.h"
#include "client/client.h"

void CL_FreeConsoleBuffers();
void CL_ShutdownRef();
void CL_RemoveInputCommands();
void CL_RemoveProfileCommands();
void CL_ShutdownRenderer();
// Frees the local-client memory when it is allocated (cl_local_memory).
void CL_FreePerLocalClientMemory();
void CL_FlushGumps();

// The client's copy of a config string; "" while no client is connected (cl_gamestate).
void CL_GetConfigString(int index, char *buffer, int size);
