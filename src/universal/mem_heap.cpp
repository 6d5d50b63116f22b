/*
 * Carves memory out of a block the caller supplies, with a header at its front and a free list
 * threaded through the bytes behind it. The first-fit functions keep that list sorted by address,
 * so that a freed block can join the free neighbours it touches, and they mark blocks that are
 * handed out. The pool functions push and pop equal blocks at the list's head. Init must come
 * before the other calls; Reset rebuilds the list and thereby ends all outstanding allocations at
 * once.
 */
#include "universal/mem_heap.h"

#include <cstring>

#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "win32/win_critsect.h"

// Kept in a node's next while its block is handed out. FirstFit_Free looks for this value, so a
// block freed twice in a row is refused: its next then holds a list link.
static FIRSTFIT_HEAPNODE *const FIRSTFIT_ALLOCATED = reinterpret_cast<FIRSTFIT_HEAPNODE *>(0xDEADBEEFu);

// The last free block always keeps more than this many bytes; smaller remainders are not split off.
static const int FIRSTFIT_MIN_SPLIT = 16;

// Node, back-pointer: the caller's bytes begin at least this far past the node.
static const int FIRSTFIT_USER_OFFSET = sizeof(FIRSTFIT_HEAPNODE) + sizeof(FIRSTFIT_HEAPNODE *);

// Works by integer division, so n need not be a power of two but must not be zero. RoundUp(0x1034,
// 16) gives 0x1040, and RoundUp(125, 4) gives 128.
static uintptr_t RoundUp(uintptr_t x, uintptr_t n)
{
    return (x + n - 1) / n * n;
}

// Holds because base is the first member: both pointers carry the same address.
static FIRSTFIT_HUNKUSER *FirstFit_FromUser(HunkUser *hunk)
{
    return reinterpret_cast<FIRSTFIT_HUNKUSER *>(hunk);
}

// The critical section is shared by all first-fit heaps and is taken whatever the flags say; the
// heap's own lock comes second and only when flagged.
static void FirstFit_Lock(FIRSTFIT_HUNKUSER *hunk)
{
    Sys_EnterCriticalSection(CRITSECT_HEAP);
    if (hunk->base.flags & HU_FLAG_THREAD_SAFE)
        Sys_LockWrite(&hunk->critSect);
}

static void FirstFit_Unlock(FIRSTFIT_HUNKUSER *hunk)
{
    // Released in the reverse of the order in which FirstFit_Lock took them.
    if (hunk->base.flags & HU_FLAG_THREAD_SAFE)
        Sys_UnlockWrite(&hunk->critSect);
    Sys_LeaveCriticalSection(CRITSECT_HEAP);
}

// Turns all space behind the header into one node. For a block of 1,000 bytes the node gets 960
// and total starts at 40, since the header counts as used.
static void FirstFit_MakeSingleFreeNode(FIRSTFIT_HUNKUSER *hunk)
{
    FIRSTFIT_HEAPNODE *node = reinterpret_cast<FIRSTFIT_HEAPNODE *>(hunk + 1);
    node->next = nullptr;
    node->size = hunk->size - static_cast<int>(sizeof(FIRSTFIT_HUNKUSER));
    hunk->free_blocks = node;
    hunk->total = sizeof(FIRSTFIT_HUNKUSER);
}

// Builds the header in the block itself and returns its address as the handle. The block stays the
// caller's and must outlive the heap; name is kept as a pointer, so it must stay valid too.
HunkUser *FirstFit_Init(void *block, int size, int scheme, uint32_t flags, void *schemeData, const char *name,
                        int type)
{
    ASSERT((flags & (1 << 1)) != 0);
    ASSERT(size > static_cast<int>(sizeof(FIRSTFIT_HUNKUSER) + sizeof(FIRSTFIT_HEAPNODE)));
    FIRSTFIT_HUNKUSER *hunk = static_cast<FIRSTFIT_HUNKUSER *>(block);
    hunk->base.scheme = scheme;
    hunk->base.flags = flags;
    hunk->base.name = name;
    hunk->base.type = type;
    hunk->size = size;
    // An unnamed heap has no high-water record; -1 stands for that, and FirstFit_Alloc reports
    // usage for named heaps only.
    hunk->watermarkId = name ? Blackbox_RegisterHighWater(name) : -1;
    FirstFit_MakeSingleFreeNode(hunk);
    if (flags & HU_FLAG_THREAD_SAFE) {
        hunk->critSect.readCount = 0;
        hunk->critSect.writeCount = 0;
    }
    return &hunk->base;
}

void FirstFit_Reset(HunkUser *user)
{
    FIRSTFIT_HUNKUSER *hunk = FirstFit_FromUser(user);
    FirstFit_Lock(hunk);
    FirstFit_MakeSingleFreeNode(hunk);
    FirstFit_Unlock(hunk);
}

// Clears the header but does not release the block. With free_blocks null, a later FirstFit_Alloc
// finds nothing and returns null.
void FirstFit_Destroy(HunkUser *user)
{
    memset(FirstFit_FromUser(user), 0, sizeof(FIRSTFIT_HUNKUSER));
}

// Takes the first node that fits. For a node at 0x1028, size 100 and alignment 16, the caller's
// bytes start at 0x1040, 24 bytes past the node, so need is 124; a node of 960 bytes then leaves a
// free node of 836 at 0x10A4. Returns null when no node fits.
void *FirstFit_Alloc(HunkUser *user, int size, int alignment, const char *name)
{
    ASSERT(alignment > 0);
    FIRSTFIT_HUNKUSER *hunk = FirstFit_FromUser(user);
    FirstFit_Lock(hunk);

    // Points at whichever pointer leads to r, the list head or a predecessor's next, so that
    // unlinking needs no special case for the first node.
    FIRSTFIT_HEAPNODE **link = &hunk->free_blocks;
    for (FIRSTFIT_HEAPNODE *r = hunk->free_blocks; r; link = &r->next, r = r->next) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(r);
        const uintptr_t user = RoundUp(base + FIRSTFIT_USER_OFFSET, alignment);
        // Rounded so that a node split off behind the block stays aligned for its fields.
        const int need = static_cast<int>(RoundUp(user - base + static_cast<uintptr_t>(size), alignof(FIRSTFIT_HEAPNODE)));
        if (r->size < need)
            continue;
        const int remainder = r->size - need;
        // Refusing to use up the last node keeps the list from running empty and keeps free space
        // above every allocated block, which FirstFit_Free relies on.
        if (!r->next && remainder <= FIRSTFIT_MIN_SPLIT)
            break;
        if (remainder > FIRSTFIT_MIN_SPLIT) {
            // The tail takes r's place in the list, so address order is kept without a search.
            FIRSTFIT_HEAPNODE *split = reinterpret_cast<FIRSTFIT_HEAPNODE *>(base + need);
            split->next = r->next;
            split->size = remainder;
            *link = split;
            // When there is no split, r keeps its full size, and the up to 16 spare bytes come
            // back with it on free.
            r->size = need;
        } else {
            *link = r->next;
        }
        r->next = FIRSTFIT_ALLOCATED;
        // Alignment can leave a gap between node and user bytes, so the node's address is stored
        // in the word directly before them.
        reinterpret_cast<FIRSTFIT_HEAPNODE **>(user)[-1] = r;
        hunk->total += r->size;
        if (hunk->base.name) {
            ASSERT(hunk->watermarkId != -1);
            Blackbox_UpdateHighWater(hunk->watermarkId, static_cast<uint32_t>(hunk->total));
        }
        FirstFit_Unlock(hunk);
        return reinterpret_cast<void *>(user);
    }

    FirstFit_Unlock(hunk);
    return nullptr;
}

// Finds the node through the back-pointer, links it in by address and merges it with its
// neighbours. Null is ignored; a pointer that fails the checks leaves the list untouched.
void FirstFit_Free(HunkUser *user, void *ptr)
{
    if (!ptr)
        return;
    FIRSTFIT_HUNKUSER *hunk = FirstFit_FromUser(user);
    FirstFit_Lock(hunk);

    // The back-pointer is read only when it lies inside the heap: a foreign pointer must not be followed.
    const uintptr_t heapStart = reinterpret_cast<uintptr_t>(hunk + 1);
    const uintptr_t heapEnd = reinterpret_cast<uintptr_t>(hunk) + hunk->size;
    const uintptr_t userAddr = reinterpret_cast<uintptr_t>(ptr);
    FIRSTFIT_HEAPNODE *r = nullptr;
    if (userAddr >= heapStart + FIRSTFIT_USER_OFFSET && userAddr <= heapEnd) {
        r = reinterpret_cast<FIRSTFIT_HEAPNODE **>(ptr)[-1];
        const uintptr_t node = reinterpret_cast<uintptr_t>(r);
        // The range tests come first, so that r->next is read only for a node inside the heap that
        // lies far enough below the user address.
        if (node < heapStart || node + FIRSTFIT_USER_OFFSET > userAddr || r->next != FIRSTFIT_ALLOCATED)
            r = nullptr;
    }
    if (!r) {
        ASSERT_MSG(r, "buffer overrun or underrun or illegal ptr detected");
        FirstFit_Unlock(hunk);
        return;
    }
    ASSERT(hunk->free_blocks != 0);

    FIRSTFIT_HEAPNODE *prev = nullptr;
    FIRSTFIT_HEAPNODE *next = hunk->free_blocks;
    // Stops with prev and next as the free nodes on either side of r; prev stays null when r lies
    // below them all.
    while (next && next < r) {
        prev = next;
        next = next->next;
    }
    // The heap's tail is always free, so an allocated block has a free node above it, and reaching
    // the end means that r is not one.
    if (!next) {
        ASSERT_MSG(next, "invalid pointer passed into first fit free\n");
        FirstFit_Unlock(hunk);
        return;
    }

    // Must come before the merges, which change the node sizes.
    hunk->total -= r->size;
    r->next = next;
    if (prev)
        prev->next = r;
    else
        hunk->free_blocks = r;

    FIRSTFIT_HEAPNODE *merged = r;
    // Two nodes touch when one's address plus its size equals the other's. Merging downward first
    // lets the next test join all three blocks into one.
    if (prev && reinterpret_cast<char *>(prev) + prev->size == reinterpret_cast<char *>(r)) {
        prev->size += r->size;
        prev->next = r->next;
        merged = prev;
    }
    if (reinterpret_cast<char *>(merged) + merged->size == reinterpret_cast<char *>(next)) {
        merged->size += next->size;
        merged->next = next->next;
    }

    FirstFit_Unlock(hunk);
}

static FIXED_HUNKUSER *Fixed_FromUser(HunkUser *hunk)
{
    return reinterpret_cast<FIXED_HUNKUSER *>(hunk);
}

// A free block begins with its link; the stride leaves room for it beside the block's bytes.
static int Fixed_Stride(const FIXED_HUNKUSER *hunk)
{
    return hunk->block_size + static_cast<int>(sizeof(FIXED_HEAPNODE));
}

// Bytes left over at the end stay unused: 1,000 bytes behind the header at a stride of 96 give 10
// blocks and 40 spare bytes.
static int Fixed_BlockCount(const FIXED_HUNKUSER *hunk)
{
    return (hunk->size - static_cast<int>(sizeof(FIXED_HUNKUSER))) / Fixed_Stride(hunk);
}

// Links from the last block back to the first, so that allocations from a fresh pool go upward
// from the lowest address. A count of zero leaves the list empty.
static void Fixed_BuildFreeList(FIXED_HUNKUSER *hunk)
{
    char *first = reinterpret_cast<char *>(hunk + 1);
    const int stride = Fixed_Stride(hunk);
    const int count = Fixed_BlockCount(hunk);
    FIXED_HEAPNODE *next = nullptr;
    for (int i = count - 1; i >= 0; --i) {
        FIXED_HEAPNODE *node = reinterpret_cast<FIXED_HEAPNODE *>(first + i * stride);
        node->next = next;
        next = node;
    }
    hunk->free_blocks = next;
}

// Without the flag the pool takes no lock at all, and callers must keep their calls apart
// themselves.
static void Fixed_Lock(FIXED_HUNKUSER *hunk)
{
    if (hunk->base.flags & HU_FLAG_THREAD_SAFE)
        Sys_LockWrite(&hunk->critSect);
}

static void Fixed_Unlock(FIXED_HUNKUSER *hunk)
{
    if (hunk->base.flags & HU_FLAG_THREAD_SAFE)
        Sys_UnlockWrite(&hunk->critSect);
}

HunkUser *Fixed_Init(void *block, int size, int scheme, uint32_t flags, void *schemeData, const char *name, int type)
{
    ASSERT((flags & (1 << 1)) != 0);
    ASSERT(size > static_cast<int>(sizeof(FIXED_HUNKUSER) + sizeof(FIXED_HEAPNODE)));
    FIXED_HUNKUSER *hunk = static_cast<FIXED_HUNKUSER *>(block);
    hunk->base.scheme = scheme;
    hunk->base.flags = flags;
    hunk->base.name = name;
    hunk->base.type = type;
    hunk->size = size;
    const int blockSize = schemeData ? static_cast<const FixedSchemeData *>(schemeData)->blockSize : 0;
    // Missing scheme data counts as size 0, so the pool then gets blocks of 4 bytes.
    hunk->block_size = blockSize < 4 ? 4 : blockSize;
    if (flags & HU_FLAG_THREAD_SAFE) {
        hunk->critSect.readCount = 0;
        hunk->critSect.writeCount = 0;
    }
    Fixed_BuildFreeList(hunk);
    return &hunk->base;
}

void Fixed_Reset(HunkUser *user)
{
    FIXED_HUNKUSER *hunk = Fixed_FromUser(user);
    Fixed_Lock(hunk);
    Fixed_BuildFreeList(hunk);
    Fixed_Unlock(hunk);
}

void Fixed_Destroy(HunkUser *user)
{
    memset(Fixed_FromUser(user), 0, sizeof(FIXED_HUNKUSER));
}

// Pops the head of the list, or returns null when the pool is empty. The size and alignment asked
// for play no part: the caller must need no more than block_size bytes.
void *Fixed_Alloc(HunkUser *user, int size, int alignment, const char *name)
{
    FIXED_HUNKUSER *hunk = Fixed_FromUser(user);
    Fixed_Lock(hunk);
    FIXED_HEAPNODE *node = hunk->free_blocks;
    if (node)
        hunk->free_blocks = node->next;
    Fixed_Unlock(hunk);
    return node;
}

// Pushes the block on the head, so it is the next one handed out. A block must be freed once per
// allocation, or the list would hand it to two callers.
void Fixed_Free(HunkUser *user, void *ptr)
{
    if (!ptr)
        return;
    FIXED_HUNKUSER *hunk = Fixed_FromUser(user);
    // Only the start of one of the pool's blocks may go back on the list.
    const uintptr_t first = reinterpret_cast<uintptr_t>(hunk + 1);
    const uintptr_t addr = reinterpret_cast<uintptr_t>(ptr);
    const uintptr_t stride = static_cast<uintptr_t>(Fixed_Stride(hunk));
    // With a stride of 100, offset 200 is block 2 and passes if the pool has more than two blocks;
    // offset 250 leaves a remainder and is refused. The fields used are set once in Fixed_Init, so
    // no lock is needed yet.
    const bool valid = addr >= first && (addr - first) % stride == 0 &&
                       (addr - first) / stride < static_cast<uintptr_t>(Fixed_BlockCount(hunk));
    if (!valid) {
        ASSERT_MSG(valid, "invalid pointer passed into first fit free\n");
        return;
    }
    Fixed_Lock(hunk);
    FIXED_HEAPNODE *node = static_cast<FIXED_HEAPNODE *>(ptr);
    node->next = hunk->free_blocks;
    hunk->free_blocks = node;
    Fixed_Unlock(hunk);
}
