// The fast file:
//   8 bytes   "KSsvu100" (a server zone; "KSff0100" and "KSffu100" are client zones, refused)
//   4 bytes   version, DB_FASTFILE_VERSION, little-endian (its byte swap means another platform)
//   blocks    int32 length (below 32 KiB), then that many bytes of raw deflate, up to the end
//             of the file. A length never straddles a 512 KiB boundary of the file: the writer
//             pads up to the boundary, so that the 4 bytes always lie in one pass of the ring.
// The blocks' outputs, end to end, are the zone stream (db_stream.cpp).
#include "database/db_file_load.h"

#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <cstring>

#include "database/db_assettypes.h"
#include "database/db_commands.h"
#include "database/db_stream.h"
#include "database/db_zones.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
#include "live/live_storage_ffotd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "sound/snd_queue.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_memory.h"
#include "universal/com_stream.h"
#include "universal/com_workercmds.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

enum : int {
    // The event type of the online event log's error reports.
    DB_READ_ERROR_EVENT_TYPE = 41,
    READ_STATUS_ERROR = 4,
    READ_STATUS_EOF = 6,
    READ_STATUS_IDLE = 7,
};

struct DBInflateSlot {
    uint8_t output[DB_INFLATE_SLOT_SIZE];
    uint8_t guard[32]; // cleared whenever reading from the slot begins at its start
    // The block's compressed bytes, copied out of the ring when it is scheduled, so that a block
    // in flight never holds a quarter of the ring back from the next read.
    uint8_t input[DB_INFLATE_SLOT_SIZE];
    int32_t inputLen;
    bool wrapped;     // the block went on past the ring's end: it inflates by zlib
    int32_t produced; // bytes the block inflated to in output
    // Kept by the loading thread alone. scheduled: the block is waiting for the zone stream to
    // take it. data is what the zone stream reads: output, or the loader's own copy of the block
    // when it inflated the block again while a worker still had it.
    bool scheduled;
    const uint8_t *data;
    int32_t available;
    int32_t readPos;
    // The loader inflated its own copy while a worker still has the block: the record stays out
    // of use until that worker is done.
    bool copied;
    bool inFlight; // s_blockSlots names the record
    std::atomic<bool> busy;
    // The number of the scheduled block while nobody inflates it yet, else -1. Whoever swaps the
    // number out inflates the block: a worker job that names it, or the loading thread when it
    // gets there first.
    std::atomic<int32_t> unclaimedBlock;
    std::atomic<bool> failed; // the block did not inflate to a complete stream
    ThreadEventHandle done;   // set whenever the slot is not busy
    libdeflate_decompressor *decompressor;
};

struct DBQuarter {
    std::atomic<bool> pending;
    std::atomic<int32_t> validBytes;
    int64_t readIndex; // which read of the file the quarter holds, -1: none
    ThreadEventHandle event;
    int readId;
};

struct DBLoadState {
    int f;
    const char *filename;
    XZoneMemory *zoneMem;
    int zoneFlags;
    void (*progressCallback)();
    int allocType;
    uint8_t *ioBuffer;
    int64_t readPos; // next file offset to read
    int64_t startPos;
    int64_t fileEnd; // offsets past it are not part of the fast file
    int64_t readCount;
    std::atomic<int> readStatus;
    int64_t compressData; // offset (from startPos) of the next unscheduled block length
    int64_t blocksScheduled;
    int64_t blocksConsumed;
    int64_t blocksQueued; // blocks before it are named by a worker job or taken by the loader
    std::atomic<int32_t> blocksOpen; // blocksScheduled as the workers see it
    int startTime;
    int waitTime;
    XAssetList assetList;
};

static DBLoadState g_load;
static DBQuarter s_quarters[4];
// The records, and the one holding each block in flight (block number mod DB_INFLATE_SLOTS); the
// spare records stand in for those a worker still holds after the loader took its own copy.
constinit static DBInflateSlot s_slots[DB_INFLATE_SLOT_RECORDS]{};
static std::atomic<DBInflateSlot *> s_blockSlots[DB_INFLATE_SLOTS];
static bool s_readEventsCreated;
static uint8_t s_loaderOutput[DB_INFLATE_SLOT_SIZE];
static libdeflate_decompressor *s_loaderDecompressor;
static bool s_codePostGfxLoaded;

static int s_levelZoneCount;
static int g_loadProgressIndex = -1;
static std::atomic<int> g_totalSize[PROGRESSBAR_MAX_FF_COUNT];
static std::atomic<int> g_loadedSize[PROGRESSBAR_MAX_FF_COUNT];
static bool s_progressEnabled;
static int s_externalTotal;
static std::atomic<int> s_externalCounter;

static int DB_InflateWorker(jqBatch *batch);
static jqModule DB_DecompressIOStreamWorkerModule = {"DB_DecompressIOStreamWorker", 0, DB_InflateWorker, 0, {}};
// A worker job inflates its first block and every later scheduled one that nobody has started,
// so a running worker keeps going instead of sleeping until the next job wakes it; a job is queued
// for every few blocks scheduled.
struct DBInflateCmd {
    int32_t firstBlock;
};
static WorkerCmdType s_inflateCmdType = {&DB_DecompressIOStreamWorkerModule, sizeof(DBInflateCmd), {0}, 0, nullptr,
                                         nullptr};

void DB_InitReadEvents()
{
    if (s_readEventsCreated)
        return;
    for (DBQuarter &quarter : s_quarters)
        Sys_CreateEvent(true, false, &quarter.event);
    // Each slot's decompressor is made when the slot first inflates a block (DB_InflateSlot): a
    // small zone uses a few slots, and each decompressor is some 10 KiB of cleared memory.
    for (DBInflateSlot &slot : s_slots)
        Sys_CreateEvent(true, true, &slot.done);
    s_loaderDecompressor = libdeflate_alloc_decompressor();
    s_readEventsCreated = true;
}

void DB_ShutdownReadEvents()
{
    if (!s_readEventsCreated)
        return;
    for (DBQuarter &quarter : s_quarters) {
        // A read still in flight would signal a released event.
        ASSERT(!quarter.pending.load());
        Sys_DestroyEvent(&quarter.event);
    }
    for (DBInflateSlot &slot : s_slots) {
        ASSERT(!slot.busy.load());
        Sys_DestroyEvent(&slot.done);
        libdeflate_free_decompressor(slot.decompressor);
        slot.decompressor = nullptr;
    }
    libdeflate_free_decompressor(s_loaderDecompressor);
    s_loaderDecompressor = nullptr;
    s_readEventsCreated = false;
}

const char *DB_GetLoadingFileName()
{
    return g_load.filename ? g_load.filename : "";
}

const XAssetList *DB_GetLoadedXAssetList()
{
    return &g_load.assetList;
}

bool DB_InflateOnWorkers()
{
    return Com_WorkerJobsStarted();
}

[[noreturn]] static void DB_LoadCorrupt()
{
    DB_ZoneCorrupt();
}

// Where the fast file lies in the file of each stream id that DB_OpenFastFile handed out: the
// whole file, or one member of a clump.
struct DBFastFileSpan {
    bool member;
    int64_t start;
    int64_t size;
};
static DBFastFileSpan s_fastFileSpans[MAX_FILE_IDS];

int DB_OpenFastFile(const char *path)
{
    const char *bang = strrchr(path, '!');
    if (!bang) {
        const int f = Stream_Open(path, STREAM_OPEN_IMMEDIATE | STREAM_OPEN_QUIET | STREAM_OPEN_RAW_PATH);
        if (f >= 0 && f < MAX_FILE_IDS)
            s_fastFileSpans[f] = {};
        return f;
    }
    char clumpPath[256];
    const size_t stem = static_cast<size_t>(bang - path);
    if (stem + sizeof(".clump") > sizeof(clumpPath))
        return -1;
    memcpy(clumpPath, path, stem);
    memcpy(clumpPath + stem, ".clump", sizeof(".clump"));
    const int f = Stream_OpenPack(clumpPath);
    if (f < 0)
        return -1;
    uint32_t size = 0;
    if (f >= MAX_FILE_IDS || !Stream_FindPackEntry(f, bang + 1, &size)) {
        Stream_Close(f);
        return -1;
    }
    s_fastFileSpans[f] = {true, Stream_GetReadPos(f), size};
    return f;
}

// The member's start inside its clump, 0 for a plain file.
static int64_t DB_GetFastFileOffset(int f)
{
    return f >= 0 && f < MAX_FILE_IDS && s_fastFileSpans[f].member ? s_fastFileSpans[f].start : 0;
}

// The bytes of the fast file: the member's size, else the file's.
static int64_t DB_GetFastFileSize(int f)
{
    const int64_t fileSize = Stream_GetFileSize(f);
    if (f < 0 || f >= MAX_FILE_IDS || !s_fastFileSpans[f].member)
        return fileSize;
    // A directory entry reaching past the clump's end is cut at it.
    const DBFastFileSpan &span = s_fastFileSpans[f];
    const int64_t available = fileSize - span.start;
    if (available <= 0)
        return 0;
    return span.size < available ? span.size : available;
}

const char *DB_ValidateFastFileHeader(const uint8_t *header, const char *filename)
{
    static char message[512];
    bool client;
    if (!memcmp(header, "KSff0100", 8) || !memcmp(header, "KSffu100", 8)) {
        client = true;
    } else if (!memcmp(header, "KSsvu100", 8)) {
        client = false;
    } else {
        snprintf(message, sizeof(message), "Fastfile for zone '%s' is corrupt or unreadable.", filename);
        return message;
    }
    uint32_t version;
    memcpy(&version, header + 8, 4);
    if (version != DB_FASTFILE_VERSION) {
        if (__builtin_bswap32(version) == DB_FASTFILE_VERSION)
            snprintf(message, sizeof(message), "Fastfile for zone '%s' is RIGHT VERSION( %d), but the WRONG PLATFORM!!",
                     filename, DB_FASTFILE_VERSION);
        else if (version < DB_FASTFILE_VERSION)
            snprintf(message, sizeof(message), "Fastfile for zone '%s' is out of date (version %d, expecting %d)",
                     filename, static_cast<int>(version), DB_FASTFILE_VERSION);
        else
            snprintf(message, sizeof(message),
                     "Fastfile for zone '%s' is newer than client executable (version %d, expecting %d)", filename,
                     static_cast<int>(version), DB_FASTFILE_VERSION);
        return message;
    }
    if (client)
        return "loading a client fastfile on a server not supported";
    return nullptr;
}

// ---- reads ------------------------------------------------------------------------------------

// A read's status; an error stays until a wait reports it, whatever the other reads report.
static void DB_SetReadStatus(int status)
{
    int current = g_load.readStatus.load();
    while ((current == READ_STATUS_IDLE || current == READ_STATUS_EOF) &&
           !g_load.readStatus.compare_exchange_weak(current, status)) {
    }
}

static void DB_ReadComplete(int, int kind, unsigned int bytes, void *userData)
{
    DBQuarter *quarter = &s_quarters[reinterpret_cast<intptr_t>(userData)];
    // The stream layer's read error is the reader's status 4.
    int status = kind == STREAM_COMPLETE_READ_ERROR ? static_cast<int>(READ_STATUS_ERROR) : kind;
    if (status == READ_STATUS_IDLE && bytes < DB_RING_QUARTER)
        status = READ_STATUS_EOF;
    if (status == READ_STATUS_IDLE || status == READ_STATUS_EOF)
        quarter->validBytes.store(static_cast<int>(bytes));
    else
        quarter->validBytes.store(0);
    if (status != READ_STATUS_IDLE)
        DB_SetReadStatus(status);
    if (s_progressEnabled && g_loadProgressIndex >= 0)
        g_loadedSize[g_loadProgressIndex].fetch_add(1);
    ZK_HAPPENS_BEFORE(quarter); // the bytes read into it
    quarter->pending.store(false);
    Sys_SetEvent(quarter->event);
}

// Issues the next read into quarter readCount mod 4; false when it could not be started, with
// atEnd set when that is because the data has ended.
static bool DB_ReadData(bool *atEnd)
{
    *atEnd = false;
    if (g_load.progressCallback)
        g_load.progressCallback();
    const int q = static_cast<int>(g_load.readCount % 4);
    DBQuarter *quarter = &s_quarters[q];
    uint8_t *dest = g_load.ioBuffer + q * DB_RING_QUARTER;
    int64_t n = DB_RING_QUARTER;
    if (g_load.fileEnd - g_load.readPos < n)
        n = g_load.fileEnd - g_load.readPos;
    if (n < 0)
        n = 0;
    quarter->readIndex = g_load.readCount;
    if (g_load.f == -1) {
        // The fast file of the day is already in memory: copy from the running position, once
        // the stream layer's reads in flight are done, as a file read would queue behind them.
        if (n > 0) {
            while (Stream_IsBusy())
                Sys_Sleep(1);
            memcpy(dest, LiveStorage_GetFFOTDData() + g_load.readPos, static_cast<size_t>(n));
        }
        quarter->validBytes.store(static_cast<int>(n));
        quarter->pending.store(false);
        Sys_SetEvent(quarter->event);
    } else {
        if (n == 0) {
            quarter->validBytes.store(0);
            quarter->pending.store(false);
            Sys_SetEvent(quarter->event);
            DB_SetReadStatus(READ_STATUS_EOF);
            ++g_load.readCount;
            *atEnd = true;
            return false;
        }
        Sys_ResetEvent(quarter->event);
        quarter->validBytes.store(0);
        quarter->pending.store(true);
        if (!Stream_Read(g_load.f, static_cast<uint32_t>(g_load.readPos), static_cast<uint32_t>(n), dest, 0,
                         DB_ReadComplete, reinterpret_cast<void *>(static_cast<intptr_t>(q)), &quarter->readId)) {
            quarter->pending.store(false);
            Sys_SetEvent(quarter->event);
            return false;
        }
    }
    ++g_load.readCount;
    g_load.readPos += n;
    return true;
}

static void DB_CheckedReadData()
{
    bool atEnd;
    if (!DB_ReadData(&atEnd) && !atEnd)
        DB_Drop("\x15" "Read error of file '%s'", g_load.filename);
}

static void DB_WaitReadQuarter(int q)
{
    if (g_load.f == -1)
        return;
    const int start = Sys_Milliseconds();
    Sys_WaitForSingleObject(s_quarters[q].event);
    g_load.waitTime += Sys_Milliseconds() - start;
    const int status = g_load.readStatus.exchange(READ_STATUS_IDLE);
    if (status == READ_STATUS_EOF || status == READ_STATUS_IDLE)
        return;
    const int controller = Com_LocalClients_GetPrimaryControllerIndex();
    if (Live_IsSignedIn(controller)) {
        // The event log is the network thread's too.
        Sys_EnterCriticalSection(CRITSECT_NET_THREAD);
        nbRecordEvent(controller, DB_READ_ERROR_EVENT_TYPE, "DB_ERR:%d", status);
        Sys_LeaveCriticalSection(CRITSECT_NET_THREAD);
    }
    // Another status (a cancelled read) leaves the quarter without data: the zone ends short.
    if (status == READ_STATUS_ERROR)
        DB_Drop("\x15" "Read error (%d) on file '%s'\n", status, g_load.filename);
}

// Relative offset rel of the fast file lies in the ring and its read has completed.
static bool DB_IsByteRangeLoaded(int64_t rel, int64_t n)
{
    if (n <= 0)
        return true;
    const int64_t last = rel + n - 1;
    for (int64_t read = rel / DB_RING_QUARTER; read <= last / DB_RING_QUARTER; ++read) {
        const DBQuarter &quarter = s_quarters[read % 4];
        if (read >= g_load.readCount || quarter.readIndex != read || quarter.pending.load())
            return false;
        const int64_t endInQuarter = (last / DB_RING_QUARTER == read) ? last % DB_RING_QUARTER + 1 : static_cast<int64_t>(DB_RING_QUARTER);
        if (endInQuarter > quarter.validBytes.load())
            return false;
        ZK_HAPPENS_AFTER(&quarter);
    }
    return true;
}

// Data of the fast file (offset from its start) never reaches the ring: past its end.
static bool DB_IsPastEnd(int64_t rel, int64_t n)
{
    return g_load.startPos + rel + n > g_load.fileEnd;
}

static void DB_CopyFromRing(void *dst, int64_t rel, int n)
{
    const int pos = static_cast<int>(rel % DB_RING_SIZE);
    const int first = n < DB_RING_SIZE - pos ? n : DB_RING_SIZE - pos;
    memcpy(dst, g_load.ioBuffer + pos, static_cast<size_t>(first));
    if (first < n)
        memcpy(static_cast<uint8_t *>(dst) + first, g_load.ioBuffer, static_cast<size_t>(n - first));
}

static void DB_UpdateReads()
{
    // Scheduled blocks have their input copied out: only the quarter holding the next
    // unscheduled length stays, when that data was already read.
    bool inUse[4] = {};
    const int64_t nextRead = g_load.compressData / DB_RING_QUARTER;
    if (nextRead < g_load.readCount)
        inUse[nextRead % 4] = true;
    for (int i = 0; i < 4; ++i) {
        if (g_load.startPos + g_load.readCount * DB_RING_QUARTER >= g_load.fileEnd)
            return; // everything is read
        const int q = static_cast<int>(g_load.readCount % 4);
        // Reads run at most one ring ahead of the next unscheduled byte.
        if (inUse[q] || s_quarters[q].pending.load() || g_load.readCount - nextRead >= 4)
            return;
        DB_CheckedReadData();
    }
}

// ---- inflate ----------------------------------------------------------------------------------

// A block that went on past the ring's end inflates by zlib, its two pieces now one.
static bool DB_InflateWrapped(const DBInflateSlot *slot, uint8_t *output, int *produced)
{
    z_stream stream = {};
    Z_UseZoneForZlib(&stream);
    if (inflateInit2(&stream, -15) != Z_OK)
        return false;
    stream.next_out = output;
    stream.avail_out = DB_INFLATE_SLOT_SIZE;
    stream.next_in = const_cast<uint8_t *>(slot->input);
    stream.avail_in = static_cast<uInt>(slot->inputLen);
    const int result = inflate(&stream, Z_FINISH);
    const bool ok = result == Z_STREAM_END && stream.avail_in < 4;
    *produced = static_cast<int>(DB_INFLATE_SLOT_SIZE - stream.avail_out);
    inflateEnd(&stream);
    return ok;
}

// A block in one piece of the ring inflates whole; a few bytes may follow its stream.
static bool DB_InflateWhole(const DBInflateSlot *slot, uint8_t *output, libdeflate_decompressor *decompressor,
                            int *produced)
{
    size_t in = 0;
    size_t out = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress_ex(decompressor, slot->input, static_cast<size_t>(slot->inputLen), output,
                                         DB_INFLATE_SLOT_SIZE, &in, &out);
    *produced = static_cast<int>(out);
    return result == LIBDEFLATE_SUCCESS && static_cast<size_t>(slot->inputLen) - in < 4;
}

static void DB_FinishSlot(DBInflateSlot *slot)
{
    slot->busy.store(false);
    Sys_SetEvent(slot->done);
}

// Inflates the slot's block into output; false when it is no complete stream.
static bool DB_InflateInput(const DBInflateSlot *slot, uint8_t *output, libdeflate_decompressor *decompressor,
                            int *produced)
{
    *produced = 0;
    if (slot->inputLen == 0)
        return true;
    int bytes = 0;
    const bool ok = !slot->wrapped && decompressor ? DB_InflateWhole(slot, output, decompressor, &bytes)
                                                   : DB_InflateWrapped(slot, output, &bytes);
    *produced = ok ? bytes : 0;
    return ok;
}

static void DB_InflateSlot(DBInflateSlot *slot)
{
    int produced = 0;
    // The slot is this thread's until it is finished below.
    if (!slot->decompressor)
        slot->decompressor = libdeflate_alloc_decompressor();
    const bool ok = DB_InflateInput(slot, slot->output, slot->decompressor, &produced);
    slot->produced = produced;
    slot->failed.store(!ok);
    DB_FinishSlot(slot);
}

// The record of a block in flight. A worker may find a later block's record here: the block
// number it claims by tells them apart.
static DBInflateSlot *DB_BlockSlot(int64_t block)
{
    return s_blockSlots[block % DB_INFLATE_SLOTS].load();
}

// The record a worker no longer holds, false while one still inflates a block the loader copied.
// The event, not the flag: its lock orders the worker's use of the record before its next block.
static bool DB_IsSlotFree(DBInflateSlot *slot)
{
    if (slot->copied && Sys_IsEventSet(slot->done))
        slot->copied = false;
    return !slot->copied;
}

// A free record for the next block to schedule: the one that held the block DB_INFLATE_SLOTS
// before it, else a spare in its place; null when every candidate is still held by a worker.
static DBInflateSlot *DB_TakeSlotForNextBlock()
{
    std::atomic<DBInflateSlot *> &entry = s_blockSlots[g_load.blocksScheduled % DB_INFLATE_SLOTS];
    DBInflateSlot *slot = entry.load();
    if (DB_IsSlotFree(slot))
        return slot;
    for (DBInflateSlot &spare : s_slots) {
        if (!spare.inFlight && DB_IsSlotFree(&spare)) {
            slot->inFlight = false;
            spare.inFlight = true;
            entry.store(&spare);
            return &spare;
        }
    }
    return nullptr;
}

// Inflates the block unless another thread has claimed it or its slot has moved on to a later
// block; true when this thread inflated it.
static bool DB_InflateUnclaimedBlock(int64_t block)
{
    DBInflateSlot *slot = DB_BlockSlot(block);
    int32_t expected = static_cast<int32_t>(block);
    if (!slot->unclaimedBlock.compare_exchange_strong(expected, -1))
        return false;
    ZK_HAPPENS_AFTER(slot); // the scheduled block's record and input
    DB_InflateSlot(slot);
    return true;
}

static int DB_InflateWorker(jqBatch *batch)
{
    DBInflateCmd *cmd = static_cast<DBInflateCmd *>(Com_WorkerCmdBegin(batch, "DB_DecompressIOStream"));
    for (int32_t block = cmd->firstBlock; block < g_load.blocksOpen.load(); ++block)
        DB_InflateUnclaimedBlock(block);
    Com_WorkerCmdEnd(batch, cmd, true);
    return JQ_BATCH_DONE;
}

// Queues a worker job for every DB_INFLATE_BLOCKS_PER_JOB blocks scheduled since the last one; a
// shorter run waits for more blocks unless flush. Without worker threads the loading thread
// inflates every block itself when it needs it.
static void DB_QueueInflateJobs(bool flush)
{
    if (!DB_InflateOnWorkers())
        return;
    const int64_t perJob = DB_INFLATE_BLOCKS_PER_JOB;
    for (;;) {
        const int64_t unqueued = g_load.blocksScheduled - g_load.blocksQueued;
        if (unqueued <= 0 || (unqueued < perJob && !flush))
            return;
        const int64_t count = unqueued < perJob ? unqueued : perJob;
        const DBInflateCmd cmd = {static_cast<int32_t>(g_load.blocksQueued)};
        Com_AddWorkerCmd(&s_inflateCmdType, &cmd, nullptr);
        g_load.blocksQueued += count;
    }
}

static void DB_ScheduleReadyBlocks()
{
    while (g_load.blocksScheduled < g_load.blocksConsumed + DB_INFLATE_SLOTS) {
        int64_t lengthRel = g_load.compressData;
        // A length never straddles the ring's end: the file continues at the next ring pass.
        if (lengthRel % DB_RING_SIZE > DB_RING_SIZE - 4)
            lengthRel += DB_RING_SIZE - lengthRel % DB_RING_SIZE;
        if (DB_IsPastEnd(lengthRel, 4) || !DB_IsByteRangeLoaded(lengthRel, 4))
            return;
        int32_t length;
        DB_CopyFromRing(&length, lengthRel, 4);
        if (length < 0 || length >= 32768)
            DB_LoadCorrupt();
        const int64_t inputRel = lengthRel + 4;
        if (DB_IsPastEnd(inputRel, length))
            DB_LoadCorrupt();
        if (!DB_IsByteRangeLoaded(inputRel, length))
            return;
        DBInflateSlot *slot = DB_TakeSlotForNextBlock();
        if (!slot)
            return;
        DB_CopyFromRing(slot->input, inputRel, length);
        slot->inputLen = length;
        slot->wrapped = inputRel % DB_RING_SIZE + length > DB_RING_SIZE;
        slot->scheduled = true;
        slot->failed.store(false);
        Sys_ResetEvent(slot->done);
        slot->busy.store(true);
        ZK_HAPPENS_BEFORE(slot);
        slot->unclaimedBlock.store(static_cast<int32_t>(g_load.blocksScheduled));
        ++g_load.blocksScheduled;
        g_load.blocksOpen.store(static_cast<int32_t>(g_load.blocksScheduled));
        g_load.compressData = inputRel + length;
    }
}

static void DB_ScheduleBlocks()
{
    DB_ScheduleReadyBlocks();
    DB_QueueInflateJobs(false);
}

// True when no further block can ever arrive (the chain has ended).
static bool DB_ChainEnded()
{
    int64_t lengthRel = g_load.compressData;
    if (lengthRel % DB_RING_SIZE > DB_RING_SIZE - 4)
        lengthRel += DB_RING_SIZE - lengthRel % DB_RING_SIZE;
    return DB_IsPastEnd(lengthRel, 4);
}

static void DB_ScheduleInflate(bool advance)
{
    if (advance && g_load.blocksScheduled > g_load.blocksConsumed)
        ++g_load.blocksConsumed;
    DB_ScheduleBlocks();
    DB_UpdateReads();
    DB_ScheduleBlocks();
}

// Makes the block's bytes ready for the zone stream; false when it is no complete stream. A
// block that no worker has started is inflated here rather than waited for. While a worker has
// it, the later blocks nobody has started are inflated here; when the worker still has it then,
// it is inflated again into the loader's own copy: a worker that lost its processor would keep
// the load waiting for a whole time slice.
static bool DB_AwaitBlock(int64_t block)
{
    if (block >= g_load.blocksQueued) {
        // No job names it: the workers take the blocks after it, this thread takes it.
        g_load.blocksQueued = block + 1;
        DB_QueueInflateJobs(true);
    }
    DBInflateSlot *slot = DB_BlockSlot(block);
    slot->readPos = 0;
    if (!DB_InflateUnclaimedBlock(block)) {
        for (int64_t next = block + 1; next < g_load.blocksScheduled && slot->busy.load(); ++next)
            DB_InflateUnclaimedBlock(next);
        if (slot->busy.load()) {
            int produced = 0;
            const bool ok = DB_InflateInput(slot, s_loaderOutput, s_loaderDecompressor, &produced);
            slot->copied = true;
            slot->data = s_loaderOutput;
            slot->available = produced;
            return ok;
        }
    }
    // Also orders the slot's output before this thread reads it.
    Sys_WaitForSingleObject(slot->done);
    slot->data = slot->output;
    slot->available = slot->produced;
    return !slot->failed.load();
}

// Waits for one record that a worker still holds after the loader inflated its own copy of the
// block; false when there is none.
static bool DB_WaitCopiedSlot()
{
    for (DBInflateSlot &slot : s_slots) {
        if (slot.copied) {
            Sys_WaitForSingleObject(slot.done);
            slot.copied = false;
            return true;
        }
    }
    return false;
}

// Waits until the slot of the next block to consume holds inflated data.
static DBInflateSlot *DB_WaitInflateSlot()
{
    while (g_load.blocksScheduled <= g_load.blocksConsumed) {
        if (DB_ChainEnded())
            DB_LoadCorrupt(); // the zone stream wants more than the file holds
        // The next block lies in the read holding its length and the one after it.
        const int64_t read = g_load.compressData / DB_RING_QUARTER;
        const int64_t readsBefore = g_load.readCount;
        bool waited = false;
        for (int64_t r = read; r <= read + 1 && r < g_load.readCount; ++r) {
            if (s_quarters[r % 4].pending.load()) {
                DB_WaitReadQuarter(static_cast<int>(r % 4));
                waited = true;
            }
        }
        DB_UpdateReads();
        DB_ScheduleBlocks();
        if (g_load.blocksScheduled > g_load.blocksConsumed || waited || g_load.readCount != readsBefore)
            continue;
        // Every record may still be held by a worker whose block the loader inflated itself.
        if (DB_WaitCopiedSlot())
            continue;
        // Nothing left to wait for and nothing more to read: the data ends short.
        DB_LoadCorrupt();
    }
    DBInflateSlot *slot = DB_BlockSlot(g_load.blocksConsumed);
    if (slot->scheduled) {
        slot->scheduled = false;
        const bool ok = DB_AwaitBlock(g_load.blocksConsumed);
        if (!ok)
            DB_LoadCorrupt();
        DB_UpdateReads();
        DB_ScheduleBlocks();
    }
    return slot;
}

void DB_LoadXFileData(void *dst, int size)
{
    ASSERT(size > 0);
    uint8_t *out = static_cast<uint8_t *>(dst);
    while (size > 0) {
        DBInflateSlot *slot = DB_WaitInflateSlot();
        if (slot->readPos == 0)
            memset(slot->guard, 0, sizeof(slot->guard));
        const int left = slot->available - slot->readPos;
        const int n = left < size ? left : size;
        memcpy(out, slot->data + slot->readPos, static_cast<size_t>(n));
        slot->readPos += n;
        out += n;
        size -= n;
        if (slot->readPos == slot->available)
            DB_ScheduleInflate(true);
    }
}

int DB_LoadXFileStringBounded(char *dst, int maxBytes)
{
    int n = 0;
    while (n < maxBytes) {
        DBInflateSlot *slot = DB_WaitInflateSlot();
        if (slot->readPos == 0)
            memset(slot->guard, 0, sizeof(slot->guard));
        bool done = false;
        while (slot->readPos < slot->available && n < maxBytes) {
            const char c = static_cast<char>(slot->data[slot->readPos++]);
            dst[n++] = c;
            if (!c) {
                done = true;
                break;
            }
        }
        if (slot->readPos == slot->available)
            DB_ScheduleInflate(true);
        if (done)
            return n;
    }
    return -1;
}

int DB_LoadXFileString(char *dst)
{
    return DB_LoadXFileStringBounded(dst, 0x7FFFFFFF);
}

// Waits for the workers and the stream layer to let go of the ring and the slots. Blocks nobody
// has started are dropped; no inflate job outlives the load.
static void DB_FinishPendingWork()
{
    for (DBInflateSlot &slot : s_slots) {
        if (slot.unclaimedBlock.exchange(-1) >= 0)
            DB_FinishSlot(&slot);
        Sys_WaitForSingleObject(slot.done);
        slot.scheduled = false;
        slot.copied = false;
    }
    Com_WaitWorkerCmdsOfType(&s_inflateCmdType);
    for (DBQuarter &quarter : s_quarters)
        Sys_WaitForSingleObject(quarter.event);
}

static void DB_CloseXFile()
{
    for (DBQuarter &quarter : s_quarters)
        Sys_WaitForSingleObject(quarter.event);
    if (g_load.f != -1) {
        if (g_load.f >= 0 && g_load.f < MAX_FILE_IDS)
            s_fastFileSpans[g_load.f] = {};
        Stream_Close(g_load.f);
        g_load.f = -1;
    }
}

namespace {
// Leaves the ring, the slots and the file quiet when an error unwinds through a load.
struct DBLoadGuard {
    bool done = false;
    ~DBLoadGuard()
    {
        if (done)
            return;
        DB_FinishPendingWork();
        DB_CloseXFile();
    }
};
} // namespace

bool DB_LoadXFile(const char *filename, int f, XZoneMemory *zoneMem, void (*progressCallback)(), uint8_t *ioBuffer,
                  int allocType, int zoneFlags, int64_t endOffset)
{
    ASSERT(ioBuffer && !(reinterpret_cast<uintptr_t>(ioBuffer) & 3));
    ASSERT(f != -1 || !strcmp(filename, FFOTD_FAST_FILE_NAME));
    DB_InitReadEvents();
    g_load.f = f;
    g_load.filename = filename;
    g_load.zoneMem = zoneMem;
    g_load.zoneFlags = zoneFlags;
    g_load.progressCallback = progressCallback;
    g_load.allocType = allocType;
    g_load.ioBuffer = ioBuffer;
    g_load.readCount = 0;
    g_load.readStatus.store(READ_STATUS_IDLE);
    g_load.compressData = DB_FASTFILE_HEADER_SIZE;
    g_load.blocksScheduled = 0;
    g_load.blocksConsumed = 0;
    g_load.blocksQueued = 0;
    g_load.blocksOpen.store(0);
    memset(&g_load.assetList, 0, sizeof(g_load.assetList));
    for (DBQuarter &quarter : s_quarters) {
        quarter.pending.store(false);
        quarter.validBytes.store(0);
        quarter.readIndex = -1;
        Sys_SetEvent(quarter.event);
    }
    for (DBInflateSlot &slot : s_slots) {
        slot.scheduled = false;
        slot.inputLen = 0;
        slot.wrapped = false;
        slot.produced = 0;
        slot.data = slot.output;
        slot.available = 0;
        slot.readPos = 0;
        slot.copied = false;
        slot.inFlight = false;
        slot.busy.store(false);
        slot.unclaimedBlock.store(-1);
        slot.failed.store(false);
    }
    for (int i = 0; i < DB_INFLATE_SLOTS; ++i) {
        s_slots[i].inFlight = true;
        s_blockSlots[i].store(&s_slots[i]);
    }
    DBLoadGuard guard;

    g_load.readPos = f == -1 ? 0 : DB_GetFastFileOffset(f);
    g_load.startPos = g_load.readPos;
    const int64_t size = f == -1 ? LiveStorage_GetFFOTDSize() : DB_GetFastFileSize(f);
    g_load.fileEnd = g_load.startPos + size;
    if (endOffset && endOffset < size)
        g_load.fileEnd = g_load.startPos + endOffset;
    g_load.startTime = Sys_Milliseconds();
    g_load.waitTime = 0;

    for (int i = 0; i < 4; ++i)
        DB_CheckedReadData();
    DB_WaitReadQuarter(0);

    const char *error = DB_IsByteRangeLoaded(0, DB_FASTFILE_HEADER_SIZE) ? nullptr : "";
    if (!error)
        error = DB_ValidateFastFileHeader(ioBuffer, filename);
    else {
        static char message[512];
        snprintf(message, sizeof(message), "Fastfile for zone '%s' is corrupt or unreadable.", filename);
        error = message;
    }
    // The fast file of the day comes from online storage: a bad header skips it like any other
    // refused zone rather than ending the server.
    if (error && f == -1)
        DB_Drop("\x15" "Failed to validate FFOTD fastfile header: %s\n", error);
    if (error)
        DB_Drop("\x15%s", error);

    DB_ScheduleBlocks();
    XFile file;
    DB_LoadXFileData(&file, sizeof(file));

    if (s_progressEnabled && g_loadProgressIndex >= 0 &&
        static_cast<uint64_t>(size) + file.externalSize >= 0x100000) {
        const int reads = static_cast<int>((size + DB_RING_QUARTER - 1) / DB_RING_QUARTER);
        g_totalSize[g_loadProgressIndex].store(reads - g_loadedSize[g_loadProgressIndex].load());
        g_loadedSize[g_loadProgressIndex].store(0);
        s_externalTotal = static_cast<int>(file.externalSize) - s_externalCounter.load();
        s_externalCounter.store(0);
    }

    Com_Printf(CON_CHANNEL_FILES, "Loading fastfile '%s'\n", filename);
    DB_LoadXAssetList(&file, filename, zoneMem, allocType, zoneFlags, &g_load.assetList);
    --g_loadingZoneCount;
    DB_ClearPoolUsageCache();
    Com_Printf(CON_CHANNEL_FILES, "Loaded fastfile '%s' in %ims (%dms waiting)\n", filename,
               Sys_Milliseconds() - g_load.startTime, g_load.waitTime);

    if (zoneFlags & 8)
        s_codePostGfxLoaded = true;
    DB_FinishPendingWork();
    DB_CloseXFile();
    guard.done = true;

    const int soundStart = Sys_Milliseconds();
    Com_Printf(CON_CHANNEL_FILES, "Loading sounds for '%s'\n", filename);
    SND_WaitForZoneBankLoads();
    Com_Printf(CON_CHANNEL_FILES, "Loaded sounds for '%s' %d\n", filename, Sys_Milliseconds() - soundStart);
    return true;
}

// ---- progress ---------------------------------------------------------------------------------

float DB_GetLoadProgress()
{
    if (!s_progressEnabled || s_levelZoneCount <= 0)
        return 0.0f;
    const int n = s_levelZoneCount;
    if (g_totalSize[n - 1].load() > 0 && g_loadedSize[n - 1].load() >= g_totalSize[n - 1].load())
        return 1.0f;
    // A first zone under 1 MiB (or one whose header is still being read) has no size to count.
    const int total0 = g_totalSize[0].load();
    if (total0 <= 0)
        return 0.01f;
    const int loaded0 = g_loadedSize[0].load();
    float progress = static_cast<float>(loaded0 < total0 ? loaded0 : total0) * (0.89f - (n - 1) * 0.11f) / total0;
    for (int i = 1; i < n; ++i) {
        const int total = g_totalSize[i].load();
        const int loaded = g_loadedSize[i].load();
        if (total > 0)
            progress += static_cast<float>(loaded < total ? loaded : total) * 0.11f / total;
    }
    return progress + 0.01f;
}

void DB_SetLevelZoneCount(int count)
{
    ASSERT(count >= 0 && count <= PROGRESSBAR_MAX_FF_COUNT);
    s_levelZoneCount = count < 0 ? 0 : (count > PROGRESSBAR_MAX_FF_COUNT ? static_cast<int>(PROGRESSBAR_MAX_FF_COUNT) : count);
    g_loadProgressIndex = -1;
    s_progressEnabled = false;
}

void DB_BeginLoadProgress(bool enable)
{
    ++g_loadProgressIndex;
    if (g_loadProgressIndex >= s_levelZoneCount)
        g_loadProgressIndex = 0;
    if (g_loadProgressIndex == 0) {
        for (int i = 0; i < PROGRESSBAR_MAX_FF_COUNT; ++i) {
            g_totalSize[i].store(0);
            g_loadedSize[i].store(0);
        }
    }
    g_totalSize[g_loadProgressIndex].store(0);
    g_loadedSize[g_loadProgressIndex].store(0);
    s_progressEnabled = enable;
}

void DB_AddExternalLoadedBytes(int bytes)
{
    s_externalCounter.fetch_add(bytes);
}

bool DB_IsCodePostGfxLoaded()
{
    return s_codePostGfxLoaded;
}

void DB_ClearCodePostGfxLoaded()
{
    s_codePostGfxLoaded = false;
}

std::atomic<uint32_t> DB_LoadProgressCount;
std::atomic<int32_t> DB_ImageMemoryTotal;
