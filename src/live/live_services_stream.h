#pragma once
// What the game-type settings ask of the online layer and the online storage: the controller's
// record, file-share search tags and metadata, the game-type ids and the file-share transfers.
// No online service is reachable in this build: transfers fail at once.
#include <cstdint>

struct ddlDef_t;
struct ddlState_t;

struct LiveControllerData {
    char gamertag[32];
};

struct LiveFileShareSearchTag {
    int32_t tagType;
    alignas(8) int64_t value;
};
static_assert(sizeof(LiveFileShareSearchTag) == 16);

struct LiveStorageFileShareWriteRequest {
    int32_t slot;
    const uint8_t *data;
    int32_t dataSize;
    const char *fileName;
    int32_t category;
    const LiveFileShareSearchTag *tags;
    int32_t tagCount;
    const uint8_t *metadata;
    int32_t metadataSize;
    int32_t fileKind;
    void (*onSuccess)(int controller, uint64_t fileId);
    void (*onFailure)(int controller);
};

struct LiveStorageFileShareReadRequest {
    uint64_t fileId;
    int32_t fileKind;
    uint8_t *buffer;
    int32_t bufferSize;
    void (*onSuccess)(int controller, uint64_t fileId);
    void (*onFailure)(int controller);
};

// The per-controller online record (its gamertag is empty while nobody is signed in).
const LiveControllerData *LiveWin_GetControllerData(int controller);
// Appends a (type, value) tag while the array has room; warns when it is full.
void LiveFileShare_AddSearchTag(int tagType, int64_t value, int *count, LiveFileShareSearchTag *tags, int maxTags);
// The numeric id of a game type from the game-types table (zombies: with the start location).
int Live_GetGameTypeId(const char *gametype, const char *zmStartLocation);
// Forgets the cached file-share lists so that they are fetched again.
void LiveFileShare_ResetListings();
// The file-share metadata definition and its root state; false when it is not set up.
bool LiveFileShare_GetMetadataDDL(const ddlDef_t **ddlDef, ddlState_t *rootState);

void LiveStorage_FileShare_WriteFile(int controller, const LiveStorageFileShareWriteRequest *request);
void LiveStorage_FileShare_ReadFile(int controller, const LiveStorageFileShareReadRequest *request);
// The current UTC time (the online service's correction is 0 while it is not reachable).
uint32_t LiveStorage_GetUTCTime();

// Test-only: a file share standing in for the online one (null: none, transfers fail).
struct LiveStorageTestFileShare {
    bool (*write)(int controller, const LiveStorageFileShareWriteRequest *request, uint64_t *newFileId);
    bool (*read)(int controller, const LiveStorageFileShareReadRequest *request);
};
void LiveStorage_SetTestFileShare(const LiveStorageTestFileShare *fileShare);
