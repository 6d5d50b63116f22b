#include "client/cl_local_memory.h"

#include <cstring>

#include "client/client.h"
#include "client_mp/party_data.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"

enum : int {
    CL_LOCAL_MEMORY_SLACK = 1024,
    CL_ZOMBIES_CAPACITY = 8,
    CL_FULL_CAPACITY = 18,
    CL_RECORD_ALIGNMENT = 16,
    CL_PAGE_SIZE = 4096,
};

static HunkUser *s_clientOnlyHunk;
static int s_allocatedMaxClients;
static int s_allocFlags;

int CL_GetAllocatedMaxClients()
{
    return s_allocatedMaxClients;
}

int CL_GetLocalClientAllocFlags()
{
    return s_allocFlags;
}

// Places both record arrays in the hunk; a null-scheme hunk only measures them.
static void CL_PlaceLocalClientRecords(HunkUser *hunk, int localClientCount)
{
    void *active = Hunk_UserAllocByScheme(hunk, localClientCount * static_cast<int>(sizeof(ClientActive)),
                                          CL_RECORD_ALIGNMENT, "clients");
    void *connections = Hunk_UserAllocByScheme(hunk, localClientCount * static_cast<int>(sizeof(ClientConnection)),
                                               CL_RECORD_ALIGNMENT, "clientConnections");
    if (hunk->scheme == HU_SCHEME_NULL)
        return;
    std::memset(active, 0, localClientCount * sizeof(ClientActive));
    std::memset(connections, 0, localClientCount * sizeof(ClientConnection));
    clients = static_cast<ClientActive *>(active);
    for (int i = 0; i < localClientCount; ++i)
        CL_InitSnapshotRings(&clients[i]);
    clientConnections = static_cast<ClientConnection *>(connections);
}

void CL_AllocLocalClientMemory(int localClientCount, int maxClients, int flags)
{
    ASSERT((flags & CLIENT_ALLOC_FLAG_DRY_RUN) == 0);
    flags &= ~CLIENT_ALLOC_FLAG_DRY_RUN;
    // Only the server-arrays bit changes and the memory was sized for both: nothing to move. The
    // server places its client arrays in its own hunk, so the bit only travels with the memory.
    if (s_clientOnlyHunk && localClientCount == cl_maxLocalClients && maxClients == s_allocatedMaxClients &&
        ((flags ^ s_allocFlags) & ~CLIENT_ALLOC_FLAG_SERVER_ARRAYS) == 0 && (flags & CLIENT_ALLOC_FLAG_BOTH_SIZES)) {
        // The session changes sides (a host migration): the level loads again for the new host.
        Com_UnloadLevelZones();
        s_allocFlags = flags;
        return;
    }
    CL_FreeLocalClientMemory();
    HunkUserNull measure;
    HunkUser *nullHunk = Hunk_UserCreateNull(&measure);
    CL_PlaceLocalClientRecords(nullHunk, localClientCount);
    // A user hunk reserves whole pages.
    const int size = (measure.size + CL_LOCAL_MEMORY_SLACK + CL_PAGE_SIZE - 1) & ~(CL_PAGE_SIZE - 1);
    s_clientOnlyHunk = Hunk_UserCreate(size, HU_SCHEME_DEFAULT, HU_FLAG_TRACK, nullptr, "clientOnlyHunk", TRACK_MISC);
    CL_PlaceLocalClientRecords(s_clientOnlyHunk, localClientCount);
    cl_maxLocalClients = localClientCount;
    s_allocatedMaxClients = maxClients;
    s_allocFlags = flags;
}

// The memory alone, as the engine's shut-downs free it (the level's zones are theirs to unload).
static void CL_ReleaseLocalClientMemory()
{
    if (s_clientOnlyHunk)
        Hunk_UserDestroy(s_clientOnlyHunk);
    s_clientOnlyHunk = nullptr;
    clients = nullptr;
    clientConnections = nullptr;
    cl_maxLocalClients = 0;
    s_allocatedMaxClients = 0;
    s_allocFlags = 0;
}

void CL_FreeLocalClientMemory()
{
    Com_UnloadLevelZones();
    CL_ReleaseLocalClientMemory();
}

void CL_FreePerLocalClientMemory()
{
    CL_ReleaseLocalClientMemory();
}

bool CL_ResizeLocalClientMemory(const char *, int flags)
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    const int bots = Dvar_GetIntByName("bot_enemies", 0) + Dvar_GetIntByName("bot_friends", 0);
    int wanted = Dvar_GetIntByName("party_maxplayers", PARTY_MAX_MEMBERS);
    int capacity = zombies ? CL_ZOMBIES_CAPACITY : CL_FULL_CAPACITY;
    if (!zombies && Com_GameMode_IsMode(GAMEMODE_PRIVATE_MATCH)) {
        wanted += bots;
        if (wanted > CL_FULL_CAPACITY - 1)
            wanted = CL_FULL_CAPACITY;
        else if (wanted < 1)
            wanted = 0;
    } else if (!zombies && Com_GameMode_IsMode(GAMEMODE_LOCAL_SPLITSCREEN)) {
        wanted = bots + 1;
        capacity = bots + 1;
    }
    if (cl_maxLocalClients == 1 && com_maxclients && Dvar_GetInt(com_maxclients) == wanted && s_allocFlags == flags)
        return false;
    CL_AllocLocalClientMemory(1, capacity, flags);
    if (com_maxclients)
        Dvar_SetInt(com_maxclients, wanted);
    return true;
}
