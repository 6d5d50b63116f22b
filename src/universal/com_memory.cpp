/*
 * Supplies three kinds of memory: zone blocks from malloc with a tracking header in front, page
 * ranges that are reserved, committed and released separately, and shared strings held by the
 * script string list. Virtual memory follows a fixed order: a reservation claims addresses only, a
 * commit makes pages usable, a decommit drops their contents but keeps the addresses, and a free
 * gives the whole range back. The reservation table and the placement hint share one mutex.
 */
#include "universal/com_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"

// Z_MallocInternal leaves this many bytes before each block and Z_Free steps back by the same
// amount, so the constant must match the tracking node.
static_assert(sizeof(mem_track_node_t) == ZONE_HEADER_SIZE);

// Memory type of interned strings in the script string list.
static constexpr int COPYSTRING_MEMORY_TYPE = 22;

// Returns the address just past the header, so a block must go back through Z_Free and not plain
// free. A size of 0 still yields a distinct block, made of the header alone.
static void *Z_MallocInternal(int size, const char *name, int type, bool zero)
{
    // A negative size or one that cannot carry the header is refused rather than wrapped.
    if (size < 0 || size > INT_MAX - ZONE_HEADER_SIZE) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Failed to Z_Malloc %i bytes\n", size);
        Sys_OutOfMemError(__FILE__, __LINE__);
    }
    const int total = size + ZONE_HEADER_SIZE;
    char *block = static_cast<char *>(std::malloc(static_cast<size_t>(total)));
    if (!block) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Failed to Z_Malloc %i bytes\n", total);
        Sys_OutOfMemError(__FILE__, __LINE__);
    }
    char *out = block + ZONE_HEADER_SIZE;
    track_z_alloc(size + ZONE_TRACK_OVERHEAD, name, type, out, 0, ZONE_HEADER_SIZE);
    if (zero)
        std::memset(out, 0, static_cast<size_t>(size));
    return out;
}

void *Z_Malloc(int size, const char *name, int type)
{
    return Z_MallocInternal(size, name, type, true);
}

// The contents are undefined until the caller fills them.
void *Z_MallocNoZero(int size, const char *name, int type)
{
    return Z_MallocInternal(size, name, type, false);
}

void Z_Free(void *ptr, int type)
{
    if (!ptr)
        return;
    track_z_free(type, ptr, ZONE_HEADER_SIZE);
    std::free(static_cast<char *>(ptr) - ZONE_HEADER_SIZE);
}

extern "C" void *zcalloc(void *opaque, unsigned items, unsigned size)
{
    // The product is formed in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32. The -1
    // passed below meets the negative size check and ends in the out of memory error.
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    // An overflowing product must not wrap into a small block.
    return Z_Malloc(bytes > INT_MAX ? -1 : static_cast<int>(bytes), "zcalloc", TRACK_MISC);
}

extern "C" void zcfree(void *opaque, void *ptr)
{
    Z_Free(ptr, TRACK_MISC);
}

// Virtual memory. POSIX needs the length of a mapping to release it, so the reservations are
// remembered in a small table; the rest maps onto mmap/mprotect/madvise.

static constexpr int MAX_VIRTUAL_RESERVATIONS = 1024;
// A base of 0 marks a free slot. Read and written under s_reservationLock.
static VirtualReservation s_reservations[MAX_VIRTUAL_RESERVATIONS];
static std::mutex s_reservationLock;
// Next address tried for bottom-up placement.
static uintptr_t s_bottomUpHint = 0x10000000;

static size_t PageSize()
{
    static const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}

// The mask works because a page size is a power of two: with 4096-byte pages, 5000 becomes 8192.
static size_t RoundUpToPage(size_t n)
{
    const size_t page = PageSize();
    return (n + page - 1) & ~(page - 1);
}

static bool RememberReservation(void *base, size_t size, const char *name)
{
    std::lock_guard<std::mutex> lock(s_reservationLock);
    for (VirtualReservation &r : s_reservations) {
        if (!r.base) {
            r.base = reinterpret_cast<uintptr_t>(base);
            r.size = size;
            r.name = name;
            return true;
        }
    }
    return false;
}

static size_t ForgetReservation(void *base)
{
    std::lock_guard<std::mutex> lock(s_reservationLock);
    for (VirtualReservation &r : s_reservations) {
        if (r.base == reinterpret_cast<uintptr_t>(base)) {
            const size_t size = r.size;
            r = {};
            return size;
        }
    }
    return 0;
}

static size_t ReservationSizeAt(void *base)
{
    std::lock_guard<std::mutex> lock(s_reservationLock);
    for (const VirtualReservation &r : s_reservations) {
        if (r.base == reinterpret_cast<uintptr_t>(base))
            return r.size;
    }
    return 0;
}

bool Z_VirtualIsTopDown(int size)
{
    return size <= VIRTUAL_TOP_DOWN_LIMIT;
}

// The kernel places anonymous mappings top-down by default; bottom-up placement asks for the
// lowest free range at or above a hint that moves up as reservations are made.
static void *MapReserve(size_t size)
{
    // PROT_NONE makes any access fault until Z_VirtualCommit opens the pages, and MAP_NORESERVE
    // asks for no swap space up front.
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    if (Z_VirtualIsTopDown(static_cast<int>(size))) {
        void *p = mmap(nullptr, size, PROT_NONE, flags, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    uintptr_t hint;
    {
        std::lock_guard<std::mutex> lock(s_reservationLock);
        hint = s_bottomUpHint;
    }
    // The lock is not held here, so two threads may try the same hint. Without MAP_FIXED the
    // address is only a wish and an existing mapping is never replaced.
    void *p = mmap(reinterpret_cast<void *>(hint), size, PROT_NONE, flags, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + size;
    // The kernel may place the range elsewhere; the hint moves only when the range lies at or
    // above it, and it never moves down or reaches the upper bound.
    if (reinterpret_cast<uintptr_t>(p) >= hint) {
        std::lock_guard<std::mutex> lock(s_reservationLock);
        if (end > s_bottomUpHint && end < 0xC0000000u)
            s_bottomUpHint = end;
    }
    return p;
}

void *Z_VirtualReserve(int size, const char *name)
{
    ASSERT(size > 0);
    if (size <= 0)
        return nullptr;
    const size_t bytes = RoundUpToPage(static_cast<size_t>(size));
    void *buf = MapReserve(bytes);
    // Without a table entry the length would be lost and Z_VirtualFree could not release the
    // range, so a full table counts as a failed reservation.
    if (buf && !RememberReservation(buf, bytes, name)) {
        munmap(buf, bytes);
        buf = nullptr;
    }
    ASSERT(buf);
    return buf;
}

// Pages touched by [address, address + size), as the platform's commit and decommit count them.
static bool PageSpan(void *address, int size, uintptr_t *start, size_t *length)
{
    // Rounds outwards: with 4096-byte pages, 0x20 bytes at 0x1FF0 touch two pages, 0x1000 to
    // 0x3000. An end that wraps past the top of the address space comes out below begin and is
    // refused.
    const uintptr_t page = PageSize();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + static_cast<uintptr_t>(size) + page - 1) & ~(page - 1);
    if (end < begin)
        return false;
    *start = begin;
    *length = end - begin;
    return true;
}

// Opens whole pages, and repeating it on committed pages keeps their contents.
bool Z_VirtualCommit(int size, void *address)
{
    ASSERT(size >= 0);
    if (size < 0 || !address)
        return false;
    if (size == 0)
        return true;
    uintptr_t start;
    size_t length;
    if (!PageSpan(address, size, &start, &length))
        return false;
    return mprotect(reinterpret_cast<void *>(start), length, PROT_READ | PROT_WRITE) == 0;
}

void Z_VirtualCommitOrDie(void *address, int size)
{
    if (!Z_VirtualCommit(size, address))
        Sys_OutOfMemError(__FILE__, __LINE__);
}

void Z_VirtualCommitOrDieUser(void *address, int size, int unused)
{
    if (!Z_VirtualCommit(size, address))
        Sys_OutOfMemError(__FILE__, __LINE__);
}

// Partly covered pages are dropped whole, so live data sharing the first or last page is lost too.
void Z_VirtualDecommit(void *address, int size)
{
    ASSERT(size >= 0);
    if (size < 0 || !address)
        return;
    uintptr_t start;
    size_t length;
    if (size == 0) {
        // A size of 0 at the base of a reservation decommits all of it.
        length = ReservationSizeAt(address);
        start = reinterpret_cast<uintptr_t>(address);
        if (!length)
            return;
    } else if (!PageSpan(address, size, &start, &length)) {
        return;
    }
    // Dropping the pages gives their memory back; the range reads as zeros once committed again.
    madvise(reinterpret_cast<void *>(start), length, MADV_DONTNEED);
    mprotect(reinterpret_cast<void *>(start), length, PROT_NONE);
}

void Z_VirtualFree(void *address)
{
    if (!address)
        return;
    // The entry goes before the mapping does. In the other order another thread could be given the
    // same address and record it while the old entry still stood. The address must be the exact
    // base of a reservation.
    const size_t size = ForgetReservation(address);
    ASSERT(size != 0);
    if (size)
        munmap(address, size);
}

static void *Z_VirtualAllocInternal(int size, const char *name, int type, bool orDie)
{
    // A size of 0 or less becomes a failed allocation here, before it can reach the assert in
    // Z_VirtualReserve.
    void *buf = size > 0 ? Z_VirtualReserve(size, name) : nullptr;
    if (buf && !Z_VirtualCommit(size, buf)) {
        Z_VirtualFree(buf);
        buf = nullptr;
    }
    if (!buf) {
        if (orDie)
            Sys_OutOfMemError(__FILE__, __LINE__);
        return nullptr;
    }
    track_virtual_alloc((size + 4095) & ~4095, type);
    return buf;
}

void *Z_TryVirtualAlloc(int size, const char *name, int type)
{
    return Z_VirtualAllocInternal(size, name, type, false);
}

void *Z_VirtualAlloc(int size, const char *name, int type)
{
    return Z_VirtualAllocInternal(size, name, type, true);
}

// The result is shared by all holders of the same text, so it must not be written to, and each
// copy is given back with FreeString.
const char *CopyString(const char *in)
{
    ASSERT(in);
    const unsigned int handle = SL_GetStringWithType(in ? in : "", 0, COPYSTRING_MEMORY_TYPE);
    return SL_ConvertToString(handle);
}

void FreeString(const char *str)
{
    ASSERT(str);
    if (!str)
        return;
    // The handle is looked up again from the text, so the string must be unchanged since
    // CopyString.
    const unsigned int out = SL_FindString(str);
    ASSERT(out);
    if (out)
        SL_RemoveRefToString(out);
}

void ReplaceString(const char **ptr, const char *in)
{
    ASSERT(ptr);
    ASSERT(in);
    if (!ptr || !in)
        return;
    // Take the new reference before dropping the old one: the two may be the same string.
    const char *copy = CopyString(in);
    // A null *ptr means no string is held yet, so there is nothing to release.
    if (*ptr)
        FreeString(*ptr);
    *ptr = copy;
}
