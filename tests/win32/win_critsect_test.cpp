#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/engine_test_env.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

namespace {

class WinCritSectTest : public EngineTest {
  protected:
    void TearDown() override
    {
        EngineTest::TearDown();
        CoreTest_RemoveClock();
    }
};

} // namespace

TEST_F(WinCritSectTest, EverySectionIsReentrantAndExcludesOtherThreads)
{
    for (int index = 0; index < CRITSECT_COUNT; ++index) {
        Sys_EnterCriticalSection(index);
        Sys_EnterCriticalSection(index);
        ASSERT_TRUE(Sys_TryEnterCriticalSection(index)) << index;

        bool otherEntered = true;
        std::thread other([&] { otherEntered = Sys_TryEnterCriticalSection(index); });
        other.join();
        EXPECT_FALSE(otherEntered) << index;

        Sys_LeaveCriticalSection(index);
        Sys_LeaveCriticalSection(index);
        Sys_LeaveCriticalSection(index);

        std::thread free([&] {
            otherEntered = Sys_TryEnterCriticalSection(index);
            if (otherEntered)
                Sys_LeaveCriticalSection(index);
        });
        free.join();
        EXPECT_TRUE(otherEntered) << index;
    }
}

TEST_F(WinCritSectTest, SectionsAreIndependent)
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    bool entered = false;
    std::thread other([&] {
        entered = Sys_TryEnterCriticalSection(CRITSECT_RD_BUFFER);
        if (entered)
            Sys_LeaveCriticalSection(CRITSECT_RD_BUFFER);
    });
    other.join();
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
    EXPECT_TRUE(entered);
}

TEST_F(WinCritSectTest, IndexOutsideTheTableIsAnAssertion)
{
    Assert_SetHandler(CountingAssertHandler);
    Sys_EnterCriticalSection(CRITSECT_COUNT);
    EXPECT_FALSE(Sys_TryEnterCriticalSection(-1));
    Sys_LeaveCriticalSection(CRITSECT_COUNT);
    EXPECT_EQ(3, g_assertCount);
}

TEST_F(WinCritSectTest, TestClockDrivesMillisecondsAndSleep)
{
    CoreTest_InstallClock(1234);
    EXPECT_EQ(1234, Sys_Milliseconds());
    CoreTest_SetNow(5000);
    EXPECT_EQ(5000, Sys_Milliseconds());
    // Under a test clock a sleep returns at once, however long it asks for.
    Sys_Sleep(60 * 60 * 1000);
    EXPECT_EQ(5000, Sys_Milliseconds());
}

TEST_F(WinCritSectTest, RealClockNeverGoesBack)
{
    const int first = Sys_Milliseconds();
    EXPECT_GE(first, 0);
    int previous = first;
    for (int i = 0; i < 1000; ++i) {
        const int now = Sys_Milliseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST_F(WinCritSectTest, TimerResolution)
{
    Sys_InitTimer();
    EXPECT_DOUBLE_EQ(1e-6, Sys_GetMsecPerRawTimerTick());
    EXPECT_DOUBLE_EQ(1e-3, Sys_GetUsecPerRawTimerTick());
}

// Runs in a freshly started copy of the test binary, where nothing has read the clock yet.
TEST(WinCritSectFirstCall, FirstReadingIsZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Sys_Milliseconds() == 0 ? 0 : 3), testing::ExitedWithCode(0), "");
}
