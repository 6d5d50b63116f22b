/*
 * Checks the job queue's profile capture by recording begin, end and frame marks into a buffer the
 * test supplies, then comparing the text file that JQProf writes. The fixture installs a fake tick
 * source that moves on by a fixed step at each read, so expected times are exact numbers. Each
 * test works in its own temporary directory, because output names are relative to the working
 * directory. The last test drives the queue itself and reads the recorded events straight from the
 * buffer.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zk/jobqueue/jobqueue.h"
#include "zk/jobqueue/jobqueue_profile.h"
#include "zk/zk_test_support.h"

namespace {

uint64_t g_profTicks;
uint64_t ProfTicks()
{
    // Each read moves time on by 10, so two marks in a row never share a stamp.
    return g_profTicks += 10;
}

// Runs each test in a fresh directory: JQProf writes into the working directory.
class JqProfile : public testing::Test {
protected:
    ZkCapture capture;
    std::vector<jqProfileEvent> events = std::vector<jqProfileEvent>(64);
    std::string oldDir;
    std::string dir;

    void SetUp() override
    {
        capture.Install();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        oldDir = cwd;
        char pattern[] = "/tmp/jqprof_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        g_profTicks = 1000;
        // The fake clock has to be in place before jqProfReset, since the expected times are
        // relative to that reset.
        zkSetTestTicks(ProfTicks);
        jqProfSetCaptureBuffer(events.data(), static_cast<int>(events.size()));
        jqProfReset();
    }
    void TearDown() override
    {
        // Detaches the buffer before the fixture's vector is destroyed, so no later mark can write
        // into freed memory.
        jqProfSetCaptureBuffer(nullptr, 0);
        zkSetTestTicks(nullptr);
        // Leaves the directory before it is deleted, so the process does not stay in a removed
        // one.
        ASSERT_EQ(chdir(oldDir.c_str()), 0);
        std::system(("rm -rf " + dir).c_str());
    }
    static std::string Read(const std::string &name)
    {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Touch(const char *name) { std::fclose(std::fopen(name, "w")); }
};

TEST_F(JqProfile, CaptureIsWrittenAsNestedRows)
{
    jqProfSetThreadName(jqGetCurrentThreadID(), "Main");
    jqProfBegin(0x11223344, "outer"); // t=10 relative to the reset
    jqProfBegin(0xAA, "inner");       // t=20
    jqProfEnd();                      // t=30
    jqProfFrame();                    // t=40
    jqProfEnd();                      // t=50
    JQProf("trace");
    // The first column is the index of the opening event: outer 0, inner 1, the end mark 2, the
    // frame 3. Rows appear as ranges close, so outer comes last.
    EXPECT_EQ(Read("trace.jqprof"), "JQProf=1,TICKS_PER_MS=1000000.000000\n"
                                    "#,Thread,Level,Start,Stop,Time,Description,Color\n"
                                    "1,Main,1,20,30,10,inner,000000aa\n"
                                    "3,Main,1,40,40,0,$frame0,00000000\n"
                                    "0,Main,0,10,50,40,outer,11223344\n");
    EXPECT_TRUE(capture.AnyPrintContains("JQProf: Saving CPU capture to 'trace.jqprof'...\n"));
    // The closing end marker JQProf records counts among the events.
    EXPECT_TRUE(capture.AnyPrintContains("jqProf: Capture complete.  Recorded 6 events.\n"));
}

TEST_F(JqProfile, DefaultNameGetsANumberWhileTheFileExists)
{
    // With this name taken, the first call gets 001; the second finds that taken too and gets 002.
    Touch("capture.jqprof");
    JQProf(nullptr);
    EXPECT_EQ(access("capture001.jqprof", F_OK), 0);
    JQProf("");
    EXPECT_EQ(access("capture002.jqprof", F_OK), 0);
    EXPECT_NE(access("capture003.jqprof", F_OK), 0);
}

TEST_F(JqProfile, UnknownThreadsGetADefaultNameAndAFullBufferDropsEvents)
{
    // Two slots hold just the first begin and its end, so the third mark has no room.
    std::vector<jqProfileEvent> small(2);
    jqProfSetCaptureBuffer(small.data(), 2);
    jqProfReset();
    uint32_t threadId = 0;
    std::thread([&threadId] {
        threadId = jqGetCurrentThreadID();
        jqProfBegin(1, "a");
        jqProfEnd();
        jqProfBegin(2, "dropped");
    }).join();
    EXPECT_EQ(jqProfGetEventCount(), 2);
    JQProf("small.txt");
    char expectedRow[64];
    std::snprintf(expectedRow, sizeof(expectedRow), "0,Thread 0x%x,0,10,20,10,a,00000001\n", threadId);
    EXPECT_NE(Read("small.txt").find(expectedRow), std::string::npos);
}

TEST_F(JqProfile, NothingIsRecordedOrWrittenWithoutABuffer)
{
    jqProfSetCaptureBuffer(nullptr, 0);
    jqProfBegin(0, "x");
    EXPECT_EQ(jqProfGetEventCount(), 0);
    JQProf("none");
    EXPECT_NE(access("none.jqprof", F_OK), 0);
    EXPECT_TRUE(capture.prints.empty());
}

TEST_F(JqProfile, OpenFailureIsReported)
{
    JQProf("missing_dir/x.jqprof");
    EXPECT_TRUE(capture.AnyPrintContains("JQProf: Unable to open 'missing_dir/x.jqprof' for write.\n"));
}

int ProfiledBatch(jqBatch *)
{
    return JQ_BATCH_DONE;
}

TEST_F(JqProfile, BatchesAreRecordedByModuleName)
{
    jqModule module = {"profiled_module", 0, ProfiledBatch, 0, {}};
    jqInit();
    // Mask 1 starts no worker thread, so the batch runs on this thread inside jqWait, which the
    // ThreadID check below relies on.
    jqSetProcessorMask(1);
    jqStart();
    jqBatch batch{};
    batch.Module = &module;
    jqAddBatch(&batch, nullptr);
    jqWait(nullptr, 0, 0);
    jqStop();
    ASSERT_EQ(jqProfGetEventCount(), 2);
    EXPECT_STREQ(events[0].Description, "profiled_module");
    EXPECT_STREQ(events[1].Description, "$end");
    EXPECT_EQ(events[0].ThreadID, jqGetCurrentThreadID());
}

} // namespace
