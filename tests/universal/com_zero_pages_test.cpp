#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/resident_pages.h"
#include "universal/com_zero_pages.h"

namespace {

// A static block with guard bytes on both sides, the cleared part starting and ending inside pages.
alignas(4096) uint8_t s_block[64 * 4096 + 3 * 1024];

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

// Eight fresh pages between two inaccessible ones, so that the kernel keeps them a mapping of
// their own (and its Rss counts only what was written there).
struct GuardedPages {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uint8_t *guarded = static_cast<uint8_t *>(mmap(nullptr, 10 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    uint8_t *area = guarded + page;
    bool usable = guarded != MAP_FAILED && mprotect(area, 8 * page, PROT_READ | PROT_WRITE) == 0;
    ~GuardedPages()
    {
        if (guarded != MAP_FAILED)
            munmap(guarded, 10 * page);
    }
    long ResidentPages() const { return MappingResidentKb(area) * 1024 / static_cast<long>(page); }
};

TEST(ComZeroPages, SmallBlockWritesOnlyThePagesThatHoldSomething)
{
    GuardedPages g;
    ASSERT_TRUE(g.usable);
    const size_t page = g.page;
    uint8_t *area = g.area;
    // Never written: clearing it leaves it out of memory.
    Com_ZeroPages(area + 5, 3 * page);
    EXPECT_EQ(MappingResidentKb(area), 0);
    // One page written: that page (and only it) is written again, the block reads as zeros.
    area[2 * page + 9] = 0x5C;
    Com_ZeroPages(area + 5, 3 * page);
    EXPECT_EQ(MappingResidentKb(area), static_cast<long>(page / 1024));
    EXPECT_EQ(area[2 * page + 9], 0);
}

TEST(ComCopyPages, CopiesLikeMemcpyAndWritesOnlyThePagesThatChangeToOrFromZeros)
{
    GuardedPages g;
    ASSERT_TRUE(g.usable);
    const size_t size = 3 * g.page;
    uint8_t *dst = g.area + 100; // the record starts inside a page and ends inside its fourth
    std::vector<uint8_t> src(size, 0);
    struct Step {
        const char *what;
        size_t from, to; // the bytes of src set to a pattern, the rest zeros
        long resident;   // pages of the mapping resident after the copy
    };
    const Step steps[] = {
        {"zeros onto never-written memory", 0, 0, 0},
        {"a head in the first page", 0, 3000, 1},
        {"a tail in the last page", size - 50, size, 2},
        {"zeros again: the stale head and tail are cleared", 0, 0, 2},
        {"every byte", 0, size, 4},
    };
    for (const Step &step : steps) {
        std::fill(src.begin(), src.end(), uint8_t{0});
        for (size_t i = step.from; i < step.to; ++i)
            src[i] = static_cast<uint8_t>(i * 7 + 1) | 1;
        Com_CopyPages(dst, src.data(), size);
        EXPECT_EQ(g.ResidentPages(), step.resident) << step.what;
        EXPECT_EQ(std::memcmp(dst, src.data(), size), 0) << step.what;
    }
    EXPECT_EQ(g.area[99], 0) << "nothing before the block is written";
    EXPECT_EQ(g.area[100 + size], 0) << "nothing after it";
}

TEST(ComReleasePages, GivesBackTheWholePagesInsideAndKeepsThePartialOnes)
{
    GuardedPages g;
    ASSERT_TRUE(g.usable);
    std::memset(g.area, 0xC3, 8 * g.page);
    ASSERT_EQ(g.ResidentPages(), 8);
    // From inside page 1 to inside page 6: pages 2 to 5 go, 1 and 6 keep every byte.
    Com_ReleasePages(g.area + g.page + 10, 5 * g.page);
    EXPECT_EQ(g.ResidentPages(), 4);
    EXPECT_EQ(g.area[g.page + 10], 0xC3);
    EXPECT_EQ(g.area[2 * g.page - 1], 0xC3);
    EXPECT_EQ(g.area[6 * g.page + 9], 0xC3);
    EXPECT_EQ(g.area[6 * g.page + 10], 0xC3);
    for (size_t i = 2 * g.page; i < 6 * g.page; i += 512)
        ASSERT_EQ(g.area[i], 0) << i;
    // Less than a page: nothing goes.
    Com_ReleasePages(g.area + 10, g.page);
    EXPECT_EQ(g.area[10], 0xC3);
    EXPECT_EQ(g.area[g.page + 9], 0xC3);
}

} // namespace
