/*
 * Tests the link through which an outside tool drives the engine over a loopback socket. The
 * fixture switches the link on, and each test connects a DevhostTestClient, sends framed messages
 * and runs Com_DevHost_Frame, since the link reads and answers only while frames run. Handled puts
 * a ping behind earlier messages and waits for its answer, which marks the point where their
 * effects can be checked. The last test needs no socket and feeds bytes straight to the parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "qcommon/cmd.h"
#include "qcommon/com_devhost.h"
#include "qcommon/dvar.h"
#include "support/devhost_client.h"
#include "support/engine_test_env.h"

namespace {

// Written by HostCommand and read by the tests to see whether a console message really ran, and
// with which argument. SetUp resets the count but not the argument.
int g_hostCommandRuns;
std::string g_hostCommandArg;
cmd_function_t g_hostCommand;

void HostCommand()
{
    ++g_hostCommandRuns;
    g_hostCommandArg = Cmd_Argv(1);
}

// The host link listening on a free loopback port; each test plays the tool.
class DevHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        Com_DevHost_Init();
        Com_DevHost_Frame();
        ASSERT_EQ(COM_DEVHOST_STATE_IDLE, Com_DevHost_GetState()) << "off until the setting enables it";
        EngineEnv_SetBool("com_devhost", true);
        // Port 0 lets the system pick a free port, so the real number has to be asked for once the
        // link listens. The frame in between is what makes the changed settings take effect.
        EngineEnv_SetInt("com_devhostPort", 0);
        Com_DevHost_Frame();
        ASSERT_EQ(COM_DEVHOST_STATE_LISTEN, Com_DevHost_GetState());
        m_port = Com_DevHost_GetListenPort();
        // The command stays registered after a test ends, so only the first SetUp adds it.
        if (!Cmd_FindCommand("devhost_test"))
            Cmd_AddCommand("devhost_test", HostCommand, &g_hostCommand);
        g_hostCommandRuns = 0;
    }
    void TearDown() override
    {
        Com_DevHost_Shutdown();
        EngineEnv_SetBool("com_devhost", false);
        EngineEnv_SetInt("com_devhostPort", COM_DEVHOST_PORT);
    }
    // Runs frames until the tool has something to read; the waits are the socket's own.
    bool FramesUntilReadable(LoopbackTcpClient &tool)
    {
        // The frame limit turns a link that never answers into a failed test instead of a hang.
        for (int frame = 0; frame < 200; ++frame) {
            Com_DevHost_Frame();
            if (tool.Readable(5))
                return true;
        }
        return false;
    }
    // Runs frames until the link has closed the tool's connection.
    bool FramesUntilClosed(LoopbackTcpClient &tool)
    {
        for (int frame = 0; frame < 200; ++frame) {
            Com_DevHost_Frame();
            if (tool.PeerClosed(5))
                return true;
        }
        return false;
    }
    // Sends a ping behind the tool's messages and runs frames until its answer is back, so that
    // everything before it was handled.
    bool Handled(DevhostTestClient &tool)
    {
        // Exactly 5 bytes are read and compared, so the tool must have no earlier message still
        // unread. A failed send or wait ends the chain before anything is received.
        return tool.SendMessage(0, COM_DEVHOST_CONTROL_PING) && FramesUntilReadable(tool) &&
               tool.Receive(5) == DevhostMessage(0, 3);
    }

    int m_port = 0;
};

} // namespace

TEST_F(DevHostTest, APingIsAnswered)
{
    DevhostTestClient tool(m_port);
    ASSERT_TRUE(tool.Connected());
    ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_PING));
    ASSERT_TRUE(FramesUntilReadable(tool));
    // System 0, type 3, and zeros for an empty body: the header alone is 5 bytes. The explicit
    // length keeps the zeros in the string.
    EXPECT_EQ(std::string("\x00\x03\x00\x00\x00", 5), tool.Receive(5));
    EXPECT_EQ(COM_DEVHOST_STATE_ACTIVE, Com_DevHost_GetState());
}

TEST_F(DevHostTest, SystemsSendOnlyWhileTheToolWantsThem)
{
    // No tool: nothing is written and no system is enabled, but the calls still pair.
    Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_SOUND, 1, 3, "abc");
    EXPECT_FALSE(Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_SOUND));

    DevhostTestClient tool(m_port);
    // The body is one byte with the number of the system to enable, here 3 for sound.
    ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_ENABLE, std::string(1, '\x03')));
    ASSERT_TRUE(Handled(tool));
    EXPECT_TRUE(Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_SOUND));
    EXPECT_FALSE(Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_GAME_FRAME));
    // The tool did not ask for this system, so nothing may be sent; the sound message being the
    // next thing received proves it.
    Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_GAME_FRAME, 1, 2, "no");
    // The size given at the start is that of the whole body, 5, and the two writes of 2 and 3
    // bytes fill it. The tool sees a single message.
    Com_DevHost_BeginMessage(COM_DEVHOST_SYSTEM_SOUND, 7, 5);
    Com_DevHost_WriteMessageData(COM_DEVHOST_SYSTEM_SOUND, 2, "ab");
    Com_DevHost_WriteMessageData(COM_DEVHOST_SYSTEM_SOUND, 3, "cde");
    Com_DevHost_EndMessage(COM_DEVHOST_SYSTEM_SOUND);
    ASSERT_TRUE(FramesUntilReadable(tool));
    EXPECT_EQ(DevhostMessage(3, 7, "abcde"), tool.Receive(10));

    // With system 0 enabled every frame carries the link's own message.
    ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_DISABLE, std::string(1, '\x03')));
    ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_ENABLE, std::string(1, '\x20'))); // bit 32 & 31 = 0
    ASSERT_TRUE(Handled(tool));
    EXPECT_FALSE(Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_SOUND));
    ASSERT_TRUE(FramesUntilReadable(tool));
    // A 5-byte header and a body of four zeros.
    EXPECT_EQ(DevhostMessage(0, 3, std::string(4, '\0')), tool.Receive(9));
}

TEST_F(DevHostTest, ConsoleAndDvarMessages)
{
    const dvar_t *plain = Dvar_RegisterInt("devhost_test_int", 1, 0, 1000, DVAR_NOFLAG, "test");
    const dvar_t *readOnly = Dvar_RegisterInt("devhost_test_readonly", 1, 0, 1000, DVAR_READ_ONLY, "test");
    const dvar_t *writeProtected = Dvar_RegisterInt("devhost_test_protected", 1, 0, 1000, DVAR_WRITE_PROTECTED, "test");
    DevhostTestClient tool(m_port);
    // Messages to system 2 set a dvar from a name and a value; the blanks before the name and the
    // tab before the value are skipped.
    ASSERT_TRUE(tool.SendMessage(2, 0, "  devhost_test_int \t300"));
    ASSERT_TRUE(tool.SendMessage(2, 0, "devhost_test_readonly 300"));
    ASSERT_TRUE(tool.SendMessage(2, 0, "devhost_test_protected 300"));
    ASSERT_TRUE(tool.SendMessage(2, 0, "devhost_no_such_dvar 300"));
    ASSERT_TRUE(tool.SendMessage(2, 1, "devhost_test_int 7")); // other types are ignored
    // System 1 runs console text for type 0. The same command with type 4 must be ignored, so one
    // run with "first" is expected.
    ASSERT_TRUE(tool.SendMessage(1, 0, "devhost_test first"));
    ASSERT_TRUE(tool.SendMessage(1, 4, "devhost_test second"));
    // Starting the capture after the sends loses nothing, because the messages are handled in the
    // frames that Handled runs.
    EnginePrintCapture prints;
    ASSERT_TRUE(Handled(tool));
    EXPECT_TRUE(prints.Saw("devhost_test_readonly is read only.\n"));
    EXPECT_TRUE(prints.Saw("devhost_test_protected is write protected.\n"));
    EXPECT_EQ(300, Dvar_GetInt(plain));
    EXPECT_EQ(1, Dvar_GetInt(readOnly)) << "the console's protections hold";
    EXPECT_EQ(1, Dvar_GetInt(writeProtected)) << "the console's protections hold";
    // A name that is not registered must not create a new dvar.
    EXPECT_EQ(nullptr, Dvar_FindByName("devhost_no_such_dvar"));
    EXPECT_EQ(1, g_hostCommandRuns);
    EXPECT_EQ("first", g_hostCommandArg);
}

TEST_F(DevHostTest, AnInvalidSystemClosesTheLinkAndItListensAgain)
{
    {
        DevhostTestClient tool(m_port);
        EnginePrintCapture prints;
        ASSERT_TRUE(tool.SendMessage(13, 0));
        ASSERT_TRUE(FramesUntilClosed(tool));
        EXPECT_TRUE(prints.Saw("com_devhost invalid system\n"));
        EXPECT_EQ(COM_DEVHOST_STATE_LISTEN, Com_DevHost_GetState());
    }
    // With port 0 the new listening socket may get another number, so the old one cannot be
    // reused.
    m_port = Com_DevHost_GetListenPort();
    DevhostTestClient tool(m_port);
    // An unknown control type is only reported. The link stays open, which the answered ping
    // shows; an unknown system closes it.
    ASSERT_TRUE(tool.SendMessage(0, 9));
    EnginePrintCapture prints;
    ASSERT_TRUE(Handled(tool));
    EXPECT_TRUE(prints.Saw("DEVHOST: invalid devhost command\n"));
}

TEST_F(DevHostTest, AToolThatEndsItsConnectionEndsTheLinkAndTheNextStepListensAgain)
{
    {
        DevhostTestClient tool(m_port);
        ASSERT_TRUE(Handled(tool));
        EnginePrintCapture prints;
        // Without system 0 enabled nothing is sent: the end of the stream alone ends the link.
        tool.ShutdownSend();
        ASSERT_TRUE(FramesUntilClosed(tool));
        EXPECT_TRUE(prints.Saw("com_devhost tool closed the connection\n"));
        EXPECT_EQ(COM_DEVHOST_STATE_LISTEN, Com_DevHost_GetState());
    }
    m_port = Com_DevHost_GetListenPort();
    DevhostTestClient next(m_port);
    ASSERT_TRUE(next.Connected());
    EXPECT_TRUE(Handled(next));
}

// A slow tool's message is taken as its pieces arrive, in later frames: no frame waits for it.
TEST_F(DevHostTest, AMessageArrivingInPiecesIsHandledOnceCompleteAndTheLinkStays)
{
    DevhostTestClient tool(m_port);
    ASSERT_TRUE(Handled(tool));
    const std::string message = DevhostMessage(1, 0, "devhost_test pieces");
    // The message has 24 bytes, 5 of header and 19 of body. The first piece ends inside the
    // header, the second completes it and brings 4 body bytes, and the third brings the remaining
    // 15.
    for (const std::string &piece : {message.substr(0, 3), message.substr(3, 6), message.substr(9)}) {
        // Checked before each piece is sent, so the frames run on the first two pieces must not
        // have started the command.
        EXPECT_EQ(0, g_hostCommandRuns);
        ASSERT_TRUE(tool.Send(piece));
        for (int frame = 0; frame < 3; ++frame)
            Com_DevHost_Frame();
        ASSERT_EQ(COM_DEVHOST_STATE_ACTIVE, Com_DevHost_GetState());
    }
    ASSERT_TRUE(Handled(tool));
    EXPECT_EQ(1, g_hostCommandRuns);
    EXPECT_EQ("pieces", g_hostCommandArg);
}

TEST_F(DevHostTest, ListensOnLoopbackOnly)
{
    // Another loopback address of the same machine: a socket listening on all addresses would
    // accept it, so the failed connection shows the link is bound to just one.
    DevhostTestClient other(m_port, "127.0.0.2");
    EXPECT_FALSE(other.Connected());
}

// The message parser as a fuzz target reaches it: framed bytes in memory.
TEST(DevHostBuffer, MessagesFromMemory)
{
    EngineEnv_InitCore();
    Com_DevHost_Init();
    struct Case {
        std::string bytes;
        bool staysOpen;
        const char *print;
    };
    // A lone 3 bytes cannot fill the 5-byte header, and 6 of 8 bytes leave a body of one byte
    // where three were announced; both end the link. An empty buffer holds no message and is no
    // error.
    const Case cases[] = {
        {DevhostMessage(0, 2) + DevhostMessage(11, 5, "xyz"), true, nullptr},
        {std::string("\x00\x03\x00", 3), false, "com_devhost recv failure, bad header read\n"},
        {DevhostMessage(12, 0, "abc").substr(0, 6), false, nullptr}, // the body is cut short
        {DevhostMessage(200, 0), false, "com_devhost invalid system\n"},
        {std::string(), true, nullptr},
    };
    for (const Case &c : cases) {
        EnginePrintCapture prints;
        EXPECT_EQ(c.staysOpen, Com_DevHost_ReceiveBuffer(reinterpret_cast<const uint8_t *>(c.bytes.data()),
                                                          static_cast<int>(c.bytes.size())));
        if (c.print) {
            EXPECT_TRUE(prints.Saw(c.print)) << c.print;
        }
    }
    char name[COM_DEVHOST_DVAR_WORD_SIZE];
    char value[COM_DEVHOST_DVAR_WORD_SIZE];
    // A name with no value after it is refused.
    EXPECT_FALSE(Com_DevHost_ParseDvarBody("onlyname", name, value));
    // Of the 200 characters 127 are kept and the other 73 skipped, so the value is still the word
    // after the blank.
    ASSERT_TRUE(Com_DevHost_ParseDvarBody((std::string(200, 'n') + " 5").c_str(), name, value));
    EXPECT_EQ(std::string(127, 'n'), name) << "a long name is cut, its rest is not the value";
    EXPECT_STREQ("5", value);
    Com_DevHost_Shutdown();
}
