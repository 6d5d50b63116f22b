#pragma once
// What the start-up asks of the server before it exists: the snapshot-archive sizes, the
// server dvars and the server thread, which waits for frames the main thread never starts
// while no map runs.
#include <cstdint>

// Sizes of the server's snapshot archive: the cached snapshots and the archived snapshots.
extern int32_t sv_cachedSnapshotBufferSize;
extern int32_t sv_archivedSnapshotBufferSize;
void SV_SetSnapshotArchiveSizes(int cachedSnapshotBufferSize, int archivedSnapshotBufferSize);

void SV_RegisterServerDvars();
// Starts the server thread; Sys_Error "Failed to create server thread" when it cannot.
void SV_StartServerThread();
