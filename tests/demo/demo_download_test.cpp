// Downloading a film into the memory file from the content-server stand-in: small films in one
// request, larger ones head, tail and middle; failed reads retried at once or, in the middle,
// after retryAttempts x demo_downloadStreamRetryWaitTime on the test clock; the ninth failure
// ends the download; names, sizes and chunks from outside are checked before they are used.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_download.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "live/live_comerror.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/files.h"
#include "support/demo_content_server.h"
#include "support/demo_test_env.h"
#include "support/engine_test_env.h"
#include "win32/win_critsect.h"

namespace {

constexpr uint64_t FILE_ID = 0x0110000000000777ull;
std::atomic<int> s_now{50000};

int TestClock()
{
    return s_now.load();
}

std::vector<uint8_t> Film(int size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 13 + i / 251) & 0xff);
    return bytes;
}

using Ranges = std::vector<std::pair<int, int>>;

class DemoDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        DemoTestEnv_Reset();
        s_now = 50000;
        Sys_SetTestClock(TestClock);
    }
    void TearDown() override
    {
        m_server.WaitIdle();
        {
            EnginePrintCapture quiet;
            Cbuf_Execute(0, 0);
        }
        Sys_SetTestClock(nullptr);
        DemoTestEnv_Reset();
    }

    // Starts the download of a film of that size and waits until the stand-in is idle.
    std::vector<uint8_t> Download(int size)
    {
        std::vector<uint8_t> film = Film(size);
        m_server.SetFile(FILE_ID, film, "film.demo");
        Demo_StartDownload(0, "film.demo", FILE_ID, size, false, "film");
        EXPECT_TRUE(m_server.WaitIdle());
        return film;
    }
    static std::vector<uint8_t> MemoryFile()
    {
        const uint8_t *buffer = Demo_GetDownloadBuffer();
        return buffer ? std::vector<uint8_t>(buffer, buffer + Demo_GetDownloadBufferSize()) : std::vector<uint8_t>();
    }
    void AdvanceAndFrame(int msec)
    {
        s_now += msec;
        Demo_Frame(msec, msec);
        ASSERT_TRUE(m_server.WaitIdle());
    }

    EnginePrintCapture m_quiet;
    DemoContentServer m_server;
};

TEST_F(DemoDownloadTest, SmallFilmsComeInOneRequestLargerOnesHeadTailAndMiddle)
{
    const struct {
        int size;
        Ranges ranges;
    } cases[] = {
        {100, {{0, 0}}},
        {131072, {{0, 0}}},
        {131073, {{0, 65536}, {65537, 131073}, {65537, 65537}}},
        {300000, {{0, 65536}, {300000 - 65536, 300000}, {65537, 300000 - 65536}}},
    };
    for (const auto &c : cases) {
        const size_t before = m_server.ReadRanges().size();
        const std::vector<uint8_t> film = Download(c.size);
        const Ranges all = m_server.ReadRanges();
        EXPECT_EQ(c.ranges, Ranges(all.begin() + static_cast<long>(before), all.end())) << c.size;
        EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FINISHED, Demo_GetDownloadState()) << c.size;
        EXPECT_EQ(film, MemoryFile()) << c.size;
        EXPECT_FLOAT_EQ(100.0f, Demo_GetDownloadProgress());
        EXPECT_TRUE(Demo_IsDownloadDataReady());
        EXPECT_TRUE(Demo_HasDownloadedEnough());
    }
    // The film opens for reading; its trailer is 8 bytes before the end.
    const int handle = Demo_OpenForRead("film.demo", true);
    ASSERT_EQ(DEMO_MEMORY_FILE_HANDLE, handle);
    EXPECT_EQ(0, Demo_FileSeek(handle, -8, FS_SEEK_END));
    EXPECT_EQ(300000 - 8, Demo_GetDownloadPosition());
}

// While the middle is held back, header and footer are in memory and playback may start; the
// progress of a small film counts over its whole size.
TEST_F(DemoDownloadTest, HeaderAndFooterArriveBeforeTheMiddle)
{
    m_server.HoldReads(true);
    std::vector<uint8_t> film = Film(200000);
    m_server.SetFile(FILE_ID, film, "film.demo");
    Demo_StartDownload(0, "film.demo", FILE_ID, 200000, true, "film");
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_HEADER_BLOCK, Demo_GetDownloadState());
    EXPECT_FALSE(Demo_IsDownloadDataReady());
    EXPECT_TRUE(Demo_IsDownloadActive());
    m_server.HoldReads(false);
    ASSERT_TRUE(m_server.WaitIdle());
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FINISHED, Demo_GetDownloadState());
    EXPECT_EQ(film, MemoryFile());


    // A small film comes whole: its progress counts over its full size.
    m_server.HoldReads(true);
    m_server.SetFile(FILE_ID, Film(1000), "film.demo");
    Demo_StartDownload(0, "film.demo", FILE_ID, 1000, false, "film");
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FULL_FILE, Demo_GetDownloadState());
    const std::vector<uint8_t> half = Film(500);
    ASSERT_TRUE(Demo_DownloadFileCallback(half.data(), 500, 500, 1000));
    EXPECT_FLOAT_EQ(50.0f, Demo_GetDownloadProgress());
    m_server.HoldReads(false);
    ASSERT_TRUE(m_server.WaitIdle());
    Live_ClearQueuedComError();
}

TEST_F(DemoDownloadTest, AFailedHeadIsRetriedAtOnceAFailedMiddleAfterTheRetryWait)
{
    m_server.FailRange(0, 1);
    Download(131073);
    EXPECT_EQ((Ranges{{0, 65536}, {0, 65536}, {65537, 131073}, {65537, 65537}}), m_server.ReadRanges());
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FINISHED, Demo_GetDownloadState());

    m_server.FailRange(65537, 2);
    Download(200000);
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_DATA_BLOCK, Demo_GetDownloadState());
    EXPECT_EQ(1, Demo_GetDownloadRetryAttempts());
    EXPECT_TRUE(Demo_IsDownloadInProgress());
    const size_t asked = m_server.ReadRanges().size();
    AdvanceAndFrame(2999);
    EXPECT_EQ(asked, m_server.ReadRanges().size()) << "1 x 3000 ms not yet passed";
    AdvanceAndFrame(1);
    EXPECT_EQ(asked + 1, m_server.ReadRanges().size());
    EXPECT_EQ(2, Demo_GetDownloadRetryAttempts());
    AdvanceAndFrame(5999);
    EXPECT_EQ(asked + 1, m_server.ReadRanges().size()) << "2 x 3000 ms not yet passed";
    AdvanceAndFrame(1);
    EXPECT_EQ(asked + 2, m_server.ReadRanges().size());
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FINISHED, Demo_GetDownloadState());
    EXPECT_EQ(Film(200000), MemoryFile());
}

TEST_F(DemoDownloadTest, TheNinthFailureEndsTheDownloadInStateSix)
{
    const struct {
        int failures, state;
    } cases[] = {{8, DOWNLOAD_STREAMING_STATE_FINISHED}, {9, DOWNLOAD_STREAMING_STATE_FAILED}};
    for (const auto &c : cases) {
        m_server.FailRange(0, c.failures);
        Download(200000);
        EXPECT_EQ(c.state, Demo_GetDownloadState()) << c.failures;
    }
    EXPECT_FALSE(Demo_IsDownloadInProgress());
    EXPECT_LE(Demo_GetDownloadProgress(), 0.0f);
}

// A name from a peer or from the metadata stays a plain name in "demos", and a size must be one
// a film can have, before anything is allocated or asked for.
TEST_F(DemoDownloadTest, NamesAndSizesFromOutsideAreCheckedFirst)
{
    const struct {
        const char *name;
        int size;
    } cases[] = {
        {"../film.demo", 1000}, {"a/film.demo", 1000}, {"a\\film.demo", 1000}, {"c:film.demo", 1000},
        {"", 1000},             {"..", 1000},          {"film.demo", 0},        {"film.demo", -5},
        {"film.demo", DEMO_DOWNLOAD_MAX_FILE_SIZE + 1},
    };
    m_server.SetFile(FILE_ID, Film(1000), "film.demo");
    for (const auto &c : cases) {
        Demo_StartDownload(0, c.name, FILE_ID, c.size, false, "film");
        EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FAILED, Demo_GetDownloadState()) << c.name << " " << c.size;
        EXPECT_EQ(nullptr, Demo_GetDownloadBuffer()) << c.name << " " << c.size;
        Demo_UpdatePartyDemo(false, FILE_ID + 1, c.size, c.name, 0);
        Demo_OnDownloadMetadata(0, FILE_ID, c.size, c.name);
        EXPECT_EQ(nullptr, Demo_GetDownloadBuffer()) << c.name << " " << c.size;
    }
    EXPECT_TRUE(m_server.ReadRanges().empty());
    EXPECT_TRUE(Demo_IsPlainFileName("mp_room_tdm_1_2_2026_3_4.demo"));

    // The metadata's name is taken when it is plain.
    Demo_DownloadById(0, FILE_ID);
    ASSERT_TRUE(m_server.WaitIdle());
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FINISHED, Demo_GetDownloadState());
    EXPECT_EQ(Film(1000), MemoryFile());
}

TEST_F(DemoDownloadTest, AFooterChunkOutsideTheFileIsRefusedWithFileNotFound)
{
    m_server.GarbleRange(200000 - 65536);
    Download(200000);
    EXPECT_TRUE(EngineEnv_Raises([] { Live_RaiseQueuedComError(); }));
    EXPECT_STREQ("MENU_FILESHARE_FILENOTFOUND", com_errorMessage);
    const std::vector<uint8_t> memory = MemoryFile();
    ASSERT_EQ(200000u, memory.size());
    EXPECT_EQ(0, memory[199999]) << "nothing was written past the middle";
}

// While a read writes into the memory file nothing replaces or frees it, and a chunk beyond the
// range asked for is refused.
TEST_F(DemoDownloadTest, WhileAReadRunsTheMemoryFileStaysAndTakesOnlyItsRange)
{
    m_server.HoldReads(true);
    const std::vector<uint8_t> film = Film(200000);
    m_server.SetFile(FILE_ID, film, "film.demo");
    Demo_StartDownload(0, "film.demo", FILE_ID, 200000, false, "film");
    ASSERT_EQ(DOWNLOAD_STREAMING_STATE_HEADER_BLOCK, Demo_GetDownloadState());
    const std::vector<uint8_t> beyond(70000, 0xab);
    EXPECT_FALSE(Demo_DownloadFileCallback(beyond.data(), 70000, 70000, 200000));
    EXPECT_TRUE(EngineEnv_Raises([] { Live_RaiseQueuedComError(); }));
    EXPECT_STREQ("MENU_FILESHARE_FILENOTFOUND", com_errorMessage);
    Demo_StartDownload(0, "other.demo", FILE_ID + 1, 5000, false, "other");
    EXPECT_FALSE(Demo_ReleaseDownloadMemory());
    EXPECT_EQ(200000, Demo_GetDownloadBufferSize());
    m_server.HoldReads(false);
    ASSERT_TRUE(m_server.WaitIdle());
    EXPECT_EQ(DOWNLOAD_STREAMING_STATE_FINISHED, Demo_GetDownloadState());
    EXPECT_EQ(film, MemoryFile());
    EXPECT_TRUE(Demo_ReleaseDownloadMemory());
    EXPECT_EQ(nullptr, Demo_GetDownloadBuffer());
}

// Stopping the film it is downloading gives the rest of the download up; a finished one is left.
TEST_F(DemoDownloadTest, StoppingPlaybackAbortsADownloadStillUnderWay)
{
    m_server.HoldReads(true);
    m_server.SetFile(FILE_ID, Film(200000), "film.demo");
    Demo_StartDownload(0, "film.demo", FILE_ID, 200000, false, "film");
    Demo_SetState(DEMO_STATE_PLAYING);
    Demo_Stop(0);
    EXPECT_EQ(1, m_server.Cancels());
    EXPECT_TRUE(Demo_IsAbortPending());
    m_server.HoldReads(false);
    ASSERT_TRUE(m_server.WaitIdle());
    Demo_MarkAbortHandled();
    s_now += 1000;

    m_server.SetFile(FILE_ID, Film(1000), "film.demo");
    Demo_StartDownload(0, "film.demo", FILE_ID, 1000, false, "film");
    ASSERT_TRUE(m_server.WaitIdle());
    ASSERT_EQ(DOWNLOAD_STREAMING_STATE_FINISHED, Demo_GetDownloadState());
    Demo_SetState(DEMO_STATE_PLAYING);
    Demo_Stop(0);
    EXPECT_EQ(1, m_server.Cancels());
}

TEST_F(DemoDownloadTest, ASecondAbortWithin250MsDoesNothing)
{
    Demo_AbortFileShareOperation(0);
    EXPECT_TRUE(Demo_IsAbortPending());
    EXPECT_EQ(1, m_server.Cancels()) << "the abort cancels the file share's task";
    Demo_MarkAbortHandled();
    s_now += 100;
    Demo_AbortFileShareOperation(1);
    EXPECT_EQ(0, Demo_GetAbortController());
    EXPECT_EQ(1, m_server.Cancels());
    s_now += 151;
    EXPECT_FALSE(Demo_IsAbortPending());
    Demo_AbortFileShareOperation(1);
    EXPECT_EQ(1, Demo_GetAbortController());
    EXPECT_EQ(2, m_server.Cancels());
}

} // namespace
