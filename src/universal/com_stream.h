#pragma once
// Asynchronous streaming: files are read on the stream thread, one request at a time, in an
// order chosen by deadlines and file locality. Callers open a file id, queue reads with a
// buffer, a deadline and a completion callback, and may cancel them.
#include <cstdint>

struct HunkUser;

enum : int32_t {
    MAX_FILE_IDS = 64,
    MAX_STREAM_REQUESTS = 64,
    STREAM_INDEX_MASK = 63,
    STREAM_ID_WRAP = 1 << 25,
    STREAM_PACK_DIR_SIZE = 16384,
    STREAM_PACK_MAX_ENTRIES = 1024,
    STREAM_PACK_UNIT = 4096,
};

// One read takes less than this.
constexpr uint32_t STREAM_MAX_READ_SIZE = 512u * 1024u * 1024u;

// Stream_Open flags.
enum : int32_t {
    STREAM_OPEN_IMMEDIATE = 1, // open on the calling thread
    STREAM_OPEN_QUIET = 2,     // no message when the open fails
    STREAM_OPEN_RAW_PATH = 8,  // use the path as given (no letter-case resolution)
};

enum streamStatus_t : int32_t {
    STREAM_STATUS_INVALID = 0,
    STREAM_STATUS_QUEUED = 1,
    STREAM_STATUS_INPROGRESS = 2,
    STREAM_STATUS_CANCEL_PENDING = 3, // cancel requested while the read is in progress
};

// Completion kinds handed to callbacks.
enum streamCompletion_t : int32_t {
    STREAM_COMPLETE_CANCELLED = 3,
    STREAM_COMPLETE_READ_ERROR = 5,
    STREAM_COMPLETE_EOF = 6, // fewer bytes than requested
    STREAM_COMPLETE_FINISHED = 7,
};

typedef void (*StreamCallback)(int id, int kind, unsigned int bytes, void *userData);
typedef void (*StreamCallbackOnly)(int estMsNeeded, void *userData, int id);

struct StreamFile {
    char name[256];
    int32_t handle; // operating-system file descriptor, -1 when not open
    uint8_t inUse;
    uint8_t openPending;
    uint8_t closeRequested;
    uint8_t openFailed;
    int32_t flags;
    int32_t typeCode; // up to four characters of the extension, big-endian
    int32_t filePos;
    int32_t readPos;
    int32_t sizeLow;
    int32_t sizeHigh;
};

struct StreamRequest {
    int32_t id; // -1 when free; slot index + 64 x generation
    int32_t fileId; // -1 for a callback-only request
    uint32_t offset;
    uint32_t size;
    int32_t bytes_read;
    void *buffer;
    int32_t estMsNeeded;
    int32_t startDeadline;
    StreamCallback callback;
    StreamCallbackOnly callbackOnlyFn;
    void *userData;
    int32_t status;
    uint8_t callbackOnly;
    StreamRequest *nextInQueue;
    StreamRequest *prevInQueue;
};

// Pack directory entry: the first 16,384 bytes of a pack hold up to 1,024 of them.
struct StreamPackDirEntry {
    int32_t hash; // Com_HashPathName of the entry name; 0 ends the directory
    int32_t offset; // in 4,096-byte units
    int32_t size; // bytes
    int32_t unused;
};
static_assert(sizeof(StreamPackDirEntry) == 16);

// Starts the stream thread if needed, waits until it is ready and enables streaming.
void Stream_Init();
// Disables streaming and waits until the stream thread is idle.
void Stream_Shutdown();

// A file id, or -1 when an immediate open failed or no id is free.
int Stream_Open(const char *path, int flags);
void Stream_Close(int fileId);
// Queues a read of size bytes at offset; idOut gets the request id (-1 when refused).
bool Stream_Read(int fileId, uint32_t offset, uint32_t size, void *buffer, int msUntilRequired,
                 StreamCallback callback, void *userData, int *idOut);
// Queues a request that only runs its callback on the stream thread.
bool Stream_QueueCallback(int estMsNeeded, int msUntilRequired, StreamCallbackOnly callback, void *userData,
                          int *idOut);
bool Stream_Cancel(int id, bool evenInProgress);
// The status of the request with that id; STREAM_STATUS_INVALID once the id is stale.
int Stream_GetStatus(int id);
bool Stream_IsCancelPending();
// The stream thread is working through its requests.
bool Stream_IsBusy();
// Reads at the file's read position and waits for the result (not on the stream thread).
int Stream_ReadSync(int fileId, void *buffer, uint32_t size, uint32_t *bytesOut);
int Stream_GetReadPos(int fileId);
int Stream_GetFileSize(int fileId);

// Pack files: one directory is cached at a time.
int Stream_OpenPack(const char *path);
bool Stream_FindPackEntry(int fileId, const char *name, uint32_t *sizeOut);
void *Stream_LoadPackEntry(int fileId, const char *name, HunkUser *userHunk, uint32_t *sizeOut);

// Registers the stream records with memory tracking.
void Stream_RegisterStaticBuffers();
