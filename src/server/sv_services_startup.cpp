/*
 * Holds the two archive sizes as globals, which read 0 until SV_SetSnapshotArchiveSizes has run.
 */
#include "server/sv_services_startup.h"

int32_t sv_archivedSnapshotBufferSize;
int32_t sv_archivedSnapshotWrapSize;

void SV_SetSnapshotArchiveSizes(int archivedSnapshotBufferSize, int archivedSnapshotWrapSize)
{
    sv_archivedSnapshotBufferSize = archivedSnapshotBufferSize;
    sv_archivedSnapshotWrapSize = archivedSnapshotWrapSize;
}
