#include "universal/com_zero_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

// Below this many whole pages a clear in place is cheaper than a change of the mapping.
static constexpr size_t kMinPagesToRemap = 16;

static bool IsZero(const uint8_t *bytes, size_t n)
{
    return !bytes[0] && !std::memcmp(bytes, bytes + 1, n - 1);
}

size_t Com_PageSize()
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

static uintptr_t PageSize()
{
    return static_cast<uintptr_t>(Com_PageSize());
}

// Calls piece(at, n) for each part of [begin, end) that lies in one page, in order.
template <class Piece> static void ForEachPagePiece(uintptr_t begin, uintptr_t end, Piece piece)
{
    const uintptr_t page = PageSize();
    for (uintptr_t at = begin; at < end;) {
        const uintptr_t next = std::min(end, (at & ~(page - 1)) + page);
        piece(reinterpret_cast<uint8_t *>(at), static_cast<size_t>(next - at));
        at = next;
    }
}

// Clears [begin, end) in place a page at a time, writing only the pages that hold something: a
// page never written reads as the kernel's shared zero page, and clearing it would make it
// resident for nothing.
static void ClearWrittenPages(uintptr_t begin, uintptr_t end)
{
    ForEachPagePiece(begin, end, [](uint8_t *bytes, size_t n) {
        if (!IsZero(bytes, n))
            std::memset(bytes, 0, n);
    });
}

void Com_CopyPages(void *dst, const void *src, size_t size)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(dst);
    const auto *from = static_cast<const uint8_t *>(src);
    ForEachPagePiece(begin, begin + size, [&](uint8_t *to, size_t n) {
        const uint8_t *piece = from + (reinterpret_cast<uintptr_t>(to) - begin);
        if (!IsZero(piece, n))
            std::memcpy(to, piece, n);
        else if (!IsZero(to, n))
            std::memset(to, 0, n);
    });
}

void Com_ZeroPages(void *block, size_t size)
{
    const uintptr_t page = PageSize();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + size;
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = end & ~(page - 1);
    if (size == 0 || end < begin)
        return;
    if (first >= last || (last - first) / page < kMinPagesToRemap) {
        ClearWrittenPages(begin, end);
        return;
    }
    ClearWrittenPages(begin, first);
    ClearWrittenPages(last, end);
    void *mapped = mmap(reinterpret_cast<void *>(first), last - first, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (mapped == MAP_FAILED)
        std::memset(reinterpret_cast<void *>(first), 0, last - first);
}

void Com_ReleasePages(void *block, size_t size)
{
    const uintptr_t page = PageSize();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = (begin + size) & ~(page - 1);
    if (first >= last)
        return;
    // Private anonymous memory: the pages come back as fresh zero pages.
    if (madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED) != 0)
        std::memset(reinterpret_cast<void *>(first), 0, last - first);
}
