// End to end: the client's own connection code connects to the dedicated server on the sample
// map: challenge, connect request, statistics upload until "statresponse 0"; the server's
// "status" lists the player, answers forged from a second address change nothing, and the
// server's game state parses into the config strings.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "client/cl_connection.h"
#include "client/cl_gamestate.h"
#include "client/cl_input_mp.h"
#include "client/cl_packets.h"
#include "qcommon/net_fields.h"
#include "support/client_harness.h"
#include "support/child_process.h"
#include "support/client_harness_road.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/server_process.h"
#include "support/string_table_builder.h"
#include "support/test_client.h"
#include "universal/com_constantconfigstrings.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats.h"
#include "ddl/livestats_storage.h"
#include "support/ddl_builder.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;

class ClientConnectEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitMessages();
        EngineEnv_InitNetProto();
        m_platform = sys_clientPlatform;
        sys_clientPlatform = CLIENT_PLATFORM_XENON;
        Endian_Init();
        MSG_InitNetFieldChecksum();
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
        // The sample map has no constant config strings: the client takes the empty default.
        ClientHarness_BeginWithoutConstantConfigStrings(&m_fallback);
    }
    void TearDown() override
    {
        LiveStorage_ClearStats(Com_LocalClient_GetControllerIndex(0));
        ClientHarness_EndConfigStrings();
        sys_clientPlatform = m_platform;
        Endian_Init();
        MSG_InitNetFieldChecksum();
    }

    // A line to the client as if it came from the address.
    static bool DeliverLine(netadr_t from, const std::string &line)
    {
        std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
        msg_t msg;
        MSG_Init(&msg, bytes.data(), static_cast<int>(bytes.size()));
        msg.cursize = static_cast<int>(bytes.size());
        return CL_PacketEvent(0, from, &msg, 0, false);
    }

    // In a fresh process: the server on the sample map behind the console road, the client's own
    // connection code connected through it (CA_CONNECTED), then the body.
    using ConnectedBody = std::function<void(ServerProcess &, ClientHarnessRoad &, EnginePrintCapture &)>;
    void RunConnected(const char *serverId, const std::vector<std::string> &sets, const ConnectedBody &body)
    {
        InChild([&] {
            const int gamePort = FreeLoopbackUdpPort();
            testclient::ShimRoad road(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
            ServerProcess server(VRN_SERVER_EXE, ShimServerArguments(serverId, gamePort, road.ShimPort(), sets),
                                 m_folder.Path(), true);
            ASSERT_TRUE(server.Started());
            ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS))
                << server.Output();
            ClientHarness harness;
            ClientHarnessRoad client(&harness, &road, 4321);
            EnginePrintCapture prints;
            ASSERT_TRUE(client.RunUntil(CA_CONNECTED, E2E_REPLY_TIMEOUT_MS))
                << client.SentStartingWith("stats") << " stats packets\n" << prints.Text() << server.Output();
            body(server, client, prints);
        });
    }

    TempFolder m_folder{"vrn_client_connect_e2e"};
    StringTableBuilder m_fallback{"mp/defaultStringTable.csv", {}};
    int m_platform = CLIENT_PLATFORM_PC;
};

TEST_F(ClientConnectEndToEnd, ConnectsUploadsStatsAndIsListed)
{
    // In a fresh process, like a real client: state another test left (a settings definition, a
    // version) would make the client refuse the server.
    InChild([&] {
        const int gamePort = FreeLoopbackUdpPort();
        testclient::ShimRoad road(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
        ServerProcess server(VRN_SERVER_EXE, ShimServerArguments("e2eclconnect", gamePort, road.ShimPort()),
                             m_folder.Path(), true);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

        ClientHarness harness;
        // Statistics that deflate to about 49,300 bytes, so the upload takes all 41 packets: the
        // stats layout's header, then 47,400 bytes of noise that does not compress, then zeros.
        const ddlDef_t *ddl = StatsDdlTest_Install();
        ASSERT_NE(ddl, nullptr);
        std::vector<uint8_t> stats(LIVESTATS_BUFFER_SIZE, 0);
        const uint32_t version = static_cast<uint32_t>(ddl->version);
        const uint8_t header[8] = {uint8_t(version >> 24), uint8_t(version >> 16), uint8_t(version >> 8), uint8_t(version),
                                   uint8_t(DDL_CODE_VERSION >> 8), uint8_t(DDL_CODE_VERSION & 0xFF),
                                   uint8_t(DDL_MAGIC >> 8), uint8_t(DDL_MAGIC & 0xFF)};
        std::copy(header, header + 8, stats.begin());
        uint32_t seed = 12345;
        for (int i = 8; i < 47400; ++i) {
            seed = seed * 1103515245u + 12345u;
            stats[i] = static_cast<uint8_t>(seed >> 16);
        }
        ASSERT_TRUE(LiveStorage_SetStats(Com_LocalClient_GetControllerIndex(0), stats.data(), LIVESTATS_BUFFER_SIZE));
        ClientHarnessRoad client(&harness, &road, 4321);
        const netadr_t stranger = ClientHarness_PeerAddress(9);
        EnginePrintCapture prints;
        ASSERT_TRUE(client.RunUntil(CA_CHALLENGING, E2E_REPLY_TIMEOUT_MS)) << prints.Text() << server.Output();
        EXPECT_EQ(1, client.SentStartingWith("getchallenge"));
        // A second challenge, from a stranger, does not count.
        DeliverLine(stranger, "challengeResponse 77");
        EXPECT_TRUE(prints.Saw("Unwanted challenge response received.  Ignored.\n"));
        EXPECT_NE(77, CL_GetLocalClientConnection(0)->challenge);

        ASSERT_TRUE(client.RunUntil(CA_SENDINGSTATS, E2E_REPLY_TIMEOUT_MS)) << prints.Text() << server.Output();
        EXPECT_EQ(1, client.SentStartingWith("connect \""));
        DeliverLine(stranger, "connectResponse");
        EXPECT_TRUE(prints.Saw("Dup connect received.  Ignored.\n"));
        // A stranger's mask neither ends nor restarts the upload.
        DeliverLine(stranger, "statresponse 0");
        EXPECT_EQ(CA_SENDINGSTATS, CL_GetLocalClientConnectionState(0));

        ASSERT_TRUE(client.RunUntil(CA_CONNECTED, E2E_REPLY_TIMEOUT_MS))
            << client.SentStartingWith("stats") << " stats packets\n" << prints.Text() << server.Output();
        // Every one of the 41 slices went at least once, each again only while the server missed it.
        EXPECT_GE(client.SentStartingWith("stats"), 41);

        const size_t mark = server.Output().size();
        ASSERT_TRUE(server.Type("status"));
        ASSERT_TRUE(server.WaitFor("num score ping", E2E_STEP_TIMEOUT_MS, mark)) << server.Output();
        const size_t table = server.Output().find("num score ping", mark);
        // The player's row: slot 0, from the address the server knows the client by.
        EXPECT_TRUE(server.WaitFor("127.0.0.2:28960", E2E_STEP_TIMEOUT_MS, table)) << server.Output().substr(table);
        EXPECT_EQ(std::string::npos, server.Output().find("EXE_BAD_STATS")) << server.Output();
    });
}

TEST_F(ClientConnectEndToEnd, ReadsTheServersGameState)
{
    // The server has no game-type settings definition (it reads no fast files) and sends an
    // empty settings block, which a process where another test installed a definition would
    // refuse: the client runs in a fresh process, like a real one.
    RunConnected("e2eclgamestate", {}, [](ServerProcess &server, ClientHarnessRoad &client, EnginePrintCapture &prints) {
        // The first message on the channel brings the game state, written by the server's own
        // writers: the client reads its config strings and moves on to loading.
        ASSERT_TRUE(client.SendEmptyMessage());
        ASSERT_TRUE(client.RunUntil(CA_LOADING, E2E_REPLY_TIMEOUT_MS)) << prints.Text() << server.Output();
        EXPECT_EQ("mp_room", ClientHarness_ConfigStringKey(0, "mapname"));
        EXPECT_NE("", ClientHarness_ConfigString(1));
        EXPECT_EQ(CL_GetLocalClientConnection(0)->clientNum, 0);
        EXPECT_FALSE(prints.Saw("Illegible server message")) << prints.Text();
    });
}

TEST_F(ClientConnectEndToEnd, QuickPacketInspectionWritesTheQuickPrintLog)
{
    // The server's working folder is the test's: its quick-print log lands there.
    const std::string log = m_folder.Path() + "/quickprint.log";
    RunConnected("e2eclquick", {"sv_debugPacketContentsQuick 1"},
                 [&](ServerProcess &server, ClientHarnessRoad &client, EnginePrintCapture &prints) {
        ASSERT_TRUE(client.SendEmptyMessage());
        ASSERT_TRUE(client.RunUntil(CA_LOADING, E2E_REPLY_TIMEOUT_MS)) << prints.Text() << server.Output();
        // Every message the server sends ends a block: the file holds the snapshot's line.
        std::string text;
        for (int waited = 0; waited < E2E_STEP_TIMEOUT_MS; waited += 50) {
            std::ifstream file(log);
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (text.find("-- Quick Packet Inspect Start Snap --") != std::string::npos)
                break;
            client.Frame(50);
        }
        EXPECT_NE(std::string::npos, text.find("-- Quick Packet Inspect Start Snap --")) << text << server.Output();
        EXPECT_EQ(std::string::npos, server.Output().find("-- Quick Packet Inspect Start Snap --"))
            << "the line goes to the log, not the console";
    });
}

TEST_F(ClientConnectEndToEnd, CommandPacketsBringTheGameStateAndReachTheServersReader)
{
    RunConnected("e2eclpackets", {"showdrop 1", "sv_showCommands 1"},
                 [](ServerProcess &server, ClientHarnessRoad &client, EnginePrintCapture &prints) {
        // The packet writer's first packet on the channel asks for the game state; parsing it
        // sends three packets at once.
        CL_WritePacket(0);
        ASSERT_TRUE(client.RunUntil(CA_LOADING, E2E_REPLY_TIMEOUT_MS)) << prints.Text() << server.Output();
        EXPECT_TRUE(prints.Saw("Setting state to CA_LOADING in CL_DownloadsComplete\n"));
        EXPECT_EQ("mp_room", ClientHarness_ConfigStringKey(0, "mapname"));
        client.Frame(0);
        // Then a reliable command, which the server's reader shows as it takes it.
        CL_QueueReliableCommand(0, "e2ewords");
        CL_WritePacket(0);
        client.Frame(0);
        ASSERT_TRUE(server.WaitFor(" : e2ewords", E2E_STEP_TIMEOUT_MS)) << server.Output();

        // The first packet, three for each game state parsed (the server sends it again when a
        // packet from before it arrives), and the command's.
        size_t gameStates = 0;
        const std::string text = prints.Text();
        for (size_t at = text.find("in CL_DownloadsComplete"); at != std::string::npos;
             at = text.find("in CL_DownloadsComplete", at + 1))
            ++gameStates;
        const std::vector<int> &sequences = client.SequencedSent();
        ASSERT_GE(gameStates, 1u);
        ASSERT_EQ(2 + 3 * gameStates, sequences.size()) << text;
        for (size_t i = 1; i < sequences.size(); ++i)
            EXPECT_EQ(sequences[i - 1] + 1, sequences[i]);
        EXPECT_EQ(std::string::npos, server.Output().find("Out of order packet")) << server.Output();
        EXPECT_EQ(std::string::npos, server.Output().find("Out of range reliableAcknowledge")) << server.Output();
        EXPECT_EQ(std::string::npos, server.Output().find("bad command byte")) << server.Output();
        EXPECT_EQ(std::string::npos, server.Output().find("Corrupted network messaging")) << server.Output();
        EXPECT_EQ(CA_LOADING, CL_GetLocalClientConnectionState(0));
        EXPECT_FALSE(prints.Saw("Illegible server message")) << prints.Text();
    });
}

} // namespace
