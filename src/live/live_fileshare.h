#pragma once
// The online file share as the game-type settings, the films and the emblems use it: the
// controller's record, search tags and metadata, the game-type ids and the transfers. The file
// share's service side is not specified further: without it transfers fail at once. Streamed
// transfers (an upload pulled through a read callback, a download handed over in ranged chunks)
// run as tasks of the file share on its own thread and report their end through their callbacks.
#include <cstdint>
#include "Nimbrel/bdLobby/bdContentStreaming/bdHTTPWrapper.h"

struct ddlDef_t;
struct ddlState_t;

enum : int32_t {
    LIVE_FILESHARE_MAX_TAGS = 60,
};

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
    // A stream upload: the task calls readData on its thread until it returns 0, then onSuccess
    // with the stored file's id (or onFailure), then onComplete.
    int (*readData)(uint8_t *out, int maxBytes);
    void (*onComplete)(int controller);
    // The menu closed when the upload fails.
    const char *failureMenu;
};

struct LiveStorageFileShareReadRequest {
    uint64_t fileId;
    int32_t fileKind;
    uint8_t *buffer;
    int32_t bufferSize;
    void (*onSuccess)(int controller, uint64_t fileId);
    void (*onFailure)(int controller);
    // A ranged download: bytes startByte to endByte (inclusive; 0 and 0 the whole file) of a file
    // of fileSize bytes, handed to onData chunk by chunk on the task's thread (bytesDownloaded
    // counts the range's bytes so far), then onSuccess or onFailure.
    int32_t fileSize;
    int32_t startByte;
    int32_t endByte;
    bool (*onData)(const uint8_t *data, int size, int bytesDownloaded, int fileSize);
};

// The summary of a stored file: its kind, summary bytes, metadata and search tags.
struct LiveStorageFileShareSummary {
    uint64_t fileId;
    int32_t kind;
    const uint8_t *summary;
    int32_t summarySize;
    const uint8_t *metadata;
    int32_t metadataSize;
    const LiveFileShareSearchTag *tags;
    int32_t tagCount;
};

// The per-controller online record (its gamertag is empty while nobody is signed in).
const LiveControllerData *LiveWin_GetControllerData(int controller);
// Appends a (type, value) tag while the array has room; warns when it is full.
void LiveFileShare_AddSearchTag(int tagType, int64_t value, int *count, LiveFileShareSearchTag *tags, int maxTags);
// The numeric id of a game type from the game-types table (zombies: with the start location).
int Live_GetGameTypeId(const char *gametype, const char *zmStartLocation);
// Forgets the cached file-share lists so that they are fetched again.
void LiveFileShare_ResetListings();
// Sets a member of the file-share metadata by name through one of the setters below (value
// points at a bool, uint32_t, int64_t or the text); false after "Could not set '%s' in the file
// share ddl.\n".
typedef bool (*LiveFileShareMetadataSetter)(const ddlState_t *state, uint8_t *buffer, const void *value);
bool LiveFileShare_SetMetadataMember(const ddlState_t *root, const char *member, uint8_t *buffer,
                                     LiveFileShareMetadataSetter set, const void *value);
bool LiveFileShare_MetadataBool(const ddlState_t *state, uint8_t *buffer, const void *value);
bool LiveFileShare_MetadataUInt(const ddlState_t *state, uint8_t *buffer, const void *value);
bool LiveFileShare_MetadataInt64(const ddlState_t *state, uint8_t *buffer, const void *value);
bool LiveFileShare_MetadataString(const ddlState_t *state, uint8_t *buffer, const void *value);
// The file-share metadata definition and its root state; false when it is not set up.
bool LiveFileShare_GetMetadataDDL(const ddlDef_t **ddlDef, ddlState_t *rootState);

// Whole files report at once; streams once their task ends. False when the transfer was refused.
bool LiveStorage_FileShare_WriteFile(int controller, const LiveStorageFileShareWriteRequest *request);
bool LiveStorage_FileShare_ReadFile(int controller, const LiveStorageFileShareReadRequest *request);
bool LiveStorage_FileShare_WriteSummary(int controller, const LiveStorageFileShareSummary *summary);
// A stored file's metadata (id, size and name), handed to the callback once it arrives.
typedef void (*LiveFileShareMetadataCallback)(int controller, uint64_t fileId, int fileSize, const char *fileName);
bool LiveStorage_FileShare_GetMetadata(int controller, uint64_t fileId, LiveFileShareMetadataCallback callback);
// The id the pooled storage gave the file a stream upload writes; false while it has none.
bool LiveStorage_GetPooledUploadFileId(int controller, uint64_t *fileId);
// The bytes the controller's upload has sent and its current rate (bytes a second); false while
// the storage service knows neither.
bool LiveStorage_GetUploadStats(int controller, int *bytesUploaded, int *bytesPerSecond);
// Whether the task "LiveFileShareWriteFile" or "LiveFileShareReadFile" runs for the controller.
bool LiveStorage_IsFileShareWriteRunning(int controller);
bool LiveStorage_IsFileShareReadRunning(int controller);
// Cancels the controller's running file-share task: a stream's next read callback is its last.
void LiveStorage_CancelFileShareTask(int controller);
// No file-share task runs for the controller.
bool LiveFileShare_IsIdle(int controller);
// Brings the controller's file-share marks that the menus read (the transfer task under way) up
// to date with the tasks that run now.
void LiveFileShare_UpdateControllerState(int controller);
// False, with "Tag sanity check failed. Too many tags.\n", for more than 60 tags.
bool LiveFileShare_CheckTags(const LiveFileShareSearchTag *tags, int count);
// The current UTC time (the online service's correction is 0 while it is not reachable).
uint32_t LiveStorage_GetUTCTime();

// Test-only: a file share in place of the online one (null: none, transfers fail).
struct LiveStorageTestFileShare {
    bool (*write)(int controller, const LiveStorageFileShareWriteRequest *request, uint64_t *newFileId);
    bool (*read)(int controller, const LiveStorageFileShareReadRequest *request);
    bool (*writeSummary)(int controller, const LiveStorageFileShareSummary *summary) = nullptr;
    bool (*isRunning)(int controller, bool write) = nullptr;
    void (*cancel)(int controller) = nullptr;
    bool (*getMetadata)(int controller, uint64_t fileId, LiveFileShareMetadataCallback callback) = nullptr;
    bool (*uploadFileId)(int controller, uint64_t *fileId) = nullptr;
    bool (*uploadStats)(int controller, int *bytesUploaded, int *bytesPerSecond) = nullptr;
};
void LiveStorage_SetTestFileShare(const LiveStorageTestFileShare *fileShare);
void Live_ResetFileShare();
void Live_FreeFileShareMemory();

// The transfer interceptors: each forwards its data, with the interceptor's user data, to the
// callback the file-share code registered.
using fileShareDownloadCallback = uint32_t (*)(const void *data, uint32_t size, void *userData);
using fileShareUploadCallback = int32_t (*)(void *buffer, uint32_t size, uint32_t offset, void *userData);

class fileShareDownloadInterceptor : public bdDownloadInterceptor {
public:
    fileShareDownloadInterceptor(fileShareDownloadCallback callback, void *userData)
        : m_callback(callback), m_userData(userData)
    {
    }
    uint32_t handleDownload(const void *data, uint32_t size) override;

private:
    fileShareDownloadCallback m_callback;
    void *m_userData;
};

class fileShareUploadInterceptor : public bdUploadInterceptor {
public:
    fileShareUploadInterceptor(fileShareUploadCallback callback, void *userData)
        : m_callback(callback), m_userData(userData)
    {
    }
    int32_t handleUpload(void *buffer, uint32_t size, uint32_t offset) override;

private:
    fileShareUploadCallback m_callback;
    void *m_userData;
};
