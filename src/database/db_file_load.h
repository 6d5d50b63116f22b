#pragma once
// The fast-file reader: a 12-byte header then a chain of raw-deflate blocks whose outputs,
// concatenated, are the zone stream. Reads of 128 KiB run ahead into a 512 KiB ring; up to 64
// blocks are scheduled at once, each copied out of the ring into its own record, inflated by
// job-queue workers (when they run) and by the loading thread, and the zone stream takes their
// output strictly in order. Spare records stand in for those a worker that lost its processor
// still holds, so that one slow worker does not hold up the load.
#include <atomic>
#include <cstdint>

struct XZoneMemory;
struct XAssetList;

enum : int {
    DB_RING_SIZE = 0x80000,
    DB_RING_QUARTER = 0x20000,
    DB_INFLATE_SLOTS = 64,
    DB_INFLATE_SLOT_RECORDS = 72,
    DB_INFLATE_BLOCKS_PER_JOB = 4,
    DB_INFLATE_SLOT_SIZE = 0x8000,
    DB_FASTFILE_VERSION = 147,
    DB_FASTFILE_HEADER_SIZE = 12,
    PROGRESSBAR_MAX_FF_COUNT = 3,
};

// Reads one fast file into the zone. f is an open stream-file id, or -1 for the in-memory fast
// file of the day (only under FFOTD_FAST_FILE_NAME). endOffset 0 reads to the end of the file.
bool DB_LoadXFile(const char *filename, int f, XZoneMemory *zoneMem, void (*progressCallback)(),
                  uint8_t *ioBuffer, int allocType, int zoneFlags, int64_t endOffset);
// The asset list of the last zone walked.
const XAssetList *DB_GetLoadedXAssetList();
// The file being read, for messages.
const char *DB_GetLoadingFileName();
// The stream-file id of a fast-file path, or -1.
int DB_OpenFastFile(const char *path);
// Null when the header at the ring's start is acceptable, else the message.
const char *DB_ValidateFastFileHeader(const uint8_t *header, const char *filename);
void DB_LoadXFileData(void *dst, int size);
// Copies up to and including the next 0 byte; n counts the terminator.
int DB_LoadXFileString(char *dst);
// The same, writing at most maxBytes; -1 when no terminator came within them.
int DB_LoadXFileStringBounded(char *dst, int maxBytes);

float DB_GetLoadProgress();
void DB_SetLevelZoneCount(int count);
void DB_BeginLoadProgress(bool enable);
void DB_AddExternalLoadedBytes(int bytes);
bool DB_IsCodePostGfxLoaded();
void DB_ClearCodePostGfxLoaded();
void DB_InitReadEvents();
// Releases the read events at quit, once no read is in flight; start-up creates them again.
void DB_ShutdownReadEvents();
// True when blocks inflate on job-queue workers: once the worker start-up has said they run
// (Com_SetWorkerJobsStarted), else inline.
bool DB_InflateOnWorkers();

// Counters the renderer's load hooks raise: the load progress (each created shader adds 10,000)
// and the image memory taken by images whose pixels load later.
extern std::atomic<uint32_t> DB_LoadProgressCount;
extern std::atomic<int32_t> DB_ImageMemoryTotal;
