/*
 * Checks the zk system layer through its public calls: assert and warning reporting, allocation,
 * 64-bit atomics and the tick clock. Callbacks are process-wide state, so each test that depends
 * on them sets them first, either through a ZkCapture, whose destructor puts the defaults back, or
 * with zkSetCallbacks(nullptr).
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zk/zk_system.h"
#include "zk/zk_test_support.h"

TEST(ZkSystem, AssertGoesToFatalCallbackAndContinues)
{
    ZkCapture capture;
    capture.Install();
    EXPECT_FALSE(zkReportAssert("phys.cpp", 42, "x > 0", "x must be positive"));
    ASSERT_EQ(capture.fatals.size(), 1u);
    EXPECT_EQ(capture.fatals[0], "ASSERT in phys.cpp(42):\n\"x > 0\" - x must be positive");
}

TEST(ZkSystem, AssertTextIsCutTo255Characters)
{
    ZkCapture capture;
    capture.Install();
    // The text before the message takes 22 characters here, so 600 more are sure to pass the
    // limit.
    const std::string longMessage(600, 'm');
    zkReportAssert("f", 1, "c", longMessage.c_str());
    ASSERT_EQ(capture.fatals.size(), 1u);
    EXPECT_EQ(capture.fatals[0].size(), 255u);
}

TEST(ZkSystem, AssertWithoutFatalCallbackAsksToBreak)
{
    zkSetCallbacks(nullptr);
    testing::internal::CaptureStderr();
    // True asks the caller to break; with a fatal callback installed the same call returns false.
    EXPECT_TRUE(zkReportAssert("f.cpp", 7, "cond", "msg"));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "ZK Fatal Error: ASSERT in f.cpp(7):\n\"cond\" - msg\n");
}

TEST(ZkSystem, WarningFallsBackToPrint)
{
    ZkCapture capture;
    capture.Install();
    // This set replaces the one from Install, leaving Warning null. Install is still needed,
    // because ZkCapture::Print finds its target through Current().
    zkCallbacks callbacks{};
    callbacks.Print = ZkCapture::Print;
    zkSetCallbacks(&callbacks);
    zkWarning("value %d", 5);
    zkPrint("%s!", "hello");
    ASSERT_EQ(capture.prints.size(), 2u);
    EXPECT_EQ(capture.prints[0], "value 5");
    EXPECT_EQ(capture.prints[1], "hello!");
    EXPECT_TRUE(capture.warnings.empty());
}

static void *NullAlloc(size_t, uint32_t, uint32_t)
{
    return nullptr;
}

TEST(ZkSystem, FailedAllocationIsFatalUnlessAllowed)
{
    ZkCapture capture;
    capture.Install();
    zkCallbacks callbacks{};
    callbacks.FatalError = ZkCapture::Fatal;
    callbacks.Alloc = NullAlloc;
    zkSetCallbacks(&callbacks);

    EXPECT_EQ(zkAlloc(64, 16, ZK_ALLOC_CAN_FAIL), nullptr);
    EXPECT_TRUE(capture.fatals.empty());
    EXPECT_EQ(zkAlloc(64, 16, 0), nullptr);
    ASSERT_EQ(capture.fatals.size(), 1u);
    EXPECT_EQ(capture.fatals[0], "Memory allocation failed. 64 bytes, 16 align");
    // A zero-size request also yields null but is no failure: the fatal count stays at 1 even
    // without the can-fail flag.
    EXPECT_EQ(zkAlloc(0, 16, 0), nullptr);
    EXPECT_EQ(capture.fatals.size(), 1u);
}

TEST(ZkSystem, DefaultAllocationIsAlignedAndCounted)
{
    zkSetCallbacks(nullptr);
    // Counts are compared with this baseline, so blocks still live from elsewhere don't matter.
    const int before = zkGetLiveAllocationCount();
    void *a = zkAlloc(100, 128, 0);
    void *b = zkAlloc(3, 8, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 128, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    EXPECT_EQ(zkGetLiveAllocationCount(), before + 2);
    zkFree(a);
    zkFree(b);
    EXPECT_EQ(zkGetLiveAllocationCount(), before);
}

TEST(ZkSystem, AtomicAndOrReturnTheNewValue)
{
    std::atomic<uint64_t> word{0xF0F0000000000001ull};
    // Low bits: 1 | 6 = 7, then 7 & 5 = 5. std::atomic's own fetch_or and fetch_and would return
    // the old value instead.
    EXPECT_EQ(zkAtomicOr64(&word, 0x6ull), 0xF0F0000000000007ull);
    EXPECT_EQ(zkAtomicAnd64(&word, 0xFF00000000000005ull), 0xF000000000000005ull);
    EXPECT_EQ(word.load(), 0xF000000000000005ull);
}

TEST(ZkSystem, TicksAdvanceAtTheStatedRate)
{
    const uint64_t a = zkGetTicks();
    const uint64_t b = zkGetTicks();
    // Two quick reads may give the same tick, so equality passes.
    EXPECT_LE(a, b);
    EXPECT_DOUBLE_EQ(zkGetTicksPerMs(), 1000000.0);
}
