#pragma once
// The fetch of the fast file of the day. When "live_storageHost" names the online service the
// server is signed in to, the file is read once per process as a publisher file of the storage
// service over the signed-in lobby connection, checked against the SHA-256 the operator set in
// "live_ffotdDigest" (a reply of the service is not trusted to vouch for itself), handed to
// online storage and queued as the zone of the day. A refused or failed fetch is printed and
// the server goes on with its base zones.
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"
#include "database/db_zones.h"

// The fast file of the day as online storage holds it: the fetch hands one in with where it came
// from and the digest it must have, and only a file from the configured storage that matches its
// digest is kept.
enum : int {
    FFOTD_DIGEST_SIZE = 32,
};

bool LiveStorage_DoWeHaveFFOTD();
const uint8_t *LiveStorage_GetFFOTDData();
int LiveStorage_GetFFOTDSize();
// Keeps a pointer to data (not a copy) when origin is the host the "live_storageHost" dvar names
// and the SHA-256 of the bytes is digest; otherwise prints why the file is skipped and keeps
// none, so that the server runs on its base zones. True when it was kept.
bool LiveStorage_SetFFOTD(const uint8_t *data, int size, const char *origin, const uint8_t *digest);
void LiveStorage_ClearFFOTD();
// "live_storageHost": the online storage the fast file of the day may come from;
// "live_ffotdDigest": the operator's SHA-256 of the file to take from it.
void LiveStorage_RegisterDvars();

enum : int {
    // A publisher file travels in one lobby message.
    LIVE_FFOTD_MAX_FILE_SIZE = 0xFFFF,
};

// The state of the fetch; the last three are final.
enum liveFFOTDFetchState_t : int {
    LIVE_FFOTD_NOT_STARTED = 0,
    LIVE_FFOTD_FETCHING = 1,
    LIVE_FFOTD_TAKEN = 2, // handed in and its zone queued
    LIVE_FFOTD_REFUSED = 3,
    LIVE_FFOTD_FAILED = 4,
};

// The online frame's step (main thread): starts the fetch once controller 0 is online and
// collects its reply.
void LiveStorage_FFOTDFrame();
liveFFOTDFetchState_t LiveStorage_GetFFOTDFetchState();

enum : int {
    LIVE_FFOTD_FILE_NAME_SIZE = DB_FAST_FILE_NAME_SIZE + 4,
};

// The fetch: its state, the storage call while it runs, the file received and the digest and
// name it was asked with.
struct LiveFFOTDFetch {
    liveFFOTDFetchState_t state;
    bdReference<bdRemoteTask> task;
    // The file received is one byte short of the buffer: a file that filled it was cut.
    uint8_t file[LIVE_FFOTD_MAX_FILE_SIZE + 1];
    bdFileData result{file, sizeof(file)};
    uint8_t digest[FFOTD_DIGEST_SIZE];
    char fileName[LIVE_FFOTD_FILE_NAME_SIZE];
};
// The handed-in file points into this record, so it lives as long as the process.
extern LiveFFOTDFetch live_ffotdFetch;

// The operator's digest from "live_ffotdDigest": true when it is exactly 64 hex digits.
bool LiveStorage_ReadFFOTDDigest(uint8_t (&digest)[FFOTD_DIGEST_SIZE]);
// The publisher file's name: the zone name of the day and ".ff".
const char *LiveStorage_GetFFOTDFileName();
