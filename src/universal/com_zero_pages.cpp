#include "universal/com_zero_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

// Below this many whole pages a plain clear is cheaper than a change of the mapping.
static constexpr size_t kMinPagesToRemap = 16;

void Com_ZeroPages(void *block, size_t size)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + size;
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = end & ~(page - 1);
    if (size == 0 || end < begin || first >= last || (last - first) / page < kMinPagesToRemap) {
        std::memset(block, 0, size);
        return;
    }
    std::memset(block, 0, first - begin);
    std::memset(reinterpret_cast<void *>(last), 0, end - last);
    void *mapped = mmap(reinterpret_cast<void *>(first), last - first, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (mapped == MAP_FAILED)
        std::memset(reinterpret_cast<void *>(first), 0, last - first);
}
