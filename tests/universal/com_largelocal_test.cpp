/*
 * Checks the shared buffer that large temporary locals are cut from: the main thread takes from
 * the left, the server thread from the right, and leaving a scope gives the space back.
 * g_largeLocalPos and g_largeLocalRightPos hold the two fronts, so the fixture resets them before
 * and after a test.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstdlib>

#include "support/engine_test_env.h"
#include "universal/com_largelocal.h"
#include "win32/win_threads.h"

namespace {

class LargeLocalFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CmdTest_Init();
        LargeLocalReset();
    }
    void TearDown() override { LargeLocalReset(); }
};

intptr_t Offset(const void *p)
{
    return static_cast<const uint8_t *>(p) - g_largeLocalBuf;
}

} // namespace

TEST_F(LargeLocalFixture, MainThreadTakesFromTheLeft)
{
    {
        LargeLocal one(1);
        EXPECT_EQ(Offset(one.GetBuf()), 0);
        // Sizes round up to a multiple of 4: 1 takes 4, and the nested 100 then ends at 104.
        EXPECT_EQ(g_largeLocalPos, 4);
        {
            LargeLocal nested(100);
            EXPECT_EQ(Offset(nested.GetBuf()), 4);
            EXPECT_EQ(g_largeLocalPos, 104);
        }
        EXPECT_EQ(g_largeLocalPos, 4);
    }
    EXPECT_EQ(g_largeLocalPos, 0);
    EXPECT_EQ(g_largeLocalRightPos, LARGE_LOCAL_BUFFER_SIZE);
}

TEST_F(LargeLocalFixture, ResetEmptiesBothSides)
{
    const int start = LargeLocalBegin(4096);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(LargeLocalGetBuf(start, 4096), g_largeLocalBuf);
    // A main-thread block leaves the right front alone, so it is moved by hand to show that the
    // reset restores it.
    g_largeLocalRightPos = 1000;
    LargeLocalReset();
    EXPECT_EQ(g_largeLocalPos, 0);
    EXPECT_EQ(g_largeLocalRightPos, LARGE_LOCAL_BUFFER_SIZE);
}

TEST_F(LargeLocalFixture, OverrunAsserts)
{
    CmdAssertCapture asserts;
    const int start = LargeLocalBegin(LARGE_LOCAL_BUFFER_SIZE + 4);
    EXPECT_TRUE(asserts.Saw("g_largeLocalPos <= static_cast< int >( sizeof( g_largeLocalBuf ) )"));
    LargeLocalEnd(start);
}

TEST_F(LargeLocalFixture, ServerThreadTakesFromTheRight)
{
    // The server thread can be started once per process: run it in a child.
    EXPECT_EXIT(
        {
            static std::mutex mutex;
            static std::condition_variable done;
            static int result = -1;
            Sys_SpawnServerThread([](unsigned int) {
                intptr_t first;
                intptr_t second;
                {
                    LargeLocal local(100);
                    first = Offset(local.GetBuf());
                    LargeLocal odd(3);
                    second = Offset(odd.GetBuf());
                }
                // 100 bytes off the right end, then 3 rounded to 4, give the offsets size - 100
                // and size - 104. The front is read after the inner scope has closed, so it must
                // be back at the end.
                const bool ok = first == LARGE_LOCAL_BUFFER_SIZE - 100 && second == LARGE_LOCAL_BUFFER_SIZE - 104 &&
                                g_largeLocalRightPos == LARGE_LOCAL_BUFFER_SIZE;
                // The start value -1 means not finished; waiting on the value rather than on the
                // signal alone copes with a thread that finishes first.
                std::lock_guard<std::mutex> lock(mutex);
                result = ok ? 0 : 1;
                done.notify_all();
            });
            std::unique_lock<std::mutex> lock(mutex);
            done.wait(lock, [] { return result >= 0; });
            std::_Exit(result);
        },
        ::testing::ExitedWithCode(0), "");
}
