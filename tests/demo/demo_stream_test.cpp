// The upload ring of a recording without the file system: blocks go in whole or not at all,
// the writer wraps at 524288, a low ring stops the recording once, silence is filled with zero
// words on the test clock, and the throttle never divides by a rate below one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "client/client.h"
#include "client/cl_draw.h"
#include "client/cl_console.h"
#include "demo/demo_dvars.h"
#include "demo/demo_menus.h"
#include "demo/demo_stream.h"
#include "live/live_comerror.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "support/bbox_reader.h"
#include "support/bd_test_support.h"
#include "support/blackbox_reset.h"
#include "support/console_test_support.h"
#include "support/demo_content_server.h"
#include "support/demo_test_env.h"
#include "support/ui_draw_recorder.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/live_test_support.h"
#include "universal/blackbox.h"
#include "win32/win_critsect.h"

namespace {

std::atomic<int> s_now{100000};
std::atomic<int> s_step{0};

int TestClock()
{
    return s_now.fetch_add(s_step.load()) + s_step.load();
}

std::vector<uint8_t> Pattern(int size, int seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + seed) & 0xff);
    return bytes;
}

class DemoStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        DemoTestEnv_Reset();
        s_now = 100000;
        s_step = 0;
        Sys_SetTestClock(TestClock);
        m_server.SetPullUploads(false);
        Demo_SetState(DEMO_STATE_RECORDING);
        Demo_StartUploadStream(0, "film");
        ASSERT_TRUE(Demo_IsStreamActive());
    }
    void TearDown() override
    {
        Demo_SetState(DEMO_STATE_IDLE);
        {
            // A low ring queued "demo_stop"; nothing of it may reach the next test.
            EnginePrintCapture quiet;
            Cbuf_Execute(0, 0);
        }
        Sys_SetTestClock(nullptr);
        DemoTestEnv_Reset();
    }

    static void Save(const std::vector<uint8_t> &bytes)
    {
        Demo_SaveToStreamBuffer(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Everything the ring holds, as the upload task reads it.
    static std::vector<uint8_t> Drain()
    {
        std::vector<uint8_t> out;
        std::vector<uint8_t> chunk(65536);
        while (Demo_GetStreamUsedBytes() > 0) {
            const int got = Demo_WriteToStream(chunk.data(), static_cast<int>(chunk.size()));
            if (got <= 0)
                break;
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        }
        return out;
    }

    DemoContentServer m_server;
};

TEST_F(DemoStreamTest, AWriteEndingAtTheRingsEndLeavesTheWriterAtZeroAndReadsBackInOrder)
{
    const std::vector<uint8_t> first = Pattern(300000, 1);
    Save(first);
    EXPECT_EQ(first, Drain());
    const std::vector<uint8_t> second = Pattern(DEMO_STREAM_BUFFER_SIZE - 300000, 2);
    Save(second);
    EXPECT_EQ(0, Demo_GetStreamWriteIndex());
    EXPECT_EQ(static_cast<int>(second.size()), Demo_GetStreamUsedBytes());
    const std::vector<uint8_t> wrapped = Pattern(70000, 3);
    Save(wrapped);
    std::vector<uint8_t> expected = second;
    expected.insert(expected.end(), wrapped.begin(), wrapped.end());
    EXPECT_EQ(expected, Drain());
    EXPECT_EQ(0, m_server.Cancels());
}

// A block that does not fit leaves the unread bytes as they are, cancels the upload and queues
// the error for the main thread once; a ring of 524287 used bytes takes no further byte.
TEST_F(DemoStreamTest, ABlockThatDoesNotFitIsRefusedWholeWithOneReport)
{
    EnginePrintCapture quiet;
    const std::vector<uint8_t> full = Pattern(DEMO_STREAM_BUFFER_SIZE - 1, 4);
    Save(full);
    EXPECT_EQ(DEMO_STREAM_BUFFER_SIZE - 1, Demo_GetStreamUsedBytes());
    EXPECT_EQ(0, m_server.Cancels());
    Save(Pattern(1, 5));
    Save(Pattern(1000, 6));
    EXPECT_EQ(DEMO_STREAM_BUFFER_SIZE - 1, Demo_GetStreamUsedBytes());
    EXPECT_EQ(1, m_server.Cancels());
    EXPECT_TRUE(EngineEnv_Raises([] { Live_RaiseQueuedComError(); }));
    EXPECT_STREQ("Demo streaming buffer overflow.", com_errorMessage);
    EXPECT_FALSE(EngineEnv_Raises([] { Live_RaiseQueuedComError(); })) << "reported once";
    std::vector<uint8_t> out(16);
    EXPECT_EQ(0, Demo_WriteToStream(out.data(), 16)) << "a cancelled upload reads nothing more";
}

TEST_F(DemoStreamTest, OverrunsAreTypedByWhereTheBlockWouldEnd)
{
    EnginePrintCapture quiet;
    const struct {
        int fill, drain, wrap, block;
        const char *message;
    } cases[] = {
        {400000, 0, 0, 200000, "Demo streaming buffer overflow (Err 3)."},
        {400000, 300000, 0, 500000, "Demo streaming buffer overflow (Err 3)."},
        {500000, 400000, 100000, 450000, "Demo streaming buffer overflow (Err 2)."},
        {500000, 400000, 100000, 330000, "Demo streaming buffer overflow."},
        {200000, 0, 0, 324288, "Demo streaming buffer overflow."},
    };
    for (const auto &c : cases) {
        // The drop error of the case before stopped the recording.
        Demo_SetState(DEMO_STATE_RECORDING);
        Demo_StartUploadStream(0, "film");
        Save(Pattern(c.fill, 0));
        std::vector<uint8_t> chunk(65536);
        for (int drained = 0, got = 1; drained < c.drain && got > 0; drained += got)
            got = Demo_WriteToStream(chunk.data(), std::min(65536, c.drain - drained));
        // The writer wraps below the reader first.
        if (c.wrap)
            Save(Pattern(c.wrap, 0));
        const int used = Demo_GetStreamUsedBytes();
        Save(Pattern(c.block, 1));
        EXPECT_EQ(used, Demo_GetStreamUsedBytes()) << c.fill << " " << c.block;
        EXPECT_TRUE(EngineEnv_Raises([] { Live_RaiseQueuedComError(); })) << c.fill << " " << c.block;
        EXPECT_STREQ(c.message, com_errorMessage) << c.fill << " " << c.block;
    }
}

TEST_F(DemoStreamTest, BelowSixtyFourKilobytesFreeTheRecordingIsStoppedOnce)
{
    StdoutCapture prints;
    Save(Pattern(DEMO_STREAM_BUFFER_SIZE - DEMO_STREAM_LOW_SPACE, 7));
    EXPECT_FALSE(Demo_IsStreamLowSpace());
    Save(Pattern(1, 8));
    Save(Pattern(1, 9));
    EXPECT_TRUE(Demo_IsStreamLowSpace());
    const std::string text = prints.Text();
    const std::string line = "Stopping demo recording due to dangerously low buffer space";
    const size_t first = text.find(line);
    ASSERT_NE(std::string::npos, first) << text;
    EXPECT_EQ(std::string::npos, text.find(line, first + 1)) << text;
    // The queued "demo_stop" ends the recording the normal way.
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(Demo_IsIdle());
    EXPECT_FALSE(Demo_IsStreamActive());
}

TEST_F(DemoStreamTest, SilenceOfTheKeepAliveFrequencySendsFourZeroBytes)
{
    DemoTestEnv_SetInt(demo_streamUploadKeepAliveFrequency, 60000);
    Demo_SetFileSize(1000);
    s_step = 5000;
    const int before = Sys_Milliseconds();
    uint8_t out[16];
    std::memset(out, 0xee, sizeof(out));
    EXPECT_EQ(DEMO_KEEP_ALIVE_SIZE, Demo_WriteToStream(out, static_cast<int>(sizeof(out))));
    EXPECT_GE(Sys_Milliseconds() - before, 60000);
    EXPECT_EQ(0u, out[0] | out[1] | out[2] | out[3]);
    EXPECT_EQ(0xee, out[4]);
    EXPECT_EQ(1004, Demo_GetFileSize());
    // A stopped stream ends the upload.
    Demo_StopStream();
    EXPECT_EQ(0, Demo_WriteToStream(out, static_cast<int>(sizeof(out))));
}

TEST_F(DemoStreamTest, ThrottleRatesBelowOnePacketASecondCountAsOne)
{
    const struct {
        int packetsMin, packetsMax;
    } cases[] = {{0, 0}, {0, 1}, {2, 20}};
    for (const auto &c : cases) {
        DemoTestEnv_SetInt(demo_packetsPerSecondMin, c.packetsMin);
        DemoTestEnv_SetInt(demo_packetsPerSecondMax, c.packetsMax);
        Save(Pattern(1000, 1));
        EXPECT_EQ(1000, Demo_ThrottleUpload(1000)) << c.packetsMin << " " << c.packetsMax;
        Drain();
    }
}

// The sends keep 1000 / rate ms apart at the rate the ring's fill gives, a fractional one too: a
// quarter-full ring between 2 and 3 packets a second is 2.5 of them, 400 ms apart.
TEST_F(DemoStreamTest, TheSendsKeepTheIntervalOfTheirFractionalRate)
{
    DemoTestEnv_SetInt(demo_packetsPerSecondMin, 2);
    DemoTestEnv_SetInt(demo_packetsPerSecondMax, 3);
    DemoTestEnv_SetFloat(demo_streamingAdjustmentFactor, 0.0f);
    Save(Pattern(DEMO_STREAM_BUFFER_SIZE / 4 + 100, 1));
    uint8_t out[100];
    ASSERT_EQ(100, Demo_WriteToStream(out, static_cast<int>(sizeof(out))));
    ASSERT_EQ(DEMO_STREAM_BUFFER_SIZE / 4, Demo_GetStreamUsedBytes());
    DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_STREAMING);
    EnginePrintCapture prints;
    Demo_ThrottleUpload(100);
    EXPECT_NE(std::string::npos, prints.Text().find("DEMO THROTTLE CLOSED FOR INTERVAL: 400ms\n")) << prints.Text();
    Drain();
}

// Once the recording's stream has stopped, what is left goes at a share of the measured rate: the
// lobby's share while the client game is down, the game's once it is up.
TEST_F(DemoStreamTest, AStoppedStreamDrainsAtTheLobbysOrTheGamesShareByTheClientGame)
{
    Save(Pattern(1000, 1));
    Demo_StopStream();
    ASSERT_FALSE(Demo_IsStreamActive());
    DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_STREAMING);
    const struct {
        bool clientGame;
        const char *printed;
    } cases[] = {{false, "Cgame Is Not initialized.. Streaming at 90%\n"},
                 {true, "!Demo_ShouldThrottle().. Streaming at 50%\n"}};
    for (const auto &c : cases) {
        if (c.clientGame)
            CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        EnginePrintCapture prints;
        Demo_ThrottleUpload(100);
        EXPECT_NE(std::string::npos, prints.Text().find(c.printed)) << c.clientGame << prints.Text();
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    }
}

// The seconds the upload still needs come from the storage service's figures for it: the film's
// size less what it has sent, at the rate it reports; nothing while it knows no rate.
TEST_F(DemoStreamTest, TheUploadsSecondsLeftComeFromTheStorageServicesFigures)
{
    Save(Pattern(1000, 1));
    Demo_SetFileSize(50000);
    const struct {
        int uploaded, rate, seconds;
    } cases[] = {{20000, 0, 0}, {20000, 1000, 30}, {49000, 500, 2}, {60000, 1000, 0}};
    for (const auto &c : cases) {
        m_server.SetUploadStats(c.uploaded, c.rate);
        EXPECT_EQ(c.seconds, Demo_GetUploadSecondsLeft(0)) << c.uploaded << " " << c.rate;
    }
}

// While the streaming graph is asked for, every write to the ring and every read from it leaves
// its fill, the last 120 of them; otherwise none are kept.
TEST_F(DemoStreamTest, TheStreamingGraphKeepsTheLastFillsOfWritesAndReads)
{
    DemoStreamGraphSample samples[DEMO_STREAM_GRAPH_SAMPLES];
    Save(Pattern(100, 1));
    EXPECT_EQ(0, Demo_GetStreamGraph(samples));
    Dvar_SetBool(fsShowStreamingGraph, true);
    Save(Pattern(300, 2));
    std::vector<uint8_t> chunk(150);
    ASSERT_EQ(150, Demo_WriteToStream(chunk.data(), 150));
    ASSERT_EQ(2, Demo_GetStreamGraph(samples)) << "the write and the read";
    EXPECT_EQ(400, samples[0].usedBytes);
    EXPECT_TRUE(samples[0].write);
    EXPECT_EQ(250, samples[1].usedBytes);
    EXPECT_FALSE(samples[1].write);
    for (int i = 0; i < DEMO_STREAM_GRAPH_SAMPLES; ++i)
        Save(Pattern(1, i));
    ASSERT_EQ(DEMO_STREAM_GRAPH_SAMPLES, Demo_GetStreamGraph(samples));
    EXPECT_EQ(251, samples[0].usedBytes) << "the oldest kept";
    EXPECT_EQ(250 + DEMO_STREAM_GRAPH_SAMPLES, samples[DEMO_STREAM_GRAPH_SAMPLES - 1].usedBytes);
    Dvar_SetBool(fsShowStreamingGraph, false);
}

// Near the server's own frame limit the upload gives way and sends no more than the room left.
TEST_F(DemoStreamTest, TheServersFrameLimitClosesTheThrottleAndBoundsTheBytes)
{
    Demo_SetServerFrameBandwidth(500, 1000);
    EXPECT_EQ(200, Demo_ThrottleUpload(65536));
    Demo_SetServerFrameBandwidth(0, 0);
    EXPECT_EQ(65536, Demo_ThrottleUpload(65536));
}


// The stream's telemetry counts the clients in the game (active), not those still connecting
// or loading.
TEST_F(DemoStreamTest, StreamStatisticsCountOnlyActiveClientsAsPlayers)
{
    EngineEnv_InitNetProto();
    LiveTestSignIn signIn;
    {
        EnginePrintCapture quiet;
        Blackbox_RegisterCommands();
        BlackboxTest_Reset();
        Blackbox_Init();
    }
    std::vector<server_client_t> clients(3);
    clients[0].header.state = CS_ACTIVE;
    clients[1].header.state = CS_CLIENTLOADING;
    clients[2].header.state = CS_CONNECTED;
    server_client_t *const savedClients = svs.clients;
    const int savedCount = svs.clientCount;
    svs.clients = clients.data();
    svs.clientCount = 3;
    Save(Pattern(64, 1));
    EXPECT_EQ(64u, Drain().size());
    Demo_PrintStreamStats();
    svs.clients = savedClients;
    svs.clientCount = savedCount;
    Blackbox_Send(0, true, false);
    const std::vector<bdTestOnlineServices::Event> sent = signIn.takeEvents();
    BlackboxTest_Reset();
    ASSERT_FALSE(sent.empty());
    const BboxStream stream = Bbox_Read(sent.back().data.data(), sent.back().data.size());
    ASSERT_TRUE(stream.ok) << stream.error;
    const auto stats = stream.EventsNamed("demostreamstats");
    ASSERT_EQ(1u, stats.size());
    EXPECT_EQ(1, stats[0]->values[1].i) << "player_count";
    EXPECT_EQ(64, stats[0]->values[2].i) << "bytes";
}

struct DrawnLine {
    std::string text;
    float colour[4];
};

// The overlay of demo_profiling: the state of the recording's upload, its ring shaded towards red as
// it fills, the server frame's bandwidth and the throttle.
TEST_F(DemoStreamTest, TheStreamingOverlayShowsTheUploadWhileProfiling)
{
    FixedFont font;
    Con_SetConsoleFont(&font.font);
    UiDrawRecorder recorder;
    const auto drawnLines = [&recorder] {
        std::vector<DrawnLine> lines;
        for (const RecordedDraw &draw : recorder.Draws())
            if (draw.kind == CL_DRAW_TEXT)
                lines.push_back({draw.text, {draw.colour[0], draw.colour[1], draw.colour[2], draw.colour[3]}});
        return lines;
    };
    Demo_DrawStreamingInfo();
    EXPECT_TRUE(drawnLines().empty()) << "nothing without demo_profiling";

    Dvar_SetInt(demo_profiling, 1);
    Save(Pattern(DEMO_STREAM_BUFFER_SIZE / 2, 5));
    Demo_SetServerFrameBandwidth(700, 1000);
    Demo_DrawStreamingInfo();
    std::vector<DrawnLine> lines = drawnLines();
    std::vector<std::string> texts;
    for (const DrawnLine &line : lines)
        texts.push_back(line.text);
    const std::vector<std::string> expected = {
        "P-host : ", "Demo State: Recording", "Streaming: ACTIVE", "Streaming: NOT OVERFLOWED",
        "Streaming: 262144 / 524288", "Avail. Bandwidth: 70.00 (700/1000)", "SV BW Throttle: OPEN (0 ms)"};
    EXPECT_EQ(expected, texts);
    ASSERT_EQ(expected.size(), lines.size());
    EXPECT_EQ(0.0f, lines[2].colour[0]) << "an active stream is green";
    EXPECT_EQ(1.0f, lines[2].colour[1]);
    EXPECT_EQ(1.0f, lines[4].colour[0]);
    EXPECT_FLOAT_EQ(DrawnColour(0.5f), lines[4].colour[1]) << "half full, half way to red";

    // Once the ring is drained after the stop, the stream is finished.
    Demo_StopStream();
    Drain();
    recorder.Clear();
    Demo_DrawStreamingInfo();
    lines = drawnLines();
    ASSERT_EQ(expected.size(), lines.size());
    EXPECT_EQ("Streaming: NOT ACTIVE", lines[2].text);
    EXPECT_EQ("Streaming: Finished", lines[4].text);
    // The drain's last send waited for the minimum interval on the stopped clock.
    EXPECT_EQ("SV BW Throttle: MIN INTERVAL (1000 ms)", lines[6].text);
    Con_SetConsoleFont(nullptr);
    Dvar_SetInt(demo_profiling, 0);
}

} // namespace
