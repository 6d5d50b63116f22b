/*
 * Checks the script memory pool, a buddy allocator over 65536 nodes of 24 bytes in which node 0 is
 * never handed out. A request is rounded up to a class of 1 << class nodes, split off a larger
 * block where needed, and a freed block merges with its buddy if that is free too. Freeing takes
 * the byte count again, because the class follows from it. The tests compare the list heads, the
 * node counts and the debug tables, and their literal node numbers hold only for a pool that
 * starts untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_string_test_support.h"
#include "support/engine_test_env.h"
#include "universal/memtrack.h"

namespace {

class ScrMemoryTree : public ScriptStringTest {
protected:
    ScrMemoryTree() : ScriptStringTest(true) {}
};

// Without node 0 the pool falls into one block for each class from 0 to 15, and each starts at its
// own size: node 1, nodes 2-3, nodes 4-7, up to 32768-65535. Together that is 65535 nodes.
TEST_F(ScrMemoryTree, InitLeavesSixteenFreeBlocks)
{
    for (int size = 0; size < MEMORY_NODE_BITS; ++size) {
        EXPECT_EQ(gScrMemTreeGlob.head[size], 1 << size) << size;
        EXPECT_EQ(FreeBlocksOfClass(size), 1) << size;
    }
    // A block of class 16 would have to contain node 0, so this list stays empty; a head of 0
    // marks an empty list.
    EXPECT_EQ(gScrMemTreeGlob.head[MEMORY_NODE_BITS], 0);
    EXPECT_EQ(FreeNodes(), 65535);
    EXPECT_EQ(gScrMemTreeGlob.totalAlloc, 0);
    EXPECT_EQ(MT_GetTotalAllocBuckets(), 0);

    CmdAssertCapture asserts;
    CmdPrintCapture prints;
    MT_DumpTree();
    EXPECT_EQ(asserts.Count(), 0);
    // Each subtree line multiplies the blocks of a class by the nodes in a block. The lines add up
    // to the 65535 free buckets reported at the end.
    EXPECT_TRUE(prints.Saw("0 subtree has 1 * 1 = 1 free buckets\n"));
    EXPECT_TRUE(prints.Saw("15 subtree has 1 * 32768 = 32768 free buckets\n"));
    EXPECT_TRUE(prints.Saw("16 subtree has 0 * 65536 = 0 free buckets\n"));
    EXPECT_TRUE(prints.Saw("'generic' allocated: 0\n"));
    EXPECT_TRUE(prints.Saw("total memory alloc buckets: 0 (0 instances)\n"));
    EXPECT_TRUE(prints.Saw("total memory free buckets: 65535\n"));
}

// The class is the smallest one whose 1 << class nodes hold the request. 49 bytes need 3 nodes and
// take 4, class 2; 24 * 256 + 1 bytes need 257 nodes and take 512, class 9; 65535 bytes need 2731
// nodes and take 4096, class 12.
TEST_F(ScrMemoryTree, SizeClasses)
{
    const std::pair<int, int> cases[] = {
        {1, 0},  {24, 0},        {25, 1},        {48, 1},         {49, 2},    {96, 2},
        {97, 3}, {24 * 256, 8}, {24 * 256 + 1, 9}, {24 * 512 + 1, 10}, {65535, 12},
    };
    for (const auto &[bytes, size] : cases)
        EXPECT_EQ(MT_GetSize(bytes), size) << bytes;
    // The answer tells whether a block of the first size can hold the second: 40 and 48 share
    // class 1 and shrinking to 10 is fine, but 49 needs class 2.
    EXPECT_TRUE(MT_Realloc(40, 48));
    EXPECT_TRUE(MT_Realloc(48, 10));
    EXPECT_FALSE(MT_Realloc(48, 49));
}

// 65535 bytes is the largest request with a class. One byte more is refused although the pool has
// room, and before anything is taken from it.
TEST_F(ScrMemoryTree, RequestOfSixtyFourKiBFails)
{
    CmdPrintCapture prints;
    unsigned int got = 1;
    const std::string error = RaisedError([&] { got = MT_AllocIndex(65536, MT_TYPE_GENERIC); });
    EXPECT_EQ(error, "\x15MT_GetSize: max allocation exceeded: failed allocation of 65536 bytes for script usage");
    EXPECT_NE(got, 0u); // never assigned: the error unwound
    // The console text is worded slightly differently from the raised error, and a dump of the
    // pool comes with it.
    EXPECT_TRUE(prints.Saw("MT_GetSize: max allocation exceeded: failed memory allocation of 65536 bytes for script usage\n"));
    EXPECT_TRUE(prints.Saw("total memory free buckets: 65535\n"));
    EXPECT_EQ(FreeNodes(), 65535);
    EXPECT_EQ(gScrMemTreeGlob.totalAlloc, 0);
}

TEST_F(ScrMemoryTree, SplitsFromTheLowestNodes)
{
    EXPECT_EQ(MT_AllocIndex(1, MT_TYPE_GENERIC), 1u);
    EXPECT_EQ(MT_AllocIndex(24, MT_TYPE_GENERIC), 2u);
    EXPECT_EQ(MT_AllocIndex(24, MT_TYPE_GENERIC), 3u);
    // 25 bytes need two nodes. The class-1 block 2-3 went to the single nodes above, so 4-7 is
    // split: 4-5 is handed out and 6-7 stays free.
    EXPECT_EQ(MT_AllocIndex(25, MT_TYPE_GENERIC), 4u);
    EXPECT_EQ(MT_AllocIndex(24, MT_TYPE_GENERIC), 6u);
    // Five calls took 1 + 1 + 1 + 2 + 1 = 6 nodes: totalAlloc counts blocks, the bucket total
    // counts nodes.
    EXPECT_EQ(gScrMemTreeGlob.totalAlloc, 5);
    EXPECT_EQ(MT_GetTotalAllocBuckets(), 6);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[4], MT_TYPE_GENERIC);
    // The debug tables are checked at the first node of the block, and the size entry holds the
    // class, here 1, not the bytes.
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage_size[4], 1);
    EXPECT_EQ(FreeNodes(), 65535 - 6);
    // 100 bytes need 5 nodes and take 8, so the block must start at a multiple of 8; the first
    // free one is 8-15.
    void *p = MT_Alloc(100, MT_TYPE_VECTOR);
    EXPECT_EQ(p, gScrMemTreeGlob.nodes + 8);
    MT_Free(p, 100);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[8], 0);
}

TEST_F(ScrMemoryTree, FreedBlockBesideAllocatedBuddyStaysInItsClass)
{
    // Node 1 was the only class-0 block, and nodes 2 and 3 use up the class-1 block, so both
    // classes are empty now.
    ASSERT_EQ(MT_AllocIndex(1, MT_TYPE_GENERIC), 1u);
    ASSERT_EQ(MT_AllocIndex(1, MT_TYPE_GENERIC), 2u);
    ASSERT_EQ(MT_AllocIndex(1, MT_TYPE_GENERIC), 3u);
    EXPECT_EQ(FreeBlocksOfClass(0), 0);
    EXPECT_EQ(FreeBlocksOfClass(1), 0);

    MT_FreeIndex(2, 1); // buddy 3 is in use
    EXPECT_EQ(gScrMemTreeGlob.head[0], 2);
    EXPECT_EQ(FreeBlocksOfClass(0), 1);
    EXPECT_EQ(FreeBlocksOfClass(1), 0);

    MT_FreeIndex(3, 1); // merges with 2; the class-1 buddy would be node 0
    EXPECT_EQ(FreeBlocksOfClass(0), 0);
    EXPECT_EQ(gScrMemTreeGlob.head[1], 2);
    // The buddy of node 1 would be node 0, which is never free, so node 1 stays single and the
    // initial layout is back.
    MT_FreeIndex(1, 1);
    for (int size = 0; size < MEMORY_NODE_BITS; ++size)
        EXPECT_EQ(gScrMemTreeGlob.head[size], 1 << size) << size;
}

TEST_F(ScrMemoryTree, FreeingAllBlocksOfAClassInAnyOrderRestoresThePool)
{
    // Class 4 (16 nodes): every aligned 16-node block but the one holding node 0.
    std::vector<unsigned int> blocks;
    // 65536 / 16 - 1 = 4095 blocks.
    for (int i = 0; i < MEMORY_NODE_COUNT / 16 - 1; ++i)
        blocks.push_back(MT_AllocIndex(16 * MT_NODE_SIZE, MT_TYPE_TEMP));
    std::vector<unsigned int> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the blocks must start at 16, 32, 48 and so on, without a gap or a repeat.
    for (size_t i = 0; i < sorted.size(); ++i)
        ASSERT_EQ(sorted[i], 16 * (i + 1));
    for (int size = 4; size <= MEMORY_NODE_BITS; ++size)
        EXPECT_EQ(FreeBlocksOfClass(size), 0) << size;
    // Nodes 1-15 are still free in classes 0 to 3, but smaller blocks cannot be joined into the
    // one of class 4 that is asked for.
    EXPECT_EQ(RaisedError([] { MT_AllocIndex(16 * MT_NODE_SIZE, MT_TYPE_TEMP); }),
              "\x15MT_AllocIndex: failed allocation of 384 bytes for script usage");

    std::mt19937 rng(1234);
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (unsigned int block : blocks)
        MT_FreeIndex(block, 16 * MT_NODE_SIZE);
    for (int size = 0; size < MEMORY_NODE_BITS; ++size) {
        EXPECT_EQ(gScrMemTreeGlob.head[size], 1 << size) << size;
        EXPECT_EQ(FreeBlocksOfClass(size), 1) << size;
    }
    EXPECT_EQ(MT_GetTotalAllocBuckets(), 0);
}

// Random allocations and frees against a map of the nodes in use.
TEST_F(ScrMemoryTree, RandomTrafficKeepsBlocksDisjointAndMergesCompletely)
{
    std::mt19937 rng(77);
    std::vector<uint8_t> used(MEMORY_NODE_COUNT);
    std::vector<std::pair<unsigned int, int>> live;
    int liveNodes = 0;
    for (int step = 0; step < 20000; ++step) {
        // Allocations are slightly favoured, so the pool tends to fill up; an empty list forces
        // one because there is nothing to free.
        const bool alloc = live.empty() || (rng() % 100) < 55;
        if (alloc) {
            // Seven out of eight requests are meant to stay within 200 bytes, the others reach up
            // to 6000, which mixes single nodes with blocks of 256.
            const int bytes = 1 + static_cast<int>(rng() % (rng() % 8 ? 200 : 6000));
            const int size = MT_GetSize(bytes);
            // Keeping at most 40000 nodes in use leaves room, since a failed allocation would
            // raise an error and end the run.
            if (liveNodes + (1 << size) > 40000)
                continue;
            const unsigned int node = MT_AllocIndex(bytes, MT_TYPE_GENERIC);
            ASSERT_NE(node, 0u);
            // A block starts at a multiple of its own size. The buddy scheme depends on this,
            // because buddies differ in a single bit of their index.
            ASSERT_EQ(node & ((1u << size) - 1), 0u) << "misaligned";
            for (unsigned int n = node; n < node + (1u << size); ++n) {
                ASSERT_FALSE(used[n]) << "overlap at " << n;
                used[n] = 1;
            }
            live.emplace_back(node, bytes);
            liveNodes += 1 << size;
        } else {
            const size_t pick = rng() % live.size();
            const auto [node, bytes] = live[pick];
            // Order does not matter in the list, so the last entry fills the gap.
            live[pick] = live.back();
            live.pop_back();
            const int size = MT_GetSize(bytes);
            for (unsigned int n = node; n < node + (1u << size); ++n)
                used[n] = 0;
            MT_FreeIndex(node, bytes);
            liveNodes -= 1 << size;
        }
        if (step % 1000 == 0) {
            // Nodes free and in use must add up to the pool without node 0; walking the free lists
            // at each step would be slow, hence every 1000th.
            ASSERT_EQ(FreeNodes() + MT_GetTotalAllocBuckets(), 65535);
        }
    }
    EXPECT_EQ(MT_GetTotalAllocBuckets(), liveNodes);
    for (const auto &[node, bytes] : live)
        MT_FreeIndex(node, bytes);
    for (int size = 0; size < MEMORY_NODE_BITS; ++size)
        EXPECT_EQ(FreeBlocksOfClass(size), 1) << size;
}

TEST_F(ScrMemoryTree, MisusedFreeIsReportedAndIgnored)
{
    const unsigned int node = MT_AllocIndex(100, MT_TYPE_GENERIC); // class 3
    CmdAssertCapture asserts;
    // The block was allocated as class 3, so a size of class 0 contradicts it. The call must
    // assert and leave the block marked as in use.
    MT_FreeIndex(node, 24); // class 0
    EXPECT_GE(asserts.Count(), 1);
    EXPECT_EQ(gScrMemTreeDebugGlob.mt_usage[node], MT_TYPE_GENERIC);
    asserts.Clear();
    MT_FreeIndex(node + 1, 24); // never allocated
    EXPECT_TRUE(asserts.Saw("<FREE>"));
    asserts.Clear();
    // The free with the right size still works, which shows that the two refused calls changed
    // nothing.
    MT_FreeIndex(node, 100);
    EXPECT_EQ(asserts.Count(), 0);
    EXPECT_EQ(FreeNodes(), 65535);
}

TEST_F(ScrMemoryTree, NodeInfoNamesTypeTextAndClass)
{
    // A string handle is also the index of the node that holds the string, so it can go straight
    // into the node lookup.
    const unsigned int handle = SL_GetString("door", 0);
    EXPECT_STREQ(MT_NodeInfoString(handle), "external: 'door' (0)");
    EXPECT_STREQ(MT_NodeInfoString(handle + 1), "<FREE>");
    CmdPrintCapture prints;
    MT_DumpTree();
    EXPECT_TRUE(prints.Saw("external: 'door' (0)\n"));
    EXPECT_TRUE(prints.Saw("'external' allocated: 1\n"));
    EXPECT_TRUE(prints.Saw("total memory alloc buckets: 1 (1 instances)\n"));
    SL_RemoveRefToString(handle);
}

TEST(ScrMemoryTreeTrack, RegistersItsStaticBuffers)
{
    track_init();
    // A name that is not in the table gives -1, so the checks for more than 0 also catch a missing
    // entry.
    auto size = [](const char *name) {
        for (int i = 0; i < g_staticsMemTrackCount; ++i) {
            if (!strcmp(g_staticsMemTrack[i].name, name))
                return g_staticsMemTrack[i].size[0];
        }
        return -1;
    };
    // 65536 nodes of 24 bytes.
    EXPECT_EQ(size("gScrMemTreeServerNodes"), 1572864);
    // 17 list heads, for classes 0 to 16, of two bytes each.
    EXPECT_EQ(size("gScrMemTreeServerHead"), 34);
    EXPECT_GT(size("gScrMemTreeGlob"), 0);
    EXPECT_GT(size("gScrMemTreePub"), 0);
    EXPECT_EQ(size("mt_type_names"), static_cast<int>(23 * sizeof(char *)));
    EXPECT_EQ(size("gScrMemTreeDebugGlob"), 131072);
    EXPECT_EQ(size("gScrStringDebugGlobBuff"), 262152);
    EXPECT_GT(size("gScrStringGlob"), 0);
}

} // namespace
