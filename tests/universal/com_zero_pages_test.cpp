#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "universal/com_zero_pages.h"

namespace {

// A static block with guard bytes on both sides, the cleared part starting and ending inside pages.
alignas(4096) uint8_t s_block[64 * 4096 + 3 * 1024];

size_t ResidentPages(const uint8_t *begin, size_t size)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
    const size_t pages = (reinterpret_cast<uintptr_t>(begin) + size - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void *>(first), pages * page, resident.data()) != 0)
        return SIZE_MAX;
    size_t count = 0;
    for (unsigned char r : resident)
        count += r & 1;
    return count;
}

TEST(ComZeroPages, ClearsExactlyTheBlockAndLeavesItsWholePagesUntouched)
{
    struct Case {
        size_t offset;
        size_t size;
        bool remapped; // large enough for its whole pages to be given back
    };
    const Case cases[] = {
        {1000, 60 * 4096 + 517, true}, // partial pages at both ends
        {0, 64 * 4096, true},          // page-aligned both ends
        {5, 3 * 4096, false},          // too few pages: cleared in place
        {7, 0, false},
    };
    for (const Case &c : cases) {
        std::memset(s_block, 0xAB, sizeof(s_block));
        uint8_t *begin = s_block + c.offset;
        Com_ZeroPages(begin, c.size);
        // Only the end pages, cleared in place, are resident (reading the zeros below maps the
        // shared zero page, so this is looked at first).
        if (c.remapped) {
            EXPECT_LE(ResidentPages(begin, c.size), 2u) << c.offset << "+" << c.size;
        }
        size_t nonZero = 0;
        for (size_t i = 0; i < c.size; ++i)
            nonZero += begin[i] != 0;
        EXPECT_EQ(nonZero, 0u) << c.offset << "+" << c.size;
        for (size_t i = 0; i < c.offset; ++i)
            ASSERT_EQ(s_block[i], 0xAB) << "before " << c.offset << "+" << c.size;
        for (size_t i = c.offset + c.size; i < sizeof(s_block); ++i)
            ASSERT_EQ(s_block[i], 0xAB) << "after " << c.offset << "+" << c.size;
    }
    // The block stays ordinary memory.
    s_block[40000] = 7;
    EXPECT_EQ(s_block[40000], 7);
}

// The resident size of the mapping that starts at the address, from the process's own smaps.
long MappingResidentKb(const void *start)
{
    std::ifstream smaps("/proc/self/smaps");
    char head[32];
    std::snprintf(head, sizeof(head), "%08lx-", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(start)));
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find('-') == 8 && line.find(' ') == 17)
            inside = line.rfind(head, 0) == 0;
        else if (inside && line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

TEST(ComZeroPages, SmallBlockWritesOnlyThePagesThatHoldSomething)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Eight pages between two inaccessible ones, so that the kernel keeps them a mapping of their own.
    auto *guarded = static_cast<uint8_t *>(mmap(nullptr, 10 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(guarded, MAP_FAILED);
    uint8_t *area = guarded + page;
    ASSERT_EQ(mprotect(area, 8 * page, PROT_READ | PROT_WRITE), 0);
    // Never written: clearing it leaves it out of memory.
    Com_ZeroPages(area + 5, 3 * page);
    EXPECT_EQ(MappingResidentKb(area), 0);
    // One page written: that page (and only it) is written again, the block reads as zeros.
    area[2 * page + 9] = 0x5C;
    Com_ZeroPages(area + 5, 3 * page);
    EXPECT_EQ(MappingResidentKb(area), static_cast<long>(page / 1024));
    EXPECT_EQ(area[2 * page + 9], 0);
    munmap(guarded, 10 * page);
}

} // namespace
