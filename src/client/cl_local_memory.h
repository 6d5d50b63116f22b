#pragma once
// The memory of the local clients: the connection and active records of every local client, in
// the user hunk "clientOnlyHunk". It is sized when a connection or a local map starts for the
// number of players the session can hold; the dedicated server never allocates it.

// Allocation flags
enum : int {
    CLIENT_ALLOC_FLAG_SERVER_ARRAYS = 1,
    // Sized for both settings of the server-arrays bit, so that toggling it keeps the memory.
    CLIENT_ALLOC_FLAG_BOTH_SIZES = 2,
    // Measure only; never passed in by callers.
    CLIENT_ALLOC_FLAG_DRY_RUN = 4,
};

// Allocates for the session's wanted player count and sets com_maxclients to it; false when the
// memory already fits (one local client, the same count and flags).
bool CL_ResizeLocalClientMemory(const char *mapData, int flags);
void CL_AllocLocalClientMemory(int localClientCount, int maxClients, int flags);
// The level's zones go with the memory: what the next session loads is sized for it.
void CL_FreeLocalClientMemory();
// What is allocated: the client capacity and the flags (0 while nothing is).
int CL_GetAllocatedMaxClients();
int CL_GetLocalClientAllocFlags();
// Frees the local-client memory when it is allocated, and nothing else (the engine's shut-downs).
void CL_FreePerLocalClientMemory();
