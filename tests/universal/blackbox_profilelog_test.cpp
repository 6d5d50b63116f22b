// Profile-log timing records read back from the recorder's stream: nesting of a stretch's
// children, the threshold, the half-second ceiling, the thread check and the filter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "qcommon/msg_netfields.h"
#include "support/bbox_reader.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "universal/blackbox.h"
#include "universal/blackbox_profilelog.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

// The recorder's streams as the online event log took them, and the sign-in they go through.
std::vector<std::vector<uint8_t>> g_streams;
std::unique_ptr<LiveTestSignIn> g_signIn;
int64_t g_counter;
int64_t g_counterStep; // ticks the counter moves on each read

int64_t TestCounter()
{
    g_counter += g_counterStep;
    return g_counter;
}

// The server thread runs one test's body; the main thread waits for it.
const std::function<void()> *g_serverBody;
std::promise<void> g_serverDone;

void ServerThreadMain(unsigned int)
{
    (*g_serverBody)();
    g_serverDone.set_value();
}

// Each test runs in a fresh process (the recorder and the profile log start as the process
// does, and the server thread is created once a process), its body on the server thread, since
// the server's ids time only there.
class ProfileLogTest : public ::testing::Test {
protected:
    void OnServerThread(const std::function<void()> &body)
    {
        InChild([&body] {
            Prepare();
            g_serverBody = &body;
            ASSERT_TRUE(Sys_SpawnServerThread(ServerThreadMain));
            g_serverDone.get_future().wait();
        });
    }
    static void Prepare()
    {
        EngineEnv_InitNetProto();
        {
            EnginePrintCapture quiet;
            Blackbox_RegisterCommands();
        }
        if (Sys_GetMsecPerRawTimerTick() <= 0.0)
            Sys_InitTimer();
        g_counter = 1000;
        // Signed in while the performance counter is still the machine's.
        g_signIn = std::make_unique<LiveTestSignIn>();
        Sys_SetTestPerformanceCounter(TestCounter);
        Blackbox_ProfileLogEnable(true);
    }
    static void Start()
    {
        EnginePrintCapture quiet;
        Blackbox_Init();
    }
    static void Throttle(const char *line)
    {
        EnginePrintCapture quiet;
        Cmd_ExecuteLineNoItem(0, 0, line);
    }
    static void AdvanceMs(double ms) { g_counter += std::llround(ms / Sys_GetMsecPerRawTimerTick()); }

    // One server frame of `frameMs` whose game frame takes `gameMs`, flushed as the server does.
    static void ServerFrame(int levelTime, double frameMs, double gameMs)
    {
        Blackbox_ProfileLogSetFrame(PROFILELOG_THREAD_SERVER, levelTime);
        Blackbox_ProfileLogBegin(PROFILELOG_SV_FRAME, 0);
        AdvanceMs(frameMs - gameMs);
        Blackbox_ProfileLogBegin(PROFILELOG_SV_RUNGAMEFRAME, 0);
        AdvanceMs(gameMs);
        Blackbox_ProfileLogEnd(PROFILELOG_SV_RUNGAMEFRAME);
        Blackbox_ProfileLogEnd(PROFILELOG_SV_FRAME);
        Blackbox_ProfileLogFlush(PROFILELOG_FLUSH_CALLING_THREAD);
    }
    static BboxStream SendAndRead()
    {
        Blackbox_Send(0, true, false);
        for (const bdTestOnlineServices::Event &event : g_signIn->takeEvents())
            g_streams.push_back(event.data);
        if (g_streams.empty())
            return BboxStream();
        return Bbox_Read(g_streams.back().data(), g_streams.back().size());
    }

    EngineTestClock m_clock{5000};
};

struct ProfileEvent {
    int id;
    uint64_t levelTime, time, exclusive;
};

std::vector<ProfileEvent> ProfileEvents(const BboxStream &stream)
{
    std::vector<ProfileEvent> events;
    for (const BboxEvent *e : stream.EventsNamed("profilelog")) {
        if (e->values.size() == 4)
            events.push_back({static_cast<int>(e->values[0].i), e->values[1].u, e->values[2].u, e->values[3].u});
    }
    return events;
}

TEST_F(ProfileLogTest, RecordsAreDefinedAtStartWithTheirTypes)
{
    OnServerThread([] {
        Start();
        Blackbox_Print(0, "mpxp", "x %d", 1); // a stream goes out only with an event in it
        const BboxStream stream = SendAndRead();
        ASSERT_TRUE(stream.ok) << stream.error;
        int found = 0;
        for (const BboxDefinition &def : stream.definitions) {
            if (def.name == "profilelog" || def.name == "profilelognet") {
                ++found;
                EXPECT_EQ(def.types, (std::vector<uint8_t>{0, 17, 17, 17})) << def.name;
            }
        }
        EXPECT_EQ(found, 2);
    });
}

TEST_F(ProfileLogTest, SlowServerFrameWritesItselfAndItsGameFrame)
{
    OnServerThread([] {
        Start();
        ServerFrame(700, 20, 12);
        const std::vector<ProfileEvent> events = ProfileEvents(SendAndRead());
        ASSERT_EQ(events.size(), 2u);
        // The child is emitted first, inside its parent's emission.
        EXPECT_EQ(events[0].id, 2);
        EXPECT_EQ(events[0].time, 12000u);
        EXPECT_EQ(events[1].id, 1);
        EXPECT_EQ(events[1].levelTime, 700u);
        EXPECT_EQ(events[1].time, 20000u);
        EXPECT_EQ(events[1].exclusive, 8000u);
    });
}

TEST_F(ProfileLogTest, FramesBelowTheThresholdOrAboveHalfASecondWriteNothing)
{
    OnServerThread([] {
        Start();
        ServerFrame(50, 10, 5);
        Blackbox_Print(0, "mpxp", "x %d", 1);
        EXPECT_TRUE(ProfileEvents(SendAndRead()).empty());
        // Above half a second the frame itself is not written (its game frame still is).
        ServerFrame(100, 600, 1);
        const std::vector<ProfileEvent> slow = ProfileEvents(SendAndRead());
        ASSERT_EQ(slow.size(), 1u);
        EXPECT_EQ(slow[0].id, 2);
        // The refused half-second was still cleared: a fast next frame adds nothing to it.
        ServerFrame(150, 17, 1);
        const std::vector<ProfileEvent> events = ProfileEvents(SendAndRead());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().time, 17000u);
    });
}

TEST_F(ProfileLogTest, AnotherThreadChangesNothing)
{
    OnServerThread([] {
        Start();
        Blackbox_ProfileLogSetFrame(PROFILELOG_THREAD_SERVER, 10);
        std::thread other([] {
            Blackbox_ProfileLogBegin(PROFILELOG_SV_FRAME, 0);
            AdvanceMs(30);
            Blackbox_ProfileLogEnd(PROFILELOG_SV_FRAME);
        });
        other.join();
        Blackbox_ProfileLogFlush(PROFILELOG_FLUSH_CALLING_THREAD);
        EXPECT_TRUE(ProfileEvents(SendAndRead()).empty());
    });
}

TEST_F(ProfileLogTest, ScopeEndsItsIdWhenAnErrorUnwindsThroughIt)
{
    OnServerThread([] {
        Start();
        Blackbox_ProfileLogSetFrame(PROFILELOG_THREAD_SERVER, 300);
        {
            ProfileLogScope frame(PROFILELOG_SV_FRAME);
            try {
                ProfileLogScope game(PROFILELOG_SV_RUNGAMEFRAME);
                AdvanceMs(12);
                throw 1;
            } catch (int) {
            }
            AdvanceMs(8);
        }
        Blackbox_ProfileLogFlush(PROFILELOG_FLUSH_CALLING_THREAD);
        const std::vector<ProfileEvent> events = ProfileEvents(SendAndRead());
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].id, PROFILELOG_SV_RUNGAMEFRAME);
        EXPECT_EQ(events[0].time, 12000u);
        EXPECT_EQ(events[1].id, PROFILELOG_SV_FRAME);
        EXPECT_EQ(events[1].time, 20000u);
    });
}

TEST_F(ProfileLogTest, NetFieldRowLookupIsTimedOnTheServerThread)
{
    OnServerThread([] {
        Start();
        g_counterStep = std::llround(3.0 / Sys_GetMsecPerRawTimerTick());
        const uint32_t rows[2] = {0x3u, 0x5u};
        const NetFieldBitFields bitFields = {rows, 1, 2, 1};
        const uint32_t changed = 0x5u;
        bool exact = false;
        Blackbox_ProfileLogSetFrame(PROFILELOG_THREAD_SERVER, 900);
        EXPECT_EQ(MSG_GetBitFieldIndex(&changed, &bitFields, &exact, 0), 1);
        EXPECT_TRUE(exact);
        g_counterStep = 0;
        Blackbox_ProfileLogFlush(PROFILELOG_FLUSH_CALLING_THREAD);
        const std::vector<ProfileEvent> events = ProfileEvents(SendAndRead());
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, PROFILELOG_NETFIELD_ROW);
        EXPECT_EQ(events[0].levelTime, 900u);
        EXPECT_NEAR(static_cast<double>(events[0].time), 3000.0, 1.0);
    });
}

TEST_F(ProfileLogTest, FilteredRecordIsMeasuredButNotWritten)
{
    OnServerThread([] {
        Throttle("bbthrottle profilelog -1");
        Start();
        ServerFrame(10, 20, 12);
        EXPECT_TRUE(ProfileEvents(SendAndRead()).empty());
    });
}

TEST_F(ProfileLogTest, RecordDefinedAtStartIsWrittenWhateverTheThrottleSaysLater)
{
    OnServerThread([] {
        Throttle("bbthrottle profilelog 1");
        Start();
        Throttle("bbthrottle profilelog 100000");
        ServerFrame(10, 20, 12);
        ServerFrame(20, 30, 12);
        Throttle("bbthrottle profilelog -1");
        ServerFrame(30, 40, 12);
        const std::vector<ProfileEvent> events = ProfileEvents(SendAndRead());
        ASSERT_EQ(events.size(), 6u);
        EXPECT_EQ(events[1].levelTime, 10u);
        EXPECT_EQ(events[3].levelTime, 20u);
        EXPECT_EQ(events[5].levelTime, 30u);
        EXPECT_EQ(events[5].time, 40000u);
    });
}

TEST_F(ProfileLogTest, DisabledBuildWritesNothing)
{
    OnServerThread([] {
        Blackbox_ProfileLogEnable(false);
        Start();
        ServerFrame(10, 20, 12);
        const BboxStream stream = SendAndRead();
        EXPECT_TRUE(ProfileEvents(stream).empty());
        for (const BboxDefinition &def : stream.definitions)
            EXPECT_NE(def.name, "profilelog");
    });
}

} // namespace
