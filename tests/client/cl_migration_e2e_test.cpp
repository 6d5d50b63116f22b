// End to end: the client's half of a host migration against the dedicated server on the sample
// map. The client connects through its own connection code; the old host's words ("mstart",
// "mhead", "mdata") come from the server's address as the hosting server would send them (a
// dedicated server never starts a migration, so the test stands in for its sending side); the
// client's answers ("mrate", "mhack", one "mack" per block) travel the road to the server, whose
// migration reader finds the sender by its qport; the receive buffer holds the saved state byte for
// byte; `CL_MigrateToHost` then connects again through the connection's state machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "client/cl_connection.h"
#include "client/cl_migration.h"
#include "client/cl_packets.h"
#include "client/client.h"
#include "live/live_base.h"
#include "qcommon/crc.h"
#include "qcommon/net_oob.h"
#include "support/client_road_session.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"

namespace {

const std::array<uint8_t, 4> NEW_HOST_PEER_IP = {127, 0, 0, 3};
const uint16_t SHIM_PEER_PORT = 28960;

// A connectionless datagram from the server's address: -1, the word with its zero, the body.
bool DeliverFromServer(const ClientHarnessRoad &client, const char *word, const std::vector<uint8_t> &body = {})
{
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), word, word + std::strlen(word) + 1);
    bytes.insert(bytes.end(), body.begin(), body.end());
    msg_t msg;
    MSG_Init(&msg, bytes.data(), static_cast<int>(bytes.size()));
    msg.cursize = static_cast<int>(bytes.size());
    return CL_PacketEvent(0, client.ServerAddress(), &msg, 0, true);
}

// An "mdata" body as the host's message layer writes it: block number, size, the bytes and
// their checksum.
std::vector<uint8_t> DataBlock(int number, const uint8_t *bytes, int size)
{
    std::vector<uint8_t> body(size + 8);
    msg_t msg;
    MSG_Init(&msg, body.data(), static_cast<int>(body.size()));
    MSG_WriteShort(&msg, number);
    MSG_WriteShort(&msg, size);
    MSG_WriteData(&msg, bytes, size);
    MSG_WriteLong(&msg, static_cast<int>(CRC32_Update(bytes, size, 0)));
    body.resize(msg.cursize);
    return body;
}

size_t Count(const std::string &text, const std::string &what, size_t from)
{
    size_t n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ClientMigrationEndToEnd, TheClientsAnswersReachTheServerItsBufferHoldsTheStateAndItReconnects)
{
    ClientRoadSession::Run("e2eclmigrate", ClientRoadSession::Reach::Connected, [](ClientRoadSession &session) {
        ServerProcess &server = session.Server();
        ClientHarnessRoad &client = session.Client();
        EnginePrintCapture &prints = session.Prints();
        // In the game (the client-game end to end drives a connection that far; here the state
        // is set, as the words below only count in it).
        CL_SetLocalClientConnectionState(0, CA_ACTIVE);
        CL_MigrationInit();

        // "mstart": the rating goes to the server, which knows the sender by its qport (a
        // migration it did not start makes the rating stray).
        size_t mark = server.Output().size();
        ASSERT_TRUE(DeliverFromServer(client, "mstart"));
        EXPECT_EQ(1, CL_GetLocalClientMigrationState(0));
        client.Frame(0);
        EXPECT_EQ(1, client.SentStartingWith("mrate"));
        EXPECT_TRUE(server.WaitFor("Got stray mrate msg from client 0", E2E_STEP_TIMEOUT_MS, mark)) << server.Output();

        // "mhead": the buffer is made and "mhack" answers.
        std::vector<uint8_t> header(1152, 0);
        mark = server.Output().size();
        ASSERT_TRUE(DeliverFromServer(client, "mhead", header));
        ASSERT_EQ(MIGRATION_RECV_BUFFER_SIZE, Migration_GetBufferSize());
        client.Frame(0);
        EXPECT_EQ(1, client.SentStartingWith("mhack"));
        EXPECT_TRUE(server.WaitFor("Got stray mhack msg from client 0", E2E_STEP_TIMEOUT_MS, mark)) << server.Output();

        // The saved state in blocks of 1,200 bytes, the last of 1: every block is answered.
        std::vector<uint8_t> saved(2401);
        uint32_t seed = 99;
        for (uint8_t &b : saved) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        mark = server.Output().size();
        for (int block = 0; block * 1200 < static_cast<int>(saved.size()); ++block) {
            const int size = std::min(1200, static_cast<int>(saved.size()) - block * 1200);
            ASSERT_TRUE(DeliverFromServer(client, "mdata", DataBlock(block, saved.data() + block * 1200, size)));
        }
        client.Frame(0);
        EXPECT_EQ(3, client.SentStartingWith("mack"));
        const E2eDeadline deadline(E2E_STEP_TIMEOUT_MS);
        while (Count(server.Output(), "Got stray mack msg from client 0", mark) < 3 && !deadline.Passed())
            server.Pump(20);
        EXPECT_EQ(3u, Count(server.Output(), "Got stray mack msg from client 0", mark)) << server.Output();
        const uint8_t *buffer = static_cast<const uint8_t *>(Migration_GetBuffer());
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(0, std::memcmp(buffer, saved.data(), saved.size())) << "the buffer holds the state byte for byte";

        // The new host is another machine that never knew this connection: the server sees the
        // client from a new address (the console platform's server knows its clients by address
        // alone, so the old slot would otherwise take the new connection's statistics).
        session.Road().SetPeer(NEW_HOST_PEER_IP, SHIM_PEER_PORT);

        // The server named as the new host: the connection starts again and connects.
        SessionInfo info{};
        std::memset(&info.sessionID, 2, sizeof(info.sessionID));
        std::memset(&info.hostAddress, 0x33, sizeof(info.hostAddress));
        CL_MigrateToHost(0, &info, client.ServerAddress());
        EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));
        const int challenges = client.SentStartingWith("getchallenge");
        const size_t reconnectMark = server.Output().size();
        const size_t printMark = prints.Text().size();
        const bool reconnected = client.RunUntil(CA_CONNECTED, E2E_REPLY_TIMEOUT_MS);
        server.Pump(500);
        ASSERT_TRUE(reconnected)
            << CL_GetLocalClientConnectionState(0) << "\n" << prints.Text().substr(printMark) << "\n----\n"
            << server.Output().substr(reconnectMark);
        EXPECT_GT(client.SentStartingWith("getchallenge"), challenges);
        EXPECT_TRUE(NET_CompareAdr(client.ServerAddress(), CL_GetLocalClientConnection(0)->serverAddress));
        EXPECT_TRUE(server.WaitFor("from 127.0.0.3:28960", E2E_STEP_TIMEOUT_MS, reconnectMark)) << server.Output();

        CL_SetLocalClientMigrationState(0, 0);
        Migration_ClearBuffer();
    });
}

} // namespace
