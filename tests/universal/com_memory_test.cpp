/*
 * Checks the zone allocator and the virtual-memory calls beside it through their effects: tracked
 * byte totals, memory contents, and for fatal errors the message of a dying child. Totals may
 * already include blocks made by other code, so the tests compare a snapshot taken before with one
 * taken after. The interned strings at the end are checked through their reference counts.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_utils.h"
#include "support/engine_test_env.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

namespace {

TrackTotals Totals()
{
    TrackTotals totals;
    track_GetInfo(&totals);
    return totals;
}

int TypeBytes(const TrackTotals &totals, int type)
{
    return totals.typeTotal[type][TRACK_LOCATION_MRAM];
}

class ZoneFixture : public ::testing::Test {
protected:
    void SetUp() override { CmdTest_Init(); }
};

} // namespace

TEST_F(ZoneFixture, ZeroSizedBlockIsTrackedWithItsHeader)
{
    const TrackTotals before = Totals();
    void *a = Z_Malloc(0, "zonetest_zero", TRACK_FLAME);
    void *b = Z_Malloc(0, "zonetest_zero", TRACK_FLAME);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    const TrackTotals during = Totals();
    // An empty block counts 72 bytes in its own category and its 164-byte header as debug memory.
    EXPECT_EQ(TypeBytes(during, TRACK_FLAME) - TypeBytes(before, TRACK_FLAME), 2 * 72);
    EXPECT_EQ(TypeBytes(during, TRACK_DEBUG) - TypeBytes(before, TRACK_DEBUG), 2 * 164);
    Z_Free(a, TRACK_FLAME);
    Z_Free(b, TRACK_FLAME);
    const TrackTotals after = Totals();
    EXPECT_EQ(TypeBytes(after, TRACK_FLAME), TypeBytes(before, TRACK_FLAME));
    EXPECT_EQ(TypeBytes(after, TRACK_DEBUG), TypeBytes(before, TRACK_DEBUG));
    Z_Free(nullptr, TRACK_FLAME);
    Z_Free(nullptr, 57);
}

TEST_F(ZoneFixture, BlocksAreZeroedAndUsable)
{
    unsigned char *p = static_cast<unsigned char *>(Z_Malloc(1000, "zonetest_zeroed", TRACK_MISC));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(p[i], 0) << i;
    // Writing the full 1000 bytes checks that the header does not eat into the requested size.
    std::memset(p, 0xAB, 1000);
    Z_Free(p, TRACK_MISC);
    void *q = Z_MallocNoZero(16, "zonetest_nozero", TRACK_MISC);
    ASSERT_NE(q, nullptr);
    Z_Free(q, TRACK_MISC);
}

TEST_F(ZoneFixture, FreeWithTheWrongCategoryAsserts)
{
    void *p = Z_Malloc(8, "zonetest_category", TRACK_MISC);
    CmdAssertCapture asserts;
    Z_Free(p, TRACK_UI);
    EXPECT_TRUE(asserts.Saw("node->data.type == type"));
}

TEST_F(ZoneFixture, BadSizesAreRefused)
{
    EXPECT_DEATH(Z_Malloc(-1, "zonetest_negative", TRACK_MISC), "Out of memory: filename '.*com_memory.cpp'");
    // With the 164-byte header added, the sum would pass INT_MAX by 64.
    EXPECT_DEATH(Z_Malloc(INT_MAX - 100, "zonetest_wrap", TRACK_MISC), "Out of memory: filename '.*com_memory.cpp'");
    // 0x10000 * 0x10001 is 2^32 + 65536, which in 32 bits would wrap to 65536 and yield a block
    // far too small.
    EXPECT_DEATH(zcalloc(nullptr, 0x10000, 0x10001), "Out of memory: filename '.*com_memory.cpp'");
}

// A small address-space limit makes the run-time heap fail.
static void ExhaustTheHeap()
{
    // The limit covers what the process has already mapped, so the 64 MB blocks must run out by
    // the fourth of the 64 attempts. It applies to the child that EXPECT_DEATH starts, leaving the
    // other tests alone.
    rlimit limit{256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &limit);
    for (int i = 0; i < 64; ++i)
        Z_Malloc(64 << 20, "zonetest_exhaust", TRACK_MISC);
}

TEST_F(ZoneFixture, ExhaustionEndsTheProcess)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address-space limit leaves the address checker no room for its shadow";
#endif
    EXPECT_DEATH(ExhaustTheHeap(), "Out of memory: filename '.*com_memory.cpp'");
}

TEST_F(ZoneFixture, ZlibAllocatesThroughTheZone)
{
    const TrackTotals before = Totals();
    z_stream stream{};
    // The hooks are set before deflateInit2, which already allocates the stream's state.
    stream.zalloc = zcalloc;
    stream.zfree = zcfree;
    // A negative window size asks zlib for a raw stream without header or trailer.
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -13, 1, Z_DEFAULT_STRATEGY), Z_OK);
    EXPECT_GT(TypeBytes(Totals(), TRACK_MISC), TypeBytes(before, TRACK_MISC));
    deflateEnd(&stream);
    EXPECT_EQ(TypeBytes(Totals(), TRACK_MISC), TypeBytes(before, TRACK_MISC));
}

// The program's own streams take their memory through the hooks: after each call the zone's most
// recently used row is zlib's, with every block given back.
TEST_F(ZoneFixture, ProgramZlibStreamsAllocateThroughTheZone)
{
    uint8_t source[4096];
    for (int i = 0; i < static_cast<int>(sizeof(source)); ++i)
        source[i] = static_cast<uint8_t>(i * 7 % 13);
    uint8_t packed[8192];
    uint8_t unpacked[sizeof(source)];
    int packedSize = 0;
    // The order matters: the first call fills packed and packedSize, which the second reads by
    // reference.
    const std::function<int()> calls[] = {
        [&] { return packedSize = Com_ZlibCompress(source, sizeof(source), packed, sizeof(packed)); },
        [&] { return Com_ZlibDecompress(packed, packedSize, unpacked, sizeof(unpacked)); },
    };
    for (const auto &call : calls) {
        // Puts another name in row 0 first. Without it, a zcalloc row left by the previous call
        // would satisfy the check even if this call had bypassed the hooks.
        Z_Free(Z_Malloc(1, "zonetest_marker", TRACK_MISC), TRACK_MISC);
        ASSERT_STREQ(g_mallocMemInfoArray[0].info.name, "zonetest_marker");
        EXPECT_GT(call(), 0);
        EXPECT_STREQ(g_mallocMemInfoArray[0].info.name, "zcalloc");
        EXPECT_EQ(g_mallocMemInfoArray[0].count, 0);
    }
    EXPECT_EQ(memcmp(unpacked, source, sizeof(source)), 0);
}

TEST_F(ZoneFixture, VirtualAllocTracksWholePages)
{
    const TrackTotals before = Totals();
    unsigned char *p = static_cast<unsigned char *>(Z_TryVirtualAlloc(5000, "zonetest_virtual", TRACK_PROFILE));
    ASSERT_NE(p, nullptr);
    // 5000 bytes need two 4096-byte pages, 8192 in total.
    EXPECT_EQ(TypeBytes(Totals(), TRACK_PROFILE) - TypeBytes(before, TRACK_PROFILE), 8192);
    p[0] = 1;
    p[4999] = 2;
    Z_VirtualFree(p);
}

TEST_F(ZoneFixture, ReserveCommitDecommit)
{
    const int size = 4 << 20;
    unsigned char *base = static_cast<unsigned char *>(Z_VirtualReserve(size, "zonetest_reserve"));
    ASSERT_NE(base, nullptr);
    // This function takes the size before the address; Z_VirtualCommitOrDie and Z_VirtualDecommit
    // take the address first.
    EXPECT_TRUE(Z_VirtualCommit(65536, base + 65536));
    base[65536] = 7;
    base[131071] = 9;
    // Decommitted pages come back as zeros once committed again.
    Z_VirtualDecommit(base + 65536, 65536);
    Z_VirtualCommitOrDie(base + 65536, 65536);
    EXPECT_EQ(base[65536], 0);
    EXPECT_EQ(base[131071], 0);
    // A commit of no bytes succeeds, here at an address whose page was never committed.
    EXPECT_TRUE(Z_VirtualCommit(0, base));
    Z_VirtualFree(base);
    // The released range can no longer be committed.
    EXPECT_FALSE(Z_VirtualCommit(4096, base));
}

TEST_F(ZoneFixture, FailedCommitEndsTheProcess)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker's allocator maps the freed range again before the commit";
#endif
    void *base = Z_VirtualReserve(65536, "zonetest_gone");
    Z_VirtualFree(base);
    EXPECT_DEATH(Z_VirtualCommitOrDie(base, 4096), "Out of memory: filename '.*com_memory.cpp'");
}

TEST_F(ZoneFixture, PlacementBySize)
{
    // The limit of 131072 is inclusive, and one byte more changes the placement. Blocks up to it
    // are placed from the top down, so the large one must end up at the lower address.
    EXPECT_TRUE(Z_VirtualIsTopDown(131072));
    EXPECT_FALSE(Z_VirtualIsTopDown(131073));
    void *small = Z_VirtualReserve(131072, "zonetest_small");
    void *large = Z_VirtualReserve(131073, "zonetest_large");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_LT(reinterpret_cast<uintptr_t>(large), reinterpret_cast<uintptr_t>(small));
    Z_VirtualFree(small);
    Z_VirtualFree(large);
}

TEST_F(ZoneFixture, InternedStrings)
{
    const char *a = CopyString("zonetest interned");
    const char *b = CopyString("zonetest interned");
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "zonetest interned");
    const unsigned int handle = SL_FindString(a);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(GetRefString(handle)->refCount, 2);
    FreeString(a);
    EXPECT_EQ(GetRefString(handle)->refCount, 1);

    // Replacing with the same text keeps it alive.
    const char *text = b;
    // text and b stand for the one reference left. The new reference must be taken before the old
    // one is dropped, or the string would vanish in between.
    ReplaceString(&text, "zonetest interned");
    EXPECT_STREQ(text, "zonetest interned");
    EXPECT_EQ(GetRefString(SL_FindString(text))->refCount, 1);
    ReplaceString(&text, "zonetest other");
    // Handle 0 means not found: the last reference went with the replacement.
    EXPECT_EQ(SL_FindString("zonetest interned"), 0u);
    FreeString(text);
    EXPECT_EQ(SL_FindString("zonetest other"), 0u);

    CmdAssertCapture asserts;
    FreeString("zonetest never interned");
    EXPECT_TRUE(asserts.Saw("(out)"));
}
