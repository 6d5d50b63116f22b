#pragma once
// The pages of a block that are in memory, as the kernel reports them (looked at before the block
// is read: reading a page never written maps the shared zero page).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

inline size_t ResidentPages(const void *block, size_t size)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
    const size_t pages = (reinterpret_cast<uintptr_t>(block) + size - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void *>(first), pages * page, resident.data()) != 0)
        return SIZE_MAX;
    size_t count = 0;
    for (const unsigned char r : resident)
        count += r & 1;
    return count;
}
