#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "qcommon/cmd.h"
#include "support/dm_client.h"
#include "support/engine_test_env.h"
#include "universal/com_memory.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "win32/win_debugsocket.h"
#include "win32/win_dm.h"

namespace {

// A processor of the tests' own, for the monitor's dispatch and continuations.
uint32_t g_lastCapacity;
uint8_t g_streamChunk[60];

int32_t StreamHandler(DM_CMDCONT *cont, char *, uint32_t)
{
    if (!cont->BytesLeft)
        return static_cast<int32_t>(DM_STATUS_END);
    for (int i = 0; i < 60; ++i)
        g_streamChunk[i] = static_cast<uint8_t>(cont->BytesLeft - i);
    cont->Buffer = g_streamChunk;
    cont->DataSize = 60;
    cont->BytesLeft -= 60;
    return static_cast<int32_t>(DM_STATUS_OK);
}

int32_t TestProcessor(const char *command, char *response, uint32_t responseSize, DM_CMDCONT *cont)
{
    const std::string text = command + 2;
    g_lastCapacity = responseSize;
    if (text == "cap") {
        if (responseSize)
            I_strlcpy(response, "abc", static_cast<int>(responseSize));
        return static_cast<int32_t>(DM_STATUS_OK);
    }
    if (text == "multi")
        return static_cast<int32_t>(DM_STATUS_MULTILINE);
    if (text == "seven")
        return 7;
    if (text == "stream") {
        *cont = {StreamHandler, 0, g_streamChunk, sizeof(g_streamChunk), nullptr, 120};
        return static_cast<int32_t>(DM_STATUS_BINARY_REPLY);
    }
    return -5;
}

void RegisterTestProcessor()
{
    static bool registered;
    if (!registered)
        registered = DmRegisterCommandProcessor("T", TestProcessor) == static_cast<int32_t>(DM_STATUS_OK);
}

int g_remoteCommandRuns;
cmd_function_t g_remoteCommand;

void RemoteCommand()
{
    ++g_remoteCommandRuns;
}

// Waits (without sleeping) until the writer has filled what the block takes.
bool WaitForQueuedBytes(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Sys_GetRemoteDebugQueuedBytes() != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

std::string Pattern(int length, int seed)
{
    std::string bytes(static_cast<size_t>(length), '\0');
    for (int i = 0; i < length; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + seed);
    return bytes;
}

std::string LittleEndian32(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

class DebugMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        WinDmInitServer();
        ASSERT_EQ(0, WinDm_GetListenPort()) << "off until the setting enables it";
        EngineEnv_SetBool("net_debugMonitor", true);
        EngineEnv_SetInt("net_debugMonitorPort", 0);
        WinDmInitServer();
        Sys_InitRemoteDebugSocket();
        RegisterTestProcessor();
        m_port = WinDm_GetListenPort();
        ASSERT_NE(0, m_port);
        if (!Cmd_FindCommand("dmtest_remote"))
            Cmd_AddCommand("dmtest_remote", RemoteCommand, &g_remoteCommand);
        g_remoteCommandRuns = 0;
    }
    void TearDown() override
    {
        WinDmShutdownServer();
        Sys_ShutdownRemoteDebugSocket();
        Sys_SetRemoteDebugHunk(nullptr);
        EngineEnv_SetBool("net_debugMonitor", false);
        EngineEnv_SetInt("net_debugMonitorPort", DM_DEFAULT_PORT);
        if (m_hunk)
            Hunk_UserDestroy(m_hunk);
    }
    // Attach, then the debugger's start.
    void Connect(DmTestClient &tool)
    {
        ASSERT_EQ(DM_STATUS_OK, tool.Command("X!a").status);
        ASSERT_TRUE(Sys_StartRemoteDebugServer());
        ASSERT_TRUE(Sys_IsRemoteDebuggerConnected());
    }
    void UseHunk()
    {
        m_hunk = Hunk_UserCreate(0x10000, HU_SCHEME_DEBUG, HU_FLAG_THREAD_SAFE, nullptr, "DebugMonitorTest", TRACK_DEBUG);
        Sys_SetRemoteDebugHunk(m_hunk);
    }

    int m_port = 0;
    HunkUser *m_hunk = nullptr;
};

} // namespace

TEST_F(DebugMonitorTest, CommandsAreDispatchedByProcessorName)
{
    DmTestClient tool(m_port);
    ASSERT_TRUE(tool.Connected());
    // The header {0, 3, 100} and "X!a" with its zero: four bytes of text are read.
    ASSERT_TRUE(tool.Send(BigEndian32(0) + BigEndian32(3) + BigEndian32(100) + std::string("X!a\0", 4)));
    const std::string reply = tool.Receive(13);
    EXPECT_EQ(BigEndian32(0x02DA0000u) + BigEndian32(5) + "200- ", reply);

    struct Case {
        const char *command;
        uint32_t status;
        const char *text;
    };
    const Case cases[] = {
        {"Y!x", DM_STATUS_FAILED, ""},        // no processor named Y
        {"X", DM_STATUS_FAILED, ""},          // no '!' after the name
        {"Tx!cap", DM_STATUS_FAILED, ""},     // the name must end at the '!'
        {"X!q", DM_STATUS_FAILED, "200- "},   // an unknown letter of X
        {"T!cap", DM_STATUS_OK, "200- abc"},
        {"T!multi", DM_STATUS_MULTILINE, "200- "},
        {"T!seven", DM_STATUS_OK, "200- "},  // other non-negative results are plain success
        {"T!neg", DM_STATUS_FAILED, "200- "}, // negative ones failure
    };
    for (const Case &c : cases) {
        const DmTestReply r = tool.Command(c.command);
        ASSERT_TRUE(r.received) << c.command;
        EXPECT_EQ(c.status, r.status) << c.command;
        EXPECT_EQ(c.text, r.text) << c.command;
    }
}

TEST_F(DebugMonitorTest, ReplyLimitCutsTheTextAndBoundsTheCapacity)
{
    DmTestClient tool(m_port);
    struct Case {
        uint32_t limit;
        const char *text;
        uint32_t capacity;
    };
    const Case cases[] = {
        {3, "200", 0}, // below the prefix: the processor gets no room at all
        {0, "", 0},
        {7, "200- a", 2},
        {100, "200- abc", 95},
        {0xFFFFFFFFu, "200- abc", 2043},
    };
    for (const Case &c : cases) {
        const DmTestReply r = tool.Command("T!cap", c.limit);
        EXPECT_EQ(c.text, r.text) << c.limit;
        EXPECT_EQ(c.capacity, g_lastCapacity) << c.limit;
    }
    // A count beyond the command buffer is bounded: 2,048 bytes are read and the text ends.
    const std::string longCommand = "T!cap" + std::string(3000, 'z');
    ASSERT_TRUE(tool.Send(BigEndian32(0) + BigEndian32(0xFFFFFFFFu) + BigEndian32(100) + longCommand.substr(0, 2048)));
    EXPECT_EQ(BigEndian32(DM_STATUS_FAILED) + BigEndian32(5) + "200- ", tool.Receive(13));
}

TEST_F(DebugMonitorTest, ContinuationsHandOutWhatTheHandlerProduces)
{
    DmTestClient tool(m_port);
    std::vector<DmTestChunk> chunks = tool.Continue(10);
    ASSERT_EQ(1u, chunks.size()) << "nothing pending";
    EXPECT_EQ(DM_STATUS_FAILED, chunks[0].status);

    ASSERT_EQ(DM_STATUS_BINARY_REPLY, tool.Command("T!stream").status);
    chunks = tool.Continue(40);
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(40u, chunks[0].bytes.size());
    EXPECT_EQ(120, static_cast<uint8_t>(chunks[0].bytes[0]));
    // 20 bytes are still stored: they go first, then the handler is called for more; after its
    // last chunk the transfer has ended and a failure header closes the request.
    chunks = tool.Continue(100);
    ASSERT_EQ(3u, chunks.size());
    EXPECT_EQ(20u, chunks[0].bytes.size());
    EXPECT_EQ(static_cast<char>(120 - 40), chunks[0].bytes[0]);
    EXPECT_EQ(60u, chunks[1].bytes.size());
    EXPECT_EQ(60, static_cast<uint8_t>(chunks[1].bytes[0]));
    EXPECT_EQ(DM_STATUS_FAILED, chunks[2].status);
    EXPECT_EQ(DM_STATUS_FAILED, tool.Continue(1)[0].status);
}

TEST_F(DebugMonitorTest, TenThousandWrittenBytesArriveInTwoBlocks)
{
    DmTestClient tool(m_port);
    Connect(tool);
    EXPECT_EQ(DM_STATUS_OK, tool.Command("X!b").status) << "nothing queued yet";

    const std::string data = Pattern(10000, 3);
    std::thread writer([&data] { Sys_WriteDebugSocketData(data.data(), static_cast<int>(data.size())); });
    ASSERT_TRUE(WaitForQueuedBytes(DEBUG_PACKET_DATA_MAX));

    ASSERT_EQ(DM_STATUS_BINARY_REPLY, tool.Command("X!b").status);
    std::vector<DmTestChunk> chunks = tool.Continue(4 + 8188);
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(LittleEndian32(8188) + data.substr(0, 8188), chunks[0].bytes);
    writer.join();

    ASSERT_EQ(DM_STATUS_BINARY_REPLY, tool.Command("X!b").status);
    chunks = tool.Continue(4 + 1812);
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(LittleEndian32(1812) + data.substr(8188), chunks[0].bytes);
    EXPECT_EQ(DM_STATUS_OK, tool.Command("X!b").status);
    EXPECT_EQ(0, Sys_GetRemoteDebugQueuedBytes());
}

TEST_F(DebugMonitorTest, TypedMessagesAndStringsGoThroughTheBlock)
{
    DmTestClient tool(m_port);
    Sys_WriteDebugSocketString("dropped while no debugger is connected");
    EXPECT_EQ(0, Sys_GetRemoteDebugQueuedBytes());
    Connect(tool);
    Sys_BeginDebugSocketMessage(9);
    Sys_WriteDebugSocketString("ab");
    Sys_WriteDebugSocketInt(-2);
    Sys_WriteDebugSocketUInt(5u);
    Sys_EndDebugSocketMessage();
    ASSERT_EQ(DM_STATUS_BINARY_REPLY, tool.Command("X!b").status);
    const std::vector<DmTestChunk> chunks = tool.Continue(4 + 15);
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(LittleEndian32(15) + "\x09" + LittleEndian32(2) + "ab" + LittleEndian32(0xFFFFFFFEu) + LittleEndian32(5),
              chunks[0].bytes);
}

TEST_F(DebugMonitorTest, StringsAndMessageTypesFromTheTool)
{
    DmTestClient tool(m_port);
    EXPECT_EQ(DM_STATUS_FAILED, tool.Command("X!chello").status) << "not connected";
    Connect(tool);
    EXPECT_EQ(DM_STATUS_FAILED, tool.Command("X!a").status) << "already connected";

    ASSERT_EQ(DM_STATUS_OK, tool.Command("X!c12").status);
    ASSERT_EQ(DM_STATUS_OK, tool.Command("X!chello").status);
    EXPECT_EQ(12, Sys_ReadDebugSocketMessageType());
    EXPECT_EQ(12, Sys_ReadDebugSocketMessageType()) << "cached until handled";
    const char *text = Sys_ReadDebugSocketString();
    EXPECT_STREQ("hello", text);
    FreeString(text);
    Sys_ClearDebugSocketMessageType();
    EXPECT_EQ(0, Sys_ReadDebugSocketMessageType()) << "the queue is empty";

    // A type the debugger does not define ends the link.
    ASSERT_EQ(DM_STATUS_OK, tool.Command("X!c99").status);
    EnginePrintCapture prints;
    EXPECT_EQ(0, Sys_ReadDebugSocketMessageType());
    EXPECT_FALSE(Sys_IsRemoteDebuggerConnected());
    EXPECT_TRUE(prints.Saw("Sys_ReadDebugSocketMessageType: bad message type\n"));
}

TEST_F(DebugMonitorTest, BinaryBlocksAreBoundedAndChecked)
{
    DmTestClient tool(m_port);
    Connect(tool);
    EXPECT_EQ(DM_STATUS_FAILED, tool.Command("X!e5").status) << "no hunk for the blocks";
    UseHunk();
    for (const char *bad : {"X!e", "X!e0", "X!e-4", "X!e12x", "X!e1048577", "X!e99999999999"})
        EXPECT_EQ(DM_STATUS_FAILED, tool.Command(bad).status) << bad;

    ASSERT_EQ(DM_STATUS_SEND_BINARY, tool.Command("X!e5").status);
    EXPECT_EQ(DM_STATUS_OK, tool.Upload("he").status);
    EXPECT_EQ(DM_STATUS_OK, tool.Upload("llo").status);
    void *data = nullptr;
    int size = 0;
    ASSERT_TRUE(Sys_ReadDebugSocketData(&data, &size));
    EXPECT_EQ(5, size);
    EXPECT_EQ("hello", std::string(static_cast<const char *>(data), 5));
    Hunk_UserFreeByScheme(m_hunk, data);

    // A block where a string is expected is a tool out of step: the link ends.
    ASSERT_EQ(DM_STATUS_SEND_BINARY, tool.Command("X!e3").status);
    ASSERT_EQ(DM_STATUS_OK, tool.Upload("abc").status);
    EnginePrintCapture prints;
    const char *text = Sys_ReadDebugSocketString();
    EXPECT_STREQ("", text);
    FreeString(text);
    EXPECT_FALSE(Sys_IsRemoteDebuggerConnected());
    EXPECT_TRUE(prints.Saw("Sys_ReadDebugSocketString: expected a string\n"));
}

TEST_F(DebugMonitorTest, AnUploadPastItsSizeClosesTheConnection)
{
    UseHunk();
    {
        DmTestClient tool(m_port);
        Connect(tool);
        ASSERT_EQ(DM_STATUS_SEND_BINARY, tool.Command("X!e4").status);
        // Seven bytes announced for a block of four.
        ASSERT_TRUE(tool.Send(BigEndian32(1) + BigEndian32(7) + BigEndian32(0)));
        EXPECT_EQ(BigEndian32(DM_STATUS_FAILED) + BigEndian32(0), tool.Receive(8));
        EXPECT_TRUE(tool.PeerClosed());
    }
    // The pending upload survives the reconnection and completes once.
    DmTestClient tool(m_port);
    EXPECT_EQ(DM_STATUS_OK, tool.Upload("abcd").status);
    EXPECT_EQ(DM_STATUS_FAILED, tool.Upload("e").status) << "the block is complete";
    void *data = nullptr;
    int size = 0;
    ASSERT_TRUE(Sys_ReadDebugSocketData(&data, &size));
    EXPECT_EQ("abcd", std::string(static_cast<const char *>(data), static_cast<size_t>(size)));
    Hunk_UserFreeByScheme(m_hunk, data);
}

TEST_F(DebugMonitorTest, ConsoleCommandsRunWithOrWithoutAnAttachedDebugger)
{
    DmTestClient tool(m_port);
    EnginePrintCapture prints;
    EXPECT_EQ(DM_STATUS_OK, tool.Command("X!zdmtest_remote").status) << "no debugger has attached";
    EXPECT_TRUE(prints.Saw("REMOTE: dmtest_remote\n"));
    Cbuf_Execute(0, 0);
    EXPECT_EQ(1, g_remoteCommandRuns);

    ASSERT_EQ(DM_STATUS_OK, tool.Command("X!a").status);
    // Each command ends where the tool's text ends.
    ASSERT_EQ(DM_STATUS_OK, tool.Command("X!zdmtest_remote").status);
    ASSERT_EQ(DM_STATUS_OK, tool.Command("X!zdmtest_remote").status);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(3, g_remoteCommandRuns);
}

TEST_F(DebugMonitorTest, ListensOnLoopbackOnlyOnANamedThread)
{
    DmTestClient other(m_port, "127.0.0.2");
    EXPECT_FALSE(other.Connected()) << "bound to 127.0.0.1 alone";

    bool named = false;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (dirent *entry = readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == "DebugMonitor")
                named = true;
        }
        closedir(tasks);
    }
    EXPECT_TRUE(named);
}

// The request parser as a fuzz target reaches it: bytes in memory, replies collected.
TEST(DebugMonitorBuffer, RequestsFromMemory)
{
    EngineEnv_InitCore();
    Sys_InitRemoteDebugSocket();
    RegisterTestProcessor();
    std::string output;
    auto collect = [](const void *bytes, int length, void *context) {
        static_cast<std::string *>(context)->append(static_cast<const char *>(bytes), static_cast<size_t>(length));
    };
    const std::string requests = DmCommandRequest("T!cap", 3) + DmCommandRequest("Y!x") + DmContinuationRequest(8) +
                                 std::string("\0\0\0\0\0\0\0\x09", 8); // a header cut short
    WinDm_ServeBuffer(reinterpret_cast<const uint8_t *>(requests.data()), static_cast<int>(requests.size()), collect,
                      &output);
    const std::string failed = BigEndian32(DM_STATUS_FAILED) + BigEndian32(0);
    EXPECT_EQ(BigEndian32(DM_STATUS_OK) + BigEndian32(3) + "200" + failed + failed, output);
    Sys_ShutdownRemoteDebugSocket();
}
