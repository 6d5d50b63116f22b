/*
 * Runs one reserved address range as two stacks that grow toward each other from its ends. At each
 * end permanent allocations come first and temporary ones lie beyond them, with hunk_low and
 * hunk_high counting the bytes. Allocating or releasing moves a mark, then Hunk_MoveLowBoundary or
 * Hunk_MoveHighBoundary commits or decommits the pages between the old and new position. A
 * permanent allocation needs its end free of temporary memory. Com_InitHunkMemory must run before
 * anything but the temporary calls at the low end, which fall back to Z_Malloc until then.
 */
#include "universal/com_hunk.h"

#include <cstdint>
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/com_memory.h"
#include "universal/com_filedata.h"
#include "universal/blackbox.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

typedef intptr_t psize_int;

namespace {
// Both counts are measured from their own end, so a high block starts at s_hunkTotal minus the
// count. temp is never below permanent, and equal values mean no temporary memory is live at that
// end.
struct hunkUsed_t {
    int permanent; // bytes of permanent allocations at this end
    int temp;      // permanent plus temporary bytes at this end
};

struct hunkTempHeader_t {
    uint32_t magic;
    int size; // bytes by which the allocation advanced hunk_low.temp
    const char *name;
    uint32_t pad; // keeps the caller's memory 16-byte aligned
};
// Blocks start on a 16-byte boundary and the caller's memory follows the header, so another size
// could break its alignment.
static_assert(sizeof(hunkTempHeader_t) == 16);
} // namespace

// A freed header gets the second value, so freeing the block again fails the magic test even while
// its page is still committed.
enum : uint32_t {
    HUNK_MAGIC = 0x89537892,
    HUNK_FREE_MAGIC = 0x89537893,
};

enum : int {
    HUNK_PAGE_SIZE = 4096,
    HUNK_SIZE_FASTFILE = 0xF00000,
    HUNK_SIZE_LOOSE = 0xA000000,
    HUNK_MB = 1024 * 1024,
};

// Null until Com_InitHunkMemory has run; the temporary functions use that to choose between hunk
// and heap.
static uint8_t *s_hunkData;
static uint8_t *s_origHunkData;
static int s_hunkTotal;
static hunkUsed_t hunk_low;
static hunkUsed_t hunk_high;
// Negative until Hunk_RaisePeak registers the counter on its first call.
static int s_hunkMemWatermark = -1;

static cmd_function_t Com_Meminfo_f_VAR;
static cmd_function_t Com_TempMeminfo_f_VAR;

static int RoundUp(int x, int n)
{
    // n must be a power of two for the mask to work: with n = 4096, 5000 becomes 8192 and 4096
    // stays.
    return (x + n - 1) & ~(n - 1);
}

static int RoundDown(int x, int n)
{
    return x & ~(n - 1);
}

static bool Hunk_IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

static bool Hunk_OnAllowedThread()
{
    return Sys_IsMainThread() || Sys_IsRenderThread();
}

// Committed at the low end: [0, LowBoundary); at the high end: [HighBoundary, total).
static int Hunk_LowBoundary(int temp)
{
    return RoundUp(temp, HUNK_PAGE_SIZE);
}

static int Hunk_HighBoundary(int temp)
{
    // Rounds down because this end grows toward lower addresses. With a total of 15728640 and 5000
    // bytes in use, the boundary is 15720448, two pages below the end.
    return RoundDown(s_hunkTotal - temp, HUNK_PAGE_SIZE);
}

// Moves the committed low boundary from oldTemp to the current hunk_low.temp. Pages that the
// high end still uses (a page both ends share when the hunk is nearly full) stay committed.
static void Hunk_MoveLowBoundary(int oldTemp)
{
    const int oldB = Hunk_LowBoundary(oldTemp);
    const int newB = Hunk_LowBoundary(hunk_low.temp);
    // Growth inside a page already committed does nothing. Going from 100 to 5000 bytes moves the
    // boundary from 4096 to 8192 and commits just that second page.
    if (newB > oldB) {
        Z_VirtualCommitOrDie(s_hunkData + oldB, newB - oldB);
    } else if (newB < oldB) {
        const int end = oldB < Hunk_HighBoundary(hunk_high.temp) ? oldB : Hunk_HighBoundary(hunk_high.temp);
        if (end > newB)
            Z_VirtualDecommit(s_hunkData + newB, end - newB);
    }
}

static void Hunk_MoveHighBoundary(int oldTemp)
{
    const int oldB = Hunk_HighBoundary(oldTemp);
    const int newB = Hunk_HighBoundary(hunk_high.temp);
    // The mirror image: this boundary falls as the high end grows. When it rises again, the
    // decommit starts no lower than the low end's boundary, which keeps a shared page alive.
    if (newB < oldB) {
        Z_VirtualCommitOrDie(s_hunkData + newB, oldB - newB);
    } else if (newB > oldB) {
        const int lowB = Hunk_LowBoundary(hunk_low.temp);
        const int start = oldB > lowB ? oldB : lowB;
        if (newB > start)
            Z_VirtualDecommit(s_hunkData + start, newB - start);
    }
}

static void Hunk_RaisePeak()
{
    if (s_hunkMemWatermark < 0)
        s_hunkMemWatermark = Blackbox_RegisterHighWater("hunk_mem");
    // The peak covers both ends together, and since temp includes permanent nothing is counted
    // twice.
    Blackbox_UpdateHighWater(s_hunkMemWatermark, (uint32_t)(hunk_low.temp + hunk_high.temp));
}

static void Com_Meminfo_f()
{
    track_PrintAllInfo();
}

static void Com_TempMeminfo_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "Related commands: meminfo, imagelist, gfx_world, gfx_model, cg_drawfps, com_statmon, tempmeminfo\n");
}

void Com_InitHunkMemory()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(!s_hunkData);
    if (FS_LoadStack() != 0)
        Com_Error(ERR_FATAL, "\x15" "Hunk initialization failed. File system load stack not zero");

    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    // A missing dvar counts as fast files on. The sizes are 15 MB with fast files and 160 MB with
    // loose files.
    s_hunkTotal = (!useFastFile || Dvar_GetBool(useFastFile)) ? HUNK_SIZE_FASTFILE : HUNK_SIZE_LOOSE;

    // This only claims address space; pages are committed later as the marks move.
    s_origHunkData = static_cast<uint8_t *>(Z_VirtualReserve(s_hunkTotal, "Com_InitHunkMemory"));
    if (!s_origHunkData)
        Sys_OutOfMemError(__FILE__, __LINE__);
    s_hunkData = s_origHunkData;

    track_set_hunk_size(s_hunkTotal);
    track_physical_alloc(s_hunkTotal, "hunk", TRACK_HUNK, 0);

    // Needs s_hunkData to be set already, as it asserts the pointer and works on the whole range.
    Hunk_Clear();

    Cmd_AddCommand("meminfo", Com_Meminfo_f, &Com_Meminfo_f_VAR);
    Cmd_AddCommand("tempmeminfo", Com_TempMeminfo_f, &Com_TempMeminfo_f_VAR);
}

// Allocates downward from the high end. Rounding the byte count up aligns the address, because the
// hunk's total is a whole number of pages. With 100 bytes in use, a size of 10 and an alignment of
// 32, the count becomes 128 and the block starts 128 bytes below the end, its padding above it.
void *Hunk_AllocAlign(int size, int alignment, const char *name, int type)
{
    ASSERT(Hunk_OnAllowedThread());
    ASSERT(s_hunkData);
    ASSERT(Hunk_IsPowerOfTwo(alignment));
    ASSERT(alignment <= HUNK_PAGE_SIZE);
    ASSERT(hunk_high.temp == hunk_high.permanent);
    ASSERT(size >= 0);

    // Summed in 64 bits so that a huge size cannot wrap round and pass the limit test.
    const int64_t want = ((int64_t)hunk_high.permanent + size + alignment - 1) & ~(int64_t)(alignment - 1);
    // Tested against the other end's temporary mark, so the ends can never overlap. The marks are
    // still untouched here, so a failed request leaves the hunk as it was.
    if (want + hunk_low.temp > s_hunkTotal) {
        track_PrintAllInfo();
        Com_Error(ERR_DROP, "\x15" "Hunk_AllocAlign failed on %i bytes (total %i MB, low %i MB, high %i MB)", size,
                  s_hunkTotal / HUNK_MB, hunk_low.temp / HUNK_MB, (int)(want / HUNK_MB));
    }
    const int oldPermanent = hunk_high.permanent;
    const int oldTemp = hunk_high.temp;
    hunk_high.permanent = (int)want;
    hunk_high.temp = (int)want;

    uint8_t *buf = s_hunkData + s_hunkTotal - hunk_high.permanent;
    ASSERT(!((psize_int)buf & (alignment - 1)));
    // The pages must be committed before the memset below writes to them.
    Hunk_MoveHighBoundary(oldTemp);

    track_hunk_alloc(hunk_high.permanent - oldPermanent, hunk_high.temp, name, type);
    Hunk_RaisePeak();
    memset(buf, 0, (size_t)size);
    return buf;
}

void *Hunk_Alloc(int size, const char *name, int type)
{
    return Hunk_AllocAlign(size, 32, name, type);
}

void *Hunk_AllocLowAlign(int size, int alignment, const char *name, int type)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    ASSERT(Hunk_IsPowerOfTwo(alignment));
    ASSERT(alignment <= HUNK_PAGE_SIZE);
    ASSERT(hunk_low.temp == hunk_low.permanent);
    ASSERT(size >= 0);

    // At this end the padding comes before the block: with 100 bytes in use and an alignment of
    // 32, it starts at 128, and a size of 10 moves the mark to 138. The tracker is then told 38
    // bytes, padding included.
    const int start = RoundUp(hunk_low.permanent, alignment);
    uint8_t *buf = s_hunkData + start;
    ASSERT(!((psize_int)buf & (alignment - 1)));

    const int64_t newEnd = (int64_t)start + size;
    if (newEnd + hunk_high.temp > s_hunkTotal) {
        track_PrintAllInfo();
        Com_Error(ERR_DROP, "\x15" "Hunk_AllocLowAlign failed on %i bytes (total %i MB, low %i MB, high %i MB)", size,
                  s_hunkTotal / HUNK_MB, (int)(newEnd / HUNK_MB), hunk_high.temp / HUNK_MB);
    }
    const int oldPermanent = hunk_low.permanent;
    const int oldTemp = hunk_low.temp;
    hunk_low.permanent = (int)newEnd;
    hunk_low.temp = (int)newEnd;
    Hunk_MoveLowBoundary(oldTemp);

    track_hunklow_alloc(hunk_low.permanent - oldPermanent, hunk_low.permanent, name, type);
    Hunk_RaisePeak();
    memset(buf, 0, (size_t)size);
    return buf;
}

void *Hunk_AllocLow(int size, const char *name, int type)
{
    return Hunk_AllocLowAlign(size, 32, name, type);
}

void *Hunk_AllocateTempMemory(int size, const char *name)
{
    // Before the hunk exists the block comes from the heap. Such a block must also be freed before
    // Com_InitHunkMemory, because Hunk_FreeTempMemory chooses by the same test. Neither path here
    // clears the memory itself, unlike the permanent allocators.
    if (!s_hunkData)
        return Z_Malloc(size, name, TRACK_MISC);

    ASSERT(Hunk_OnAllowedThread());
    ASSERT(size >= 0);
    // With the mark at 100 the header goes to 112 and the caller's memory to 128. For 40 bytes the
    // new mark is 168.
    const int start = RoundUp(hunk_low.temp, 16);
    const int64_t end = (int64_t)start + (int64_t)sizeof(hunkTempHeader_t) + size;
    if (end + hunk_high.temp > s_hunkTotal) {
        track_PrintAllInfo();
        Com_Error(ERR_DROP,
                  "\x15" "Hunk_AllocateTempMemory: failed on %i bytes (total %i MB, low %i MB, high %i MB), needs %i "
                  "more hunk bytes",
                  (int)(size + (int64_t)sizeof(hunkTempHeader_t)), s_hunkTotal / HUNK_MB, (int)(end / HUNK_MB),
                  hunk_high.temp / HUNK_MB, (int)(end + hunk_high.temp - s_hunkTotal));
    }
    const int oldTemp = hunk_low.temp;
    hunk_low.temp = (int)end;

    uint8_t *base = s_hunkData + start;
    ASSERT(!((psize_int)base & 15));
    Hunk_MoveLowBoundary(oldTemp);

    hunkTempHeader_t *hdr = reinterpret_cast<hunkTempHeader_t *>(base);
    hdr->magic = HUNK_MAGIC;
    // Includes the alignment gap, 168 - 100 = 68 in that example, so that freeing returns to
    // exactly the old mark.
    hdr->size = hunk_low.temp - oldTemp;
    hdr->name = name;
    hdr->pad = 0;

    track_temp_alloc(hdr->size, hunk_low.temp + hunk_high.temp, hunk_low.permanent, name);
    Hunk_RaisePeak();
    return hdr + 1;
}

// Temporary blocks must be freed in reverse order of allocation, since freeing just lowers the
// mark by the size of the given block.
void Hunk_FreeTempMemory(void *buf)
{
    if (!s_hunkData) {
        if (buf)
            Z_Free(buf, TRACK_MISC);
        return;
    }
    ASSERT(Hunk_OnAllowedThread());
    ASSERT(buf);
    if (!buf)
        return;

    // A live block's header lies inside the low temporary area; anything else (a block freed
    // twice whose pages are already given back) is not read.
    hunkTempHeader_t *hdr = static_cast<hunkTempHeader_t *>(buf) - 1;
    const uint8_t *hdrBytes = reinterpret_cast<const uint8_t *>(hdr);
    const bool inTempArea = hdrBytes >= s_hunkData + hunk_low.permanent &&
                            hdrBytes + sizeof(hunkTempHeader_t) <= s_hunkData + hunk_low.temp;
    // The range test comes first so that magic is not read from a page that may be decommitted.
    if (!inTempArea || hdr->magic != HUNK_MAGIC)
        Com_Error(ERR_FATAL, "\x15" "Hunk_FreeTempMemory: bad magic");
    hdr->magic = HUNK_FREE_MAGIC;

    // Checks that this is the newest block by redoing the allocation's rounding: 168 - 68 = 100,
    // rounded up to 112, is where its header must be.
    ASSERT(reinterpret_cast<uint8_t *>(hdr) == s_hunkData + ((hunk_low.temp - hdr->size + 15) & ~15));
    const int oldTemp = hunk_low.temp;
    hunk_low.temp -= hdr->size;
    track_temp_free(hdr->size, hunk_low.permanent, hdr->name);
    // Must stay last: it may decommit the page holding hdr, which the lines above still read.
    Hunk_MoveLowBoundary(oldTemp);
}

void Hunk_ClearTempMemory()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    const int oldTemp = hunk_low.temp;
    // Drops every low temporary block at once without visiting the headers; pointers to them are
    // dead afterwards.
    hunk_low.temp = hunk_low.permanent;
    Hunk_MoveLowBoundary(oldTemp);
    track_temp_clear(hunk_low.permanent);
}

// The high temporary mark after size more bytes.
static int64_t Hunk_TempHighAfter(int size)
{
    // Blocks at this end have no header, so only alignment is added: 100 bytes in use plus 40
    // gives 144. For the same reason they cannot be freed one by one, only by
    // Hunk_ClearTempMemoryHigh.
    return ((int64_t)hunk_high.temp + size + 15) & ~(int64_t)15;
}

bool Hunk_TempMemoryHighFits(int size)
{
    ASSERT(s_hunkData);
    // A negative size is refused before the sum is formed, so callers can test a size without
    // raising an error.
    return size >= 0 && Hunk_TempHighAfter(size) + hunk_low.temp <= s_hunkTotal;
}

void *Hunk_AllocateTempMemoryHigh(int size, const char *name)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    ASSERT(size >= 0);
    const int64_t newTemp = Hunk_TempHighAfter(size);
    if (!Hunk_TempMemoryHighFits(size)) {
        track_PrintAllInfo();
        Com_Error(ERR_DROP,
                  "\x15" "Hunk_AllocateTempMemoryHigh: failed on %i bytes (total %i MB, low %i MB, high %i MB)", size,
                  s_hunkTotal / HUNK_MB, hunk_low.temp / HUNK_MB, (int)(newTemp / HUNK_MB));
    }
    const int oldTemp = hunk_high.temp;
    hunk_high.temp = (int)newTemp;

    uint8_t *buf = s_hunkData + s_hunkTotal - hunk_high.temp;
    ASSERT(!((psize_int)buf & 15));
    Hunk_MoveHighBoundary(oldTemp);
    track_temp_high_alloc(size, hunk_low.temp + hunk_high.temp, hunk_high.permanent, name);
    Hunk_RaisePeak();
    return buf;
}

// Has to run before the next Hunk_AllocAlign or Hunk_GetMarkHigh, which both assert that no high
// temporary memory is left.
void Hunk_ClearTempMemoryHigh()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    const int oldTemp = hunk_high.temp;
    hunk_high.temp = hunk_high.permanent;
    Hunk_MoveHighBoundary(oldTemp);
    track_temp_high_clear(hunk_high.permanent);
}

// The mark is a plain byte count to hand to Hunk_ClearToMarkHigh later. It stays usable only while
// the permanent count has not dropped below it.
int Hunk_GetMarkHigh()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    ASSERT(hunk_high.temp == hunk_high.permanent);
    return hunk_high.permanent;
}

int Hunk_GetMarkLow()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    ASSERT(hunk_low.temp == hunk_low.permanent);
    return hunk_low.permanent;
}

void Hunk_ClearToMarkHigh(int mark)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    ASSERT(hunk_high.temp == hunk_high.permanent);
    ASSERT(mark >= 0 && mark <= hunk_high.permanent);
    const int oldTemp = hunk_high.temp;
    hunk_high.permanent = mark;
    hunk_high.temp = mark;
    // The order matters: the marks are lowered first so that Hunk_GetReleasedRange already covers
    // the freed part, and the pages go last so that table entries lying in them are still readable
    // here.
    Hunk_ClearData();
    Hunk_MoveHighBoundary(oldTemp);
    track_hunk_clear_to(mark);
}

void Hunk_ClearToMarkLow(int mark)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    ASSERT(hunk_low.temp == hunk_low.permanent);
    ASSERT(mark >= 0 && mark <= hunk_low.permanent);
    const int oldTemp = hunk_low.temp;
    hunk_low.permanent = mark;
    hunk_low.temp = mark;
    // Placed between lowering the marks and giving back the pages, for the same reason as at the
    // high end.
    Hunk_ClearData();
    Hunk_MoveLowBoundary(oldTemp);
    track_hunklow_clear_to(mark);
}

void Hunk_Clear()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    hunk_low.permanent = 0;
    hunk_low.temp = 0;
    hunk_high.permanent = 0;
    hunk_high.temp = 0;
    Hunk_ClearData();
    // With all four counts at zero no page is needed, so the whole range is decommitted at once
    // instead of moving each boundary.
    Z_VirtualDecommit(s_hunkData, s_hunkTotal);
    track_hunk_clear_to(0);
    track_hunklow_clear_to(0);
    track_temp_reset();
    Blackbox_ResetHighWater("hunk_mem");
}

bool Hunk_DataOnHunk(const void *ptr)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_hunkData);
    const uint8_t *p = static_cast<const uint8_t *>(ptr);
    // A pure address test: the unused gap between the two ends counts as on the hunk too, and the
    // end address does not.
    return p >= s_hunkData && p < s_hunkData + s_hunkTotal;
}

// Gives the half-open range between the two permanent marks. Temporary memory falls inside it, and
// after Hunk_Clear it spans the whole hunk.
void Hunk_GetReleasedRange(const uint8_t **begin, const uint8_t **end)
{
    *begin = s_hunkData + hunk_low.permanent;
    *end = s_hunkData + s_hunkTotal - hunk_high.permanent;
}

// Counts permanent bytes with their alignment padding, but no temporary memory.
int Hunk_Used()
{
    ASSERT(Hunk_OnAllowedThread());
    return hunk_high.permanent + hunk_low.permanent;
}

void Hunk_AssertTempMemoryClear()
{
    ASSERT(Hunk_OnAllowedThread());
    ASSERT(s_hunkData);
    ASSERT(hunk_low.temp == hunk_low.permanent);
}

void Hunk_AssertTempMemoryHighClear()
{
    ASSERT(Hunk_OnAllowedThread());
    ASSERT(s_hunkData);
    ASSERT(hunk_high.temp == hunk_high.permanent);
}

void Com_TouchMemory()
{
    ASSERT(Hunk_OnAllowedThread());
    const int start = Sys_Milliseconds();
    int sum = 0;
    if (s_hunkData) {
        // Reads one value every 256 bytes, 16 in each page, from the permanent parts only, because
        // the gap between them may not be committed. The volatile access keeps the reads from
        // being optimised away.
        for (int i = 0; i < hunk_low.permanent; i += 256)
            sum += *reinterpret_cast<volatile const int32_t *>(s_hunkData + i);
        for (int i = s_hunkTotal - hunk_high.permanent; i < s_hunkTotal; i += 256)
            sum += *reinterpret_cast<volatile const int32_t *>(s_hunkData + i);
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Com_TouchMemory: %i msec. Using sum: %d\n", Sys_Milliseconds() - start, sum);
}
