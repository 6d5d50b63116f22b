#pragma once
// The model-instance registry: one pool of 2,048 DObj records (slot 0 never used), reached
// through the server's entity handles and each local client's entity handles.
#include <cstdint>

struct DObj;
struct DObjModel;
struct XAnimTree_s;

enum : int {
    DOBJ_HANDLE_MAX = 1536 + 512,
    DOBJ_SERVER_HANDLE_MAX = 1 << 10,
    CLIENT_DOBJ_HANDLE_MAX = (1 << 10) + 768 + 1,
};

// Start-up registration of the pool and the maps with memory tracking.
void Com_DObj_RegisterStaticBuffers();

void Com_InitDObj();
// Asserts that every instance has been freed.
void Com_ShutdownDObj();

DObj *Com_GetServerDObj(int handle);
DObj *Com_GetClientDObj(int handle, int localClientNum);

// Builds an instance for the handle. Taking the last free slot raises ERR_DROP "No free DObjs"
// after the instance is made; with no slot left the same error comes before anything is made.
DObj *Com_ServerDObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, int handle);
DObj *Com_ClientDObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, int handle,
                           int localClientNum);

// Free the handle's instance when it has one.
void Com_SafeServerDObjFree(int handle);
void Com_SafeClientDObjFree(int handle, int localClientNum);

void Com_ClientDObjClearAllSkel(int localClientNum);
