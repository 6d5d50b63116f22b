#include "universal/com_zero_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

// Below this many whole pages a clear in place is cheaper than a change of the mapping.
static constexpr size_t kMinPagesToRemap = 16;

// Clears [begin, end) in place a page at a time, writing only the pages that hold something: a
// page never written reads as the kernel's shared zero page, and clearing it would make it
// resident for nothing.
static void ClearWrittenPages(uintptr_t begin, uintptr_t end, uintptr_t page)
{
    for (uintptr_t at = begin; at < end;) {
        const uintptr_t next = std::min(end, (at & ~(page - 1)) + page);
        const auto *bytes = reinterpret_cast<const uint8_t *>(at);
        const size_t n = next - at;
        if (bytes[0] || std::memcmp(bytes, bytes + 1, n - 1))
            std::memset(reinterpret_cast<void *>(at), 0, n);
        at = next;
    }
}

void Com_ZeroPages(void *block, size_t size)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + size;
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = end & ~(page - 1);
    if (size == 0 || end < begin)
        return;
    if (first >= last || (last - first) / page < kMinPagesToRemap) {
        ClearWrittenPages(begin, end, page);
        return;
    }
    ClearWrittenPages(begin, first, page);
    ClearWrittenPages(last, end, page);
    void *mapped = mmap(reinterpret_cast<void *>(first), last - first, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (mapped == MAP_FAILED)
        std::memset(reinterpret_cast<void *>(first), 0, last - first);
}
