#pragma once
// What the start-up sets for the server's snapshot archive before the archive is built: the size
// of the archive buffer and of the virtual space its write position wraps in.
#include <cstdint>

extern int32_t sv_archivedSnapshotBufferSize;
extern int32_t sv_archivedSnapshotWrapSize;
void SV_SetSnapshotArchiveSizes(int archivedSnapshotBufferSize, int archivedSnapshotWrapSize);
