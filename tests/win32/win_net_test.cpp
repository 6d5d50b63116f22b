#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "nb/nb_net.h"
#include "qcommon/dvar_table.h"
#include "qcommon/netproto_test_support.h"
#include "support/bd_test_support.h"
#include "support/engine_test_env.h"
#include "support/nb_peer_support.h"
#include "support/net_own_host.h"
#include "win32/win_console.h"
#include "win32/win_net.h"
#include "win32/win_identity.h"
#include "win32/win_net_addr.h"
#include "win32/win_threads.h"

namespace {
using Bytes = std::vector<uint8_t>;

// A loopback UDP socket of the test, standing for a peer.
class TestSocket {
public:
    explicit TestSocket(uint16_t port = 0, uint32_t address = htonl(INADDR_LOOPBACK))
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = address;
        sa.sin_port = htons(port);
        m_bound = bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0;
        socklen_t length = sizeof(sa);
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &length);
        m_port = ntohs(sa.sin_port);
    }
    ~TestSocket() { close(m_fd); }
    TestSocket(const TestSocket &) = delete;
    TestSocket &operator=(const TestSocket &) = delete;

    bool Bound() const { return m_bound; }
    uint16_t Port() const { return m_port; }
    int Fd() const { return m_fd; }

    void SendTo(uint16_t port, const Bytes &bytes) const
    {
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
                  sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)));
    }
    // The next datagram, waiting for it at most a second; empty when none came.
    Bytes Receive() const
    {
        pollfd pfd = {m_fd, POLLIN, 0};
        if (poll(&pfd, 1, 1000) != 1)
            return {};
        uint8_t buffer[2048];
        const ssize_t got = recv(m_fd, buffer, sizeof(buffer), 0);
        return got > 0 ? Bytes(buffer, buffer + got) : Bytes();
    }
    bool HasDatagram() const
    {
        pollfd pfd = {m_fd, POLLIN, 0};
        return poll(&pfd, 1, 0) == 1;
    }

private:
    int m_fd;
    bool m_bound;
    uint16_t m_port;
};

bool WaitReadable(int fd)
{
    pollfd pfd = {fd, POLLIN, 0};
    return poll(&pfd, 1, 1000) == 1;
}

bool PortsFree(uint16_t first, int count)
{
    for (int i = 0; i < count; ++i) {
        TestSocket probe(static_cast<uint16_t>(first + i), htonl(INADDR_ANY));
        if (!probe.Bound())
            return false;
    }
    return true;
}

// The engine dvar table's rows that the socket layer reads, registered as the table has them.
void RegisterEngineRows()
{
    if (!net_broadcast)
        net_broadcast = Dvar_RegisterBool("net_broadcast", false, 0x84000, "");
    if (!cl_socketpool_enabled)
        cl_socketpool_enabled =
            Dvar_RegisterBool("cl_socketpool_enabled", false, 0x84000, "True is socketpool technology is enabled");
    if (!cl_socketpool_size)
        cl_socketpool_size = Dvar_RegisterInt("cl_socketpool_size", 10, 0, 50, 0x84000,
                                              "Number of sockets to use for server browser socket pool");
}

// The router of the peer stack, started on a free port of the loopback host.
class WinNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        const char *addresses[] = {"127.0.0.1"};
        NetOwnHost_Use("testhost", addresses, 1);
        Dvar_RegisterString("net_ip", "localhost", DVAR_LATCH, "Network IP Address");
        m_netPort = Dvar_RegisterInt("net_port", 4976, 0, 65535, DVAR_LATCH, "Network port");
        NetProtoTest_SetDvar(m_netPort, 0); // the peer stack searches from its own default
        NET_Init();
        nbNetStart(false);
        nbNetPump();
        ASSERT_EQ(NB_NET_RUNNING_OFFLINE, nbGetNetStartState());
        m_routerPort = nbGetNetImpl()->getParams().m_port;
    }
    void TearDown() override
    {
        nbNetStop();
        NetOwnHost_Restore();
        NetProtoTest_SetDvar(m_netPort, 4976);
    }

    bdSocketRouter *Router() { return nbGetNetImpl()->getSocketRouter(); }
    int RouterFd() { return Router()->getSocket()->getHandle(); }

    // The game address of a loopback peer whose secured association with the router is open.
    bool ConnectPeer(bdTestPeer &peer, netsrc_t localNetID, netadr_t *to)
    {
        if (!nbTest_ConnectPeer(peer, m_secID, m_key, to))
            return false;
        to->localNetID = localNetID;
        return true;
    }

    // Sends a datagram from the peer through its association and reads it through the socket layer.
    bool Receive(bdTestPeer &peer, const Bytes &datagram, netadr_t *from, msg_t *msg, uint8_t *buffer, int size)
    {
        EXPECT_TRUE(nbTest_PeerSend(peer, m_secID, datagram));
        EXPECT_TRUE(WaitReadable(RouterFd()));
        MSG_Init(msg, buffer, size);
        return NET_ReceiveDatagram(from, msg);
    }

    static bool PeerHasDatagram(bdTestPeer &peer)
    {
        pollfd pfd = {peer.socket().getHandle(), POLLIN, 0};
        return poll(&pfd, 1, 0) == 1;
    }

    // Marker, ids byte and payload, with the payload's checksum in PC order.
    static Bytes GameDatagram(uint8_t ids, const Bytes &payload)
    {
        Bytes datagram = {0x57, 0x04, ids};
        for (uint8_t byte : payload)
            datagram.push_back(byte);
        const int sum = NET_ChecksumPayload(payload.data(), static_cast<int>(payload.size()));
        datagram.push_back(static_cast<uint8_t>(sum & 0xFF));
        datagram.push_back(static_cast<uint8_t>(sum >> 8));
        return datagram;
    }

    const dvar_t *m_netPort = nullptr;
    uint16_t m_routerPort = 0;
    const bdSecurityID m_secID = bdTest_SecurityID(0x51);
    const bdSecurityKey m_key = bdTest_SecurityKey(5);
};

uint32_t HandleIndex(const netadr_t &adr)
{
    uint32_t index;
    std::memcpy(&index, adr.ip, sizeof(index));
    return index;
}
} // namespace

TEST_F(WinNetTest, PayloadLeavesWithMarkerIdsAndChecksum)
{
    bdTestPeer peer(m_secID, m_key);
    netadr_t to;
    ASSERT_TRUE(ConnectPeer(peer, NS_SERVER, &to));
    const Bytes payload = {1, 2, 3, 4, 5};
    ASSERT_TRUE(NET_SendPacket(NS_CLIENT1, 5, payload.data(), to));
    bdReference<bdAddrHandle> sender;
    Bytes plaintext;
    ASSERT_TRUE(WaitReadable(peer.socket().getHandle()));
    ASSERT_TRUE(peer.receive(sender, plaintext));
    ASSERT_EQ(12u, plaintext.size()); // the protected length (all 10 bytes), then the game datagram
    EXPECT_EQ(10, plaintext[0] | plaintext[1] << 8);
    const Bytes datagram(plaintext.begin() + 2, plaintext.end());
    // 0x0102 + 0x0304 + 0x05 = 0x040B, ones' complement 0xFBF4, little-endian on PC.
    EXPECT_EQ((Bytes{0x57, 0x04, 0x40, 1, 2, 3, 4, 5, 0xF4, 0xFB}), datagram);

    to.localNetID = NS_CLIENT1;
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, 3, payload.data(), to));
    const Bytes three = nbTest_PeerReceive(peer);
    ASSERT_EQ(8u, three.size());
    EXPECT_EQ(0x04, three[2]);
    EXPECT_EQ(0xFA, three[6]); // checksum 0xFEFA
    EXPECT_EQ(0xFE, three[7]);
}

TEST_F(WinNetTest, ReceivedDatagramLeavesThePayload)
{
    bdTestPeer peer(m_secID, m_key);
    netadr_t peerAdr;
    ASSERT_TRUE(ConnectPeer(peer, NS_CLIENT1, &peerAdr));
    uint8_t buffer[2048];
    msg_t msg;
    netadr_t from;
    ASSERT_TRUE(Receive(peer, GameDatagram(0x40, {9, 8, 7}), &from, &msg, buffer, sizeof(buffer)));
    EXPECT_EQ(NS_SERVER, msg.targetLocalNet);
    EXPECT_EQ(NS_CLIENT1, from.localNetID);
    EXPECT_EQ(NA_IP, from.type);
    EXPECT_EQ(htons(4976), from.port);
    EXPECT_EQ(1111, from.addrHandleIndex);
    EXPECT_EQ(0, std::memcmp(from.ip, peerAdr.ip, 4)); // the sender's handle
    ASSERT_EQ(3, msg.cursize);
    EXPECT_EQ(0, msg.readcount);
    EXPECT_EQ(buffer + 3, msg.data);
    EXPECT_EQ((Bytes{9, 8, 7}), Bytes(msg.data, msg.data + msg.cursize));
}

TEST_F(WinNetTest, BadNetIdsAreDropped)
{
    bdTestPeer peer(m_secID, m_key);
    netadr_t peerAdr;
    ASSERT_TRUE(ConnectPeer(peer, NS_CLIENT1, &peerAdr));
    struct Case {
        uint8_t ids;
        bool localLine;
        bool remoteLine;
    };
    const Case cases[] = {{0x05, true, false}, {0x50, false, true}, {0x55, true, true}};
    for (const Case &c : cases) {
        NetPrintCapture prints;
        uint8_t buffer[2048];
        msg_t msg;
        netadr_t from;
        EXPECT_FALSE(Receive(peer, GameDatagram(c.ids, {1}), &from, &msg, buffer, sizeof(buffer)));
        EXPECT_EQ(c.localLine, prints.Saw("Bad localNetID 5. From: ")) << int(c.ids);
        EXPECT_EQ(c.remoteLine, prints.Saw("Bad remoteTargetClient 5. From ")) << int(c.ids);
    }
}

TEST_F(WinNetTest, SizesOutsideTheBoundsAreDropped)
{
    bdTestPeer peer(m_secID, m_key);
    netadr_t peerAdr;
    ASSERT_TRUE(ConnectPeer(peer, NS_CLIENT1, &peerAdr));
    uint8_t buffer[2048];
    msg_t msg;
    netadr_t from;
    {
        NetPrintCapture prints;
        EXPECT_FALSE(Receive(peer, Bytes(64, 0), &from, &msg, buffer, 64)); // exactly the buffer
        EXPECT_TRUE(prints.Saw("Oversize packet from "));
    }
    {
        NetPrintCapture prints;
        EXPECT_FALSE(Receive(peer, Bytes(65, 0), &from, &msg, buffer, 64)); // above it
        EXPECT_TRUE(prints.Saw("Oversize packet from "));
    }
    for (int size : {1, 4}) {
        NetPrintCapture prints;
        EXPECT_FALSE(Receive(peer, Bytes(size, 0x40), &from, &msg, buffer, sizeof(buffer)));
        EXPECT_TRUE(prints.Saw("Invalid packet size " + std::to_string(size) + " from ")) << size;
    }
    {
        NetPrintCapture prints;
        Bytes datagram = GameDatagram(0x40, {1, 2, 3});
        datagram.back() ^= 0xFF;
        EXPECT_FALSE(Receive(peer, datagram, &from, &msg, buffer, sizeof(buffer)));
        EXPECT_TRUE(prints.Saw("Packet checksum failure"));
    }
}

TEST_F(WinNetTest, RouterDropsWhatIsNotAGameDatagram)
{
    TestSocket peer;
    peer.SendTo(m_routerPort, {0x28, 1, 2, 3}); // a QoS request cut short
    peer.SendTo(m_routerPort, {});
    // Data framed without an association (as the router spoke before it secured its peers).
    peer.SendTo(m_routerPort, {6, 2, 0x57, 0x04, 0x40, 1, 0xFE, 0xFF});
    ASSERT_TRUE(WaitReadable(RouterFd()));
    uint8_t buffer[2048];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    netadr_t from;
    EXPECT_FALSE(NET_ReceiveDatagram(&from, &msg));
    EXPECT_EQ(BD_NET_WOULD_BLOCK, nbReceiveFrom(&from, buffer, sizeof(buffer)));
    EXPECT_FALSE(peer.HasDatagram());
}

// The server thread sleeps on the game socket beside its wake descriptor. A datagram ends the
// wait; one that came after a wait saw the socket quiet is neither lost nor left waiting: the
// read right after that wait is spared, the next wait ends at once and its read gives it. An
// unwatched socket ends no wait and spares no read.
TEST_F(WinNetTest, AServerWaitOnTheGameSocketLosesNoDatagram)
{
    bdTestPeer peer(m_secID, m_key);
    netadr_t peerAdr;
    ASSERT_TRUE(ConnectPeer(peer, NS_CLIENT1, &peerAdr));
    uint8_t buffer[2048];
    msg_t msg;
    netadr_t from;
    auto read = [&] {
        MSG_Init(&msg, buffer, sizeof(buffer));
        return NET_ReceiveDatagram(&from, &msg);
    };
    Sys_DrainServerWakeFd();
    EXPECT_FALSE(NET_WaitForServerInput(0, true));
    ASSERT_TRUE(nbTest_PeerSend(peer, m_secID, GameDatagram(0x40, {1})));
    ASSERT_TRUE(WaitReadable(RouterFd()));
    EXPECT_FALSE(read()) << "the wait saw the socket quiet";
    EXPECT_TRUE(NET_WaitForServerInput(10000, true));
    ASSERT_TRUE(read());
    EXPECT_EQ((Bytes{1}), Bytes(msg.data, msg.data + msg.cursize));
    EXPECT_FALSE(read());

    EXPECT_FALSE(NET_WaitForServerInput(0, false));
    ASSERT_TRUE(nbTest_PeerSend(peer, m_secID, GameDatagram(0x40, {2})));
    ASSERT_TRUE(WaitReadable(RouterFd()));
    EXPECT_FALSE(NET_WaitForServerInput(0, false));
    ASSERT_TRUE(read());
    EXPECT_EQ((Bytes{2}), Bytes(msg.data, msg.data + msg.cursize));
}

TEST_F(WinNetTest, SendsThatCannotGoOutReportFailure)
{
    bdTestPeer peer(m_secID, m_key);
    netadr_t peerAdr;
    ASSERT_TRUE(ConnectPeer(peer, NS_CLIENT1, &peerAdr));
    const Bytes big(MAX_PACKETLEN + 1, 0);
    {
        // The failures are the server's own: they pass an open redirect (a remote command's
        // captured output) by and reach the console.
        NetPrintCapture redirected;
        StdoutCapture console;
        EXPECT_FALSE(NET_SendPacket(NS_SERVER, static_cast<int>(big.size()), big.data(), peerAdr));
        EXPECT_FALSE(NET_SendPacket(NS_SERVER, NET_MaxPayloadLength() + 1, big.data(), peerAdr));
        EXPECT_NE(std::string::npos, console.Text().find("NET_SendPacket ERROR"));
        EXPECT_FALSE(redirected.Saw("NET_SendPacket ERROR")) << redirected.Text();
    }
    EXPECT_FALSE(PeerHasDatagram(peer));
    // The longest payload of the road goes out whole in one datagram, the longest the router
    // carries.
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, NET_MaxPayloadLength(), big.data(), peerAdr));
    EXPECT_EQ(static_cast<size_t>(NB_MAX_DATAGRAM_SIZE), nbTest_PeerReceive(peer).size());
    {
        NetAssertCapture asserts;
        netadr_t to = peerAdr;
        to.localNetID = static_cast<netsrc_t>(5);
        EXPECT_FALSE(NET_SendPacket(NS_SERVER, 1, big.data(), to));
        EXPECT_FALSE(NET_SendPacket(static_cast<netsrc_t>(7), 1, big.data(), peerAdr));
        EXPECT_EQ(2, asserts.Count());
    }
    for (uint32_t index : {0u, 200u, 257u}) { // no handle, a free slot, past the table
        StdoutCapture console;
        netadr_t unknown = peerAdr;
        std::memcpy(unknown.ip, &index, sizeof(index));
        EXPECT_FALSE(NET_SendPacket(NS_SERVER, 1, big.data(), unknown));
        const std::string printed = console.Text();
        EXPECT_NE(std::string::npos, printed.find("nbSendTo ERROR: Nimbrel Error Code: -1 length 3 type 4 to "))
            << index;
        EXPECT_NE(std::string::npos, printed.find("NET_SendPacket ERROR: ")) << index;
    }
    EXPECT_FALSE(PeerHasDatagram(peer));
}

// A send the router's socket refuses names the socket's own error, not one an earlier call left.
TEST_F(WinNetTest, ASendTheSocketRefusesNamesItsError)
{
    bdTestPeer peer(m_secID, m_key);
    netadr_t peerAdr;
    ASSERT_TRUE(ConnectPeer(peer, NS_CLIENT1, &peerAdr));
    bdReference<bdAddrHandle> handle;
    ASSERT_TRUE(Router()->getAddressMap()->findAddrHandle(peer.remoteView(Router()->getLocalCommonAddr()), m_secID,
                                                          handle));
    // Port 0 is no destination: the system refuses the datagram.
    handle->setRealAddr(bdAddr(bdInAddr("127.0.0.1"), 0));
    NET_SetLastSocketError(EAGAIN);
    StdoutCapture console;
    const uint8_t payload[] = {1};
    EXPECT_FALSE(NET_SendPacket(NS_SERVER, 1, payload, peerAdr));
    const std::string printed = console.Text();
    EXPECT_NE(std::string::npos, printed.find("nbSendTo ERROR: Nimbrel Error Code: -7 length 3 type 4 to ")) << printed;
    EXPECT_NE(std::string::npos, printed.find("NET_SendPacket ERROR: WSAEINVAL type 4 to ")) << printed;
    NET_SetLastSocketError(0);
}

TEST_F(WinNetTest, HandlesOfPeersTheRouterLetGoOfAreReleased)
{
    bdTestClock clock(1000000);
    bdTestPeer peer(m_secID, m_key);
    netadr_t peerAdr;
    ASSERT_TRUE(ConnectPeer(peer, NS_CLIENT1, &peerAdr));
    const uint8_t payload[] = {1};
    nbNetPump();
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, 1, payload, peerAdr)) << "a pump keeps the handles still in use";
    EXPECT_FALSE(nbTest_PeerReceive(peer).empty());
    // The silent peer's association times out: the pump closes it and lets go of its handle.
    clock.advanceMilliseconds(121000);
    nbNetPump();
    StdoutCapture console;
    EXPECT_FALSE(NET_SendPacket(NS_SERVER, 1, payload, peerAdr));
    EXPECT_NE(std::string::npos, console.Text().find("nbSendTo ERROR: Nimbrel Error Code: -1 length 3 type 4 to "));
}

TEST_F(WinNetTest, BroadcastSocketTakesTheFirstFreePort)
{
    RegisterEngineRows();
    const dvar_t *broadcast = net_broadcast;
    const dvar_t *broadcastPort =
        Dvar_RegisterInt("net_broadcast_port", 4976, 0, 65535, DVAR_LATCH, "Broadcast Network port");
    uint16_t base = 4976;
    if (!PortsFree(base, 5)) {
        for (base = 30000; base < 60000 && !PortsFree(base, 5); base += 10) {
        }
    }
    NetProtoTest_SetDvar(broadcastPort, base);
    NET_Config(false);
    {
        TestSocket taken[] = {TestSocket(base), TestSocket(base + 1), TestSocket(base + 2), TestSocket(base + 3)};
        for (const TestSocket &socket : taken)
            ASSERT_TRUE(socket.Bound());
        NetPrintCapture prints;
        NetProtoTest_SetDvar(broadcast, 1);
        NET_Config(true);
        EXPECT_NE(0, ip_socket);
        EXPECT_EQ(base + 4, Dvar_GetInt(Dvar_FindByName("net_port")));
        EXPECT_EQ(5, prints.Count("Opening IP socket: localhost:"));
        EXPECT_EQ(4, prints.Count("WARNING: UDP_OpenSocket: bind: WSAEADDRINUSE"));
        EXPECT_TRUE(prints.Saw("IP: 127.0.0.1\n"));
    }

    // No change: nothing is reopened.
    const int socketBefore = ip_socket;
    {
        NetPrintCapture prints;
        NET_Config(true);
        EXPECT_EQ(socketBefore, ip_socket);
        EXPECT_FALSE(prints.Saw("Opening IP socket"));
    }

    // A broadcast leaves through the raw socket.
    TestSocket listener(0, htonl(INADDR_ANY));
    netadr_t to = {};
    to.type = NA_BROADCAST;
    to.port = htons(listener.Port());
    const uint8_t payload[] = {0x42};
    EXPECT_TRUE(NET_SendPacket(NS_SERVER, 1, payload, to));

    // Disabling UDP closes the socket and opens none.
    const dvar_t *noUdp = Dvar_FindByName("net_noudp");
    NetProtoTest_SetDvar(noUdp, 1);
    NET_Config(true);
    EXPECT_EQ(0, ip_socket);
    {
        StdoutCapture console;
        EXPECT_FALSE(NET_SendPacket(NS_SERVER, 1, payload, to));
        EXPECT_NE(std::string::npos, console.Text().find("NET_SendPacket ERROR: "));
    }
    NetProtoTest_SetDvar(noUdp, 0);
    NetProtoTest_SetDvar(broadcast, 0);
    NET_Config(true);
    EXPECT_EQ(0, ip_socket); // the PC road has no raw socket without broadcasts
    NetProtoTest_SetDvar(m_netPort, 4976);
}

TEST_F(WinNetTest, ShimRoadFramesWithTheShimHeader)
{
    NetClientPlatform xenon(CLIENT_PLATFORM_XENON);
    TestSocket shim;
    TestSocket stranger;
    uint16_t ownPort = 0;
    {
        TestSocket probe(0, htonl(INADDR_ANY));
        ownPort = probe.Port();
    }
    NET_Config(false);
    const dvar_t *shimAddr = Dvar_RegisterString("shim_addr", "", DVAR_NOFLAG, "");
    const dvar_t *shimPort = Dvar_RegisterInt("shim_port", 0, 0, 65535, DVAR_NOFLAG, "");
    Dvar_SetString(shimAddr, "127.0.0.1");
    NetProtoTest_SetDvar(shimPort, shim.Port());
    NetProtoTest_SetDvar(m_netPort, ownPort);
    {
        // The broadcast port's default follows the platform, so its second registration differs.
        NetAssertCapture asserts;
        NET_Config(true);
    }
    ASSERT_NE(0, ip_socket);

    netadr_t to = {};
    to.type = NA_IP;
    const uint8_t peerIp[] = {10, 1, 2, 3};
    std::memcpy(to.ip, peerIp, 4);
    to.port = htons(28960);
    to.localNetID = NS_CLIENT1;
    const uint8_t payload[] = {0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, 3, payload, to));
    const Bytes got = shim.Receive();
    // Address and port as big-endian client values, the length raw, the own port, ids, payload.
    const Bytes expected = {3, 2, 1, 10, 0x20, 0x71, 6, 0, static_cast<uint8_t>(ownPort >> 8),
                            static_cast<uint8_t>(ownPort & 0xFF), 0x04, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(expected, got);
    // The longest payload of this road fills one datagram with the shim's header; one byte more
    // does not go out.
    const Bytes longest(NET_MaxPayloadLength() + 1, 0x5A);
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, NET_MaxPayloadLength(), longest.data(), to));
    EXPECT_EQ(static_cast<size_t>(MAX_PACKETLEN), shim.Receive().size());
    {
        StdoutCapture console;
        EXPECT_FALSE(NET_SendPacket(NS_SERVER, static_cast<int>(longest.size()), longest.data(), to));
        EXPECT_NE(std::string::npos, console.Text().find("NET_SendPacket ERROR: WSAEMSGSIZE"));
    }

    uint8_t buffer[2048];
    msg_t msg;
    netadr_t from;
    std::memset(&from, 0xA5, sizeof(from)); // what an earlier packet or the stack left there
    shim.SendTo(ownPort, {10, 1, 2, 3, 0x71, 0x20, 5, 0, 0x12, 0x34, 0x40, 1, 2});
    ASSERT_TRUE(WaitReadable(ip_socket));
    // The idle frame wait watches the server's socket: a waiting datagram ends it.
    EXPECT_TRUE(NET_Sleep(1000));
    MSG_Init(&msg, buffer, sizeof(buffer));
    ASSERT_TRUE(NET_ReceiveDatagram(&from, &msg));
    netadr_t expectedFrom;
    std::memset(&expectedFrom, 0, sizeof(expectedFrom));
    std::memcpy(expectedFrom.ip, peerIp, 4);
    expectedFrom.port = htons(28960);
    expectedFrom.type = NA_IP;
    expectedFrom.localNetID = NS_CLIENT1;
    expectedFrom.addrHandleIndex = 0x1234;
    // Every byte is the packet's, padding included.
    EXPECT_EQ(0, std::memcmp(&from, &expectedFrom, sizeof(from)));
    EXPECT_EQ(NS_SERVER, msg.targetLocalNet);
    EXPECT_EQ(NS_CLIENT1, from.localNetID);
    EXPECT_EQ((Bytes{1, 2}), Bytes(msg.data, msg.data + msg.cursize)); // no checksum on this road

    {
        NetPrintCapture prints;
        stranger.SendTo(ownPort, {10, 1, 2, 3, 0x71, 0x20, 5, 0, 0x12, 0x34, 0x40, 1, 2});
        ASSERT_TRUE(WaitReadable(ip_socket));
        MSG_Init(&msg, buffer, sizeof(buffer));
        EXPECT_FALSE(NET_ReceiveDatagram(&from, &msg));
        EXPECT_TRUE(prints.Saw("Only expecting packets from shim adr 127.0.0.1:" + std::to_string(shim.Port())));
    }
    NET_Config(false);
}

TEST_F(WinNetTest, FullHandleTableHandsTheLeastRecentlyHeardHandleToANewPeer)
{
    NetTestClock clock(1000);
    const dvar_t *developer = EngineEnv_SetInt("developer", 1);
    // One peer under 257 sessions: each session is a handle of its own.
    TestSocket peer;
    bdArray<bdAddr> peerAddrs;
    peerAddrs.pushBack(bdAddr(bdInAddr("127.0.0.1"), peer.Port()));
    bdReference<bdCommonAddr> peerAddr(new bdCommonAddr(peerAddrs, bdAddr(), BD_NAT_OPEN));
    XNADDR xnaddr;
    peerAddr->serialize(xnaddr.addrBuff);
    const auto handleOf = [&](int session) {
        XNKID id = {};
        id.ab[0] = static_cast<uint8_t>(session);
        id.ab[1] = static_cast<uint8_t>(session >> 8);
        netadr_t adr;
        EXPECT_TRUE(nbXNAddrToNetAdr(&xnaddr, id, &adr));
        return HandleIndex(adr);
    };
    std::vector<uint32_t> handles;
    for (int i = 0; i < 256; ++i) {
        handles.push_back(handleOf(i));
        ASSERT_EQ(static_cast<uint32_t>(i + 1), handles.back());
        clock.Advance(1);
    }
    // The same endpoint keeps its handle, and being named makes it the most recent.
    EXPECT_EQ(handles[0], handleOf(0));

    // Peers heard from a moment ago still give way: new peers are never locked out.
    uint32_t reused;
    {
        NetPrintCapture prints;
        reused = handleOf(256);
        EXPECT_TRUE(prints.Saw("all 256 address handles in use")) << prints.Text();
    }
    EXPECT_EQ(handles[1], reused);
    // The peer that lost its handle gets the next least recently heard one when it is named again.
    EXPECT_EQ(handles[2], handleOf(1));
    EXPECT_EQ(reused, handleOf(256));
    NetProtoTest_SetDvar(developer, 0);
}

// Another thread, or the quit signal, wakes the main thread's frame wait through its own
// descriptor: the wake ends one wait and is used up by it.
TEST(WinNetFrameWait, AMainThreadWakeEndsOneWaitAndIsUsedUp)
{
    auto readable = [] {
        pollfd fd = {Sys_MainWakeFd(), POLLIN, 0};
        return poll(&fd, 1, 0) == 1;
    };
    ASSERT_GE(Sys_MainWakeFd(), 0);
    Sys_DrainMainWakeFd();
    EXPECT_FALSE(readable());
    Sys_WakeMainThread();
    Sys_WakeMainThread();
    EXPECT_TRUE(readable());
    EXPECT_TRUE(NET_Sleep(10000));
    EXPECT_FALSE(readable()) << "both wakes are used up by the one wait";
}

// A line typed after a wait saw the console quiet is neither lost nor left waiting: the next
// read gives it, or the next wait ends at once and the read after it gives it.
TEST(WinNetFrameWait, ALineTypedAfterAQuietWaitIsReadByTheNextFrame)
{
    EXPECT_EXIT(
        {
            int fds[2];
            if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0)
                std::_Exit(2);
            Sys_CreateConsole(nullptr);
            Sys_DrainMainWakeFd();
            NET_Sleep(0);
            bool ok = Sys_ConsoleInput() == nullptr;
            NET_Sleep(0);
            const char typed[] = "status\n";
            ok &= write(fds[1], typed, sizeof(typed) - 1) == static_cast<ssize_t>(sizeof(typed) - 1);
            const char *lines = Sys_ConsoleInput();
            if (!lines) {
                ok &= NET_Sleep(10000);
                lines = Sys_ConsoleInput();
            }
            ok &= lines && std::strcmp(lines, "status\n") == 0;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WinNetErrors, ErrorNamesOfTheSocketLibrary)
{
    const std::pair<int, const char *> cases[] = {
        {EAGAIN, "WSAEWOULDBLOCK"},     {ECONNRESET, "WSAECONNRESET"}, {EINTR, "WSAEINTR"},
        {EADDRINUSE, "WSAEADDRINUSE"}, {EBADF, "WSAEBADF"},           {EMSGSIZE, "WSAEMSGSIZE"},
        {0, "NO ERROR"},               {EPERM, "NO ERROR"},
    };
    for (const auto &c : cases) {
        NET_SetLastSocketError(c.first);
        EXPECT_STREQ(c.second, NET_ErrorString()) << c.first;
    }
}

namespace {
class WinNetSocketPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        RegisterEngineRows();
        m_enabled = cl_socketpool_enabled;
        m_size = cl_socketpool_size;
        NetProtoTest_SetDvar(m_enabled, 1);
        NetProtoTest_SetDvar(m_size, 3);
        for (netSocketPoolEntry_t &entry : g_socketPool)
            entry = {0, -1, true};
        g_socketPoolTimeout = 0;
    }
    void TearDown() override
    {
        NetProtoTest_SetDvar(m_enabled, 0);
        NetProtoTest_SetDvar(m_size, 10);
        for (netSocketPoolEntry_t &entry : g_socketPool)
            entry = {0, -1, true};
        g_socketPoolTimeout = 0;
    }

    const dvar_t *m_enabled = nullptr;
    const dvar_t *m_size = nullptr;
};
} // namespace

TEST_F(WinNetSocketPoolTest, EachPoolSocketYieldsOneReply)
{
    NetTestClock clock(10000);
    TestSocket query0;
    TestSocket query1;
    TestSocket server;
    g_socketPool[0] = {10000, query0.Fd(), false};
    g_socketPool[1] = {10000, query1.Fd(), false};
    server.SendTo(query1.Port(), {'i', 'n', 'f', 'o'});
    ASSERT_TRUE(WaitReadable(query1.Fd()));
    uint8_t buffer[256];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    netadr_t from = {};
    clock.Set(10500);
    ASSERT_TRUE(NET_GetPacket(&from, &msg));
    EXPECT_EQ(4, msg.cursize);
    EXPECT_EQ(NA_IP, from.type);
    EXPECT_EQ(htons(server.Port()), from.port);
    EXPECT_TRUE(g_socketPool[1].done);
    EXPECT_EQ(10500, g_socketPoolLastReplyTime);
    EXPECT_FALSE(NET_GetPacket(&from, &msg));

    // A failing pool socket is reported and the next one tried.
    g_socketPool[2] = {10000, -1, false};
    NetPrintCapture prints;
    EXPECT_FALSE(NET_GetPacket(&from, &msg));
    EXPECT_TRUE(prints.Saw("NET_GetPacket: WSAEBADF"));
}

TEST_F(WinNetSocketPoolTest, WaitingEntriesTimeOutAndThePoolRests)
{
    NetTestClock clock(100000);
    g_socketPoolLastReplyTime = 99000;
    g_socketPool[0] = {97000, -1, false}; // 3 s waiting
    g_socketPool[1] = {99500, -1, false};
    g_socketPool[4] = {0, -1, false}; // beyond the pool size
    {
        NetPrintCapture prints;
        NET_CheckSocketPoolTimeouts();
        EXPECT_TRUE(prints.Saw("SOCKETPOOL: Timing out socket 0\n"));
        EXPECT_TRUE(g_socketPool[0].done);
        EXPECT_FALSE(g_socketPool[1].done);
        EXPECT_FALSE(g_socketPool[4].done);
        EXPECT_EQ(0, g_socketPoolTimeout);
    }
    // No reply for more than 5 s: every entry is done and the pool rests for 20 s.
    clock.Set(104600);
    NET_CheckSocketPoolTimeouts();
    EXPECT_TRUE(g_socketPool[1].done);
    EXPECT_TRUE(g_socketPool[4].done);
    EXPECT_EQ(104600, g_socketPoolTimeout);
    clock.Set(124600);
    NET_CheckSocketPoolTimeouts();
    EXPECT_EQ(104600, g_socketPoolTimeout);
    clock.Set(124601);
    NetPrintCapture prints;
    NET_CheckSocketPoolTimeouts();
    EXPECT_TRUE(prints.Saw("SOCKETPOOL: Clearing timeout\n"));
    EXPECT_EQ(0, g_socketPoolTimeout);
}
