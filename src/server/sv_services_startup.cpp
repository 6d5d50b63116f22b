#include "server/sv_services_startup.h"

#include "qcommon/com_error.h"
#include "win32/win_threads.h"

int32_t sv_cachedSnapshotBufferSize;
int32_t sv_archivedSnapshotBufferSize;

enum : int {
    SERVER_WAIT_MSEC = 1000,
};

void SV_SetSnapshotArchiveSizes(int cachedSnapshotBufferSize, int archivedSnapshotBufferSize)
{
    sv_cachedSnapshotBufferSize = cachedSnapshotBufferSize;
    sv_archivedSnapshotBufferSize = archivedSnapshotBufferSize;
}

void SV_RegisterServerDvars()
{
    // The server registers its dvars with the rest of its state; none is read before a map runs.
}

// Without a running map there is no server frame to run: each started frame completes at once,
// and until the first one no frame is in flight.
static void SV_ServerThread(unsigned int)
{
    Sys_ServerCompleted();
    for (;;) {
        if (Sys_WaitStartServer(SERVER_WAIT_MSEC)) {
            Sys_ClearServerStart();
            Sys_ServerCompleted();
        }
    }
}

void SV_StartServerThread()
{
    if (!Sys_SpawnServerThread(SV_ServerThread))
        Sys_Error("Failed to create server thread");
}
