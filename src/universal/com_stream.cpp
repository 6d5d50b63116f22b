/*
 * Reads files in the background through a ring of requests that one stream thread works off from
 * the head. Callers open a file id, queue reads with a deadline and learn the outcome by callback;
 * Stream_ReadSync wraps this in a wait, and the pack functions build on it to find and load named
 * entries. File records are guarded by lock 68, requests and the ring by lock 67, the pack
 * directory by lock 74. Nested locks are taken in the order 74, 68, 67, and completion callbacks
 * run after these functions have released 68 and 67. Stream_Init must run before reads are
 * accepted.
 */
#include "universal/com_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "bgame/bg_misc.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files_local.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_filenames.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {
// A copy of what a completion callback needs. The request's slot is freed before the callback runs
// and may already hold another request by then, so nothing here points back to it.
struct StreamPendingCallback {
    StreamCallback callback;
    void *userData;
    int kind;
    int id;
    unsigned int bytes;
};

// Collects completions while locks are held, for Stream_RunCallbacks to deliver once they are
// released. It has as many entries as there are request slots.
struct StreamCallbackList {
    StreamPendingCallback entries[MAX_STREAM_REQUESTS];
    int count = 0;
};

// Holds the directory of one pack at a time. The entries count only while loaded is true; fileId
// is the id they are used for and name the path they came from.
struct StreamPackCache {
    int fileId;
    char name[256];
    bool loaded;
    StreamPackDirEntry entries[STREAM_PACK_MAX_ENTRIES];
};
// The directory is read from disk as one raw block straight into entries, so the array must have
// exactly the size of the block on disk.
static_assert(sizeof(StreamPackDirEntry) * STREAM_PACK_MAX_ENTRIES == STREAM_PACK_DIR_SIZE);

// Lives on the stack of the thread waiting in Stream_ReadSync. bytes is written before done, so a
// waiter that sees done also sees the count.
struct StreamSyncState {
    std::atomic<bool> done{false};
    unsigned int bytes = 0;
};
} // namespace

static StreamFile s_files[MAX_FILE_IDS];
// Bumped whenever a file record is released, so that a read finishing late never writes the
// position of a record that has since been reused.
static uint32_t s_fileGeneration[MAX_FILE_IDS];
// The search for a free id starts one past this, so a released id is not handed out again until
// the others have been tried. Starting at -1 makes 0 the first id.
static int s_lastFileId = -1;

// A slot is free when its id is -1. The low bits of a live id give its index in this array.
static StreamRequest s_requests[MAX_STREAM_REQUESTS];
// The id each slot gives out next. It grows by the number of slots, so the low bits stay equal to
// the index: with 64 slots, slot 3 gives 3, 67, 131 and so on.
static int32_t s_nextRequestId[MAX_STREAM_REQUESTS];
// Head of a circular doubly linked ring, null when empty. The stream thread always takes the head,
// and the tail is the head's prevInQueue.
static StreamRequest *s_firstInQueue;
static int32_t s_numStreamsInQueue;
// Type code of the file read last, kept between two passes so that Stream_InsertIntoQueue can
// favour more of the same type. It is 0 after a read error and once the queue has run empty.
static int32_t s_inProgressTypeCode;

static StreamPackCache s_packCache = {-1, {}, false, {}};

// While false, new requests are refused and the stream thread stops after the pass it is in.
static std::atomic<bool> s_streamEnabled;
// True from the moment the stream thread wakes until it has drained the queue or found streaming
// switched off.
static std::atomic<bool> s_streamBusy;
static bool s_streamThreadStarted;
static ThreadEventHandle s_streamWorkEvent;
static ThreadEventHandle s_streamReadyEvent;

static void Stream_Wake()
{
    // A file may be opened before Stream_Init has created the event. Its deferred open then waits
    // for the wake at the end of Stream_Init.
    if (s_streamWorkEvent)
        Sys_SetEvent(s_streamWorkEvent);
}

static void Stream_Yield()
{
    // Sys_Sleep returns at once under a test clock: yield as well so the stream thread can run.
    Sys_Sleep(0);
    std::this_thread::yield();
}

static const char *Stream_FileName(int fileId)
{
    // Callback-only requests carry file id -1 and are logged with an empty name.
    return fileId >= 0 && fileId < MAX_FILE_IDS ? s_files[fileId].name : "";
}

// Packs up to four characters of the extension into an integer, first character in the highest
// byte. "bank.ff" gives 0x66660000, and a name without a dot gives 0.
static int32_t Stream_TypeCodeForName(const char *name)
{
    const char *dot = strchr(Com_SkipPath(name), '.');
    if (!dot)
        return 0;
    // With two dots the part after the second one counts, so "music.en.wav" has the code of "wav".
    if (const char *second = strchr(dot + 1, '.'))
        dot = second;
    uint32_t code = 0;
    const char *c = dot + 1;
    for (int i = 0; i < 4; ++i) {
        code <<= 8;
        // The pointer stops at the terminator, so a short extension is filled up with zero bytes.
        if (*c)
            code |= static_cast<uint8_t>(*c++);
    }
    return static_cast<int32_t>(code);
}

// Returns a record to its unused state. It does not close the handle, so the caller must have
// closed it or know that there is none.
static void Stream_ResetFile(int fileId)
{
    StreamFile *file = &s_files[fileId];
    file->handle = -1;
    file->name[0] = 0;
    file->inUse = 0;
    file->openPending = 0;
    file->closeRequested = 0;
    file->openFailed = 0;
    file->flags = 0;
    file->typeCode = 0;
    file->filePos = 0;
    file->readPos = 0;
    // -1 means the size is not known, which is also what a deferred open reports until the stream
    // thread has opened the file.
    file->sizeLow = -1;
    file->sizeHigh = -1;
    ++s_fileGeneration[fileId];
}

// ---------------------------------------------------------------------------------------------
// Opening files
// ---------------------------------------------------------------------------------------------

static void Stream_BuildOSPath(const char *name, int flags, char *out, int outSize)
{
    char path[256];
    // Works on a copy because name belongs to the caller. Anything beyond 255 characters is cut
    // off.
    I_strlcpy(path, name, sizeof(path));
    for (char *c = path; *c; ++c) {
        if (*c == '\\')
            *c = '/';
    }
    if (flags & STREAM_OPEN_RAW_PATH)
        I_strlcpy(out, path, outSize);
    else
        FS_ResolveOSPathCase(path, out, outSize);
}

static bool Stream_IsOlder(const struct stat &a, const struct stat &b)
{
    // Whole seconds decide first and nanoseconds only break a tie. Two equal times count as not
    // older.
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec)
        return a.st_mtim.tv_sec < b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// A replacement written next to the file ("%s~lk") takes its place once it is the newer copy.
static void Stream_ResolvePendingReplacement(const char *path)
{
    // Leaves room for a path of 255 characters, the three-character suffix and the terminator.
    char pending[300];
    snprintf(pending, sizeof(pending), "%s~lk", path);
    struct stat pendingStat;
    if (stat(pending, &pendingStat) != 0)
        return;
    struct stat pathStat;
    // The replacement also wins when the file itself is missing. With equal time stamps it is not
    // the newer copy and is deleted.
    if (stat(path, &pathStat) != 0 || Stream_IsOlder(pathStat, pendingStat))
        rename(pending, path);
    else
        unlink(pending);
}

// Opens name for reading; -1 on failure. The sizes are -1 when the size cannot be read.
static int Stream_OpenInternal(const char *name, int flags, int32_t *sizeLow, int32_t *sizeHigh)
{
    char path[256];
    Stream_BuildOSPath(name, flags, path, sizeof(path));
    // Must come before open: a descriptor opened earlier would go on reading the old contents
    // after the rename.
    Stream_ResolvePendingReplacement(path);

    const int handle = open(path, O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        // Saved first, because printing may change errno.
        const int error = errno;
        if (!(flags & STREAM_OPEN_QUIET))
            Com_Printf(CON_CHANNEL_SYSTEM, "Stream_OpenInternal: Couldn't open \"%s\". (0x%08x,%d)\n", name, error,
                       error);
        return -1;
    }
    struct stat info;
    // A file whose size cannot be read still counts as open; only its size stays unknown.
    if (fstat(handle, &info) != 0) {
        const int error = errno;
        Com_Printf(CON_CHANNEL_SYSTEM, "Stream_GetFileSizeInternal: Couldn't get size. (0x%08x,%d)\n", error, error);
        *sizeLow = -1;
        *sizeHigh = -1;
    } else {
        // The size is split into two 32-bit halves. 5 GiB is 0x140000000, which gives a low half
        // of 0x40000000 and a high half of 1.
        const uint64_t size = static_cast<uint64_t>(info.st_size);
        *sizeLow = static_cast<int32_t>(size & 0xFFFFFFFFu);
        *sizeHigh = static_cast<int32_t>(size >> 32);
    }
    return handle;
}

// Caller holds lock 68.
static int Stream_AllocFileId()
{
    int i = 0;
    int id = s_lastFileId;
    // i counts the ids tried while id walks the table and wraps at its end. If i reaches
    // MAX_FILE_IDS, every record is in use.
    for (; i < MAX_FILE_IDS; ++i) {
        id = (id + 1) % MAX_FILE_IDS;
        if (!s_files[id].inUse)
            break;
    }
    if (i >= MAX_FILE_IDS) {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "===============================================\n"
                   "==  OMG OMG OMG ERROR OMG OMG ERROR OMG OMG  ==\n"
                   "===============================================\n"
                   "Open Files Listed here:\n");
        // Lists the holders of all ids before the assert, so that a caller which never closes its
        // files can be found from the log.
        for (int f = 0; f < MAX_FILE_IDS; ++f) {
            if (s_files[f].inUse)
                Com_Printf(CON_CHANNEL_DONT_FILTER, "%d - %s\n", f, s_files[f].name);
        }
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "===============================================\n"
                   "==  OMG OMG OMG ERROR OMG OMG ERROR OMG OMG  ==\n"
                   "===============================================\n");
        ASSERT(i < MAX_FILE_IDS && "Out of file IDs, too many open files.");
        return -1;
    }
    s_lastFileId = id;
    // The record is cleared and marked used before the caller lets go of the lock, so no other
    // thread can be given the same id.
    Stream_ResetFile(id);
    s_files[id].inUse = 1;
    return id;
}

// Without STREAM_OPEN_IMMEDIATE this only reserves an id and leaves the opening to the stream
// thread, so a missing file shows up later, when reads on the id fail or are refused. With the
// flag the file is opened on the calling thread and a failure returns -1 at once.
int Stream_Open(const char *path, int flags)
{
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    const int fileId = Stream_AllocFileId();
    if (fileId < 0) {
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        return -1;
    }
    StreamFile *file = &s_files[fileId];
    file->flags = flags;
    I_strlcpy(file->name, path, sizeof(file->name));
    file->typeCode = Stream_TypeCodeForName(file->name);

    if (!(flags & STREAM_OPEN_IMMEDIATE)) {
        file->openPending = 1;
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        Stream_Wake();
        return fileId;
    }

    // A private copy of the name lets the lock go during the slow open. inUse keeps the id
    // reserved meanwhile, and with openPending at 0 the stream thread does not open the file as
    // well.
    char name[256];
    I_strlcpy(name, file->name, sizeof(name));
    file->openPending = 0;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);

    int32_t sizeLow = -1;
    int32_t sizeHigh = -1;
    const int handle = Stream_OpenInternal(name, flags, &sizeLow, &sizeHigh);

    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    if (handle < 0) {
        // Nothing can have been queued on an id the caller never received: release it now.
        Stream_ResetFile(fileId);
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        return -1;
    }
    file->handle = handle;
    file->filePos = 0;
    file->sizeLow = sizeLow;
    file->sizeHigh = sizeHigh;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
    return fileId;
}

// ---------------------------------------------------------------------------------------------
// The request queue (lock 67)
// ---------------------------------------------------------------------------------------------

static bool Stream_IsInProgress(const StreamRequest *request)
{
    // A request with a pending cancel still counts, since the stream thread is using its buffer
    // until the read returns.
    return request->status == STREAM_STATUS_INPROGRESS || request->status == STREAM_STATUS_CANCEL_PENDING;
}

static int32_t Stream_RequestTypeCode(const StreamRequest *request)
{
    return request->fileId >= 0 ? s_files[request->fileId].typeCode : 0;
}

// Walks the whole ring, checking both links of each element and the stored count (lock 67 held).
// The limit on the count ends the walk if damaged links never lead back to the head.
static void Stream_CheckQueue()
{
    int numItemsInQueue = 0;
    if (s_firstInQueue) {
        const StreamRequest *p = s_firstInQueue;
        do {
            ASSERT((p->nextInQueue->prevInQueue == p));
            ASSERT((p->prevInQueue->nextInQueue == p));
            ++numItemsInQueue;
            p = p->nextInQueue;
        } while (p != s_firstInQueue && numItemsInQueue <= MAX_STREAM_REQUESTS);
    }
    ASSERT((numItemsInQueue == s_numStreamsInQueue));
}

// Places a new request by deadline and locality; true when the queue was empty (wake the thread).
static bool Stream_InsertIntoQueue(StreamRequest *newStreamInfo)
{
    if (!s_firstInQueue) {
        newStreamInfo->nextInQueue = newStreamInfo;
        newStreamInfo->prevInQueue = newStreamInfo;
        s_firstInQueue = newStreamInfo;
        s_numStreamsInQueue = 1;
        // Only a request put into an empty queue needs a wake: the thread keeps taking requests
        // until none is left. Requests that a shutdown left behind are picked up by the wake in
        // Stream_Init.
        return true;
    }

    const int32_t newTypeCode = Stream_RequestTypeCode(newStreamInfo);
    const int32_t headTypeCode = Stream_RequestTypeCode(s_firstInQueue);
    const bool readsFile = newStreamInfo->fileId >= 0;

    StreamRequest *candidate = nullptr;
    bool candidateBeforeLarger = false; // found as the first same-file element at a larger offset
    StreamRequest *place = nullptr;
    StreamRequest *prev = nullptr;
    StreamRequest *p = s_firstInQueue;
    // t is the estimated time at which p would start: now, plus the estimates of everything ahead
    // of it.
    int t = Sys_Milliseconds();
    for (int i = 0; i < s_numStreamsInQueue; ++i, prev = p, p = p->nextInQueue) {
        // Locality: keep reads of one file together in ascending offset order.
        if (readsFile && !candidateBeforeLarger) {
            // Takes the place before the first read of the same file at a larger offset. With
            // reads queued at 0 and 4096, a new one at 2048 goes before 4096, provided the
            // deadlines allow it.
            if (p->fileId == newStreamInfo->fileId && newStreamInfo->offset < p->offset && !Stream_IsInProgress(p)) {
                candidate = p;
                // Ends the locality search, unless the deadline check below drops the candidate
                // and starts it again.
                candidateBeforeLarger = true;
            } else if (prev && prev->fileId == newStreamInfo->fileId &&
                       (prev->offset < newStreamInfo->offset || Stream_IsInProgress(prev))) {
                // Second choice: directly behind a read of the same file that lies lower or is
                // already running. A later match replaces it.
                candidate = p;
            }
        }
        // Deadline: nothing may be put before an element that would then start too late.
        if (p->startDeadline < t + newStreamInfo->estMsNeeded) {
            candidate = nullptr;
            candidateBeforeLarger = false;
        } else if (readsFile && newTypeCode == s_inProgressTypeCode && s_inProgressTypeCode != headTypeCode &&
                   !Stream_IsInProgress(p)) {
            // The new request has the type read last while the head has another, so it goes to the
            // first place whose element can wait, ahead of any locality candidate.
            place = p;
            break;
        }
        t += p->estMsNeeded;
    }

    bool becomesHead = false;
    if (!place && candidate) {
        place = candidate;
    }
    // Callback-only requests never get a place or a candidate, so they go to the tail.
    if (place) {
        // Never ahead of the request the stream thread is reading.
        becomesHead = place == s_firstInQueue;
        if (becomesHead && Stream_IsInProgress(place)) {
            // If the running request is the only one, its next element is itself. Linking in
            // before it then puts the new request right behind it in the ring.
            place = place->nextInQueue;
            becomesHead = false;
        }
    } else {
        place = s_firstInQueue; // the tail: just before the head in the ring
    }

    newStreamInfo->nextInQueue = place;
    newStreamInfo->prevInQueue = place->prevInQueue;
    // Must come before the next line, which overwrites the link to the old neighbour.
    place->prevInQueue->nextInQueue = newStreamInfo;
    place->prevInQueue = newStreamInfo;
    if (becomesHead)
        s_firstInQueue = newStreamInfo;
    ++s_numStreamsInQueue;

    ASSERT((newStreamInfo->nextInQueue->prevInQueue == newStreamInfo));
    ASSERT((newStreamInfo->prevInQueue->nextInQueue == newStreamInfo));
    Stream_CheckQueue();
    return false;
}

// Unlinks a request that is in the ring (lock 67 held). When the head is removed, its successor
// becomes the next request to be read.
static void Stream_RemoveFromQueue(StreamRequest *stream)
{
    if (stream->nextInQueue == stream) {
        ASSERT(s_firstInQueue == stream);
        s_firstInQueue = nullptr;
    } else {
        if (s_firstInQueue == stream)
            s_firstInQueue = stream->nextInQueue;
        stream->prevInQueue->nextInQueue = stream->nextInQueue;
        stream->nextInQueue->prevInQueue = stream->prevInQueue;
    }
    stream->nextInQueue = nullptr;
    stream->prevInQueue = nullptr;
    --s_numStreamsInQueue;
    ASSERT((s_numStreamsInQueue >= 0));
    if (s_numStreamsInQueue < 0)
        s_numStreamsInQueue = 0;
}

// Ends a request with a completion kind (lock 67 held). A cancel of a request being read only
// marks it; the stream thread finishes it when the read returns.
static void Stream_Finish(StreamRequest *stream, int kind, StreamCallbackList *callbacks)
{
    ASSERT((stream->id != (-1)));
    ASSERT((stream->status != STREAM_STATUS_INVALID));
    const char *name = Stream_FileName(stream->fileId);
    if (kind == STREAM_COMPLETE_FINISHED) {
        Com_Printf(CON_CHANNEL_SCHEDULER, "SCHEDULER\t%d\tfinish\t%s\t%d\t%d\n", stream->id, name,
                   static_cast<int>(stream->offset), stream->bytes_read);
    } else if (kind == STREAM_COMPLETE_EOF) {
        Com_Printf(CON_CHANNEL_SCHEDULER, "SCHEDULER\t%d\tEOF\t%s\t%d\n", stream->id, name, stream->bytes_read);
    } else if (kind == STREAM_COMPLETE_CANCELLED) {
        // Only STREAM_STATUS_INPROGRESS is held back here. When the stream thread comes back with
        // the same kind after the read, the status is STREAM_STATUS_CANCEL_PENDING and the request
        // is finished for good.
        const bool inProgress = stream->status == STREAM_STATUS_INPROGRESS;
        Com_Printf(CON_CHANNEL_SCHEDULER, "SCHEDULER\t%d\t%scancel\t%s\t%d\n", stream->id,
                   inProgress ? "request" : "immediately", name, static_cast<int>(stream->offset));
        if (inProgress) {
            stream->status = STREAM_STATUS_CANCEL_PENDING;
            return;
        }
    }

    Stream_RemoveFromQueue(stream);
    // Callback-only requests report no completion: their function has already run by now, or was
    // cancelled and never runs.
    if (!stream->callbackOnly && stream->callback) {
        ASSERT((callbacks->count < 64));
        if (callbacks->count < MAX_STREAM_REQUESTS) {
            StreamPendingCallback &entry = callbacks->entries[callbacks->count++];
            entry.callback = stream->callback;
            entry.userData = stream->userData;
            entry.kind = kind;
            entry.id = stream->id;
            const uint32_t bytesRead = static_cast<uint32_t>(stream->bytes_read);
            // The reported count never exceeds the size asked for. A request cancelled while still
            // queued reports 0.
            entry.bytes = stream->size < bytesRead ? stream->size : bytesRead;
        }
    }
    stream->status = STREAM_STATUS_INVALID;
    // From here on the slot can be reused, and the old id no longer finds anything.
    stream->id = -1;
}

// Call this without holding locks 67 or 68, so that a callback can queue, cancel or close without
// nesting into them.
static void Stream_RunCallbacks(const StreamCallbackList &callbacks)
{
    for (int i = 0; i < callbacks.count; ++i) {
        const StreamPendingCallback &entry = callbacks.entries[i];
        entry.callback(entry.id, entry.kind, entry.bytes, entry.userData);
    }
}

// Caller holds locks 68 and 67; the index of a free slot or -1.
static int Stream_TakeFreeSlot()
{
    for (int index = 0; index < MAX_STREAM_REQUESTS; ++index) {
        if (s_requests[index].id == -1)
            return index;
    }
    return -1;
}

// Sets identity, timing and state only. Stream_Enqueue fills in the transfer and links the request
// before lock 67 is released, so no other thread sees it half done.
static StreamRequest *Stream_InitRequest(int index, int fileId, int estMsNeeded, int msUntilRequired)
{
    StreamRequest *newStreamInfo = &s_requests[index];
    newStreamInfo->id = s_nextRequestId[index];
    ASSERT(((newStreamInfo->id) & STREAM_INDEX_MASK) == index);
    s_nextRequestId[index] = (s_nextRequestId[index] + MAX_STREAM_REQUESTS) % STREAM_ID_WRAP;
    newStreamInfo->fileId = fileId;
    newStreamInfo->estMsNeeded = estMsNeeded;
    // The latest time the request can start and still be ready. At 10000 ms, needed in 500 and
    // taking 240, it must start by 10260. Needed in 0 ms, it is late from the outset, and later
    // requests are not placed directly before it.
    newStreamInfo->startDeadline = Sys_Milliseconds() + msUntilRequired - estMsNeeded;
    newStreamInfo->bytes_read = 0;
    newStreamInfo->status = STREAM_STATUS_QUEUED;
    return newStreamInfo;
}

// What a queued request transfers and whom it calls back.
struct StreamRequestFill {
    uint32_t offset = 0;
    uint32_t size = 0;
    void *buffer = nullptr;
    StreamCallback callback = nullptr;
    StreamCallbackOnly callbackOnlyFn = nullptr;
    void *userData = nullptr;
};

// Queues a request; a file id of -1 queues a callback-only request, any other must name an open
// file.
static bool Stream_Enqueue(int fileId, int estMsNeeded, int msUntilRequired, const StreamRequestFill &what,
                           int *idOut)
{
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    // A file whose deferred open is still pending is accepted, because the stream thread opens
    // files before it reads. Holding lock 68 until the request is queued keeps the file from being
    // released in between.
    if (fileId >= 0 && (!s_files[fileId].inUse || s_files[fileId].openFailed)) {
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        return false;
    }
    Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
    const int index = Stream_TakeFreeSlot();
    if (index < 0) {
        Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        return false;
    }
    StreamRequest *request = Stream_InitRequest(index, fileId, estMsNeeded, msUntilRequired);
    request->offset = what.offset;
    request->size = what.size;
    request->buffer = what.buffer;
    request->callback = what.callback;
    request->callbackOnlyFn = what.callbackOnlyFn;
    request->userData = what.userData;
    request->callbackOnly = fileId < 0 ? 1 : 0;
    // Copied under the lock, since the stream thread may finish the request and free its slot as
    // soon as the lock is gone.
    const int id = request->id;
    const bool wake = Stream_InsertIntoQueue(request);
    Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);

    if (wake)
        Stream_Wake();
    // The request may have completed before this is written. A callback should use the id passed
    // to it, not the variable behind idOut.
    if (idOut)
        *idOut = id;
    return true;
}

// Queues a read and returns without waiting. The buffer must stay valid until the callback has
// run, which also holds for a read cancelled while in progress. On refusal the result is false,
// *idOut is -1 and no callback comes.
bool Stream_Read(int fileId, uint32_t offset, uint32_t size, void *buffer, int msUntilRequired,
                 StreamCallback callback, void *userData, int *idOut)
{
    if (idOut)
        *idOut = -1;
    const int handle = fileId;
    ASSERT((( (handle) >= 0 )));
    if (handle < 0 || handle >= MAX_FILE_IDS)
        return false;
    if (!s_streamEnabled.load())
        return false;
    const uint32_t bufferSize = size;
    void *buf = buffer;
    ASSERT(((msUntilRequired >= 0)));
    ASSERT(((( ( bufferSize > 0 ) && ( bufferSize < 512*1024*1024 ) ))));
    ASSERT((buf));
    if (msUntilRequired < 0 || bufferSize == 0 || bufferSize >= STREAM_MAX_READ_SIZE || !buf)
        return false;

    const StreamRequestFill what = {
        .offset = offset, .size = size, .buffer = buffer, .callback = callback, .userData = userData};
    // Estimates one millisecond per 8388 bytes plus a fixed 240. A read of 1 MiB counts as 125 +
    // 240 = 365 ms.
    return Stream_Enqueue(fileId, static_cast<int>(size / 8388u) + 240, msUntilRequired, what, idOut);
}

// Queues a function to run on the stream thread when its turn comes. It is given the estimate,
// userData and the request id. If the request is cancelled while queued, the function is not
// called and nothing else reports it.
bool Stream_QueueCallback(int estMsNeeded, int msUntilRequired, StreamCallbackOnly callback, void *userData,
                          int *idOut)
{
    if (idOut)
        *idOut = -1;
    ASSERT(((msUntilRequired >= 0)));
    ASSERT(msUntilRequired >= estMsNeeded);
    if (!s_streamEnabled.load())
        return false;

    const StreamRequestFill what = {.callbackOnlyFn = callback, .userData = userData};
    return Stream_Enqueue(-1, estMsNeeded, msUntilRequired, what, idOut);
}

// The request an id names, or null when the id is stale (lock 67 held).
static StreamRequest *Stream_FindRequest(int id)
{
    // Must be tested first: -1 would otherwise match the -1 that marks a free slot.
    if (id < 0)
        return nullptr;
    // With 64 slots, id 67 leads to slot 3. It matches only as long as that slot still holds 67;
    // after reuse the slot holds 131 and the old id is stale.
    StreamRequest *request = &s_requests[id & STREAM_INDEX_MASK];
    return request->id == id ? request : nullptr;
}

// True means the cancel was accepted. A queued request ends here, and its callback runs on the
// calling thread before the return. A request being read is only marked, and its callback comes
// later from the stream thread.
bool Stream_Cancel(int id, bool evenInProgress)
{
    if (id == -1)
        return false;
    StreamCallbackList callbacks;
    Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
    StreamRequest *request = Stream_FindRequest(id);
    // A request already marked must not reach Stream_Finish again, which would free its slot while
    // the read is still writing to the buffer.
    if (!request || request->status == STREAM_STATUS_INVALID || request->status == STREAM_STATUS_CANCEL_PENDING) {
        Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
        return false;
    }
    if (request->status == STREAM_STATUS_INPROGRESS && !evenInProgress) {
        Com_Printf(CON_CHANNEL_SCHEDULER, "SCHEDULER\t%d nocancel %s (in progress)\n", id,
                   Stream_FileName(request->fileId));
        Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
        return false;
    }
    Stream_Finish(request, STREAM_COMPLETE_CANCELLED, &callbacks);
    Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
    Stream_RunCallbacks(callbacks);
    return true;
}

// A completed or cancelled request gives up its slot, so its id reports STREAM_STATUS_INVALID, the
// same as an id that was never issued.
int Stream_GetStatus(int id)
{
    Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
    const StreamRequest *request = Stream_FindRequest(id);
    const int status = request ? request->status : STREAM_STATUS_INVALID;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
    return status;
}

bool Stream_IsCancelPending()
{
    Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
    // Looking at the head is enough: the stream thread only works on the head, and nothing is
    // inserted before a running request.
    const bool pending = s_firstInQueue && s_firstInQueue->status == STREAM_STATUS_CANCEL_PENDING;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
    return pending;
}

// Cancels every live request of a file (locks 68 and 67 held).
static void Stream_CancelFileRequests(int fileId, StreamCallbackList *callbacks)
{
    for (StreamRequest &request : s_requests) {
        if (request.id == -1 || request.fileId != fileId)
            continue;
        // Requests already marked for cancelling are left to the stream thread, since finishing
        // them here would free a slot still in use.
        if (request.status == STREAM_STATUS_QUEUED || request.status == STREAM_STATUS_INPROGRESS)
            Stream_Finish(&request, STREAM_COMPLETE_CANCELLED, callbacks);
    }
}

// Closing drops the file's outstanding requests. A file that is open is only marked; the stream
// thread closes it between reads, so a descriptor is not closed under a running read. Until then
// the id stays taken.
void Stream_Close(int fileId)
{
    const int handle = fileId;
    ASSERT((handle >= 0 && handle < MAX_FILE_IDS));
    if (handle < 0 || handle >= MAX_FILE_IDS)
        return;
    StreamCallbackList callbacks;
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    StreamFile *file = &s_files[fileId];
    if (!file->inUse) {
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        return;
    }
    // The stream thread has not opened the file yet, so there is no descriptor and the id can be
    // released right here.
    if (file->openPending) {
        // Requests queued before the open would otherwise read whatever file takes the id next.
        Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
        Stream_CancelFileRequests(fileId, &callbacks);
        Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
        Stream_ResetFile(fileId);
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        Stream_RunCallbacks(callbacks);
        return;
    }
    file->closeRequested = 1;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
    Stream_Wake();
}

// ---------------------------------------------------------------------------------------------
// The stream thread
// ---------------------------------------------------------------------------------------------

// Closes the files whose close was asked for and opens the deferred ones.
static void Stream_MaintainFiles(StreamCallbackList *callbacks)
{
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    for (int fileId = 0; fileId < MAX_FILE_IDS; ++fileId) {
        StreamFile *file = &s_files[fileId];
        if (!file->inUse || !file->closeRequested)
            continue;
        Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
        Stream_CancelFileRequests(fileId, callbacks);
        Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
        // The handle is -1 when the deferred open failed.
        if (file->handle >= 0)
            close(file->handle);
        Stream_ResetFile(fileId);
    }
    for (int fileId = 0; fileId < MAX_FILE_IDS; ++fileId) {
        StreamFile *file = &s_files[fileId];
        if (!file->inUse || !file->openPending)
            continue;
        const int handle = Stream_OpenInternal(file->name, file->flags, &file->sizeLow, &file->sizeHigh);
        // The record stays in use, so Stream_Enqueue refuses further reads until the caller closes
        // the id.
        if (handle < 0)
            file->openFailed = 1;
        file->handle = handle;
        file->filePos = 0;
        file->openPending = 0;
    }
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
}

// Reads one request into its buffer; false when the read itself went wrong.
static bool Stream_ReadInternal(StreamRequest *stream)
{
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    StreamFile *file = &s_files[stream->fileId];
    const int handle = file->inUse ? file->handle : -1;
    // Taken together with the handle, to tell after the read whether the record still belongs to
    // the same open.
    const uint32_t generation = s_fileGeneration[stream->fileId];
    int64_t filePos = file->filePos;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);

    bool failed = handle < 0;
    int error = failed ? EBADF : 0;
    uint32_t got = 0;
    // A read that continues where the last one ended needs no seek: after 4096 bytes from offset
    // 0, a read at 4096 goes straight on.
    if (!failed && filePos != static_cast<int64_t>(stream->offset)) {
        if (lseek(handle, static_cast<off_t>(stream->offset), SEEK_SET) < 0) {
            failed = true;
            error = errno;
        }
        filePos = stream->offset;
    }
    uint8_t *out = static_cast<uint8_t *>(stream->buffer);
    // read may return fewer bytes than asked for, so it is repeated until the request is full. A
    // signal only leads to another try, and a count of 0 is the end of the file, not an error.
    while (!failed && got < stream->size) {
        const ssize_t count = read(handle, out + got, stream->size - got);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            error = errno;
            break;
        }
        if (count == 0)
            break;
        got += static_cast<uint32_t>(count);
    }
    // Without a handle there was no read to report on.
    if (failed && handle >= 0)
        Com_Printf(CON_CHANNEL_SYSTEM, "Stream_ReadInternal: Error reading a file (0x%08x,%d)\n", error, error);

    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    if (s_fileGeneration[stream->fileId] == generation && file->handle == handle)
        file->filePos = failed ? -1 : static_cast<int32_t>(filePos + got);
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);

    // Nothing is left to wait for, so a request inserted now does not count this one's time when
    // deadlines are worked out.
    stream->estMsNeeded = 0;
    stream->bytes_read = static_cast<int32_t>(got);
    return !failed;
}

// One pass of the stream thread; false once the queue is empty.
static bool Stream_Update()
{
    PIXBeginNamedEvent(0, "Stream_Update");
    StreamCallbackList callbacks;
    StreamRequest *stream = nullptr;

    Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
    if (s_firstInQueue) {
        stream = s_firstInQueue;
        ASSERT(((s_firstInQueue->status == STREAM_STATUS_QUEUED)));
        Com_Printf(CON_CHANNEL_SCHEDULER, "SCHEDULER\t%d\tbegin\t%s\t0x%x\n", stream->id,
                   Stream_FileName(stream->fileId), static_cast<unsigned>(reinterpret_cast<uintptr_t>(stream->buffer)));
        // Marked before the lock is released: from now on a cancel only sets a flag, and no other
        // request is put ahead of this one.
        stream->status = STREAM_STATUS_INPROGRESS;
    }
    Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);

    // Also needed when no request is waiting, because opening or closing a file wakes the thread
    // with an empty queue.
    Stream_MaintainFiles(&callbacks);

    if (stream) {
        Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
        s_inProgressTypeCode = Stream_RequestTypeCode(stream);
        Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);

        bool readOk = true;
        if (stream->callbackOnly) {
            // The function runs with no lock held and while the request counts as in progress, so
            // a cancel arriving now does not stop it.
            if (stream->callbackOnlyFn)
                stream->callbackOnlyFn(stream->estMsNeeded, stream->userData, stream->id);
        } else {
            ASSERT(((stream->bytes_read == 0)));
            readOk = Stream_ReadInternal(stream);
        }

        Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
        int kind;
        // A cancel that arrived during the read outranks its result. The status is tested under
        // the lock because other threads change it there.
        if (stream->status == STREAM_STATUS_CANCEL_PENDING) {
            kind = STREAM_COMPLETE_CANCELLED;
        } else if (!readOk) {
            kind = STREAM_COMPLETE_READ_ERROR;
            s_inProgressTypeCode = 0;
        } else if (static_cast<uint32_t>(stream->bytes_read) == stream->size) {
            kind = STREAM_COMPLETE_FINISHED;
        } else {
            // The read stopped early without an error, for example 1000 of 4096 bytes at the end
            // of a file.
            kind = STREAM_COMPLETE_EOF;
        }
        Stream_Finish(stream, kind, &callbacks);
        Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
    }

    Stream_RunCallbacks(callbacks);

    Sys_EnterCriticalSection(CRITSECT_STREAM_REQUESTS);
    // Tested after the callbacks, since they may have queued more work.
    const bool empty = !s_firstInQueue;
    if (empty)
        s_inProgressTypeCode = 0;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_REQUESTS);
    PIXEndNamedEvent();
    return !empty;
}

static void Stream_Thread(unsigned int threadContext)
{
    ASSERT(threadContext == THREAD_CONTEXT_STREAM);
    // Free slots must hold -1 before anyone queues a request. The zeroed static array would look
    // as if every slot were taken by id 0.
    for (int index = 0; index < MAX_STREAM_REQUESTS; ++index) {
        s_nextRequestId[index] = index;
        s_requests[index].id = -1;
        s_requests[index].status = STREAM_STATUS_INVALID;
    }
    // Stream_Init waits for this, so streaming is not enabled before the slots are set up.
    Sys_SetEvent(s_streamReadyEvent);

    for (;;) {
        Sys_WaitForSingleObject(s_streamWorkEvent);
        s_streamBusy.store(true);
        // The thread's recovery point: an error ends this pass, the thread goes on waiting.
        Com_RunWithRecovery([] {
            // Checked before each pass, so switching streaming off lets the current pass end and
            // leaves the remaining requests queued.
            while (s_streamEnabled.load()) {
                if (!Stream_Update())
                    break;
            }
        });
        s_streamBusy.store(false);
    }
}

bool Stream_IsBusy()
{
    return s_streamBusy.load();
}

// Starts the thread on the first successful call. A later call, as after Stream_Shutdown, only
// enables streaming again and wakes the thread.
void Stream_Init()
{
    if (!s_streamThreadStarted) {
        for (int fileId = 0; fileId < MAX_FILE_IDS; ++fileId) {
            // Files opened before this call keep their records and ids.
            if (!s_files[fileId].inUse)
                Stream_ResetFile(fileId);
        }
        Sys_CreateEvent(false, false, &s_streamWorkEvent);
        Sys_CreateEvent(true, false, &s_streamReadyEvent);
        if (!Sys_SpawnStreamThread(Stream_Thread)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "Failed to create the stream thread\n");
            Sys_DestroyEvent(&s_streamWorkEvent);
            Sys_DestroyEvent(&s_streamReadyEvent);
            // Streaming stays disabled, so reads are refused, and a later call tries to start the
            // thread again.
            return;
        }
        s_streamThreadStarted = true;
        // The thread signals readiness once; the work event stays for as long as it runs.
        Sys_WaitForSingleObject(s_streamReadyEvent);
        Sys_DestroyEvent(&s_streamReadyEvent);
    }
    s_streamEnabled.store(true);
    // Sets off deferred opens and requests that were waiting while streaming was off.
    Stream_Wake();
}

// Switches streaming off and waits until the thread is idle; the thread itself and all open files
// remain. Must not be called from a callback on the stream thread, which would wait for itself to
// finish.
void Stream_Shutdown()
{
    if (!s_streamEnabled.load())
        return;
    s_streamEnabled.store(false);
    while (s_streamBusy.load()) {
        Sys_Sleep(1);
        std::this_thread::yield();
    }
}

// ---------------------------------------------------------------------------------------------
// Synchronous helpers and pack directories
// ---------------------------------------------------------------------------------------------

static void Stream_SyncCallback(int id, int kind, unsigned int bytes, void *userData)
{
    (void)id;
    (void)kind;
    StreamSyncState *state = static_cast<StreamSyncState *>(userData);
    state->bytes = bytes;
    // Must be the last access to state. The waiter may return as soon as it sees done, and its
    // stack frame is then gone.
    state->done.store(true, std::memory_order_seq_cst);
}

// Reads from the file's read position, waits, and moves the position on by what arrived. The
// completion kind is not passed on: an error and the end of the file both appear as a count below
// size. It cannot run on the stream thread, which would wait for a read only it can do.
int Stream_ReadSync(int fileId, void *buffer, uint32_t size, uint32_t *bytesOut)
{
    ASSERT(!Sys_IsStreamThread());
    if (bytesOut)
        *bytesOut = 0;
    if (fileId < 0 || fileId >= MAX_FILE_IDS)
        return 0;

    StreamSyncState state;
    const uint32_t offset = static_cast<uint32_t>(Stream_GetReadPos(fileId));
    int id;
    if (!Stream_Read(fileId, offset, size, buffer, 0, Stream_SyncCallback, &state, &id))
        return 0;
    bool cancelAsked = false;
    while (!state.done.load(std::memory_order_seq_cst)) {
        // Streaming switched off while queued: the request would never be read.
        if (!cancelAsked && !s_streamEnabled.load()) {
            cancelAsked = true;
            // A request still queued is finished inside this call, which sets done with 0 bytes.
            // One already being read is left alone and completes by itself, because its buffer is
            // still in use.
            Stream_Cancel(id, false);
        }
        Stream_Yield();
    }

    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    // Only synchronous reads and pack lookups use readPos. Stream_Read takes an explicit offset,
    // and filePos follows the descriptor instead.
    s_files[fileId].readPos += static_cast<int32_t>(state.bytes);
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
    if (bytesOut)
        *bytesOut = state.bytes;
    return static_cast<int>(state.bytes);
}

int Stream_GetReadPos(int fileId)
{
    if (fileId < 0 || fileId >= MAX_FILE_IDS)
        return 0;
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    const int readPos = s_files[fileId].readPos;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
    return readPos;
}

static void Stream_SetReadPos(int fileId, int readPos)
{
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    s_files[fileId].readPos = readPos;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
}

// Gives the low 32 bits of the size, or -1 while a deferred open is outstanding or when the size
// could not be read.
int Stream_GetFileSize(int fileId)
{
    if (fileId < 0 || fileId >= MAX_FILE_IDS)
        return 0;
    Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
    const int size = s_files[fileId].sizeLow;
    Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
    return size;
}

// Reads the directory at the start of the pack into the cache (lock 74 held).
static bool Stream_LoadPackDirectory(int fileId, const char *name)
{
    I_strlcpy(s_packCache.name, name, sizeof(s_packCache.name));
    s_packCache.fileId = fileId;
    s_packCache.loaded = false;
    Stream_SetReadPos(fileId, 0);
    const int bytes = Stream_ReadSync(fileId, s_packCache.entries, STREAM_PACK_DIR_SIZE, nullptr);
    // Set only when the whole directory has arrived, so a short read never leaves a partial one in
    // use.
    s_packCache.loaded = bytes == STREAM_PACK_DIR_SIZE;
    return s_packCache.loaded;
}

int Stream_OpenPack(const char *path)
{
    const int fileId = Stream_Open(path, STREAM_OPEN_IMMEDIATE | STREAM_OPEN_RAW_PATH);
    if (fileId < 0)
        return -1;
    Sys_EnterCriticalSection(CRITSECT_STREAM_PAK_CACHE);
    // Opening the pack whose directory is cached again only moves the cache to the new id, without
    // another read.
    if (s_packCache.loaded && !strcmp(s_packCache.name, path)) {
        s_packCache.fileId = fileId;
        Sys_LeaveCriticalSection(CRITSECT_STREAM_PAK_CACHE);
        return fileId;
    }
    const bool loaded = Stream_LoadPackDirectory(fileId, path);
    Sys_LeaveCriticalSection(CRITSECT_STREAM_PAK_CACHE);
    if (!loaded) {
        // A pack without a whole directory cannot be used; its id is not handed out.
        Stream_Close(fileId);
        return -1;
    }
    return fileId;
}

// Finds an entry and, as a side effect, sets the file's read position to its start, so that the
// next Stream_ReadSync on this id reads it.
bool Stream_FindPackEntry(int fileId, const char *name, uint32_t *sizeOut)
{
    if (fileId < 0 || fileId >= MAX_FILE_IDS)
        return false;
    Sys_EnterCriticalSection(CRITSECT_STREAM_PAK_CACHE);
    // The cache holds another pack. Lookups that alternate between two packs therefore read a
    // directory each time.
    if (s_packCache.fileId != fileId) {
        s_packCache.loaded = false;
        s_packCache.fileId = fileId;
    }
    if (!s_packCache.loaded) {
        char fileName[256];
        Sys_EnterCriticalSection(CRITSECT_STREAM_FILES);
        I_strlcpy(fileName, s_files[fileId].name, sizeof(fileName));
        Sys_LeaveCriticalSection(CRITSECT_STREAM_FILES);
        if (!Stream_LoadPackDirectory(fileId, fileName)) {
            Sys_LeaveCriticalSection(CRITSECT_STREAM_PAK_CACHE);
            return false;
        }
    }
    const int32_t hash = static_cast<int32_t>(Com_HashPathName(name));
    bool found = false;
    for (const StreamPackDirEntry &entry : s_packCache.entries) {
        // A hash of 0 ends the directory; nothing behind it is looked at.
        if (!entry.hash)
            break;
        // Entries are matched by hash alone, and the first match wins.
        if (entry.hash != hash)
            continue;
        // Directory offsets count in units of STREAM_PACK_UNIT, not in bytes.
        Stream_SetReadPos(fileId, entry.offset * STREAM_PACK_UNIT);
        if (sizeOut)
            *sizeOut = static_cast<uint32_t>(entry.size);
        found = true;
        break;
    }
    Sys_LeaveCriticalSection(CRITSECT_STREAM_PAK_CACHE);
    return found;
}

// Returns a block allocated from userHunk, or null with *sizeOut untouched. The lookup and the
// read are linked only by the file's read position, so loads from one id must not overlap.
void *Stream_LoadPackEntry(int fileId, const char *name, HunkUser *userHunk, uint32_t *sizeOut)
{
    uint32_t size = 0;
    if (!Stream_FindPackEntry(fileId, name, &size) || size == 0)
        return nullptr;
    // The directory is the pack's own claim: an entry must lie inside the file and within what
    // one read may take.
    const int64_t fileSize = Stream_GetFileSize(fileId);
    const int64_t start = Stream_GetReadPos(fileId);
    // Computed in 64 bits so that the sum cannot wrap. In a file of 1000 bytes, an entry at 900
    // with size 200 would end at 1100 and is refused. An unknown file size of -1 refuses every
    // entry.
    if (start < 0 || start + size > fileSize || size >= STREAM_MAX_READ_SIZE)
        return nullptr;
    if (!Hunk_UserCanAlloc(userHunk, static_cast<int>(size), 4))
        return nullptr;
    void *data = Hunk_UserAllocByScheme(userHunk, static_cast<int>(size), 4, name);
    if (!data)
        return nullptr;
    if (static_cast<uint32_t>(Stream_ReadSync(fileId, data, size, nullptr)) != size) {
        // A short read gives the block back, so the caller never receives partly filled data.
        Hunk_UserFreeByScheme(userHunk, data);
        return nullptr;
    }
    if (sizeOut)
        *sizeOut = size;
    return data;
}

// Reports the large static tables to memory tracking, under labels that differ from the variable
// names.
void Stream_RegisterStaticBuffers()
{
    track_static_alloc(s_files, sizeof(s_files), "s_streamFiles", TRACK_MISC);
    track_static_alloc(s_requests, sizeof(s_requests), "s_streamRequests", TRACK_MISC);
    track_static_alloc(&s_packCache, sizeof(s_packCache), "s_streamPackCache", TRACK_MISC);
}
