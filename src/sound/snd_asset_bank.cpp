/*
 * Reads sound asset bank files in steps and answers lookups by asset id. For each file the caller
 * opens it, waits for readPending to clear, checks the header, requests the entry table, waits
 * again and checks the entries; then the bank's loaded list is built and its assets are pumped in
 * through a few read slots. The steps share g_sb, which holds the registered banks, one header
 * buffer, the entry pool and the asset queue. Read callbacks only set flags, and the polling side
 * does the rest. Lookups run under the sound-bank lock and copy their result out.
 */
#include "sound/snd_asset_bank.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "sound/snd_core.h"
#include "sound/snd_util.h"
#include "universal/assertive.h"
#include "universal/com_stream.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_shared.h"
#include "win32/win_threads.h"
#include "universal/com_zero_pages.h"

SndBankGlobals g_sb;

enum : int {
    // The index of the critical section that guards the bank slots during lookups and the loaded
    // lists while they change.
    CRITSECT_SOUND_BANK = 11,
    // The timing value given to Stream_Read for header and table reads; asset reads pass 0
    // instead.
    SND_READ_REQUIRED_MS = 1000,
    // The number of one-millisecond sleeps after which waiting for a cancelled read is given up,
    // so about five seconds or somewhat more.
    SND_ABANDON_WAIT_MS = 5000,
};

// Stream statuses of a read that ended.
static bool SND_ReadFailed(int kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 5;
}

// Kinds that are in neither list, such as 0 or 4, do not end a read: the callbacks then leave it
// marked as running.
static bool SND_ReadCompleted(int kind)
{
    return kind == 6 || kind == 7;
}

void SND_InitBankGlobals()
{
    // The mark is written after the clearing, which would wipe it. Both read callbacks check it,
    // so a write that strays over it is noticed at the next callback.
    Com_ZeroPages(&g_sb, sizeof(g_sb));
    g_sb.bankEntryMagic = SND_BANK_ENTRY_MAGIC;
}

static void SND_CheckPoolGuard()
{
    ASSERT((g_sb.bankEntryMagic == SND_BANK_ENTRY_MAGIC));
}

// The packed file record holds its header unaligned: fields are copied out.
static SndAssetBankHeader SND_FileHeader(const SndAssetBankFile *file)
{
    SndAssetBankHeader header;
    memcpy(&header, file->header, sizeof(header));
    return header;
}

// Copies out just the count, not the whole header, since lookups call this for each bank they
// pass.
static uint32_t SND_FileEntryCount(const SndAssetBankFile *file)
{
    uint32_t count;
    memcpy(&count, file->header + offsetof(SndAssetBankHeader, entryCount), sizeof(count));
    return count;
}

// An empty path is how the later steps recognise a file the bank does not name: they then succeed
// without reading anything.
static char *SND_FilePath(SndAssetBankFile *file)
{
    return reinterpret_cast<char *>(file) + offsetof(SndAssetBankFile, path);
}

// ---------------------------------------------------------------------------------------------
// Paths and checks
// ---------------------------------------------------------------------------------------------

static bool SND_FindInDevDirs(const char *fileName, char *path, int pathSize)
{
    const dvar_t *usedevdir = Dvar_FindVar("fs_usedevdir");
    if (!usedevdir || !Dvar_GetBool(usedevdir) || !FS_Initialized())
        return false;
    // The folder prefix takes 14 characters, so 16 extra bytes hold it in front of the longest
    // name that fits SND_BANK_PATH_SIZE.
    char relative[SND_BANK_PATH_SIZE + 16];
    snprintf(relative, sizeof(relative), "sound\\bank\\q7\\%s", fileName);
    char found[SND_BANK_PATH_SIZE] = {};
    // An existence check: only a directory of the search path fills in the path.
    if (FS_FOpenFileReadForThread(relative, nullptr, FS_THREAD_MAIN, found, sizeof(found)) < 0 || !found[0])
        return false;
    I_strlcpy(path, found, pathSize);
    return true;
}

// False means that no file is wanted, because the zone or the language is missing, and leaves the
// path empty. True says only that a path was made: outside the development folders the file's
// existence is not checked.
bool SND_AssetBankBuildPath(const char *zone, const char *language, bool streamed, char *path, int pathSize)
{
    ASSERT((pathSize > 4));
    path[0] = 0;
    if (!zone || !*zone || !language || !*language)
        return false;
    char fileName[SND_BANK_PATH_SIZE];
    // Zone "town" with language "en" gives "town.en.sabs" for the streamed file and "town.en.sabl"
    // for the loaded one.
    snprintf(fileName, sizeof(fileName), "%s.%s.%s", zone, language, streamed ? "sabs" : "sabl");
    // A copy in the development folders wins over the one beside the executable.
    if (SND_FindInDevDirs(fileName, path, pathSize))
        return true;
    I_strlcpy(path, Sys_GetExeDirectory(), pathSize);
    I_strncat(path, pathSize, "\\sound\\");
    I_strncat(path, pathSize, fileName);
    return true;
}

// The text needs 33 bytes: two digits for each of the 16 bytes and a terminator. Each step writes
// two digits and a terminator, which the next step overwrites; byte 10 comes out as "0a".
static void SND_ChecksumText(const uint8_t *checksum, char *text)
{
    for (int i = 0; i < 16; ++i)
        snprintf(text + i * 2, 3, "%02x", checksum[i]);
}

// Refuses an entry table that would reach past the end of the file.
static bool SND_EntryTableFits(const SndAssetBankHeader *header, uint64_t size)
{
    // The product is taken in 64 bits, and the offset is compared before it is subtracted, so
    // neither can wrap. In a file of 1000 bytes with the table at 900, five entries of 20 bytes
    // fit and six do not.
    const uint64_t tableBytes = static_cast<uint64_t>(header->entryCount) * sizeof(SndAssetBankEntry);
    return header->entryOffset <= size && tableBytes <= size - header->entryOffset;
}

// An actualSize of 0 means the real size is unknown: the checks against it are skipped and the
// table is measured against the header's own fileSize. A null expectedChecksum skips the checksum
// comparison.
bool SND_AssetBankValidateHeader(const char *path, const SndAssetBankHeader *header, uint64_t actualSize,
                                 const uint8_t *expectedChecksum)
{
    // Checked ahead of the general magic test, so that a half-written file gets its own message
    // and is not reported as corrupt.
    if (header->magic == SND_ASSET_BANK_INCOMPLETE) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' was written incompletely.\n", path);
        return false;
    }
    if (header->magic != SND_ASSET_BANK_MAGIC) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had bad magic (corrupt).\n", path);
        return false;
    }
    if (header->version != SND_ASSET_BANK_VERSION) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had bad version %d should be %d.\n", path,
                       static_cast<int>(header->version), SND_ASSET_BANK_VERSION);
        return false;
    }
    // The table is read straight into an array of SndAssetBankEntry, so any other entry size would
    // shift every entry after the first.
    if (header->entrySize != sizeof(SndAssetBankEntry)) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had bad entry size.\n", path);
        return false;
    }
    if (actualSize) {
        if (header->fileSize != actualSize) {
            Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' was truncated.\n", path);
            return false;
        }
        // An offset of 0 would put the table on top of the header, so it is accepted only for a
        // file without entries.
        if (header->entryCount && (!header->entryOffset || header->entryOffset > actualSize)) {
            Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had invalid layout offset. ofs %d siz %d\n",
                           path, static_cast<int>(static_cast<uint32_t>(header->entryOffset)),
                           static_cast<int>(static_cast<uint32_t>(actualSize)));
            return false;
        }
        if (header->checksumOffset > actualSize) {
            Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had invalid checksum offset.\n", path);
            return false;
        }
    }
    if (header->entryCount && !SND_EntryTableFits(header, actualSize ? actualSize : header->fileSize)) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had an entry table past its end.\n", path);
        return false;
    }
    // Compares the checksum stored in the header with the one the caller expects, which tells a
    // file from another build apart from the one this bank was linked with.
    if (expectedChecksum && memcmp(expectedChecksum, header->checksum, sizeof(header->checksum)) != 0) {
        char link[33];
        char game[33];
        SND_ChecksumText(expectedChecksum, link);
        SND_ChecksumText(header->checksum, game);
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' did not match link time checksum.\n", path);
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR:   link checksum: %s\n", link);
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR:   game checksum: %s\n", game);
        return false;
    }
    return true;
}

bool SND_AssetBankValidateEntry(const char *path, const SndAssetBankHeader *header, const SndAssetBankEntry *entry)
{
    // Id 0 stands for "no asset" in the lookups, so an entry with that id could never be found.
    if (!entry->id) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had an invalid entry id.\n", path);
        return false;
    }
    // The header takes up part of the file, so an asset as large as the whole file cannot be
    // right; an empty one is refused as well.
    if (!entry->size || entry->size >= header->fileSize) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had an invalid entry size.\n", path);
        return false;
    }
    // The data must lie inside the file: offset and size are added in 64 bits.
    if (!entry->offset || entry->offset >= header->fileSize ||
        static_cast<uint64_t>(entry->offset) + entry->size > header->fileSize) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Sound asset bank '%s' had an invalid entry offset.\n", path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The entry pool
// ---------------------------------------------------------------------------------------------

int SND_AssetBankAllocEntries(const char *path, uint32_t entryCount)
{
    // The pool keeps no free list. A new table goes behind the highest end among the tables that
    // registered banks hold, so a gap lower down stays unused until the tables above it are gone.
    uint32_t start = 0;
    for (uint32_t b = 0; b < g_sb.bankCount; ++b) {
        for (const SndAssetBankFile *file : {&g_sb.banks[b]->streamAssetBank, &g_sb.banks[b]->loadAssetBank}) {
            const int32_t poolIndex = file->entryPoolIndex;
            // Only tables with both fields set count as taken. The caller must therefore set
            // entryPoolIndex and entriesRead before the next allocation, or the same range is
            // handed out again.
            if (!file->entriesRead || poolIndex < 0)
                continue;
            const uint32_t end = static_cast<uint32_t>(poolIndex) + SND_FileEntryCount(file);
            start = std::max(start, end);
        }
    }
    // Tables start on a 64-byte boundary: 16 entries of 20 bytes.
    start = (start + 15u) & ~15u;
    // An end at 100 has been rounded up to 112, which is 2240 bytes or 35 blocks of 64. Testing
    // start first keeps the subtraction from wrapping.
    if (start > SND_ENTRY_POOL_SIZE || entryCount > SND_ENTRY_POOL_SIZE - start) {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: not enough stream bank entries to load bank %s\n", path);
        return -1;
    }
    return static_cast<int>(start);
}

// A binary search, so the table must be in ascending id order; SND_AssetBankCheckEntries and
// SND_AssetBankBuildLoadedList sort for this reason. On a miss, found is left unwritten.
static bool SND_FindInTable(const SndAssetBankEntry *entries, uint32_t count, uint32_t id,
                            const SndAssetBankEntry **found)
{
    ASSERT((id != 0));
    int lo = 0;
    // An empty table gives hi = -1 and the loop does not run. Looking for 30 in 10, 20, 30, 40
    // tries index 1 first, moves lo to 2 and hits there.
    int hi = static_cast<int>(count) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (entries[mid].id < id) {
            lo = mid + 1;
        } else if (entries[mid].id > id) {
            hi = mid - 1;
        } else {
            *found = &entries[mid];
            return true;
        }
    }
    return false;
}

// Walks the registered banks in slot order under the sound-bank lock until find(bank) holds.
template <class Fn> static bool SND_FindInBankSlots(uint32_t id, Fn find)
{
    // Aliases without an asset carry id 0; they are answered without taking the lock.
    if (!id)
        return false;
    bool found = false;
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    // Runs over all slots and skips the null ones. The first bank that has the asset wins, so slot
    // order decides when several banks hold the same id.
    for (uint32_t b = 0; b < SND_BANK_MAX && !found; ++b) {
        if (const SndBankAsset *bank = g_sb.banks[b])
            found = find(bank);
    }
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    return found;
}

// The entry is copied while the lock is held, so the caller keeps no pointer into the pool. Its
// offset counts from the start of the file behind the returned handle. On a miss, neither output
// is written.
bool SND_AssetBankFindEntry(uint32_t id, bool streamed, SndAssetBankEntry *entry, int *handle)
{
    const SndProfileScope profile("SND_AssetBankFindEntry");
    return SND_FindInBankSlots(id, [&](const SndBankAsset *bank) {
        const SndAssetBankFile *file = streamed ? &bank->streamAssetBank : &bank->loadAssetBank;
        const uint32_t count = SND_FileEntryCount(file);
        const SndAssetBankEntry *hit;
        // indicesLoaded is set only after the table has been checked and sorted, so a table still
        // being read is passed over.
        if (!file->indicesLoaded || !count || file->entryPoolIndex < 0 ||
            !SND_FindInTable(&g_sb.entryPool[file->entryPoolIndex], count, id, &hit))
            return false;
        *entry = *hit;
        *handle = file->handle;
        return true;
    });
}

bool SND_AssetBankFindStreamedEntry(uint32_t id, SndAssetBankEntry *entry, int *handle)
{
    return SND_AssetBankFindEntry(id, true, entry, handle);
}

// Until a bank has listed its loaded assets, its entry block holds only what the fast file gave.
static bool SND_LoadedListBuilt(const SndBankAsset *bank)
{
    return (bank->state == SND_BANK_LOADING_ASSETS || bank->state == SND_BANK_LOADED) &&
           bank->loadedAssets.entryCount && bank->loadedAssets.entries;
}

// Here the entry's offset counts from the start of the bank's data block, not of the file. The
// data pointer refers to the bank's own memory and is good only as long as that memory is.
bool SND_AssetBankFindLoaded(uint32_t id, SndAssetBankEntry *entry, const uint8_t **data)
{
    const SndProfileScope profile("SND_AssetBankFindLoaded");
    return SND_FindInBankSlots(id, [&](const SndBankAsset *bank) {
        const SndAssetBankEntry *hit;
        // An asset that is listed but not yet read has the offset SND_ENTRY_UNUSED. It counts as a
        // miss, and the search goes on to the next bank.
        if (!SND_LoadedListBuilt(bank) ||
            !SND_FindInTable(bank->loadedAssets.entries, bank->loadedAssets.entryCount, id, &hit) ||
            hit->offset == SND_ENTRY_UNUSED)
            return false;
        *entry = *hit;
        *data = bank->loadedAssets.data + hit->offset;
        return true;
    });
}

uint32_t SND_AssetBankEntryRate(const SndAssetBankEntry *entry)
{
    static const uint32_t rates[] = {8000, 12000, 16000, 24000, 32000, 44100, 48000, 96000, 192000};
    // Index 6 gives 48000; an index of 9 or more gives 0, which callers have to treat as "no rate"
    // before they divide by it.
    return entry->frameRateIndex < sizeof(rates) / sizeof(rates[0]) ? rates[entry->frameRateIndex] : 0;
}

// 64-bit, so that long assets do not wrap; no length without a rate.
uint32_t SND_AssetBankEntryLengthMs(const SndAssetBankEntry *entry)
{
    const uint32_t rate = SND_AssetBankEntryRate(entry);
    if (!rate)
        return 0;
    // 96000 frames at 48000 give 2000 ms. In 32 bits the product would wrap beyond 4294967 frames,
    // about 89 seconds at that rate.
    return static_cast<uint32_t>(static_cast<uint64_t>(entry->frameCount) * 1000u / rate);
}

uint32_t SND_AssetBankEntryFrameCount(const SndAssetBankEntry *entry)
{
    return entry->frameCount;
}

uint32_t SND_AssetBankEntryChannelCount(const SndAssetBankEntry *entry)
{
    return entry->channelCount;
}

bool SND_AssetBankEntryLooping(const SndAssetBankEntry *entry)
{
    return entry->looping != 0;
}

// ---------------------------------------------------------------------------------------------
// Header and entry-table reads of the bank state machine
// ---------------------------------------------------------------------------------------------

static void SND_BankReadCallback(int, int kind, unsigned int, void *userData)
{
    SndBankAsset *bank = static_cast<SndBankAsset *>(userData);
    // The error flag is stored before readPending is cleared, so whoever sees the read ended also
    // sees whether it failed.
    if (SND_ReadFailed(kind)) {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: sound read failed\n");
        std::atomic_ref<uint8_t>(bank->readError).store(1);
    }
    // A failed read ends too: the bank is not left waiting for it.
    if (SND_ReadFailed(kind) || SND_ReadCompleted(kind))
        std::atomic_ref<uint8_t>(bank->readPending).store(0);
    SND_CheckPoolGuard();
}

static bool SND_RequestBankRead(SndBankAsset *bank, int handle, uint64_t offset, uint32_t size, void *destination)
{
    // Set before the request, because the callback may run before Stream_Read returns. Set
    // afterwards, it could overwrite the callback's 0 and leave the bank waiting for ever.
    std::atomic_ref<uint8_t>(bank->readPending).store(1);
    int requestId = -1;
    // Stream_Read is given a 32-bit offset, so a larger one is refused here and not cut short. A
    // refusal has no callback to wait for, which is why the flag is taken back by hand.
    if (offset > UINT32_MAX ||
        !Stream_Read(handle, static_cast<uint32_t>(offset), size, destination, SND_READ_REQUIRED_MS,
                     SND_BankReadCallback, bank, &requestId)) {
        std::atomic_ref<uint8_t>(bank->readPending).store(0);
        return false;
    }
    // Kept so that SND_AssetBankAbandonReads can cancel the read.
    bank->streamRequestId = static_cast<uint32_t>(requestId);
    return true;
}

// True means either that the header read is under way or that the bank names no such file, in
// which case nothing is pending. False means the open or the read was refused; a handle already
// opened stays in the record for SND_AssetBankCloseFile.
bool SND_AssetBankOpenFile(SndBankAsset *bank, SndAssetBankFile *file, bool streamed)
{
    const char *zone;
    const char *language;
    // The pointers are copied out bytewise because the packed record may hold them unaligned.
    memcpy(&zone, reinterpret_cast<const uint8_t *>(file) + offsetof(SndAssetBankFile, zone), sizeof(zone));
    memcpy(&language, reinterpret_cast<const uint8_t *>(file) + offsetof(SndAssetBankFile, language),
           sizeof(language));
    // A file the bank does not name has no header: it passes with no entries.
    memset(file->header, 0, sizeof(file->header));
    if (!SND_AssetBankBuildPath(zone, language, streamed, SND_FilePath(file), SND_BANK_PATH_SIZE)) {
        Com_Printf(CON_CHANNEL_SOUND, "SOUND not loading %s.%s as the linker doesn't want us to\n", bank->name,
                   streamed ? "sabs" : "sabl");
        file->handle = -1;
        return true;
    }
    file->handle = Stream_Open(SND_FilePath(file), 0);
    if (file->handle < 0)
        return false;
    // Cleared so that a read bringing too little cannot leave an earlier file's header to be
    // checked. All files share this buffer, so the next header read must wait until
    // SND_AssetBankCheckHeader has copied this one.
    memset(g_sb.headerBuffer, 0, sizeof(g_sb.headerBuffer));
    return SND_RequestBankRead(bank, file->handle, 0, SND_ASSET_BANK_HEADER_SIZE, g_sb.headerBuffer);
}

// To be called once the header read has ended. It moves the header from the shared buffer into the
// file's own record, where the later steps and the lookups read it.
bool SND_AssetBankCheckHeader(SndAssetBankFile *file)
{
    const char *path = SND_FilePath(file);
    if (!path[0])
        return true;
    memcpy(file->header, g_sb.headerBuffer, sizeof(file->header));
    const SndAssetBankHeader header = SND_FileHeader(file);
    const uint64_t actualSize = static_cast<uint32_t>(Stream_GetFileSize(file->handle));
    if (!SND_AssetBankValidateHeader(path, &header, actualSize, file->checksum)) {
        Com_Printf(CON_CHANNEL_SOUND, "SOUND ERROR: invalid header %s\n", path);
        return false;
    }
    char checksum[33];
    SND_ChecksumText(file->checksum, checksum);
    Com_Printf(CON_CHANNEL_SOUND, "SOUND Header load success for %s : %s\n", path, checksum);
    return true;
}

bool SND_AssetBankRequestEntries(SndBankAsset *bank, SndAssetBankFile *file)
{
    const char *path = SND_FilePath(file);
    const SndAssetBankHeader header = SND_FileHeader(file);
    // Set first, so that a file without entries, or one refused below, has no place in the pool
    // and lookups pass it over.
    file->entryPoolIndex = -1;
    if (!path[0] || !header.entryCount)
        return true;
    const int start = SND_AssetBankAllocEntries(path, header.entryCount);
    if (start < 0) {
        Com_Printf(CON_CHANNEL_SOUND, "SOUND ERROR: unable to allocate sound bank entries for %s\n", path);
        return false;
    }
    // Both fields are set before the read is issued: from here on the range counts as taken for
    // SND_AssetBankAllocEntries.
    file->entryPoolIndex = start;
    file->entriesRead = 1;
    const uint32_t bytes = header.entrySize * header.entryCount;
    // Rounds the length up to a multiple of SND_ASSET_BANK_HEADER_SIZE, which works only while
    // that constant is a power of two. An exact multiple stays as it is; one byte more goes up to
    // the next.
    const uint32_t rounded = (bytes + SND_ASSET_BANK_HEADER_SIZE - 1) & ~(SND_ASSET_BANK_HEADER_SIZE - 1);
    return SND_RequestBankRead(bank, file->handle, header.entryOffset, rounded, &g_sb.entryPool[start]);
}

// To be called once the table read has ended. One bad entry refuses the whole file, and
// indicesLoaded then stays unset, so lookups do not see the table.
bool SND_AssetBankCheckEntries(SndAssetBankFile *file)
{
    const char *path = SND_FilePath(file);
    const SndAssetBankHeader header = SND_FileHeader(file);
    if (path[0] && header.entryCount) {
        SndAssetBankEntry *entries = &g_sb.entryPool[file->entryPoolIndex];
        for (uint32_t i = 0; i < header.entryCount; ++i) {
            if (!SND_AssetBankValidateEntry(path, &header, &entries[i])) {
                Com_Printf(CON_CHANNEL_SOUND, "SOUND ERROR: invalid entry in sound bank %s\n", path);
                return false;
            }
        }
        // The file's own order is not relied on: lookups search by halves and need ascending ids.
        std::sort(entries, entries + header.entryCount,
                  [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id < b.id; });
    }
    // Set last, as it opens the table to lookups. A file without entries is marked too, and is
    // passed over by its count of 0.
    file->indicesLoaded = 1;
    return true;
}

// May be called again on a closed file, since the handle is then -1. Clearing indicesLoaded keeps
// lookups from giving out the closed handle.
void SND_AssetBankCloseFile(SndAssetBankFile *file)
{
    if (file->handle >= 0)
        Stream_Close(file->handle);
    file->handle = -1;
    file->indicesLoaded = 0;
}

// Waits (bounded) until a read the stream thread may still be doing has ended.
template <class Pred> static void SND_WaitForRead(int requestId, Pred stillReading)
{
    // A read counts as ended only when its callback has changed the flag the predicate looks at,
    // so that flag is polled after the cancel.
    if (!stillReading())
        return;
    Stream_Cancel(requestId, true);
    for (int waited = 0; stillReading() && waited < SND_ABANDON_WAIT_MS; ++waited)
        Sys_Sleep(1);
}

// To be called before the bank's memory goes away, as running reads write into it. It ends the
// header or table read first, then the bank's asset reads, then takes its waiting records out of
// the queue.
void SND_AssetBankAbandonReads(SndBankAsset *bank)
{
    SND_WaitForRead(static_cast<int>(bank->streamRequestId),
                    [bank] { return std::atomic_ref<uint8_t>(bank->readPending).load() != 0; });
    for (SndAssetToLoad &slot : g_sb.readSlots) {
        if (slot.bank != bank)
            continue;
        SND_WaitForRead(slot.streamRequestId, [&slot] {
            return std::atomic_ref<int32_t>(slot.state).load() == SND_ASSET_READ_READING;
        });
        memset(&slot, 0, sizeof(slot));
    }
    // Records not yet started are marked finished, so SND_StartAssetRead does not pick them up for
    // a bank that is going away.
    for (uint32_t i = 0; i < g_sb.assetLoadIndex; ++i) {
        if (g_sb.assetLoadQueue[i].bank == bank)
            g_sb.assetLoadQueue[i].state = SND_ASSET_READ_FINISHED;
    }
}

// ---------------------------------------------------------------------------------------------
// Loaded assets
// ---------------------------------------------------------------------------------------------

// A bank whose list is built holds the asset, loaded or still reading: it is read once.
static bool SND_AnyBankListsAsset(uint32_t id)
{
    const SndAssetBankEntry *hit;
    for (const SndBankAsset *bank : g_sb.banks) {
        if (bank && SND_LoadedListBuilt(bank) &&
            SND_FindInTable(bank->loadedAssets.entries, bank->loadedAssets.entryCount, id, &hit))
            return true;
    }
    return false;
}

// A plain scan, because the list is still being filled in alias order and is sorted only at the
// end of SND_AssetBankBuildLoadedList.
static bool SND_LoadedListHas(const SndAssetBankEntry *entries, uint32_t count, uint32_t id)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].id == id)
            return true;
    }
    return false;
}

static void SND_QueueAssetRead(SndBankAsset *bank, int handle, const SndAssetBankEntry &entry, uint32_t dataOffset)
{
    // The caller has already made sure that the queue has room. The record takes the position in
    // the file from the entry and the place in memory from dataOffset.
    SndAssetToLoad &record = g_sb.assetLoadQueue[g_sb.assetLoadIndex++];
    record = {};
    record.handle = handle;
    record.fileOffset = entry.offset;
    record.size = entry.size;
    record.destination = bank->loadedAssets.data + dataOffset;
    record.dataOffset = dataOffset;
    record.state = SND_ASSET_READ_QUEUED;
    record.id = entry.id;
    record.bank = bank;
    record.streamRequestId = -1;
    // Sorting moves records and a slot works on a copy, so the serial is what leads from a slot
    // back to its record.
    record.serial = g_sb.assetLoadSerial++;
}

// The asset the alias needs in this bank's memory; false when it is skipped.
static bool SND_AddLoadedAsset(SndBankAsset *bank, const SndAlias *alias, uint32_t capacity, uint32_t dataCapacity,
                               uint32_t *count, uint32_t *dataOffset)
{
    SndLoadedAssets *assets = &bank->loadedAssets;
    SndAssetBankEntry entry;
    const uint8_t *data;
    (void)data;
    // Several aliases often share an asset. It is skipped if another bank's list has it, or if an
    // earlier alias already put it in this one.
    if (SND_AnyBankListsAsset(alias->assetId) || SND_LoadedListHas(assets->entries, *count, alias->assetId))
        return false;
    int handle;
    if (!SND_AssetBankFindEntry(alias->assetId, false, &entry, &handle)) {
        Com_Printf(CON_CHANNEL_SOUND, "missing loaded sound asset %s\n",
                   alias->assetFileName ? alias->assetFileName : "");
        return false;
    }
    // The capacities are the counts the bank came with. Going past them would write outside its
    // entry block, so the asset is left out and the rest goes on.
    if (*count >= capacity || g_sb.assetLoadIndex >= SND_ASSET_QUEUE_SIZE) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND runtime entry count mismatch\n");
        return false;
    }
    if (static_cast<uint64_t>(*dataOffset) + entry.size > dataCapacity) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND runtime data size mismatch\n");
        return false;
    }
    // Queued from the untouched entry, whose offset still gives the place in the file. Assets are
    // packed without gaps: sizes 1000 and 500 go to 0 and 1000, and the next one to 1500.
    SND_QueueAssetRead(bank, handle, entry, *dataOffset);
    // Found by lookups only once its bytes have arrived.
    assets->entries[*count] = entry;
    assets->entries[*count].offset = SND_ENTRY_UNUSED;
    ++*count;
    *dataOffset += entry.size;
    return true;
}

// Run once per bank, after its loaded file's entries are checked: entryCount and dataSize come in
// as capacities and are replaced by what was really used.
void SND_AssetBankBuildLoadedList(SndBankAsset *bank)
{
    SndLoadedAssets *assets = &bank->loadedAssets;
    // A bank without an entry or data block gets capacity 0, so no asset is added to its list.
    const uint32_t capacity = assets->entries ? assets->entryCount : 0;
    const uint32_t dataCapacity = assets->data ? assets->dataSize : 0;
    uint32_t count = 0;
    uint32_t dataOffset = 0;
    for (uint32_t l = 0; l < bank->aliasCount; ++l) {
        const SndAliasList *list = &bank->alias[l];
        for (int32_t v = 0; list->head && v < list->count; ++v) {
            const SndAlias *alias = &list->head[v];
            const uint32_t storage = SND_AliasStorage(alias);
            // Streamed and primed assets are not held in the bank's memory, so they get no entry
            // here.
            if (!alias->assetId || storage == SND_STORAGE_STREAMED || storage == SND_STORAGE_PRIMED)
                continue;
            SND_AddLoadedAsset(bank, alias, capacity, dataCapacity, &count, &dataOffset);
        }
    }
    // Other threads may search this list, so the new count and the sorted order appear together
    // under the lock.
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    assets->loadedCount = 0;
    assets->entryCount = count;
    assets->dataSize = dataOffset;
    std::sort(assets->entries, assets->entries + count,
              [](const SndAssetBankEntry &a, const SndAssetBankEntry &b) { return a.id < b.id; });
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    // Within one state, reads go file by file and forward through each: handle 3 at 900, handle 3
    // at 100 and handle 2 at 500 become 2 at 500, 3 at 100, 3 at 900. Reads already running are
    // not disturbed, since their slots hold copies.
    std::sort(g_sb.assetLoadQueue, g_sb.assetLoadQueue + g_sb.assetLoadIndex,
              [](const SndAssetToLoad &a, const SndAssetToLoad &b) {
                  if (a.state != b.state)
                      return a.state > b.state;
                  if (a.handle != b.handle)
                      return a.handle < b.handle;
                  return a.fileOffset < b.fileOffset;
              });
}

static void SND_AssetReadCallback(int, int kind, unsigned int bytes, void *userData)
{
    SndAssetToLoad *slot = static_cast<SndAssetToLoad *>(userData);
    // Bytes short of the asset leave it unloaded as a failed read does.
    const bool failed = SND_ReadFailed(kind) || (kind == 6 && bytes != slot->size);
    if (SND_ReadFailed(kind))
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: sound read failed\n");
    if (failed || SND_ReadCompleted(kind)) {
        // Written before the state, because the pump looks at readFailed as soon as it sees
        // SND_ASSET_READ_DONE.
        slot->readFailed = failed ? 1 : 0;
        std::atomic_ref<int32_t>(slot->state).store(SND_ASSET_READ_DONE);
    }
    SND_CheckPoolGuard();
}

// Runs from the pump, not from the callback, so the list and the queue are changed on the polling
// side only.
static void SND_FinishAssetRead(SndAssetToLoad *slot)
{
    SndLoadedAssets *assets = &slot->bank->loadedAssets;
    // After a failed read the offset stays SND_ENTRY_UNUSED and lookups keep missing the asset.
    if (!slot->readFailed) {
        Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
        // Searched by id because the list was sorted after the read was queued, so the entry's
        // first position no longer holds.
        for (uint32_t i = 0; i < assets->entryCount; ++i) {
            if (assets->entries[i].id == slot->id)
                assets->entries[i].offset = slot->dataOffset;
        }
        Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    }
    for (uint32_t i = 0; i < g_sb.assetLoadIndex; ++i) {
        if (g_sb.assetLoadQueue[i].serial == slot->serial)
            g_sb.assetLoadQueue[i].state = SND_ASSET_READ_FINISHED;
    }
    // Counts failed reads as well, so that one bad asset does not keep the count from reaching
    // entryCount.
    if (static_cast<uint32_t>(assets->loadedCount) < assets->entryCount)
        ++assets->loadedCount;
    memset(slot, 0, sizeof(*slot));
}

// Takes the first queued record in the sorted order; if there is none, the slot is left as it was.
static void SND_StartAssetRead(SndAssetToLoad *slot)
{
    for (uint32_t i = 0; i < g_sb.assetLoadIndex; ++i) {
        SndAssetToLoad &record = g_sb.assetLoadQueue[i];
        if (record.state != SND_ASSET_READ_QUEUED)
            continue;
        // Changed before the copy, so that record and slot both say "reading" before the request
        // goes out and a quick callback can set the slot to done.
        record.state = SND_ASSET_READ_READING;
        *slot = record;
        int requestId = -1;
        if (!Stream_Read(slot->handle, slot->fileOffset, slot->size, slot->destination, 0, SND_AssetReadCallback,
                         slot, &requestId)) {
            // A refused read gets no callback, so the slot is marked done here and the next pump
            // finishes it as a failed one.
            slot->readFailed = 1;
            slot->state = SND_ASSET_READ_DONE;
        }
        slot->streamRequestId = requestId;
        return;
    }
}

// Called again and again until it returns false. A slot is finished in one call and refilled in a
// later one, so a single asset takes at least three calls: start, finish, and one that finds
// nothing left.
bool SND_AssetBankPumpReads()
{
    bool busy = false;
    for (SndAssetToLoad &slot : g_sb.readSlots) {
        const int32_t state = std::atomic_ref<int32_t>(slot.state).load();
        if (state == SND_ASSET_READ_READING) {
            busy = true;
        } else if (state == SND_ASSET_READ_DONE) {
            SND_FinishAssetRead(&slot);
            busy = true;
        } else {
            SND_StartAssetRead(&slot);
            // An idle slot counts as busy only if it has just been given a record.
            busy = busy || std::atomic_ref<int32_t>(slot.state).load() != SND_ASSET_READ_FINISHED;
        }
    }
    if (!busy) {
        // Reset only when all slots are idle: restarted earlier, a new record could get the serial
        // of a read still running and be marked finished in its place.
        g_sb.assetLoadIndex = 0;
        g_sb.assetLoadSerial = 0;
    }
    return busy;
}
