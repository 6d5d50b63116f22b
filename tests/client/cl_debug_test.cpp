// The client's debug lists: what they keep, how they age, how the server thread's lists reach a
// submission with the client's, and that a submission never sees a half-copied server list.
#include "client/cl_debug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "client/client.h"
#include "gfx_d3d/r_debug.h"
#include "support/child_process.h"
#include "support/cl_debug_capture.h"
#include "support/engine_test_env.h"
#include "win32/win_threads.h"

namespace {

// Exercises the client's debug strings, lines and spheres through the CL_ calls, then checks
// either the raw lists (the TestDebug_ helpers, cls.debug) or what the renderer holds after
// CL_SubmitDebugData. The lists are process-wide, so the fixture empties them before each test and
// the counts can be exact. The test with a real server thread runs in a child process instead. The
// last test fills the server list by hand and races its copy against submissions.
const float kOrigin[3] = {0, 0, 0};
const float kEnd[3] = {1, 2, 3};
const float kWhite[4] = {1, 1, 1, 1};

// Requests are taken for the test's length (the capture frees the lists afterwards).
class ClientDebugTest : public testing::Test {
  protected:
    void SetUp() override
    {
        // Entries left by an earlier test would shift the indices and use up places that the
        // capacity test counts.
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
        TestDebug_ClearSpheres();
    }
};

int SubmittedLines()
{
    // Submits first, so the count describes the lists as they are now and not an earlier
    // submission.
    CL_SubmitDebugData();
    const trDebugLine_t *lines = nullptr;
    return R_GetDebugLineCopy(&lines);
}

TEST_F(ClientDebugTest, EachListKeepsItsCapacityAndDropsWhatFollows)
{
    struct Kind {
        const char *name;
        int capacity;
        // A plain function pointer can hold these lambdas because they capture nothing; the
        // vectors they use are namespace constants.
        bool (*add)();
    };
    const Kind kinds[] = {
        {"strings", 1024, [] { return CL_AddDebugString(kOrigin, kWhite, 1.0f, "x", 0); }},
        {"lines", 4096, [] { return CL_AddDebugLine(kOrigin, kEnd, kWhite, 0, 0); }},
        {"spheres", 128, [] { return CL_AddDebugSphere(kOrigin, 4.0f, kWhite, 8, 1, 0); }},
    };
    for (const Kind &kind : kinds) {
        // Starting at 1 makes one add fewer than the capacity: 127 spheres here, the 128th and the
        // refused 129th below.
        for (int i = 1; i < kind.capacity; ++i)
            ASSERT_TRUE(kind.add()) << kind.name << " " << i;
        EXPECT_TRUE(kind.add()) << kind.name << ": the last place is taken";
        EXPECT_FALSE(kind.add()) << kind.name << ": one past the capacity is dropped";
    }
    // The refused adds left the counts at the capacities, with the three lists full at the same
    // time.
    EXPECT_EQ(TestDebug_StringCount(), 1024);
    EXPECT_EQ(TestDebug_LineCount(), 4096);
    EXPECT_EQ(TestDebug_SphereCount(), 128);
}

TEST_F(ClientDebugTest, NothingIsKeptBeforeTheRendererStarts)
{
    const int32_t saved = cls.rendererStarted;
    // The flag is global and later tests need it back, so the checks up to the restore are
    // EXPECTs, which do not leave the test early.
    cls.rendererStarted = 0;
    EXPECT_FALSE(CL_AddDebugLine(kOrigin, kEnd, kWhite, 0, 5));
    EXPECT_FALSE(CL_AddDebugString(kOrigin, kWhite, 1.0f, "x", 5));
    EXPECT_FALSE(CL_AddDebugSphere(kOrigin, 1.0f, kWhite, 8, 0, 5));
    cls.rendererStarted = saved;
    EXPECT_EQ(TestDebug_LineCount(), 0);
    EXPECT_EQ(TestDebug_StringCount(), 0);
}

TEST_F(ClientDebugTest, ALineLastsItsFramesAndShortOnesOneFrame)
{
    const struct {
        int duration;
        int frames;
    } cases[] = {{3, 3}, {1, 1}, {0, 1}};
    for (const auto &c : cases) {
        ASSERT_TRUE(CL_AddDebugLine(kOrigin, kEnd, kWhite, 1, c.duration));
        // Submitting comes before ageing: a line of duration 0 is gone after one ageing pass and
        // would otherwise not be seen at all. Duration 3 shows in frames 0, 1 and 2.
        for (int frame = 0; frame < c.frames; ++frame) {
            EXPECT_EQ(SubmittedLines(), 1) << c.duration << " frame " << frame;
            CL_AgeClientDebugData();
        }
        EXPECT_EQ(SubmittedLines(), 0) << c.duration;
    }
}

TEST_F(ClientDebugTest, AnExpiredEntryTakesTheLastOneWhichAgesInTheSamePass)
{
    const float a[3] = {1, 0, 0}, b[3] = {2, 0, 0}, c[3] = {3, 0, 0};
    CL_AddDebugLine(a, a, kWhite, 0, 1);
    CL_AddDebugLine(b, b, kWhite, 0, 5);
    CL_AddDebugLine(c, c, kWhite, 0, 3);
    // Durations 1, 5, 3: the first expires, the last moves into slot 0 and still ages from 3 to 2,
    // and the middle one goes from 5 to 4. A pass that skipped the moved entry would leave 3 in
    // slot 0.
    CL_AgeClientDebugData();
    ASSERT_EQ(TestDebug_LineCount(), 2);
    const TestDebugLine *lines = TestDebug_Lines();
    EXPECT_EQ(lines[0].start[0], 3.0f);
    EXPECT_EQ(lines[0].duration, 2);
    EXPECT_EQ(lines[1].start[0], 2.0f);
    EXPECT_EQ(lines[1].duration, 4);
}

TEST_F(ClientDebugTest, TextsKeepTheirFirst95Characters)
{
    const std::string longText(200, 'a');
    ASSERT_TRUE(CL_AddDebugString(kOrigin, kWhite, 1.0f, longText.c_str(), 0));
    ASSERT_TRUE(CL_AddDebugString(kOrigin, kWhite, 1.0f, "short", 0));
    ASSERT_EQ(TestDebug_StringCount(), 2);
    // Building the string reads up to the terminator, so equality also shows that the cut text is
    // terminated.
    EXPECT_EQ(std::string(TestDebug_Strings()[0].text), std::string(95, 'a'));
    EXPECT_STREQ(TestDebug_Strings()[1].text, "short");
}

TEST_F(ClientDebugTest, ShapesAreMadeOfLines)
{
    // A quarter turn maps the corner (1, 0, 0) to (0, 1, 0); the first edge runs from corner 0 to it.
    const float mins[3] = {0, 0, 0}, maxs[3] = {1, 1, 1}, origin[3] = {10, 20, 30};
    CL_AddDebugBox(origin, mins, maxs, 90.0f, kWhite, 1, 0);
    ASSERT_EQ(TestDebug_LineCount(), 12);
    const TestDebugLine &edge = TestDebug_Lines()[0];
    // The turned corner (0, 1, 0) plus the origin (10, 20, 30) gives (10, 21, 30); the tolerance
    // allows for rounding in the rotation.
    EXPECT_NEAR(edge.end[0], 10.0f, 1e-5f);
    EXPECT_NEAR(edge.end[1], 21.0f, 1e-5f);
    EXPECT_NEAR(edge.end[2], 30.0f, 1e-5f);
    EXPECT_EQ(edge.depthTest, 1);

    TestDebug_ClearLines();
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    CL_AddDebugAxis(origin, axis, 2.0f, 0, 0);
    ASSERT_EQ(TestDebug_LineCount(), 3);
    // Line k runs along axis k and has component k of its colour full: the first ends at x = 12
    // and is red.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(TestDebug_Lines()[k].end[k], origin[k] + 2.0f);
        EXPECT_EQ(TestDebug_Lines()[k].color[k], 1.0f);
    }

    TestDebug_ClearLines();
    CL_AddDebugStarWithText(origin, kWhite, kWhite, "star", 2.0f, 0);
    CL_AddDebugStar(origin, kWhite, 0);
    ASSERT_EQ(TestDebug_LineCount(), 6);
    // The star reaches 10 units to either side of the origin's x of 10, hence 20 and 0.
    EXPECT_EQ(TestDebug_Lines()[0].start[0], 20.0f);
    EXPECT_EQ(TestDebug_Lines()[0].end[0], 0.0f);
    EXPECT_EQ(TestDebug_Lines()[0].depthTest, 0);
    ASSERT_EQ(TestDebug_StringCount(), 1);
    EXPECT_STREQ(TestDebug_Strings()[0].text, "star");
}

void ServerThreadAddsAndCopies(unsigned int);
// Set after the last list write, so a main thread that sees 1 also sees the lists complete.
std::atomic<int> g_serverStep{0};

// Runs on the real server thread of a child process: a request before the thread marks itself
// goes to the client lists, one after it to the server lists, which reach the client through
// the end-of-frame copy.
void ServerThreadAddsAndCopies(unsigned int)
{
    const float before[3] = {7, 0, 0}, after[3] = {8, 0, 0};
    CL_AddDebugLine(before, before, kWhite, 0, 1);
    CL_DebugInitSVThreadVariables();
    // Ageing runs before the add, so the one-frame line below is still there for the copy.
    CL_AgeServerDebugData();
    CL_AddDebugLine(after, after, kWhite, 0, 1);
    CL_CopyServerDebugDataToBuffer();
    g_serverStep = 1;
}

TEST(ClientDebugServerThread, LinesOfTheMainAndTheServerThreadReachOneSubmission)
{
    InChild([] {
        CoreTest_Init();
        // The fixture is not used here, and without this flag the adds would be refused.
        cls.rendererStarted = 1;
        const float main[3] = {5, 0, 0};
        ASSERT_TRUE(CL_AddDebugLine(main, main, kWhite, 0, 1));
        ASSERT_TRUE(Sys_SpawnServerThread(ServerThreadAddsAndCopies));
        while (!g_serverStep)
            std::this_thread::yield();
        // The client list holds x = 5 from the main thread and x = 7 from before the server thread
        // marked itself; x = 8 went to the server list.
        EXPECT_EQ(cls.debug.clLines.num, 2);
        EXPECT_EQ(cls.debug.svLines.num, 1);
        CL_SubmitDebugData();
        const trDebugLine_t *lines = nullptr;
        ASSERT_EQ(R_GetDebugLineCopy(&lines), 3);
        EXPECT_EQ(lines[0].start[0], 5.0f);
        EXPECT_EQ(lines[1].start[0], 7.0f);
        EXPECT_EQ(lines[2].start[0], 8.0f);
        CL_ShutdownDebugData();
        EXPECT_EQ(cls.debug.clLines.lines, nullptr);
        EXPECT_EQ(R_GetDebugLineCopy(&lines), 0);
    });
}

TEST_F(ClientDebugTest, ASubmissionNeverSeesAHalfCopiedServerList)
{
    // The server side's lists as the server thread leaves them, filled here so that the copy
    // can run on another thread while this one submits.
    CL_AddDebugLine(kOrigin, kOrigin, kWhite, 0, 1);
    clientDebugLineInfo_t &sv = cls.debug.svLines;
    std::atomic<bool> done{false};
    std::thread copier([&] {
        for (int generation = 1; generation <= 300; ++generation) {
            // Each generation is recognisable by its count and its values: generation 70 has 1 +
            // 70 % 64 = 7 lines, each with x = 70. A mixture shows as unequal values or a wrong
            // count.
            sv.num = 1 + generation % 64;
            for (int i = 0; i < sv.num; ++i)
                sv.lines[i].start[0] = static_cast<float>(generation);
            CL_CopyServerDebugDataToBuffer();
        }
        done = true;
    });
    bool torn = false;
    while (!done && !torn) {
        CL_SubmitDebugData();
        const trDebugLine_t *lines = nullptr;
        const int count = R_GetDebugLineCopy(&lines);
        // The client's one line, then one generation of the server's.
        for (int i = 2; i < count; ++i)
            torn |= lines[i].start[0] != lines[1].start[0];
        // Before the first copy there is just the client's line and lines[1] does not exist.
        if (count > 1)
            torn |= count - 1 != 1 + static_cast<int>(lines[1].start[0]) % 64;
    }
    // Needed on the torn path too: the thread uses locals by reference, and destroying a joinable
    // std::thread terminates the process.
    copier.join();
    EXPECT_FALSE(torn);
    // Generation 300 leaves 45 lines in the list, which no later test should find.
    sv.num = 0;
}

} // namespace
