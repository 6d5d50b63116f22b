/*
 * Keeps the model instances of the server and the clients in one fixed array and finds them
 * through two maps from entity handle to slot number, where 0 stands for no instance. Creating
 * takes a free slot, stores it in the handle's map entry and builds the instance in place; freeing
 * clears the entry and then frees the instance. Both change the slot flags, the free count and the
 * map entry under CRITSECT_DOBJ_ALLOC, while lookups take no lock. Shutdown expects both maps to
 * be empty again.
 */
#include "qcommon/com_dobj.h"

#include <cstring>

#include "cgame/cg_main.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

static DObj objBuf[DOBJ_HANDLE_MAX];
static uint8_t objAlloced[DOBJ_HANDLE_MAX];
// Creating before the first Com_InitDObj finds the registry as Com_InitDObj leaves it.
static int objFreeCount = DOBJ_HANDLE_MAX - 1;
// The last slot handed out, from which the next search goes on. It begins at 1, so the first
// instance gets slot 2 and slot 1 is reached only after the search wraps.
static int objAllocIndex = 1;
// The values are slots of objBuf, at most 2,047, so 16 bits hold them.
static int16_t serverObjMap[DOBJ_SERVER_HANDLE_MAX];
static int16_t clientObjMap[CLIENT_DOBJ_HANDLE_MAX * MAX_LOCAL_CLIENTS];
static bool s_dobjInitialized;

void Com_DObj_RegisterStaticBuffers()
{
    track_static_alloc(objBuf, sizeof(objBuf), "objBuf", TRACK_ANIMATION);
    track_static_alloc(objAlloced, sizeof(objAlloced), "objAlloced", TRACK_ANIMATION);
    track_static_alloc(clientObjMap, sizeof(clientObjMap), "clientObjMap", TRACK_ANIMATION);
    track_static_alloc(serverObjMap, sizeof(serverObjMap), "serverObjMap", TRACK_ANIMATION);
}

// Forgets every handle and slot without calling DObjFree, so live instances have to be freed
// before this runs. The records in objBuf keep their old bytes; only a map entry leads to them.
void Com_InitDObj()
{
    memset(objAlloced, 0, sizeof(objAlloced));
    memset(serverObjMap, 0, sizeof(serverObjMap));
    memset(clientObjMap, 0, sizeof(clientObjMap));
    objFreeCount = DOBJ_HANDLE_MAX - 1;
    objAllocIndex = 1;
    s_dobjInitialized = true;
}

void Com_ShutdownDObj()
{
    // A second shutdown, or one without Com_InitDObj before it, checks nothing.
    if (!s_dobjInitialized)
        return;
    s_dobjInitialized = false;
    for (int i = 0; i < DOBJ_HANDLE_MAX; ++i)
        ASSERT((!objAlloced[i]));
    for (int i = 0; i < CLIENT_DOBJ_HANDLE_MAX * MAX_LOCAL_CLIENTS; ++i)
        ASSERT_MSG((!clientObjMap[i]), "i: %d, clientObjMap[i]: %d", i, clientObjMap[i]);
    for (int i = 0; i < DOBJ_SERVER_HANDLE_MAX; ++i)
        ASSERT_MSG((!serverObjMap[i]), "i: %d, serverObjMap[i]: %d", i, serverObjMap[i]);
    ASSERT(objFreeCount == DOBJ_HANDLE_MAX - 1);
}

// A negative handle becomes a large unsigned value, so one comparison covers both ends of the
// range. The result repeats the assert's test, so callers refuse a bad handle even where the
// assert does not stop them.
static bool Com_IsServerHandle(int handle)
{
    ASSERT_MSG(static_cast<unsigned>(handle) < static_cast<unsigned>(DOBJ_SERVER_HANDLE_MAX),
               "handle doesn't index 1 << 10\n\t%i not in [0, %i)", handle, DOBJ_SERVER_HANDLE_MAX);
    return static_cast<unsigned>(handle) < static_cast<unsigned>(DOBJ_SERVER_HANDLE_MAX);
}

// The client map's entry of the handle, null outside the map.
static int16_t *Com_ClientMapEntry(int handle, int localClientNum)
{
    ASSERT_MSG(static_cast<unsigned>(handle) < static_cast<unsigned>(CLIENT_DOBJ_HANDLE_MAX),
               "handle doesn't index CLIENT_DOBJ_HANDLE_MAX\n\t%i not in [0, %i)", handle, CLIENT_DOBJ_HANDLE_MAX);
    ASSERT((localClientNum == 0));
    if (static_cast<unsigned>(handle) >= static_cast<unsigned>(CLIENT_DOBJ_HANDLE_MAX) ||
        static_cast<unsigned>(localClientNum) >= static_cast<unsigned>(MAX_LOCAL_CLIENTS))
        return nullptr;
    // Each local client has its own run of 1,793 entries; handle 5 of client 0 is entry 5.
    return &clientObjMap[handle + localClientNum * CLIENT_DOBJ_HANDLE_MAX];
}

// An empty map entry holds 0 and comes out as null here, which is how both lookups report a handle
// without an instance.
static DObj *Com_DObjInSlot(int slot)
{
    ASSERT_MSG(static_cast<unsigned>(slot) < static_cast<unsigned>(DOBJ_HANDLE_MAX),
               "slot doesn't index DOBJ_HANDLE_MAX\n\t%i not in [0, %i)", slot, DOBJ_HANDLE_MAX);
    if (slot <= 0 || slot >= DOBJ_HANDLE_MAX)
        return nullptr;
    return &objBuf[slot];
}

DObj *Com_GetServerDObj(int handle)
{
    if (!Com_IsServerHandle(handle))
        return nullptr;
    return Com_DObjInSlot(serverObjMap[handle]);
}

DObj *Com_GetClientDObj(int handle, int localClientNum)
{
    const int16_t *entry = Com_ClientMapEntry(handle, localClientNum);
    return entry ? Com_DObjInSlot(*entry) : nullptr;
}

static void Com_RaiseNoFreeDObjs()
{
    Com_Error(ERR_DROP, "\x15" "No free DObjs");
}

// Takes the first free slot after the last one handed out, wrapping to 1.
static int Com_AllocDObjSlot()
{
    // With objAllocIndex at 5, the first pass tries slots 6 to 2,047 and the second 1 to 5. The
    // caller holds the critical section and has seen objFreeCount above 0, so one of them is free.
    for (int pass = 0; pass < 2; ++pass) {
        const int begin = pass == 0 ? objAllocIndex + 1 : 1;
        const int end = pass == 0 ? DOBJ_HANDLE_MAX : objAllocIndex + 1;
        for (int slot = begin; slot < end; ++slot) {
            if (objAlloced[slot])
                continue;
            objAlloced[slot] = 1;
            --objFreeCount;
            objAllocIndex = slot;
            return slot;
        }
    }
    ASSERT_MSG(false, "unreachable");
    return 0;
}

// Clears the map entry and returns its slot to the pool; the slot's instance is the caller's.
static int Com_ReleaseDObjSlot(int16_t *entry)
{
    // Com_FreeDObjInMap calls this with the same section already entered, so the section must let
    // its owner enter it again.
    CriticalSectionScope lock(CRITSECT_DOBJ_ALLOC);
    const int slot = *entry;
    if (!slot)
        return 0;
    *entry = 0;
    ASSERT(objAlloced[slot]);
    objAlloced[slot] = 0;
    ++objFreeCount;
    return slot;
}

// Takes a slot for the map entry and builds the instance there. Entity scripts decide how many
// instances exist, so a full pool is an error of the match, never a write to slot 0.
static DObj *Com_CreateDObjInMap(int16_t *entry, const DObjModel *dobjModels, int numModels, XAnimTree_s *tree,
                                 int entnum, bool serverObject, bool localPlayer, int localClientIndex)
{
    int slot;
    {
        // The lock covers the choice of the slot and the map entry, not DObjCreate, which runs
        // after the section is left.
        CriticalSectionScope lock(CRITSECT_DOBJ_ALLOC);
        if (objFreeCount <= 0)
            slot = 0;
        else
            slot = Com_AllocDObjSlot();
        if (slot)
            *entry = static_cast<int16_t>(slot);
    }
    // The error must not return, or the lines below would build in slot 0.
    if (!slot)
        Com_RaiseNoFreeDObjs();
    DObj *obj = &objBuf[slot];
    try {
        DObjCreate(dobjModels, numModels, tree, obj, entnum, serverObject, localPlayer, localClientIndex);
    } catch (...) {
        // Models refused while building (too many bones): the slot holds nothing to free.
        Com_ReleaseDObjSlot(entry);
        throw;
    }
    // With 2,046 instances alive the next one takes the last slot, is built and then raises the
    // error. It stays in its map, because this check lies outside the try block, and is freed
    // through its handle like the others.
    if (objFreeCount == 0)
        Com_RaiseNoFreeDObjs();
    return obj;
}

DObj *Com_ServerDObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, int handle)
{
    ASSERT((dobjModels));
    if (!Com_IsServerHandle(handle))
        return nullptr;
    // The handle must be empty: a new slot would replace the old one in the entry, and nothing
    // would lead to the old one any more.
    ASSERT((!Com_GetServerDObj(handle)));
    // The entity number is one above the handle, so handle 0 is passed as 1. A server instance
    // belongs to no local client, hence -1.
    return Com_CreateDObjInMap(&serverObjMap[handle], dobjModels, numModels, tree, handle + 1, true, false, -1);
}

DObj *Com_ClientDObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, int handle,
                           int localClientNum)
{
    ASSERT((dobjModels));
    int16_t *entry = Com_ClientMapEntry(handle, localClientNum);
    if (!entry)
        return nullptr;
    ASSERT((!Com_GetClientDObj(handle, localClientNum)));
    const bool localPlayer = handle == CG_GetPredictedPlayerEntNum(localClientNum);
    return Com_CreateDObjInMap(entry, dobjModels, numModels, tree, handle + 1, false, localPlayer, localClientNum);
}

static void Com_FreeDObjInMap(int16_t *entry)
{
    // Held over both steps, so that no creation can take the slot between its release and
    // DObjFree.
    CriticalSectionScope lock(CRITSECT_DOBJ_ALLOC);
    if (const int slot = Com_ReleaseDObjSlot(entry))
        DObjFree(&objBuf[slot]);
}

void Com_SafeServerDObjFree(int handle)
{
    if (Com_IsServerHandle(handle))
        Com_FreeDObjInMap(&serverObjMap[handle]);
}

void Com_SafeClientDObjFree(int handle, int localClientNum)
{
    if (int16_t *entry = Com_ClientMapEntry(handle, localClientNum))
        Com_FreeDObjInMap(entry);
}

// Drops the skeletons only; the instances and their handles stay. Each instance is locked just for
// its own clear.
void Com_ClientDObjClearAllSkel(int localClientNum)
{
    for (int handle = 0; handle < CLIENT_DOBJ_HANDLE_MAX; ++handle) {
        DObj *obj = Com_GetClientDObj(handle, localClientNum);
        if (!obj)
            continue;
        DObjLock(obj);
        DObjSkelClear(obj);
        DObjUnlock(obj);
    }
}
