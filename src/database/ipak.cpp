/*
 * Keeps a reference-counted table of open packs and, on a rebuild, fills the streamed images' part
 * records from the pack indexes. IPak_LoadImageIndex drives the rebuild: it collects the images
 * sorted by key, merges that list with one pack index after another through two alternating read
 * buffers, then re-sorts by position and links neighbours. Adding or closing a pack marks the
 * links stale and leaves the rebuild to a later call. A pack's slot in the table is its number
 * inside the image records, so IPak_InvalidateImages has to run after a close and before the slot
 * is given out again.
 */
#include "database/ipak.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "qcommon/com_print.h"
#include "qcommon/com_keyvaluepairs.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_stream.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "universal/com_zero_pages.h"

IPakLoadedPackfile s_loadedPackfiles[IPAK_MAX_PACKFILES];
static std::atomic<bool> s_adjacencyStale;

enum : uint32_t {
    // A link word holds the pool index of the previous image in bits 0-14, of the next in bits
    // 15-29, the index entry's flag in bit 30 and the found mark in bit 31. 0x3FFFFFFF is
    // therefore both neighbours 0x7FFF (none) with neither mark set.
    IPAK_LINK_UNMATCHED = 0x3FFFFFFF,
    IPAK_LINK_FOUND = 0x80000000u,
    IPAK_LINK_FLAG = 0x40000000u,
    IPAK_SIZE_MASK = 0x0FFFFFFF,
    IPAK_INVALID_HANDLE = 0xFEFFFFFF,
};

enum IPakBufferState : int {
    IPAK_BUFFER_IDLE = 0,
    IPAK_BUFFER_READING = 1,
    IPAK_BUFFER_READ = 2,
    IPAK_BUFFER_FAILED = 3,
};

// The index walk's state, laid over the caller's work buffer.
struct IPakWorkData {
    IPakLoadedPackfile *pak;
    // Counts from the start of the index, not of the buffer: entry 5000 is element 904 of the
    // second part.
    int currentEntry;
    int currentBuffer;
    uint32_t indexBytesRead;
    // Pool indexes must fit 16 bits here and 15 bits in the link word, where 0x7FFF is taken.
    uint16_t imageIndexes[IPAK_IMAGE_POOL_SIZE];
    IPakIndexEntry indexBuffers[IPAK_INDEX_BUFFER_COUNT][IPAK_INDEX_BUFFER_ENTRIES];
    int bufferStart[IPAK_INDEX_BUFFER_COUNT];
    // The read callback writes here, so the record must outlive the reads started into it.
    std::atomic<int> bufferState[IPAK_INDEX_BUFFER_COUNT];
};

void IPak_MarkAdjacencyStale()
{
    s_adjacencyStale = true;
}

bool IPak_IsAdjacencyStale()
{
    return s_adjacencyStale;
}

IPakLoadedPackfile *IPak_FindPackfile(const char *name)
{
    for (IPakLoadedPackfile &pak : s_loadedPackfiles) {
        // A closed record keeps its name, so the reference count decides whether it can be found.
        if (pak.refCount > 0 && !I_stricmp(pak.name, name))
            return &pak;
    }
    return nullptr;
}

bool IPak_AddPackfile(const char *name, int handle, uint32_t dataOffset, uint32_t indexOffset, uint32_t indexSize,
                      uint32_t indexItemCount)
{
    if (IPakLoadedPackfile *pak = IPak_FindPackfile(name)) {
        ++pak->refCount;
        return true;
    }
    for (IPakLoadedPackfile &pak : s_loadedPackfiles) {
        if (pak.refCount > 0)
            continue;
        I_strlcpy(pak.name, name, sizeof(pak.name));
        pak.handle = handle;
        pak.dataOffset = dataOffset;
        pak.indexOffset = indexOffset;
        pak.indexSize = indexSize;
        pak.indexItemCount = indexItemCount;
        pak.refCount = 1;
        // Stays set after the pack closes: together with a zero reference count it tells
        // IPak_InvalidateImages that images may still name this slot.
        pak.used = true;
        IPak_MarkAdjacencyStale();
        return true;
    }
    return false;
}

// ---- index reads ------------------------------------------------------------------------------

static void IPak_ReadComplete(int, int kind, unsigned int, void *userData)
{
    static_cast<std::atomic<int> *>(userData)->store(kind == STREAM_COMPLETE_FINISHED ? IPAK_BUFFER_READ
                                                                                     : IPAK_BUFFER_FAILED);
}

// Fills a buffer with the next part of the index: up to 64 KiB, read in whole 32 KiB units.
static void IPak_ReadIndexPart(IPakWorkData *work, int buffer)
{
    const IPakLoadedPackfile *pak = work->pak;
    const uint32_t left = pak->indexSize - work->indexBytesRead;
    if (!left)
        return;
    const uint32_t part = std::min<uint32_t>(sizeof(work->indexBuffers[0]), left);
    // With 40000 bytes left, 40000 + 32767 = 72767 is masked down to 65536. The buffer is exactly
    // two units long, so the rounded request still fits.
    const uint32_t request = (part + 0x7FFF) & ~0x7FFFu;
    work->bufferStart[buffer] = static_cast<int>(work->indexBytesRead / sizeof(IPakIndexEntry));
    // Set before the request because the callback may store its result before Stream_Read returns;
    // set afterwards, it could overwrite that result and leave the walk waiting forever.
    work->bufferState[buffer] = IPAK_BUFFER_READING;
    if (!Stream_Read(pak->handle, pak->indexOffset + work->indexBytesRead, request, work->indexBuffers[buffer], 0,
                     IPak_ReadComplete, &work->bufferState[buffer], nullptr))
        work->bufferState[buffer] = IPAK_BUFFER_FAILED;
    // Advances by the index bytes, not the padded request, so the count ends exactly at indexSize
    // and further calls return early.
    work->indexBytesRead += part;
}

static void IPak_StartIndex(IPakWorkData *work, IPakLoadedPackfile *pak)
{
    work->pak = pak;
    work->currentEntry = 0;
    work->currentBuffer = 0;
    work->indexBytesRead = 0;
    for (int buffer = 0; buffer < IPAK_INDEX_BUFFER_COUNT; ++buffer)
        IPak_ReadIndexPart(work, buffer);
}

static void IPak_WaitForReads(IPakWorkData *work)
{
    for (std::atomic<int> &state : work->bufferState) {
        while (state == IPAK_BUFFER_READING)
            Sys_Sleep(1);
    }
}

// The entry the walk stands at; a buffer that failed to read holds keys that compare highest.
static const IPakIndexEntry *IPak_CurrentEntry(IPakWorkData *work)
{
    const int buffer = work->currentBuffer;
    while (work->bufferState[buffer] == IPAK_BUFFER_READING)
        Sys_Sleep(1);
    if (work->bufferState[buffer] == IPAK_BUFFER_FAILED) {
        Com_PrintError(CON_CHANNEL_IPAK, "Error while reading ipak %s index data, offset %d\n", work->pak->name,
                       work->bufferStart[buffer] * static_cast<int>(sizeof(IPakIndexEntry)));
        // With all-ones keys, lower image keys run past this pack unmatched instead of meeting
        // garbage. Marking the buffer as read keeps the error from being printed again for each
        // image.
        memset(work->indexBuffers[buffer], 0xFF, sizeof(work->indexBuffers[buffer]));
        work->bufferState[buffer] = IPAK_BUFFER_READ;
    }
    return &work->indexBuffers[buffer][work->currentEntry & (IPAK_INDEX_BUFFER_ENTRIES - 1)];
}

static void IPak_NextEntry(IPakWorkData *work)
{
    if ((work->currentEntry & (IPAK_INDEX_BUFFER_ENTRIES - 1)) == IPAK_INDEX_BUFFER_ENTRIES - 1) {
        // The finished buffer takes the part after the one already requested into the other. On
        // leaving entry 4095, buffer 0 is asked for entries from 8192 while entry 4096 comes from
        // buffer 1. An entry pointer obtained earlier must not be used after this.
        IPak_ReadIndexPart(work, work->currentBuffer);
        work->currentBuffer ^= 1;
    }
    ++work->currentEntry;
}

// ---- matching and adjacency -------------------------------------------------------------------

static uint64_t IPak_ImageKey(const GfxImage *image)
{
    return (static_cast<uint64_t>(image->stream.keyHigh) << 32) | image->stream.keyLow;
}

static uint64_t IPak_EntryKey(const IPakIndexEntry *entry)
{
    return (static_cast<uint64_t>(entry->keyHigh) << 32) | entry->keyLow;
}

static uint32_t IPak_PackOf(const GfxImage *image)
{
    // An unmatched image has size 0 and so looks like pack 0; callers test IPAK_LINK_FOUND as
    // well.
    return image->stream.part.size >> 28;
}

// Resets every streamed part and lists the streamable images, sorted by key.
static int IPak_CollectStreamableImages(IPakWorkData *work)
{
    int count = 0;
    for (int i = 0; i < DB_GetImagePoolSize(); ++i) {
        GfxImage *image = DB_GetImageAtIndex(i);
        if (!image->stream.streamedPartCount)
            continue;
        // Must precede all matching: it drops the results of the last build and gives
        // IPak_LinkNeighbours the empty neighbour fields it asserts.
        image->stream.part = {0, 0, IPAK_LINK_UNMATCHED};
        if (image->stream.streamable)
            work->imageIndexes[count++] = static_cast<uint16_t>(i);
    }
    std::sort(work->imageIndexes, work->imageIndexes + count, [](uint16_t a, uint16_t b) {
        return IPak_ImageKey(DB_GetImageAtIndex(a)) < IPak_ImageKey(DB_GetImageAtIndex(b));
    });
    return count;
}

// Walks the sorted images and the pack's sorted index together.
static void IPak_MatchPack(IPakWorkData *work, int imageCount, uint32_t packNumber)
{
    IPakLoadedPackfile *pak = &s_loadedPackfiles[packNumber];
    IPak_StartIndex(work, pak);
    for (int i = 0; i < imageCount && static_cast<uint32_t>(work->currentEntry) < pak->indexItemCount;) {
        GfxImage *image = DB_GetImageAtIndex(work->imageIndexes[i]);
        const IPakIndexEntry *entry = IPak_CurrentEntry(work);
        const uint64_t imageKey = IPak_ImageKey(image);
        const uint64_t entryKey = IPak_EntryKey(entry);
        if (entryKey < imageKey) {
            IPak_NextEntry(work);
            continue;
        }
        if (entryKey == imageKey) {
            GfxImageStreamedPart &part = image->stream.part;
            part.offset = pak->dataOffset + entry->offset;
            // The top four bits take the slot number, enough for 16 packs. An entry size of
            // 0x80012000 in pack 3 is stored as 0x30012000, and its bit 31 moves to bit 30 of the
            // link.
            part.size = (entry->size & IPAK_SIZE_MASK) | (packNumber << 28);
            part.link = (part.link & ~IPAK_LINK_FLAG) | IPAK_LINK_FOUND | ((entry->size >> 31) << 30);
        }
        ++i;
    }
    // The loop can end with a read-ahead still in flight. The next pack reuses these buffers, and
    // after the last one the record is destroyed, so the reads must finish first.
    IPak_WaitForReads(work);
}

// Images found in the same pack, in the pack's order, become each other's neighbours.
static void IPak_LinkNeighbours(IPakWorkData *work, int imageCount)
{
    // This destroys the key order the merge relies on, so it can run only after the last pack is
    // matched.
    std::sort(work->imageIndexes, work->imageIndexes + imageCount, [](uint16_t a, uint16_t b) {
        const GfxImage *x = DB_GetImageAtIndex(a);
        const GfxImage *y = DB_GetImageAtIndex(b);
        if (IPak_PackOf(x) != IPak_PackOf(y))
            return IPak_PackOf(x) < IPak_PackOf(y);
        return x->stream.part.offset < y->stream.part.offset;
    });
    int previous = -1;
    for (int i = 0; i < imageCount; ++i) {
        const int index = work->imageIndexes[i];
        GfxImage *image = DB_GetImageAtIndex(index);
        if (!(image->stream.part.link & IPAK_LINK_FOUND))
            continue;
        GfxImage *before = previous >= 0 ? DB_GetImageAtIndex(previous) : nullptr;
        // If image 12 is followed by image 40 in one pack, 40 gets 12 in its low field and 12 gets
        // 40 in its high field. The first and last image of a pack keep 0x7FFF on their open side.
        if (before && IPak_PackOf(before) == IPak_PackOf(image)) {
            ASSERT((image->stream.part.link & IPAK_NO_NEIGHBOUR) == IPAK_NO_NEIGHBOUR);
            ASSERT(((before->stream.part.link >> 15) & IPAK_NO_NEIGHBOUR) == IPAK_NO_NEIGHBOUR);
            image->stream.part.link = (image->stream.part.link & ~static_cast<uint32_t>(IPAK_NO_NEIGHBOUR)) |
                                      static_cast<uint32_t>(previous);
            before->stream.part.link = (before->stream.part.link & ~(static_cast<uint32_t>(IPAK_NO_NEIGHBOUR) << 15)) |
                                       (static_cast<uint32_t>(index) << 15);
        }
        previous = index;
    }
}

void IPak_LoadImageIndex(void *workBuffer, int size)
{
    ASSERT_MSG(size >= static_cast<int>(sizeof(IPakWorkData)), "%s", "(workBufferSize >= sizeof( IPakWorkData ))");
    const int start = Sys_Milliseconds();
    // Fresh zero pages: only the parts the match uses become resident (the buffer is the zone
    // loader's, idle now). The record is not value-initialised, which would clear it all again.
    Com_ZeroPages(workBuffer, sizeof(IPakWorkData));
    IPakWorkData *work = new (workBuffer) IPakWorkData;
    const int imageCount = IPak_CollectStreamableImages(work);
    for (uint32_t pack = 0; pack < IPAK_MAX_PACKFILES; ++pack) {
        if (s_loadedPackfiles[pack].refCount > 0)
            IPak_MatchPack(work, imageCount, pack);
    }
    IPak_LinkNeighbours(work, imageCount);
    work->~IPakWorkData();
    Com_Printf(CON_CHANNEL_IPAK, "Built adjacency info for IPaks %dms\n", Sys_Milliseconds() - start);
    s_adjacencyStale = false;
}

// ---- removal ----------------------------------------------------------------------------------

bool IPak_RemovePackfile(const char *name)
{
    PixNamedEventScope label("IPak_RemovePackfile");
    IPakLoadedPackfile *pak = IPak_FindPackfile(name);
    if (!pak)
        return false;
    ASSERT(pak->refCount > 0);
    // The stream closes with the last reference; before that, true only says that the pack was
    // open.
    if (--pak->refCount)
        return true;
    Stream_Close(pak->handle);
    pak->handle = static_cast<int32_t>(IPAK_INVALID_HANDLE);
    Com_Printf(CON_CHANNEL_IPAK, "Removed ipak file: %s\n", pak->name);
    IPak_MarkAdjacencyStale();
    return true;
}

void IPak_InvalidateImages()
{
    PixNamedEventScope label("IPak_InvalidateImages");
    for (uint32_t pack = 0; pack < IPAK_MAX_PACKFILES; ++pack) {
        // Leaves only closed packs: open ones keep their images, and slots never filled have none.
        if (s_loadedPackfiles[pack].refCount > 0 || !s_loadedPackfiles[pack].used)
            continue;
        for (int i = 0; i < DB_GetImagePoolSize(); ++i) {
            GfxImageStreamedPart &part = DB_GetImageAtIndex(i)->stream.part;
            if (!(part.link & IPAK_LINK_FOUND) || (part.size >> 28) != pack)
                continue;
            // The pack number and the flag survive; the found mark and both neighbours go. Links
            // never cross packs, so no image of an open pack is left pointing at one reset here.
            part.offset = 0;
            part.size = pack << 28;
            part.link = IPAK_LINK_UNMATCHED | (part.link & IPAK_LINK_FLAG);
        }
    }
}

void IPak_RemovePackfilesForZone(const char *zoneName)
{
    PixNamedEventScope label("IPak_RemovePackfilesForZone");
    // A zone registers its packs under its clump's name: the zone name up to its first '!'.
    char clumpName[64];
    I_strlcpy(clumpName, zoneName, sizeof(clumpName));
    // "abc!def" becomes "abc"; a name without '!' is used as it is.
    if (char *bang = strchr(clumpName, '!'))
        *bang = 0;
    const char *pack = nullptr;
    while (KeyValuePairs_GetNext("ipak_read", clumpName, &pack))
        IPak_RemovePackfile(pack);
    // One pass after the loop covers the packs closed in it. A pack that another zone still
    // references stays open and keeps its images.
    IPak_InvalidateImages();
}
