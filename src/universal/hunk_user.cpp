/*
 * Provides arenas that share one header and differ in how they hand out memory, with calls routed
 * through a table indexed by the scheme in that header. The default scheme moves a position
 * forward through reserved address space, commits pages as the position reaches them and chains
 * another block when one is full. Its first block stands for the whole hunk and records which
 * block is current. The debug scheme wraps a first-fit heap in one committed block, and the null
 * scheme adds up sizes without giving memory.
 */
#include "universal/hunk_user.h"

#include <cstddef>
#include <cstring>

#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/mem_heap.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

// Null except between Hunk_InitDebugMemory and Hunk_ShutdownDebugMemory.
HunkUser *g_ScriptDebugHunk;

static const uintptr_t HUNK_USER_PAGE = 4096;

namespace {
// Scheme 1: the common header, then a first-fit heap over the rest of the block.
struct HunkUserDebug {
    // Must stay first: HunkUser pointers are cast to this type and back.
    HunkUser base;
    // Points just behind this header, inside the same block.
    FIRSTFIT_HUNKUSER *heap;
};
} // namespace

// Works for any n above 0, not just powers of two: 70 rounded to 32 gives 96, and 64 stays 64.
static uintptr_t RoundUp(uintptr_t x, uintptr_t n)
{
    return (x + n - 1) / n * n;
}

// Derived from the block's address each time, not stored. The header ends at offset 40, so in a
// page-aligned block the data starts at offset 64.
static uintptr_t HunkUser_DataStart(const HunkUserDefault *user)
{
    return RoundUp(reinterpret_cast<uintptr_t>(user) + offsetof(HunkUserDefault, buf), 32);
}

// The end of the page where the data starts. Init commits up to here and Reset shrinks back to
// here.
static uintptr_t HunkUser_FirstPageEnd(const HunkUserDefault *user)
{
    return RoundUp(HunkUser_DataStart(user), HUNK_USER_PAGE);
}

// Default scheme

static HunkUser *HunkUserDefault_Init(void *memory, int size, int scheme, uint32_t flags, void *schemeData,
                                      const char *name, int type)
{
    HunkUserDefault *user = static_cast<HunkUserDefault *>(memory);
    // Clears the header alone; the data bytes are left as they came.
    memset(user, 0, offsetof(HunkUserDefault, buf));
    user->base.scheme = scheme;
    user->base.flags = flags;
    user->base.name = name;
    user->base.type = type;
    user->maxSize = size;
    user->end = reinterpret_cast<uintptr_t>(memory) + size;
    user->pos = HunkUser_DataStart(user);
    ASSERT((!(user->pos & 31)));
    // With memory that needs no committing, this value lies beyond end, so a request that passes
    // the end check never reaches the commit step in Hunk_UserAlloc.
    user->committedEnd = (flags & HU_FLAG_NO_RESERVE) ? user->pos + size : RoundUp(user->pos, HUNK_USER_PAGE);
    user->current = user;
    ASSERT(!user->next);
    return &user->base;
}

static HunkUserDefault *HunkUserDefault_From(HunkUser *user)
{
    return reinterpret_cast<HunkUserDefault *>(user);
}

static void HunkUserDefault_Reset(HunkUser *hunk)
{
    HunkUserDefault *user = HunkUserDefault_From(hunk);
    // Destroying the second block also destroys those chained behind it. Both links must then be
    // put back, or the next allocation would go into freed memory.
    if (user->next) {
        Hunk_UserDestroy(&user->next->base);
        user->next = nullptr;
    }
    user->current = user;
    if (user->base.flags & HU_FLAG_TRACK)
        track_userhunk_free_range(user, user->maxSize);

    const uintptr_t dataStart = HunkUser_DataStart(user);
    // Memory that can't be decommitted is cleared over its whole data range instead.
    if (user->base.flags & HU_FLAG_NO_RESERVE) {
        memset(reinterpret_cast<void *>(dataStart), 0, user->end - dataStart);
        user->pos = dataStart;
        user->committedEnd = dataStart + user->maxSize;
        return;
    }

    const uintptr_t firstPageEnd = HunkUser_FirstPageEnd(user);
    // Pages past the first go back; the first page is kept and cleared.
    if (user->committedEnd > firstPageEnd)
        Z_VirtualDecommit(reinterpret_cast<void *>(firstPageEnd), static_cast<int>(user->committedEnd - firstPageEnd));
    // The first page holds the header and stays committed, so its data part has to be cleared by
    // hand.
    memset(reinterpret_cast<void *>(dataStart), 0, firstPageEnd - dataStart);
    user->pos = dataStart;
    user->committedEnd = firstPageEnd;
}

static void HunkUserDefault_Destroy(HunkUser *hunk)
{
    HunkUserDefault *user = HunkUserDefault_From(hunk);
    if (user->base.flags & HU_FLAG_TRACK)
        track_userhunk_free_range(user, user->maxSize);
    // The memory belongs to the caller, and such a hunk has no further blocks because
    // HunkUserDefault_MayChain refuses them.
    if (user->base.flags & HU_FLAG_NO_RESERVE)
        return;
    // The link lies inside the block, so it must be followed before the block is freed.
    if (user->next)
        Hunk_UserDestroy(&user->next->base);
    Z_VirtualFree(user);
}

// Gives no space back and just updates tracking. Space returns through Hunk_UserReset,
// Hunk_UserDestroy or Hunk_UserSetPos.
static void HunkUserDefault_Free(HunkUser *user, void *ptr)
{
    if (user->flags & HU_FLAG_TRACK)
        track_userhunk_free(ptr);
}

// The bytes of one block that an allocation may take.
static int HunkUserDefault_Usable(const HunkUserDefault *user)
{
    // The header and its padding come off the block size: a page-aligned block of 65536 bytes
    // leaves 65472.
    return user->maxSize - static_cast<int>(HunkUser_DataStart(user) - reinterpret_cast<uintptr_t>(user));
}

static bool HunkUserDefault_MayChain(const HunkUserDefault *user)
{
    return !(user->base.flags & (HU_FLAG_NO_RESERVE | HU_FLAG_NO_GROW));
}

// Takes the first block of the hunk, whose current field leads to the block in use. Space left at
// the end of earlier blocks is not tried again.
void *Hunk_UserAlloc(HunkUser *hunk, int size, int alignment, const char *name)
{
    ASSERT(hunk);
    ASSERT(hunk->scheme == HU_SCHEME_DEFAULT);
    HunkUserDefault *user = HunkUserDefault_From(hunk);
    const int usable = HunkUserDefault_Usable(user);
    ASSERT_MSG(size <= usable, "size: %d, maxSize: %d", size, usable);
    ASSERT(size >= 0);
    ASSERT(alignment > 0 && (alignment & (alignment - 1)) == 0 && alignment <= 4096);
    // No block holds such a request: chaining would reserve blocks until the address space ran out,
    // and a negative size would move the position backwards over live allocations.
    if (size < 0 || size > usable)
        Com_Error(ERR_FATAL, "Hunk_UserAlloc: out of memory.  Requested %d", size);

    HunkUserDefault *block = user->current;
    // Padding goes in front of the allocation: at offset 100, a request for 24 bytes aligned to 16
    // starts at 112 and ends at 136.
    uintptr_t start = RoundUp(block->pos, alignment);
    uintptr_t stop = start + size;
    while (stop > block->end) {
        if (!HunkUserDefault_MayChain(user)) {
            Com_Error(ERR_FATAL, "Hunk_UserAlloc: out of memory.  Requested %d", size);
            return nullptr;
        }
        // The new block gets the same size and flags as the first, so it reports to tracking in
        // the same way when it is destroyed.
        HunkUser *next = Hunk_UserCreate(user->maxSize, user->base.scheme, user->base.flags, nullptr, user->base.name,
                                         user->base.type);
        block->next = HunkUserDefault_From(next);
        block = block->next;
        user->current = block;
        start = RoundUp(block->pos, alignment);
        stop = start + size;
    }

    block->pos = stop;
    if (stop > block->committedEnd) {
        // One page ahead, but never past the block's own reservation.
        uintptr_t newEnd = (stop + HUNK_USER_PAGE) & ~(HUNK_USER_PAGE - 1);
        // Counted from the block's start, a stop of 5000 commits up to 8192 and a stop of 8192 up
        // to 12288. The cap keeps the range a multiple of the page size, because Hunk_UserCreate
        // asserts a size in whole pages.
        if (newEnd > block->end)
            newEnd = block->end;
        const int range = static_cast<int>(newEnd - block->committedEnd);
        ASSERT(range > 0);
        ASSERT(range % (4 * 1024) == 0);
        Z_VirtualCommitOrDie(reinterpret_cast<void *>(block->committedEnd), range);
        block->committedEnd = newEnd;
    }

    // Reports the aligned start, the pointer the caller gets and later passes to free; padding is
    // not counted.
    if (user->base.flags & HU_FLAG_TRACK)
        track_userhunk_alloc(size, reinterpret_cast<void *>(start), name ? name : user->base.name, user->base.type);
    return reinterpret_cast<void *>(start);
}

// Debug scheme

static HunkUserDebug *HunkUserDebug_From(HunkUser *user)
{
    return reinterpret_cast<HunkUserDebug *>(user);
}

// Expects the whole block to be committed already, as Hunk_UserCreate does for this scheme, and
// hands everything after the header to the heap.
static HunkUser *HunkUserDebug_Init(void *memory, int size, int scheme, uint32_t flags, void *schemeData,
                                    const char *name, int type)
{
    ASSERT(Sys_IsMainThread());
    HunkUserDebug *user = static_cast<HunkUserDebug *>(memory);
    user->base.scheme = scheme;
    user->base.flags = flags;
    user->base.name = name;
    user->base.type = type;
    user->heap = reinterpret_cast<FIRSTFIT_HUNKUSER *>(user + 1);
    FirstFit_Init(user->heap, size - static_cast<int>(sizeof(HunkUserDebug)), HU_SCHEME_FIRSTFIT, flags, schemeData,
                  name, type);
    return &user->base;
}

// Resets the inner heap alone, so the outer header keeps its scheme, flags and name.
static void HunkUserDebug_Reset(HunkUser *user)
{
    FirstFit_Reset(&HunkUserDebug_From(user)->heap->base);
}

static void HunkUserDebug_Destroy(HunkUser *user)
{
    ASSERT(Sys_IsMainThread());
    // The heap lives inside the block, so it is shut down before the memory goes.
    FirstFit_Destroy(&HunkUserDebug_From(user)->heap->base);
    Z_VirtualFree(user);
}

static void *HunkUserDebug_Alloc(HunkUser *_user, int size, int alignment, const char *name)
{
    // Bit 4 is HU_FLAG_THREAD_SAFE. Without it, allocating and freeing are for the main thread.
    ASSERT((_user->flags & (1<<4))!=0 || Sys_IsMainThread());
    return FirstFit_Alloc(&HunkUserDebug_From(_user)->heap->base, size, alignment, name);
}

static void HunkUserDebug_Free(HunkUser *_user, void *ptr)
{
    ASSERT((_user->flags & (1<<4))!=0 || Sys_IsMainThread());
    FirstFit_Free(&HunkUserDebug_From(_user)->heap->base, ptr);
}

// Null scheme

static HunkUserNull *HunkUserNull_From(HunkUser *user)
{
    return reinterpret_cast<HunkUserNull *>(user);
}

static HunkUser *HunkUserNull_Init(void *memory, int size, int scheme, uint32_t flags, void *schemeData,
                                   const char *name, int type)
{
    HunkUserNull *user = static_cast<HunkUserNull *>(memory);
    memset(user, 0, sizeof(*user));
    user->base.scheme = scheme;
    user->base.flags = flags;
    user->base.name = name;
    user->base.type = type;
    return &user->base;
}

static void HunkUserNull_Reset(HunkUser *hunk)
{
    HunkUserNull *user = HunkUserNull_From(hunk);
    user->size = 0;
    user->alignment = 0;
}

static void HunkUserNull_Destroy(HunkUser *user)
{
}

// Records the largest alignment asked for and the running total. Callers get null, so they must
// not write through the result.
static void *HunkUserNull_Alloc(HunkUser *hunk, int size, int alignment, const char *name)
{
    HunkUserNull *user = HunkUserNull_From(hunk);
    if (alignment > user->alignment)
        user->alignment = alignment;
    // Rounds the end of the request, not its start: 10 bytes aligned to 4 make 12, then 5 bytes
    // aligned to 8 make 17, rounded to 24.
    user->size = static_cast<int>(RoundUp(static_cast<uintptr_t>(user->size + size), alignment));
    return nullptr;
}

static void HunkUserNull_Free(HunkUser *user, void *ptr)
{
}

// Rows must stay in the order of the HU_SCHEME values, which index this table.
const HunkUserSchemeOps g_hunkUserSchemeOps[HU_SCHEME_COUNT] = {
    {HunkUserDefault_Init, HunkUserDefault_Reset, HunkUserDefault_Destroy, Hunk_UserAlloc, HunkUserDefault_Free},
    {HunkUserDebug_Init, HunkUserDebug_Reset, HunkUserDebug_Destroy, HunkUserDebug_Alloc, HunkUserDebug_Free},
    {FirstFit_Init, FirstFit_Reset, FirstFit_Destroy, FirstFit_Alloc, FirstFit_Free},
    {Fixed_Init, Fixed_Reset, Fixed_Destroy, Fixed_Alloc, Fixed_Free},
    {HunkUserNull_Init, HunkUserNull_Reset, HunkUserNull_Destroy, HunkUserNull_Alloc, HunkUserNull_Free},
};

static bool HunkUser_SchemeValid(int scheme)
{
    ASSERT_MSG((unsigned)(scheme) < (unsigned)(HU_SCHEME_COUNT), "scheme doesn't index HU_SCHEME_COUNT\n\t%i not in [0, %i)",
               scheme, static_cast<int>(HU_SCHEME_COUNT));
    // The unsigned cast turns a negative scheme into a huge number, so one comparison rejects both
    // ends of the range.
    return static_cast<unsigned>(scheme) < static_cast<unsigned>(HU_SCHEME_COUNT);
}

// The hunk owns the memory it reserves here, and Hunk_UserDestroy releases it. Both schemes
// allowed here free their block in destroy.
HunkUser *Hunk_UserCreate(int size, int scheme, uint32_t flags, void *schemeData, const char *name, int type)
{
    ASSERT(scheme == HU_SCHEME_DEFAULT || scheme == HU_SCHEME_DEBUG);
    ASSERT_MSG(!(size & 4095), "(size) = %i", size);
    ASSERT(!(flags & HU_FLAG_NO_RESERVE));

    void *memory = Z_VirtualReserve(size, name);
    if (!memory)
        Sys_OutOfMemError(__FILE__, __LINE__);
    // The heap may touch any part of its block, so everything is committed now and the flag says
    // that no paging is left to do.
    if (scheme == HU_SCHEME_DEBUG) {
        Z_VirtualCommitOrDie(memory, size);
        flags |= HU_FLAG_NO_RESERVE;
    } else {
        // Init writes the header straight away, so its page must be committed first. Init then
        // counts that whole page as committed.
        Z_VirtualCommitOrDie(memory, static_cast<int>(offsetof(HunkUserDefault, buf)));
    }
    return g_hunkUserSchemeOps[scheme].init(memory, size, scheme, flags, schemeData, name, type);
}

// The caller keeps ownership of the buffer and must keep it alive as long as the hunk. The debug
// scheme is refused because its destroy would free the buffer as virtual memory.
HunkUser *Hunk_UserCreateInBuffer(void *memory, int size, int scheme, uint32_t flags, void *schemeData,
                                  const char *name, int type)
{
    ASSERT(scheme!=HU_SCHEME_DEBUG);
    if (!HunkUser_SchemeValid(scheme) || scheme == HU_SCHEME_DEBUG)
        return nullptr;
    return g_hunkUserSchemeOps[scheme].init(memory, size, scheme, flags | HU_FLAG_NO_RESERVE, schemeData, name, type);
}

// The record itself is the hunk, so no other storage is needed and destroying it does nothing.
HunkUser *Hunk_UserCreateNull(HunkUserNull *record)
{
    return HunkUserNull_Init(record, sizeof(*record), HU_SCHEME_NULL, HU_FLAG_NO_RESERVE, nullptr, "null", 0);
}

void *Hunk_UserAllocByScheme(HunkUser *user, int size, int alignment, const char *name)
{
    if (!HunkUser_SchemeValid(user->scheme))
        return nullptr;
    return g_hunkUserSchemeOps[user->scheme].alloc(user, size, alignment, name);
}

void Hunk_UserFreeByScheme(HunkUser *user, void *ptr)
{
    if (HunkUser_SchemeValid(user->scheme))
        g_hunkUserSchemeOps[user->scheme].free(user, ptr);
}

void Hunk_UserReset(HunkUser *user)
{
    if (HunkUser_SchemeValid(user->scheme))
        g_hunkUserSchemeOps[user->scheme].reset(user);
}

void Hunk_UserDestroy(HunkUser *user)
{
    if (HunkUser_SchemeValid(user->scheme))
        g_hunkUserSchemeOps[user->scheme].destroy(user);
}

bool Hunk_UserCanAlloc(HunkUser *user, int size, int alignment)
{
    // A power of two shares no bits with the number below it: 16 & 15 is 0, but 12 & 11 is 8 and
    // is refused.
    if (size < 0 || alignment <= 0 || (alignment & (alignment - 1)))
        return false;
    switch (user->scheme) {
    case HU_SCHEME_DEFAULT: {
        const HunkUserDefault *first = HunkUserDefault_From(user);
        if (size > HunkUserDefault_Usable(first))
            return false;
        const HunkUserDefault *block = first->current;
        // A hunk limited to one block must fit the request after the current position is aligned.
        return HunkUserDefault_MayChain(first) || RoundUp(block->pos, alignment) + size <= block->end;
    }
    case HU_SCHEME_FIXED:
        return size <= reinterpret_cast<const FIXED_HUNKUSER *>(user)->block_size;
    default:
        // The heap schemes refuse what they cannot give themselves.
        return HunkUser_SchemeValid(user->scheme);
    }
}

// The length includes the ending zero, and an alignment of 1 packs strings without gaps. The null
// scheme counts the bytes and the result is null.
char *Hunk_UserCopyString(HunkUser *user, const char *text)
{
    const int len = static_cast<int>(strlen(text)) + 1;
    char *copy = static_cast<char *>(Hunk_UserAllocByScheme(user, len, 1, nullptr));
    if (copy)
        memcpy(copy, text, len);
    return copy;
}

// Rewinds to an earlier position, dropping everything allocated after it. One block is required so
// that the position belongs to this block. Committed pages stay and nothing is cleared, so later
// allocations there can hold old bytes.
void Hunk_UserSetPos(HunkUser *hunk, void *pos)
{
    ASSERT(hunk->scheme == HU_SCHEME_DEFAULT);
    ASSERT(hunk->flags & HU_FLAG_NO_GROW);
    HunkUserDefault *user = HunkUserDefault_From(hunk);
    const uintptr_t newPos = reinterpret_cast<uintptr_t>(pos);
    ASSERT(HunkUser_DataStart(user) <= newPos);
    ASSERT(newPos <= user->pos);
    // A position outside the used range leaves the hunk unchanged.
    if (HunkUser_DataStart(user) <= newPos && newPos <= user->pos)
        user->pos = newPos;
}

void Hunk_InitDebugMemory()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(!g_ScriptDebugHunk);
    // The size is a whole number of pages, as Hunk_UserCreate asserts, and all of it is committed
    // at once. The thread-safe flag lets other threads allocate.
    g_ScriptDebugHunk =
        Hunk_UserCreate(0x600000, HU_SCHEME_DEBUG, HU_FLAG_THREAD_SAFE, nullptr, "Hunk_InitDebugMemory", TRACK_DEBUG);
}

void Hunk_ShutdownDebugMemory()
{
    ASSERT(g_ScriptDebugHunk);
    if (!g_ScriptDebugHunk)
        return;
    Hunk_UserDestroy(g_ScriptDebugHunk);
    // Clearing the pointer allows a later Hunk_InitDebugMemory, which asserts that it is null.
    g_ScriptDebugHunk = nullptr;
}
