/*
 * Runs the server's connection code inside the test process while the clients talk to it through
 * real sockets. Each test gets a started game, fresh client arrays and a router on a free loopback
 * port. A client's text travels to the router, Pump hands it to the connectionless handler on the
 * test's own thread, and the reply is read back from the client's socket. Nothing is handled
 * between pumps, so a test that sends without Exchange must call Pump itself.
 */
#include "server/sv_client_test_support.h"

#include <arpa/inet.h>

#include <cstring>

#include <gtest/gtest.h>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdNet/bdNetImpl.h"
#include "nb/nb_net.h"
#include "qcommon/com_dvars.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_init.h"
#include "server/sv_net.h"
#include "server/sv_thread_test_support.h"
#include "support/net_own_host.h"
#include "support/server_process.h"
#include "win32/win_net.h"
#include "win32/win_net_addr.h"

void ServerClientTest::SetUpTestSuite()
{
    GameTest::SetUpTestSuite();
    RegisterServerCommonDvars();
    EngineEnv_InitNetProto();
    EngineEnv_InitMessages();
    SV_RegisterServerDvars();
    // Dvars keep their texts in the string pool: they are made before a test's fresh pool.
    Dvar_RegisterString("net_ip", "localhost", DVAR_LATCH, "Network IP Address");
    Dvar_RegisterInt("net_port", 4976, 0, 65535, DVAR_LATCH, "Network port");
    if (!Dvar_FindVar("g_password"))
        Dvar_RegisterString("g_password", "", DVAR_NOFLAG, "Password");
}

void ServerClientTest::SetUp()
{
    // The map name's text is interned: it changes outside the test's string counts.
    Dvar_SetString(sv_mapname, "mp_room");
    GameTest::SetUp();
    // The arrays live for one test; TearDown frees them.
    SV_AllocClientArrays(MAX_CLIENTS);
    sv.state = SS_GAME;
    const char *addresses[] = {"127.0.0.1"};
    NetOwnHost_Use("testhost", addresses, 1);
    m_netPort = Dvar_FindVar("net_port");
    // The port is set before the network starts.
    EngineEnv_SetDvar(m_netPort, FreeLoopbackUdpPort());
    nbNetStart(false);
    nbNetPump();
}

void ServerClientTest::TearDown()
{
    // Clients are dropped while the network and their peers still exist; only then are the peers
    // destroyed and the network stopped.
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state >= CS_CONNECTED)
            SV_DropClientWithReason(cl, "EXE_DISCONNECTED", false);
    }
    m_clients.clear();
    nbNetStop();
    NetOwnHost_Restore();
    EngineEnv_SetDvar(m_netPort, 4976);
    GameTest::TearDown();
    Dvar_SetString(sv_mapname, "");
    SV_FreeClientArrays();
    // Comes after the free, since clearing svs first would lose the pointers to the arrays. It
    // also sets back the server time that tests move on.
    std::memset(&svs, 0, sizeof(svs));
}

testclient::TestClient &ServerClientTest::NewClient(int qport)
{
    // Without a given qport each client gets its own: 0x3000 for the first, 0x3001 for the second.
    const int port = qport ? qport : 0x3000 + static_cast<int>(m_clients.size());
    m_clients.push_back(testclient::NewPeerClient(port));
    EXPECT_TRUE(testclient::PeerOf(*m_clients.back()).Connected());
    // The reference survives later NewClient calls, because the vector holds pointers and only
    // those move when it grows.
    return *m_clients.back();
}

netadr_t ServerClientTest::AddressOf(testclient::TestClient &client)
{
    return testclient::PeerOf(client).ServerSideAddress();
}

void ServerClientTest::Pump()
{
    static uint8_t buffer[0x10000];
    for (;;) {
        msg_t msg;
        MSG_Init(&msg, buffer, sizeof(buffer));
        netadr_t from;
        if (!NET_ReceiveDatagram(&from, &msg))
            return;
        // Four 0xFF bytes mark a connectionless packet; shorter or other datagrams are taken off
        // the queue and dropped.
        if (msg.cursize >= 4 && std::memcmp(msg.data, "\xFF\xFF\xFF\xFF", 4) == 0)
            SV_HandleConnectionlessPacket(from, &msg);
    }
}

std::string ServerClientTest::Exchange(testclient::TestClient &client, const std::string &text)
{
    client.SendText(text);
    Pump();
    return client.ReceiveText(kReplyTimeoutMs).value_or("");
}

std::string ServerClientTest::ChallengeAndConnect(testclient::TestClient &client, const std::string &extraUserinfo,
                                                  const std::string &name)
{
    const std::string reply = Exchange(client, "getchallenge");
    const int challenge = std::atoi(reply.c_str() + std::strlen("challengeResponse "));
    // The extra text is appended as it stands, so it must begin with a backslash, as in
    // \invited\1.
    return Exchange(client, "connect \"" + client.ConnectUserinfo(challenge, name) + extraUserinfo + "\"");
}

server_client_t *ServerClientTest::SlotOf(testclient::TestClient &client)
{
    const netadr_t adr = AddressOf(client);
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        // Slots below CS_CONNECTED are skipped, as they may still hold the address of a client
        // that has left.
        if (cl->header.state >= CS_CONNECTED && NET_CompareBaseAdr(cl->netchan.remoteAddress, adr))
            return cl;
    }
    return nullptr;
}

server_client_t *ServerClientTest::ActivateClient(testclient::TestClient &client, const std::string &name)
{
    EXPECT_EQ("connectResponse", ChallengeAndConnect(client, "", name));
    server_client_t *cl = SlotOf(client);
    if (!cl)
        return nullptr;
    // Stands in for the stats upload, which this client never makes.
    cl->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    SV_SendClientGameState(cl);
    testclient::GameState state;
    // Taking the game state off the socket keeps it from being read as the reply to a later
    // Exchange.
    EXPECT_TRUE(client.ReceiveGameState(&state, kReplyTimeoutMs));
    const user_cmd_t cmd = {};
    SV_ClientEnterActive(cl, &cmd);
    return cl;
}
