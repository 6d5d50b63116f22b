#include <cstring>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "nb/nb_net.h"
#include "qcommon/net_chan.h"
#include "qcommon/netproto_test_support.h"
#include "support/free_port.h"
#include "support/nb_peer_support.h"
#include "support/net_own_host.h"
#include "win32/win_net.h"
#include "win32/win_net_addr.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A server end and a client end in this process, talking through the real UDP socket of the
// peer stack's router on 127.0.0.1: each datagram goes out through the router's secured
// association to a loopback peer that sends it straight back, and its ids byte says which end it
// is for.
class NetChanUdpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        NetProtoTest_DrainQueues();
        const char *addresses[] = {"127.0.0.1"};
        NetOwnHost_Use("testhost", addresses, 1);
        Dvar_RegisterString("net_ip", "localhost", DVAR_LATCH, "Network IP Address");
        m_netPort = Dvar_RegisterInt("net_port", 4976, 0, 65535, DVAR_LATCH, "Network port");
        // A free port of its own: other test processes start peer stacks at the same time.
        NetProtoTest_SetDvar(m_netPort, FreeLoopbackUdpPort());
        nbNetStart(false);
        nbNetPump();
        ASSERT_EQ(NB_NET_RUNNING_OFFLINE, nbGetNetStartState());
        m_routerFd = nbGetNetImpl()->getSocketRouter()->getSocket()->getHandle();
        m_reflector = std::make_unique<bdTestPeer>(m_secID, m_key);
        netadr_t self;
        ASSERT_TRUE(nbTest_ConnectPeer(*m_reflector, m_secID, m_key, &self));

        netadr_t toClient = self;
        toClient.localNetID = NS_CLIENT1;
        netadr_t toServer = self;
        toServer.localNetID = NS_SERVER;
        Netchan_Setup(NS_SERVER, &m_server, toClient, net_qport, m_serverUnsent.data(), 0x10000,
                      m_serverFragments.data(), 0x10000);
        Netchan_Setup(NS_CLIENT1, &m_client, toServer, net_qport, m_clientUnsent.data(), 0x10000,
                      m_clientFragments.data(), 0x10000);
    }
    void TearDown() override
    {
        m_reflector.reset();
        nbNetStop();
        NetOwnHost_Restore();
        NetProtoTest_SetDvar(m_netPort, 4976);
    }

    // The peer sends the next datagram it gets straight back; true once it is waiting for the
    // router.
    bool WaitForDatagram()
    {
        const bdTestBytes datagram = nbTest_PeerReceive(*m_reflector);
        if (datagram.empty() || !nbTest_PeerSend(*m_reflector, m_secID, datagram))
            return false;
        pollfd pfd = {m_routerFd, POLLIN, 0};
        return poll(&pfd, 1, 1000) == 1;
    }

    // Reads every datagram that arrives within a second and hands each to the end it names.
    // Returns the complete messages the client end got.
    std::vector<Bytes> Pump(int expectedDatagrams)
    {
        std::vector<Bytes> messages;
        for (int n = 0; n < expectedDatagrams; ++n) {
            if (!WaitForDatagram())
                break;
            msg_t msg;
            MSG_Init(&msg, m_rx, sizeof(m_rx));
            netadr_t from;
            if (!NET_ReceiveDatagram(&from, &msg)) {
                ADD_FAILURE() << "datagram refused";
                continue;
            }
            netchan_t *chan = msg.targetLocalNet == NS_SERVER ? &m_server : &m_client;
            if (Netchan_Process(chan, &msg) && chan == &m_client)
                messages.emplace_back(msg.data + msg.readcount, msg.data + msg.cursize);
        }
        return messages;
    }

    const dvar_t *m_netPort = nullptr;
    int m_routerFd = -1;
    const bdSecurityID m_secID = bdTest_SecurityID(0x61);
    const bdSecurityKey m_key = bdTest_SecurityKey(6);
    std::unique_ptr<bdTestPeer> m_reflector;
    netchan_t m_server;
    netchan_t m_client;
    Bytes m_serverUnsent = Bytes(0x10000);
    Bytes m_serverFragments = Bytes(0x10000);
    Bytes m_clientUnsent = Bytes(0x10000);
    Bytes m_clientFragments = Bytes(0x10000);
    uint8_t m_rx[0x10004];
};

TEST_F(NetChanUdpTest, SequencedMessagesAndFragmentsOverTheSocket)
{
    std::mt19937 rng(21);
    Bytes small(300);
    for (uint8_t &b : small)
        b = static_cast<uint8_t>(rng());
    ASSERT_TRUE(Netchan_Transmit(&m_server, 300, small.data(), false));
    std::vector<Bytes> got = Pump(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], small);

    // A snapshot-sized message in three fragments, one per server frame.
    Bytes large(2465);
    for (uint8_t &b : large)
        b = static_cast<uint8_t>(rng());
    ASSERT_TRUE(Netchan_Transmit(&m_server, 2465, large.data(), false));
    EXPECT_TRUE(Pump(1).empty());
    ASSERT_TRUE(Netchan_TransmitNextFragment(&m_server));
    ASSERT_TRUE(Netchan_TransmitNextFragment(&m_server));
    got = Pump(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], large);
    EXPECT_EQ(m_client.incomingSequence, 2);

    // The client answers; the server end skips its qport.
    ASSERT_TRUE(Netchan_Transmit(&m_client, 4, reinterpret_cast<const uint8_t *>("cmds"), false));
    ASSERT_TRUE(WaitForDatagram());
    msg_t msg;
    MSG_Init(&msg, m_rx, sizeof(m_rx));
    netadr_t from;
    ASSERT_TRUE(NET_ReceiveDatagram(&from, &msg));
    EXPECT_EQ(msg.targetLocalNet, NS_SERVER);
    EXPECT_EQ(from.localNetID, NS_CLIENT1);
    ASSERT_TRUE(Netchan_Process(&m_server, &msg));
    EXPECT_EQ(std::string(msg.data + msg.readcount, msg.data + msg.cursize), "cmds");
}

TEST_F(NetChanUdpTest, AcknowledgedFragmentsOverTheSocket)
{
    Bytes large(4000, 0x5A);
    ASSERT_TRUE(Netchan_Transmit(&m_server, 4000, large.data(), true));
    // Each fragment is answered at once; the server end takes the answers in with the rest.
    std::vector<Bytes> got;
    for (int frame = 0; frame < 10 && m_server.unsentFragments; ++frame) {
        for (Bytes &b : Pump(2))
            got.push_back(std::move(b));
        Netchan_TransmitNextFragment(&m_server);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], large);
    EXPECT_FALSE(m_server.unsentFragments);
    EXPECT_EQ(m_server.outgoingSequence, 2);
}

TEST_F(NetChanUdpTest, OutOfBandPacketsOverTheSocket)
{
    netadr_t toServer = m_client.remoteAddress;
    ASSERT_TRUE(NET_OutOfBandPrint(NS_CLIENT1, toServer, "getchallenge"));
    ASSERT_TRUE(WaitForDatagram());
    msg_t msg;
    MSG_Init(&msg, m_rx, sizeof(m_rx));
    netadr_t from;
    ASSERT_TRUE(NET_GetServerPacket(&from, &msg));
    ASSERT_EQ(msg.cursize, 16);
    EXPECT_EQ(0, memcmp(msg.data, "\xFF\xFF\xFF\xFFgetchallenge", 16));
    EXPECT_EQ(msg.targetLocalNet, NS_SERVER);
}

} // namespace
