#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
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

} // namespace
