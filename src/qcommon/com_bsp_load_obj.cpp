/*
 * Keeps at most one BSP image in comBspGlob and hands out its lumps as pointers into it. Both
 * loaders fill a zone block and pass it to Com_SetLoadedBsp, which checks the header before the
 * global takes the block over. A lookup then goes through the fixed table or the chunk directory,
 * and a lump's bounds are checked when it is fetched. Com_LoadLump reads from the map's file when
 * no image is loaded; its lump must go back through Com_UnloadLump before a BSP is loaded or
 * unloaded. Com_SaveLump builds a new directory over the image, replaces the file and then drops
 * the image.
 */
#include "qcommon/com_bsp_load_obj.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qcommon/com_error.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/crc.h"
#include "universal/com_hunk.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

// The lump type starts at -1 because 0 is a real lump id (LUMP_MATERIALS).
ComBspGlob comBspGlob = {{}, nullptr, 0, 0, -1, nullptr};

namespace {

// Entries of the old layout's lump table, by the last version that has that many.
struct BspLumpTableRow {
    uint32_t lastVersion;
    uint32_t entries;
};

// Rows must stay in ascending order of lastVersion, since the first row that reaches the version
// wins: version 10 passes 7 and 8, stops at 12 and gets 43 entries.
const BspLumpTableRow s_lumpTableRows[] = {
    {7, 41},
    {8, 42},
    {12, 43},
    {15, 44},
    {17, 46},
    {18, 47},
};

// Where a lump's data lie in the file; the offset may lie past the end of a malformed file.
struct BspLumpSpan {
    // 64 bits wide because in the chunk layout it is a sum of lengths from the file, which could
    // wrap in 32.
    uint64_t offset;
    uint32_t length;
};

// The zone block of a file image until it is handed over.
struct BspImageBlock {
    // Owned by this object until Release; a block still held when the scope ends is freed.
    void *data = nullptr;
    ~BspImageBlock()
    {
        if (data)
            Z_Free(data, TRACK_MISC);
    }
    void *Release()
    {
        void *image = data;
        data = nullptr;
        return image;
    }
};

struct BspFileCloser {
    fileHandle_t f;
    ~BspFileCloser() { FS_FCloseFile(f); }
};

} // namespace

uint32_t Com_BspLumpTableSize(uint32_t version)
{
    for (const BspLumpTableRow &row : s_lumpTableRows) {
        if (version <= row.lastVersion)
            return row.entries;
    }
    ASSERT_MSG(false, "version %u has no lump table", version);
    return 0;
}

static bool Com_IsBspVersionSupported(uint32_t version)
{
    return version >= OLDEST_BSP_VERSION && version <= BSP_VERSION;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Widening first lets a length of
// 0xFFFFFFFF round to 0x100000000 instead of wrapping to 0.
static uint64_t Com_PaddedChunkLength(uint32_t length)
{
    return (static_cast<uint64_t>(length) + 3) & ~static_cast<uint64_t>(3);
}

// Ident, version, and a header that holds its whole lump table or chunk directory.
static bool Com_IsBspHeaderValid(const uint8_t *image, uint32_t size)
{
    if (size < 8)
        return false;
    BspHeader header = {};
    // A file of 8 to 11 bytes gives only ident and version; chunkCount then stays 0 and nothing is
    // read past the image.
    std::memcpy(&header, image, size < sizeof(header) ? 8 : sizeof(header));
    if (header.ident != BSP_IDENT || !Com_IsBspVersionSupported(header.version))
        return false;
    // Version 18 has 47 entries, so it needs at least 8 + 8 * 47 = 384 bytes.
    if (header.version <= BSP_LAST_LUMP_TABLE_VERSION)
        return size >= 8 + 8ull * Com_BspLumpTableSize(header.version);
    // Only the directory is proved to fit here. The chunks' own lengths are still unchecked after
    // a load.
    return size >= sizeof(BspHeader) && size >= sizeof(BspHeader) + 8ull * header.chunkCount;
}

static const uint8_t *Com_BspImage()
{
    return reinterpret_cast<const uint8_t *>(comBspGlob.header);
}

// Meaningful only for the chunk layout; in an old file these bytes belong to the lump table.
static const BspChunk *Com_BspChunks()
{
    return reinterpret_cast<const BspChunk *>(Com_BspImage() + sizeof(BspHeader));
}

// Length 0 stands for both a missing and an empty lump, so callers cannot tell them apart. The
// span is returned as the file states it, without a bounds check.
static BspLumpSpan Com_FindBspLump(int type)
{
    const BspHeader *header = comBspGlob.header;
    if (type < 0)
        return {0, 0};
    if (header->version <= BSP_LAST_LUMP_TABLE_VERSION) {
        if (static_cast<uint32_t>(type) >= Com_BspLumpTableSize(header->version))
            return {0, 0};
        BspLump lump;
        // Entry 4 lies at byte 8 + 8 * 4 = 40.
        std::memcpy(&lump, Com_BspImage() + 8 + 8 * type, sizeof(lump));
        return {lump.offset, lump.length};
    }
    const BspChunk *chunks = Com_BspChunks();
    // Chunk entries store no offset, so it is summed up on the way. With two chunks of 5 and 8
    // bytes, the data start at 12 + 16 = 28 and the second chunk at 28 + 8 = 36. If an id occurs
    // twice, the first entry wins.
    uint64_t offset = sizeof(BspHeader) + 8ull * header->chunkCount;
    for (uint32_t i = 0; i < header->chunkCount; ++i) {
        if (chunks[i].id == static_cast<uint32_t>(type))
            return {offset, chunks[i].length};
        offset += Com_PaddedChunkLength(chunks[i].length);
    }
    return {0, 0};
}

// The lump's bytes must lie inside the image; the sum is never formed, so nothing wraps.
static void Com_CheckBspLumpInFile(int type, const BspLumpSpan &span)
{
    const uint32_t size = comBspGlob.fileSize;
    // The first test keeps the subtraction from going below zero. In a file of 100 bytes, a lump
    // of 40 may start at 60 at the latest.
    if (span.length > size || span.offset > size - span.length)
        Com_Error(ERR_DROP, "\x15" "LoadMap: lump %i extends past end of file", type);
}

static void Com_SetLoadedBsp(const char *filename, BspImageBlock *image, uint32_t size)
{
    // The name must fit whole: Com_SaveLump finds and reopens the file by it, and Com_LoadLump
    // compares it with the map asked for.
    ASSERT(strlen(filename) < sizeof(comBspGlob.name));
    Com_ProfileMapLoad_BeginScope("Bsp checksum");
    const uint32_t checksum = CRC32_Update(image->data, static_cast<int>(size), 0);
    Com_ProfileMapLoad_EndScope();

    // The block is freed on the way out.
    if (!Com_IsBspHeaderValid(static_cast<const uint8_t *>(image->data), size))
        Com_Error(ERR_DROP, "EXE_ERR_WRONG_MAP_VERSION_NUM\x15%s", filename);
    // The global is written only after the header check, and from here Com_UnloadBsp is what frees
    // the block.
    comBspGlob.header = static_cast<const BspHeader *>(image->Release());
    comBspGlob.fileSize = size;
    comBspGlob.checksum = checksum;
    I_strlcpy(comBspGlob.name, filename, sizeof(comBspGlob.name));
}

// The whole file into a zone block; false when it cannot be opened or read.
static bool Com_ReadBspFile(const char *filename, BspImageBlock *image, uint32_t *size)
{
    fileHandle_t f = 0;
    const int length = FS_FOpenFileRead(filename, &f);
    if (length < 0 || !f)
        return false;
    BspFileCloser closer{f};
    image->data = Z_MallocNoZero(length, "Com_LoadBsp", TRACK_MISC);
    *size = static_cast<uint32_t>(length);
    // A short read counts as failure. The block stays with the caller's BspImageBlock, which frees
    // it.
    return FS_Read(image->data, length, f) == length;
}

static void Com_ForgetLoadedLump()
{
    comBspGlob.loadedLumpType = -1;
    comBspGlob.loadedLumpData = nullptr;
}

// Tests the type, not the data pointer, because a lump that came back empty is still out with null
// data.
static bool Com_IsLumpOut()
{
    return comBspGlob.loadedLumpType >= 0;
}

void Com_LoadBsp(const char *filename)
{
    ASSERT(!Com_IsBspLoaded());
    ASSERT(!Com_IsLumpOut());
    Com_ProfileMapLoad_BeginScope("Load bsp file");
    BspImageBlock image;
    uint32_t size = 0;
    // The result is kept so that the profile scope is closed before an error is raised.
    const bool read = Com_ReadBspFile(filename, &image, &size);
    Com_ProfileMapLoad_EndScope();
    if (!read)
        Com_Error(ERR_DROP, "EXE_ERR_COULDNT_LOAD\x15%s", filename);
    Com_SetLoadedBsp(filename, &image, size);
}

void Com_LoadBspFromMemory(const char *filename, const void *data, uint32_t size)
{
    ASSERT(!Com_IsBspLoaded());
    ASSERT(!Com_IsLumpOut());
    // The allocator and the checksum are given the size as an int.
    ASSERT(size <= 0x7FFFFFFF);
    BspImageBlock image;
    image.data = Z_MallocNoZero(static_cast<int>(size), "Com_LoadBsp", TRACK_MISC);
    // With size 0, data may be null; the header check then refuses the empty image.
    if (size)
        std::memcpy(image.data, data, size);
    Com_SetLoadedBsp(filename, &image, size);
}

// Every pointer from Com_GetBspLump dies here, which is why no lump may be out.
void Com_UnloadBsp()
{
    ASSERT(Com_IsBspLoaded());
    ASSERT(!Com_IsLumpOut());
    Com_ProfileMapLoad_BeginScope("Unload bsp file");
    Z_Free(const_cast<BspHeader *>(comBspGlob.header), TRACK_MISC);
    comBspGlob.header = nullptr;
    comBspGlob.fileSize = 0;
    comBspGlob.name[0] = 0;
    Com_ProfileMapLoad_EndScope();
}

void Com_CleanupBsp()
{
    // Has to come first, since Com_UnloadBsp asserts that no lump is out.
    Com_ForgetLoadedLump();
    if (Com_IsBspLoaded())
        Com_UnloadBsp();
}

bool Com_IsBspLoaded()
{
    return comBspGlob.header != nullptr;
}

// The pointer is into the image: the caller must not free it, and it lasts until the BSP is
// unloaded.
const void *Com_GetBspLump(int type, uint32_t elemSize, uint32_t *count)
{
    ASSERT(Com_IsBspLoaded());
    ASSERT(elemSize > 0);
    *count = 0;
    const BspLumpSpan span = Com_FindBspLump(type);
    if (!span.length)
        return nullptr;
    Com_CheckBspLumpInFile(type, span);
    // 144 bytes of 72-byte materials give 2 elements; 150 bytes would leave 6 over and raise the
    // error.
    const uint32_t elements = span.length / elemSize;
    if (span.length % elemSize) {
        Com_Error(ERR_DROP, "\x15" "LoadMap: lump %i has funny size (count=%i, elemSize=%i, length=%i)", type,
                  static_cast<int>(elements), static_cast<int>(elemSize), static_cast<int>(span.length));
    }
    *count = elements;
    return Com_BspImage() + span.offset;
}

// Looks at the directory only, so true does not promise that Com_GetBspLump will accept the lump.
bool Com_BspHasLump(int type)
{
    ASSERT(Com_IsBspLoaded());
    return Com_FindBspLump(type).length != 0;
}

uint32_t Com_GetBspVersion()
{
    ASSERT(Com_IsBspLoaded());
    return comBspGlob.header->version;
}

uint32_t Com_GetBspChecksum()
{
    ASSERT(Com_IsBspLoaded());
    return comBspGlob.checksum;
}

const char *Com_GetBspEntityString(int *size)
{
    uint32_t count;
    // An element size of 1 makes count the length in bytes. Text that is not null has at least one
    // byte, so count - 1 is a valid index.
    const char *text = static_cast<const char *>(Com_GetBspLump(LUMP_ENTITIES, 1, &count));
    // Every reader of the text parses up to its terminator.
    if (text && text[count - 1] != 0)
        Com_Error(ERR_DROP, "\x15" "LoadMap: lump %i is not zero-terminated", LUMP_ENTITIES);
    if (size)
        *size = static_cast<int>(count);
    return text;
}

// Reading single lumps from a file

static bool Com_ReadFully(void *buffer, int length, fileHandle_t f)
{
    return FS_Read(buffer, length, f) == length;
}

// The directory entry of a lump, read from just behind the file's ident and version.
static bool Com_ReadBspLumpEntry(fileHandle_t f, int type, BspLump *lump)
{
    // The file must be positioned at its start, as it is just after opening.
    uint32_t identAndVersion[2];
    if (!Com_ReadFully(identAndVersion, sizeof(identAndVersion), f) || identAndVersion[0] != BSP_IDENT)
        return false;
    const uint32_t version = identAndVersion[1];
    if (!Com_IsBspVersionSupported(version) || type < 0)
        return false;
    if (version <= BSP_LAST_LUMP_TABLE_VERSION) {
        if (static_cast<uint32_t>(type) >= Com_BspLumpTableSize(version))
            return false;
        // The position is at byte 8 by now, so the relative seek lands on the entry.
        FS_Seek(f, 8 * type, FS_SEEK_CUR);
        return Com_ReadFully(lump, sizeof(*lump), f);
    }
    uint32_t chunkCount;
    if (!Com_ReadFully(&chunkCount, sizeof(chunkCount), f))
        return false;
    // The same running sum as in Com_FindBspLump, but over entries read one at a time; a
    // chunkCount larger than the file can hold ends in a failed read.
    uint64_t offset = sizeof(BspHeader) + 8ull * chunkCount;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        BspChunk chunk;
        if (!Com_ReadFully(&chunk, sizeof(chunk), f))
            return false;
        if (chunk.id == static_cast<uint32_t>(type)) {
            // BspLump holds only a 32-bit offset, so a larger one is refused rather than cut.
            if (offset > UINT32_MAX)
                return false;
            *lump = {chunk.length, static_cast<uint32_t>(offset)};
            return true;
        }
        offset += Com_PaddedChunkLength(chunk.length);
    }
    return false;
}

const void *Com_ReadLumpOutOfBsp(fileHandle_t f, int type, uint32_t elemSize, uint32_t *count)
{
    ASSERT(elemSize > 0);
    *count = 0;
    BspLump lump;
    if (!Com_ReadBspLumpEntry(f, type, &lump) || !lump.length)
        return nullptr;
    if (lump.length % elemSize)
        Com_Error(ERR_DROP, "\x15" "LoadMap: lump %i has funny size", type);
    // A lump past the end would be a short read; nothing is allocated for it.
    const uint32_t fileLength = static_cast<uint32_t>(FS_filelength(f));
    if (lump.length > fileLength || lump.offset > fileLength - lump.length)
        return nullptr;
    // Seeks from the start, because reading the entry has moved the position.
    FS_Seek(f, static_cast<int>(lump.offset), FS_SEEK_SET);
    void *data = Hunk_AllocateTempMemoryHigh(static_cast<int>(lump.length), "Com_ReadLumpOutOfBsp");
    // After a short read the temporary block stays allocated until the high temporary memory is
    // cleared, which Com_UnloadLump does even for a null lump.
    if (!Com_ReadFully(data, static_cast<int>(lump.length), f))
        return nullptr;
    *count = lump.length / elemSize;
    return data;
}

const void *Com_LoadLump(const char *mapname, int type, uint32_t elemSize, uint32_t *count)
{
    ASSERT(!Com_IsLumpOut());
    const void *data = nullptr;
    *count = 0;
    if (Com_IsBspLoaded()) {
        ASSERT(strstr(comBspGlob.name, mapname));
        data = Com_GetBspLump(type, elemSize, count);
    } else {
        char filename[256];
        Com_GetBspFilename(filename, sizeof(filename), mapname);
        fileHandle_t f = 0;
        // A file that cannot be opened gives null and a count of 0, not an error.
        if (FS_FOpenFileRead(filename, &f) >= 0 && f) {
            BspFileCloser closer{f};
            // Com_UnloadLump clears all the high temporary memory, so nobody else may have
            // anything there.
            Hunk_AssertTempMemoryHighClear();
            data = Com_ReadLumpOutOfBsp(f, type, elemSize, count);
        }
    }
    // Remembered even when empty: every Com_LoadLump is answered by one Com_UnloadLump.
    comBspGlob.loadedLumpType = type;
    comBspGlob.loadedLumpData = data;
    return data;
}

void Com_UnloadLump(int type)
{
    ASSERT(Com_IsLumpOut());
    ASSERT(comBspGlob.loadedLumpType == type);
    // A lump inside the image needs no freeing. The test picks the right branch only if the BSP's
    // loaded state is still what it was in Com_LoadLump.
    if (!Com_IsBspLoaded())
        Hunk_ClearTempMemoryHigh();
    Com_ForgetLoadedLump();
}

// Rewriting the file

namespace {

struct SavedChunk {
    BspChunk entry;
    // Borrowed from the image or from the caller of Com_SaveLump; both must live until the file is
    // written.
    const void *data;
};

// The new directory of Com_SaveLump.
struct SavedDirectory {
    SavedChunk chunks[BSP_MAX_SAVED_CHUNKS];
    uint32_t count = 0;
};

} // namespace

static void Com_SaveLumpChunkLimit(uint32_t chunkCount)
{
    if (chunkCount > BSP_MAX_SAVED_CHUNKS)
        Com_Error(ERR_DROP, "\x15" "Com_SaveLump: %s would hold more than %i chunks", comBspGlob.name,
                  static_cast<int>(BSP_MAX_SAVED_CHUNKS));
}

static void Com_AddSavedChunk(SavedDirectory *dir, uint32_t id, uint32_t length, const void *data)
{
    // Checked before the store, so a 101st chunk raises the error instead of running past the
    // array.
    Com_SaveLumpChunkLimit(dir->count + 1);
    dir->chunks[dir->count++] = {{id, length}, data};
}

static void Com_BuildSavedDirectory(int type, const void *data, uint32_t size, SavedDirectory *dir)
{
    const BspHeader *header = comBspGlob.header;
    Com_SaveLumpChunkLimit(header->chunkCount);
    const BspChunk *chunks = Com_BspChunks();
    uint64_t offset = sizeof(BspHeader) + 8ull * header->chunkCount;
    bool found = false;
    for (uint32_t i = 0; i < header->chunkCount; ++i) {
        const BspLumpSpan span = {offset, chunks[i].length};
        Com_CheckBspLumpInFile(static_cast<int>(chunks[i].id), span);
        // Advances by the old length even for the chunk being replaced, since the offsets describe
        // the existing image.
        offset += Com_PaddedChunkLength(chunks[i].length);
        if (chunks[i].id != static_cast<uint32_t>(type)) {
            Com_AddSavedChunk(dir, chunks[i].id, chunks[i].length, Com_BspImage() + span.offset);
            continue;
        }
        // The new data take the old chunk's place in the order; with size 0 the chunk is left out.
        found = true;
        if (size)
            Com_AddSavedChunk(dir, static_cast<uint32_t>(type), size, data);
    }
    // An id the file did not have goes to the end; removing one that is absent changes nothing.
    if (!found && size)
        Com_AddSavedChunk(dir, static_cast<uint32_t>(type), size, data);
}

static bool Com_WriteSavedDirectory(FILE *fp, const SavedDirectory &dir)
{
    const BspHeader header = {BSP_IDENT, BSP_VERSION, dir.count};
    bool ok = std::fwrite(&header, sizeof(header), 1, fp) == 1;
    for (uint32_t i = 0; ok && i < dir.count; ++i)
        ok = std::fwrite(&dir.chunks[i].entry, sizeof(BspChunk), 1, fp) == 1;
    static const uint8_t s_padding[4] = {};
    for (uint32_t i = 0; ok && i < dir.count; ++i) {
        const uint32_t length = dir.chunks[i].entry.length;
        // Counted in bytes so that an empty chunk succeeds, with 0 written and 0 expected.
        ok = std::fwrite(dir.chunks[i].data, 1, length, fp) == length;
        // A chunk of 5 bytes is followed by 3 zeros, matching the step the readers take from chunk
        // to chunk.
        const uint32_t pad = static_cast<uint32_t>(Com_PaddedChunkLength(length) - length);
        if (ok && pad)
            ok = std::fwrite(s_padding, 1, pad, fp) == pad;
    }
    return ok;
}

// Writes beside the map and replaces it only when every byte was written.
static void Com_ReplaceBspFile(const SavedDirectory &dir)
{
    char ospath[MAX_OSPATH] = {};
    if (FS_FOpenFileReadForThread(comBspGlob.name, nullptr, FS_THREAD_MAIN, ospath, sizeof(ospath)) < 0 ||
        !ospath[0])
        Com_Error(ERR_DROP, "Failed to open file %s for writing", comBspGlob.name);
    const std::string temporary = std::string(ospath) + ".tmp";
    FILE *fp = std::fopen(temporary.c_str(), "wb");
    if (!fp)
        Com_Error(ERR_DROP, "Failed to open file %s for writing", comBspGlob.name);
    bool ok = Com_WriteSavedDirectory(fp, dir);
    // fclose stands first so that it runs even after a failed write; its result counts because
    // buffered bytes may only reach the disk there.
    ok = std::fclose(fp) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), ospath) != 0) {
        std::remove(temporary.c_str());
        Com_Error(ERR_DROP, "\x15" "Com_SaveLump: failed to write %s", comBspGlob.name);
    }
}

void Com_SaveLump(int type, const void *data, uint32_t size, comSaveLumpBehavior_t behavior)
{
    ASSERT(Com_IsBspLoaded());
    ASSERT(data || !size);
    // The map on disk may be of any version a load accepts; only the chunk directory is rewritten.
    if (comBspGlob.header->version != BSP_VERSION)
        Com_Error(ERR_DROP, "\x15" "Com_SaveLump: %s is bsp version %i, only version %i is rewritten", comBspGlob.name,
                  static_cast<int>(comBspGlob.header->version), static_cast<int>(BSP_VERSION));
    // The entries point into the image, so it is unloaded only after the file is written; data may
    // itself point into the image.
    SavedDirectory dir;
    Com_BuildSavedDirectory(type, data, size, &dir);
    Com_ReplaceBspFile(dir);

    // Copied because Com_UnloadBsp empties the global name.
    char name[sizeof(comBspGlob.name)];
    I_strlcpy(name, comBspGlob.name, sizeof(name));
    Com_UnloadBsp();
    if (behavior == COM_SAVE_LUMP_AND_REOPEN)
        Com_LoadBsp(name);
}
