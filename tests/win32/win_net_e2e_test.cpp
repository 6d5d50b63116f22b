// End to end: the built server on a free loopback port takes datagrams from this test, reads
// their headers and sends nothing back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/bd_peer_packets.h"
#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

int LoopbackSocket(uint32_t address = htonl(INADDR_LOOPBACK))
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
    return fd;
}

uint16_t LocalPort(int fd)
{
    sockaddr_in sa = {};
    socklen_t length = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length);
    return ntohs(sa.sin_port);
}

uint16_t FreeUdpPort()
{
    const int fd = LoopbackSocket(htonl(INADDR_ANY));
    const uint16_t port = LocalPort(fd);
    close(fd);
    return port;
}

void SendTo(int fd, uint16_t port, const std::vector<uint8_t> &bytes)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
}

bool NothingWaiting(int fd)
{
    pollfd pfd = {fd, POLLIN, 0};
    return poll(&pfd, 1, 0) == 0;
}

// The next datagram; empty when none came in time.
std::vector<uint8_t> ReceiveFrom(int fd)
{
    pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, E2E_REPLY_TIMEOUT_MS) != 1)
        return {};
    uint8_t buffer[2048];
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    return got > 0 ? std::vector<uint8_t>(buffer, buffer + got) : std::vector<uint8_t>();
}

} // namespace

// The server serves console clients behind a relay: this test is the relay (the shim), so the
// datagrams reach the server's raw socket without the online library's peer stack.
TEST(WinNetEndToEnd, ServerReadsDatagramsFromItsShimAndAnswersNothing)
{
    TempFolder folder("vrn_net_e2e");
    ASSERT_FALSE(folder.Path().empty());
    const int shim = LoopbackSocket();
    const int stranger = LoopbackSocket();
    const uint16_t port = FreeUdpPort();
    const std::string shimText = "127.0.0.1:" + std::to_string(LocalPort(shim));
    ServerProcess server(VRN_SERVER_EXE,
                         {"license:KEY", "env:dev", "clientPlatform:xenon", "serverid:e2enet", "+set", "net_port",
                          std::to_string(port), "+set", "shim_addr", "127.0.0.1", "+set", "shim_port",
                          std::to_string(LocalPort(shim))},
                         folder.Path());
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("Opening IP socket: localhost:" + std::to_string(port)));

    // Only the shim may send.
    SendTo(stranger, port, {10, 0, 0, 1, 0x71, 0x20, 4, 0, 0, 1, 0x40, 1});
    EXPECT_TRUE(server.WaitFor("Only expecting packets from shim adr " + shimText, E2E_STEP_TIMEOUT_MS)) << server.Output();
    // Shim header (peer 10.0.0.1:28960), handle field, a bad sender id, one payload byte.
    SendTo(shim, port, {10, 0, 0, 1, 0x71, 0x20, 4, 0, 0, 1, 0x05, 1});
    EXPECT_TRUE(server.WaitFor("Bad localNetID 5. From: 10.0.0.1\n", E2E_STEP_TIMEOUT_MS)) << server.Output();
    // A well-formed datagram for the server is taken and dropped without an answer.
    SendTo(shim, port, {10, 0, 0, 1, 0x71, 0x20, 5, 0, 0, 1, 0x40, 0xFF, 'x'});
    SendTo(shim, port, {10, 0, 0, 1, 0x71, 0x20, 4, 0, 0, 1, 0x50, 1});
    EXPECT_TRUE(server.WaitFor("Bad remoteTargetClient 5. From 10.0.0.1\n", E2E_STEP_TIMEOUT_MS)) << server.Output();

    EXPECT_TRUE(NothingWaiting(shim));
    EXPECT_TRUE(NothingWaiting(stranger));
    close(shim);
    close(stranger);

    ASSERT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}

// Without a shim the game's datagrams travel through the peer stack's router, which the
// online layer starts after the socket layer and which speaks only to peers of a secured
// association: it answers a handshake on the game port, refuses a session it holds no key for,
// and lets no unsecured datagram through to the game.
TEST(WinNetEndToEnd, PcServerSecuresThePeerStacksRouter)
{
    TempFolder folder("vrn_net_e2e_pc");
    ASSERT_FALSE(folder.Path().empty());
    const int peer = LoopbackSocket();
    const uint16_t port = FreeUdpPort();
    ServerProcess server(VRN_SERVER_PC_EXE,
                         {"license:KEY", "env:dev", "clientPlatform:pc", "serverid:e2enetpc", "+set", "net_port",
                          std::to_string(port)},
                         folder.Path());
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    // The router's socket is bound on the game port.
    const std::string output = server.Output();
    const size_t binding = output.find("Binding to ");
    ASSERT_NE(std::string::npos, binding) << output;
    EXPECT_EQ(output.find('\n', binding), output.find(":" + std::to_string(port) + "\n", binding) + 1 +
                                              std::to_string(port).size())
        << output;

    // Data framed without an association is dropped before the game sees it.
    SendTo(peer, port, {6, 2, 0x57, 0x04, 0x05, 1, 0xFE, 0xFF});

    // An Init is answered with a signed cookie for our tag and our endpoint.
    bdSecurityID session;
    for (uint8_t i = 0; i < 8; ++i)
        session.ab[i] = static_cast<uint8_t>(0xA0 + i);
    SendTo(peer, port, bdTestPacket::Init(0x1234, session));
    const std::vector<uint8_t> initAck = ReceiveFrom(peer);
    bdTestInitAck cookie;
    ASSERT_TRUE(bdTestPacket::ReadInitAck(initAck, cookie)) << initAck.size();
    EXPECT_EQ(0x1234, cookie.vtag);
    EXPECT_EQ(0x1234, cookie.peerTag);
    EXPECT_EQ(cookie.localTag, cookie.localTagCopy);
    EXPECT_EQ(LocalPort(peer), cookie.peerAddr.getPort());
    EXPECT_EQ(0, std::memcmp(session.ab, cookie.secID.ab, 8));
    EXPECT_EQ(std::string::npos, server.Output().find("Bad localNetID")) << server.Output();

    // Echoing the cookie for a session the server has no key of gets the bad-session error.
    uint8_t commonAddr[37] = {};
    uint8_t publicKey[100] = {};
    SendTo(peer, port, bdTestPacket::CookieEcho(cookie.localTag, initAck, commonAddr, session, publicKey));
    const std::vector<uint8_t> error = ReceiveFrom(peer);
    ASSERT_EQ(15u, error.size());
    EXPECT_EQ(bdTestPacket::Error(0x1234, 0, session), error);
    EXPECT_TRUE(NothingWaiting(peer));
    close(peer);

    ASSERT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}
