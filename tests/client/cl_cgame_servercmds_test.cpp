// Server commands for the client game: long config strings joined from their pieces, config
// string changes that pack the store, the map restart clearing the user commands, and commands
// that left the ring or never arrived.
#include "client/cl_cgame_servercmds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/cl_console.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "ddl/livestats_client.h"
#include "qcommon/dvar.h"
#include "demo/demo.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "ddl/livestats_storage.h"
#include "qcommon/common.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "universal/q_shared.h"

namespace {

class ClientServerCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_ACTIVE);
        clc = CL_GetLocalClientConnection(0);
        CL_ClearConfigStrings();
        // A refused command's error clean-up empties the argument stack, so the test starts from
        // an empty one whatever an earlier test left open.
        Cmd_ResetArgs();
        m_nesting = Cmd_GetThreadArgs()->nesting;
    }
    void TearDown() override
    {
        EngineEnv_ClearPendingError();
        CL_ClearBigConfigString();
        CL_ClearConfigStrings();
    }
    // Stores a command as the message parser would.
    void Receive(const std::string &text)
    {
        ++clc->serverCommandSequence;
        I_strlcpy(clc->serverCommands[clc->serverCommandSequence & (CLIENT_SERVER_COMMANDS - 1)], text.c_str(),
                  CLIENT_SERVER_COMMAND_SIZE);
    }
    // Offers the newest command; the arguments the client game would read ("" when not for it).
    std::string Offer()
    {
        if (!CL_CGameNeedsServerCommand(0, clc->serverCommandSequence)) {
            EXPECT_EQ(m_nesting, Cmd_GetThreadArgs()->nesting);
            return "";
        }
        std::string args;
        for (int i = 0; i < Cmd_Argc(); ++i)
            args += std::string(i ? " " : "") + Cmd_Argv(i);
        Cmd_PopArgs();
        EXPECT_EQ(m_nesting, Cmd_GetThreadArgs()->nesting);
        return args;
    }
    static std::string ConfigString(int index)
    {
        static char s_text[CLIENT_GAMESTATE_DATA_SIZE];
        CL_GetConfigString(index, s_text, sizeof(s_text));
        return s_text;
    }

    ClientHarness harness;
    ClientConnection *clc = nullptr;
    int m_nesting = 0;
};

TEST_F(ClientServerCommandsTest, PiecesOfALongConfigStringArriveAsOneChange)
{
    const std::string a(900, 'a'), b(900, 'b'), c(300, 'c');
    Receive("% 1200 " + a);
    EXPECT_EQ("", Offer());
    Receive("& 1200 " + b);
    EXPECT_EQ("", Offer());
    Receive("' 1200 " + c);
    EXPECT_EQ("2 1200 " + a + b + c, Offer());
    EXPECT_EQ(a + b + c, ConfigString(1200));
    EXPECT_EQ(clc->serverCommandSequence, clc->lastExecutedServerCommand);

    // Pieces past the assembly's size end the connection.
    Receive("% 1201 x");
    Offer();
    const std::string piece(1000, 'p');
    int raised = 0;
    for (int i = 0; i < 25 && !raised; ++i) {
        Receive("& 1201 " + piece);
        raised = EngineEnv_Raises([&] { Offer(); });
    }
    EXPECT_TRUE(raised);
    EXPECT_STREQ("\x15"
                 "bcs exceeded BIG_INFO_STRING",
                 com_errorMessage);
}

// A continuation piece belongs to the join its first piece opened: one with no join open (none
// yet, or the last one finished) or naming another index ends the connection, and the text
// already applied is not applied again. A last piece of "' 0 '" once looped for ever; after a
// finished join, every lone last piece appended to its text and applied it again to its index.
TEST_F(ClientServerCommandsTest, AContinuationOutsideItsJoinEndsTheConnectionAndChangesNothing)
{
    struct Case {
        const char *name;
        std::vector<std::string> before;
        std::string refused;
        const char *index;
    };
    const Case cases[] = {
        {"last piece, no join yet", {}, "' 0 '", "0"},
        {"middle piece, no join yet", {}, "& 5 x", "5"},
        {"last piece after a finished join", {"% 5 aaa", "' 5 bbb"}, "' 5 ccc", "5"},
        {"last piece of another index after a finished join", {"% 5 aaa", "' 5 bbb"}, "' 6 ccc", "6"},
        {"middle piece of another index", {"% 5 aaa"}, "& 6 bbb", "6"},
        {"last piece of another index", {"% 5 aaa", "& 5 bbb"}, "' 6 ccc", "6"},
    };
    for (const Case &c : cases) {
        CL_ClearConfigStrings();
        for (const std::string &piece : c.before) {
            Receive(piece);
            Offer();
        }
        const std::string five = ConfigString(5);
        Receive(c.refused);
        EXPECT_TRUE(EngineEnv_Raises([&] { Offer(); })) << c.name;
        EXPECT_EQ(std::string("\x15" "bcs piece for configstring ") + c.index + " without its first piece",
                  com_errorMessage)
            << c.name;
        EngineEnv_ClearPendingError();
        Cmd_ResetArgs();
        EXPECT_EQ(five, ConfigString(5)) << c.name;
        EXPECT_EQ("", ConfigString(6)) << c.name;
        // The next long string is joined as before.
        Receive("% 1200 one ");
        EXPECT_EQ("", Offer()) << c.name;
        Receive("' 1200 two");
        EXPECT_EQ("2 1200 one two", Offer()) << c.name;
        EXPECT_EQ("one two", ConfigString(1200)) << c.name;
    }
}

TEST_F(ClientServerCommandsTest, AChangePacksTheStoreAndTheSameTextChangesNothing)
{
    CL_StoreConfigString(10, "first");
    CL_StoreConfigString(20, "second");
    CL_StoreConfigString(10, "replaced"); // leaves "first" behind in the store
    const int stamp20 = cls.gameState.stringChanged[20];
    ++com_frameCount;
    Receive("2 20 third");
    EXPECT_EQ("2 20 third", Offer());
    EXPECT_EQ("replaced", ConfigString(10));
    EXPECT_EQ("third", ConfigString(20));
    EXPECT_EQ(1, cls.gameState.stringOffsets[10]) << "packed in index order";
    EXPECT_EQ(1 + 9 + 6, cls.gameState.dataCount);
    EXPECT_EQ(com_frameCount, cls.gameState.stringChanged[20]);
    EXPECT_NE(stamp20, cls.gameState.stringChanged[20]);

    const clientGameStateStrings_t before = cls.gameState;
    ++com_frameCount;
    Receive("2 20 third");
    EXPECT_EQ("2 20 third", Offer());
    EXPECT_EQ(0, std::memcmp(before.stringOffsets, cls.gameState.stringOffsets, sizeof(before.stringOffsets)));
    EXPECT_EQ(0, std::memcmp(before.stringChanged, cls.gameState.stringChanged, sizeof(before.stringChanged)));

    // An index outside the table ends the connection; the system info is not changed here.
    Receive("2 2806 x");
    EXPECT_TRUE(EngineEnv_Raises([&] { Offer(); }));
    EXPECT_STREQ("\x15"
                 "configstring > MAX_CONFIGSTRINGS",
                 com_errorMessage);
    EngineEnv_ClearPendingError();
    Receive("2 1 \\sv_cheats\\1");
    Offer();
    EXPECT_EQ("", ConfigString(1));
}

TEST_F(ClientServerCommandsTest, AConfigStringKeepsItsSpacesAndQuotesWholeOrInPieces)
{
    Receive("2 1060 \"dusk\" 3000");
    EXPECT_EQ("2 1060 \"dusk\" 3000", Offer());
    EXPECT_EQ("\"dusk\" 3000", ConfigString(1060));
    // The server cuts a long text where the next piece does not begin with a space.
    Receive("% 1200 first half ");
    EXPECT_EQ("", Offer());
    Receive("& 1200 and ");
    EXPECT_EQ("", Offer());
    Receive("' 1200 a \"quoted\" end");
    EXPECT_EQ("2 1200 first half and a \"quoted\" end", Offer());
    EXPECT_EQ("first half and a \"quoted\" end", ConfigString(1200));
}

TEST_F(ClientServerCommandsTest, AMapRestartZeroesEveryUserCommandAndEmptiesTheGameMessages)
{
    Con_InitChannels();
    Con_Shutdown();
    Con_Init();
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    for (int i = 0; i < CLIENT_CMD_BACKUP; ++i)
        cl->cmds[i].serverTime = 100 + i;
    for (const char *code : {"J", "U"}) {
        Con_PrintText(0, CON_CHANNEL_OBITUARY, "killed\n", 0, 0, 0);
        ASSERT_GT(Con_GetWindow(CON_DEST_GAME_FIRST, 0)->activeLineCount, 0);
        Receive(code);
        EXPECT_EQ(code, Offer());
        EXPECT_EQ(0, Con_GetWindow(CON_DEST_GAME_FIRST, 0)->activeLineCount) << code;
    }
    Con_Shutdown();
    for (int i = 0; i < CLIENT_CMD_BACKUP; ++i)
        EXPECT_EQ(0, cl->cmds[i].serverTime) << i;
    Receive("u other command");
    EXPECT_EQ("u other command", Offer());
}

TEST_F(ClientServerCommandsTest, CommandsOutOfTheRingOrNotReceivedEndTheConnection)
{
    for (int i = 0; i < 200; ++i)
        Receive("n " + std::to_string(i));
    EXPECT_TRUE(CL_CGameNeedsServerCommand(0, clc->serverCommandSequence - 127));
    Cmd_PopArgs();
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_CGameNeedsServerCommand(0, clc->serverCommandSequence - 128); }));
    EXPECT_STREQ("\x15"
                 "CL_CGameNeedsServerCommand: \x14"
                 "EXE_ERR_RELIABLE_CYCLED_OUT",
                 com_errorMessage);
    EXPECT_TRUE(prints.Saw("===== CL_CGameNeedsServerCommand =====")) << prints.Text();
    EXPECT_EQ(1, prints.Count("cmd     0: '"));
    EngineEnv_ClearPendingError();
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_CGameNeedsServerCommand(0, clc->serverCommandSequence + 1); }));
    EXPECT_STREQ("\x15"
                 "CL_CGameNeedsServerCommand: \x14"
                 "EXE_ERR_NOT_RECEIVED",
                 com_errorMessage);
    EXPECT_EQ(m_nesting, Cmd_GetThreadArgs()->nesting);
    EngineEnv_ClearPendingError();
    // While effects are edited a lost command is only unavailable.
    const dvar_t *createfx = Dvar_RegisterString("createfx", "", 0, "");
    Dvar_SetString(createfx, "1");
    bool offered = true;
    EXPECT_FALSE(EngineEnv_Raises([&] { offered = CL_CGameNeedsServerCommand(0, clc->serverCommandSequence - 128); }));
    EXPECT_FALSE(offered);
    Dvar_SetString(createfx, "");
    EXPECT_EQ(m_nesting, Cmd_GetThreadArgs()->nesting);
}

TEST_F(ClientServerCommandsTest, ADisconnectWithoutReasonIsAServerDisconnect)
{
    Receive("5");
    EXPECT_TRUE(EngineEnv_Raises([&] { Offer(); }));
    EXPECT_STREQ("EXE_SERVER_DISCONNECTED", com_errorMessage);
    EXPECT_EQ(ERR_SERVERDISCONNECT, com_errorCode);
    EXPECT_EQ(m_nesting, Cmd_GetThreadArgs()->nesting);
}

TEST_F(ClientServerCommandsTest, AServerDisconnectEndsTheMatchInTheGameHistoryOutsideFilmPlayback)
{
    const int controller = Com_LocalClient_GetControllerIndex(0);
    struct Case {
        const char *command;
        int demoState;
        bool raises;
        int recorded;
    };
    const Case cases[] = {
        {"5", DEMO_STATE_IDLE, true, 1},
        {"5 hostquit", DEMO_STATE_IDLE, false, 1},
        {"5 hostquit", DEMO_STATE_RECORDING, false, 1},
        {"5 hostquit", DEMO_STATE_PLAYING, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " in demo state " + std::to_string(c.demoState));
        const int before = LiveStats_GetServerDisconnectedMatchCount(controller);
        const int demoState = Demo_GetState();
        Demo_SetState(c.demoState);
        Receive(c.command);
        EXPECT_EQ(c.raises, EngineEnv_Raises([&] { Offer(); }));
        Demo_SetState(demoState);
        EngineEnv_ClearPendingError();
        Cmd_ResetArgs();
        EXPECT_EQ(c.recorded, LiveStats_GetServerDisconnectedMatchCount(controller) - before);
    }
    EXPECT_EQ(0, LiveStats_GetServerDisconnectedMatchCount(-1));
    EXPECT_EQ(0, LiveStats_GetServerDisconnectedMatchCount(LIVESTATS_MAX_CONTROLLERS));
}

} // namespace
