// End to end: the server thread's ticks on the sample map with the profile-log records on, as
// the build without the Steam game server starts them, over a performance counter that moves a
// set step at each read of the server thread; the records are read back from the recorder's
// stream.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/g_local.h"
#include "server/server.h"
#include "support/live_test_support.h"
#include "server/sv_thread_test_support.h"
#include "support/bbox_reader.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "universal/blackbox.h"
#include "universal/blackbox_profilelog.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

std::vector<std::vector<uint8_t>> g_streams;
LiveTestSignIn *g_signIn;
std::atomic<int64_t> g_counter{1000};
std::atomic<int64_t> g_stepTicks{0};
std::atomic<int64_t> g_serverReads{0};

// Only the server thread's reads move the counter, each by the step.
int64_t ServerThreadCounter()
{
    if (!Sys_IsServerThread())
        return g_counter.load();
    g_serverReads.fetch_add(1);
    const int64_t step = g_stepTicks.load();
    return g_counter.fetch_add(step) + step;
}

void SetStepMs(double ms)
{
    g_stepTicks.store(std::llround(ms / Sys_GetMsecPerRawTimerTick()));
}

struct ProfileEvent {
    int id;
    uint64_t levelTime, time, exclusive;
};

// The stream forced out now, read back.
BboxStream SendAndRead()
{
    const size_t before = g_streams.size();
    Blackbox_Send(0, true, false);
    for (const bdTestOnlineServices::Event &event : g_signIn->takeEvents())
        g_streams.push_back(event.data);
    if (g_streams.size() == before)
        return BboxStream();
    return Bbox_Read(g_streams.back().data(), g_streams.back().size());
}

std::vector<ProfileEvent> ProfileEvents(const BboxStream &stream)
{
    std::vector<ProfileEvent> events;
    for (const BboxEvent *e : stream.EventsNamed("profilelog")) {
        EXPECT_EQ(e->values.size(), 4u);
        if (e->values.size() == 4)
            events.push_back({static_cast<int>(e->values[0].i), e->values[1].u, e->values[2].u, e->values[3].u});
    }
    return events;
}

TEST(ProfileLogEndToEnd, ServerTicksWriteTheirSlowFramesWithTheGameFrameNested)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        if (Sys_GetMsecPerRawTimerTick() <= 0.0)
            Sys_InitTimer();
        LiveTestSignIn signIn;
        g_signIn = &signIn;
        {
            EnginePrintCapture quiet;
            Blackbox_RegisterCommands();
            Blackbox_ProfileLogEnable(true);
            Blackbox_Init();
        }
        Sys_SetTestPerformanceCounter(ServerThreadCounter);

        // The stream opens with both record definitions; a stream goes out only with an event.
        Blackbox_Print(0, "mpxp", "x %d", 1);
        const BboxStream first = SendAndRead();
        ASSERT_TRUE(first.ok) << first.error;
        int definitions = 0;
        for (const BboxDefinition &def : first.definitions) {
            if (def.name == "profilelog" || def.name == "profilelognet") {
                ++definitions;
                EXPECT_EQ(def.types, (std::vector<uint8_t>{0, 17, 17, 17})) << def.name;
            }
        }
        EXPECT_EQ(definitions, 2);

        // A frame of one tick reads the counter some number of times; at 4 ms a read every tick
        // is a slow frame, and stays below the half-second ceiling while the reads are few.
        SetStepMs(0.0);
        g_serverReads.store(0);
        RunServerFrame();
        const int64_t reads = g_serverReads.load();
        ASSERT_GE(reads, 8);
        ASSERT_LT(reads, 120) << "the tick reads the counter too often for a 4 ms step";

        SetStepMs(4.0);
        std::vector<uint64_t> levelTimes;
        for (int frame = 0; frame < 3; ++frame) {
            levelTimes.push_back(static_cast<uint64_t>(level.time));
            RunServerFrame();
        }
        const std::vector<ProfileEvent> events = ProfileEvents(SendAndRead());
        std::vector<ProfileEvent> frames;
        uint64_t children = 0;
        int childCount = 0;
        for (const ProfileEvent &e : events) {
            EXPECT_EQ(e.time % 4000, 0u) << "id " << e.id << " is whole steps of the counter";
            if (e.id != PROFILELOG_SV_FRAME) {
                EXPECT_TRUE(e.id == PROFILELOG_SV_RUNGAMEFRAME || e.id == PROFILELOG_SV_UPDATEINFOCONFIGSTRINGS ||
                            e.id == PROFILELOG_SV_POSTFRAME || e.id > PROFILELOG_SV_POSTFRAME)
                    << e.id;
                // Only the server frame's direct children add to its exclusive time.
                if (e.id <= PROFILELOG_SV_POSTFRAME) {
                    children += e.time;
                    ++childCount;
                }
                continue;
            }
            EXPECT_EQ(childCount, 3) << "the game frame, the info strings and the post frame come first";
            EXPECT_GE(e.time, 28000u) << "at least seven reads inside the server frame";
            EXPECT_LT(e.time, 500000u);
            EXPECT_EQ(e.exclusive, e.time - children);
            frames.push_back(e);
            children = 0;
            childCount = 0;
        }
        ASSERT_EQ(frames.size(), 3u);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].levelTime, levelTimes[i]) << "the frame value is the level time at the tick's start";

        // A step small enough that every tick stays below the 16 ms threshold writes nothing.
        SetStepMs(0.1);
        for (int frame = 0; frame < 2; ++frame)
            RunServerFrame();
        Blackbox_Print(0, "mpxp", "x %d", 2);
        const BboxStream fast = SendAndRead();
        ASSERT_TRUE(fast.ok) << fast.error;
        // A stream the event log did not confirm stays open and goes out again with what it held.
        const std::vector<ProfileEvent> again = ProfileEvents(fast);
        size_t carried = 0;
        while (carried < again.size() && carried < events.size() && again[carried].id == events[carried].id &&
               again[carried].levelTime == events[carried].levelTime && again[carried].time == events[carried].time)
            ++carried;
        EXPECT_EQ(again.size(), carried) << "no new record";
        EXPECT_TRUE(carried == 0 || carried == events.size());

        Sys_SetTestPerformanceCounter(nullptr);
        g_signIn = nullptr;
    });
}

} // namespace
