/*
 * Runs the TCP client socket against a small listener made from plain system calls, so its peer
 * does not depend on the code under test. One test follows a connection from connect to orderly
 * close. The other tells apart the states in which sending fails: still connecting, refused, and
 * no socket at all.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Nimbrel/bdCore/bdStreamSocket.h"
#include "support/bd_test_support.h"

namespace {
// A TCP listener on a loopback port.
class Listener {
public:
    // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
    // reads it back. If a step fails, m_port stays 0, which the tests check before going on.
    explicit Listener(int backlog)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa;
        std::memset(&sa, 0, sizeof(sa));
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(sa);
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0 && listen(m_fd, backlog) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &length) == 0)
            m_port = ntohs(sa.sin_port);
    }
    ~Listener() { close(m_fd); }
    // A copy would close the same descriptor a second time.
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bdAddr Addr() const { return bdAddr(bdInAddr("127.0.0.1"), m_port); }
    // Waits for a connection and returns its descriptor, which the caller must close.
    int Accept() const { return accept(m_fd, nullptr, nullptr); }
    uint16_t Port() const { return m_port; }

private:
    int m_fd;
    uint16_t m_port = 0;
};
} // namespace

TEST(bdStreamSocketTest, ConnectSendReceiveAndOrderlyClose)
{
    Listener listener(4);
    ASSERT_NE(0, listener.Port());
    bdStreamSocket client;
    ASSERT_TRUE(client.create(true));
    // Connect succeeds before Accept() is called because the system completes the handshake and
    // queues the connection, so one thread can play both ends.
    ASSERT_EQ(BD_NET_SUCCESS, client.connect(listener.Addr()));
    const int server = listener.Accept();
    ASSERT_GE(server, 0);
    int32_t status = 0;
    EXPECT_TRUE(client.checkStatus(status));
    EXPECT_EQ(BD_NET_SUCCESS, status);
    EXPECT_TRUE(client.isWritable());
    bdInAddr local;
    ASSERT_TRUE(client.getLocalAddress(local));
    EXPECT_EQ(bdInAddr("127.0.0.1"), local);

    ASSERT_EQ(5, client.send("hello", 5));
    char buffer[8] = {};
    ASSERT_EQ(5, recv(server, buffer, sizeof(buffer), 0));
    ASSERT_EQ(2, send(server, "ok", 2, 0));
    ASSERT_EQ(2, client.receive(buffer, sizeof(buffer)));
    EXPECT_EQ(0, std::memcmp("ok", buffer, 2));
    close(server);
    // Zero means the peer has closed and no data is left; it is not an error code.
    EXPECT_EQ(0, client.receive(buffer, sizeof(buffer)));
    EXPECT_TRUE(client.close());
    EXPECT_EQ(BD_NET_INVALID_HANDLE, client.send("x", 1));
}

TEST(bdStreamSocketTest, SendBeforeAndAfterAFailedConnect)
{
    // With a backlog of 0 the listener's queue is full after one connection: the next connect
    // stays under way.
    Listener listener(0);
    ASSERT_NE(0, listener.Port());
    bdStreamSocket first;
    ASSERT_TRUE(first.create(true));
    ASSERT_EQ(BD_NET_SUCCESS, first.connect(listener.Addr()));
    bdStreamSocket pending;
    ASSERT_TRUE(pending.create(false));
    EXPECT_EQ(BD_NET_WOULD_BLOCK, pending.connect(listener.Addr()));
    EXPECT_EQ(BD_NET_NOT_CONNECTED, pending.send("x", 1));
    int32_t status = 0;
    // False with a status of BD_NET_SUCCESS means the attempt is still under way, so a caller must
    // look at both before giving up.
    EXPECT_FALSE(pending.checkStatus(status));
    EXPECT_EQ(BD_NET_SUCCESS, status);

    // Nobody listens on the port any more: the attempt fails and the socket is gone.
    const bdAddr closed(bdInAddr("127.0.0.1"), bdTest_FreeUdpPort());
    bdStreamSocket refused;
    ASSERT_TRUE(refused.create(true));
    EXPECT_EQ(BD_NET_ERROR, refused.connect(closed));
    // After a refused connect, send reports a reset, whereas a socket that was closed or never
    // created gives BD_NET_INVALID_HANDLE.
    EXPECT_EQ(BD_NET_CONNECTION_RESET, refused.send("x", 1));

    bdStreamSocket never;
    EXPECT_TRUE(never.close());
    EXPECT_EQ(BD_NET_INVALID_HANDLE, never.receive(&status, sizeof(status)));
}
