/*
 * Exercises UDP sockets, their error codes and host lookup against the real loopback interface.
 * Sockets are bound to ports picked at run time, and a port of 0 from the helper means the setup
 * failed. Receives do not wait: an empty queue shows up as BD_NET_WOULD_BLOCK, which the tests use
 * to prove that a datagram or report was taken exactly once. Failures are checked in up to three
 * places: the return code, the log and the thread's last socket error.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Nimbrel/bdCore/bdSocket.h"
#include "support/bd_test_support.h"
#include "win32/win_net.h"

namespace {
class bdSocketTest : public bdLibraryTest {
protected:
    bdLogCapture m_log;
};

std::string Text(const bdAddr &addr)
{
    char text[32];
    addr.toString(text, sizeof(text));
    return text;
}
} // namespace

TEST_F(bdSocketTest, UnreachablePeerIsNamedByTheReset)
{
    bdSocket a;
    bdSocket b;
    const uint16_t portA = bdTest_BindLoopback(a);
    const uint16_t portB = bdTest_BindLoopback(b);
    ASSERT_NE(0, portA);
    ASSERT_NE(0, portB);
    const bdAddr closed(bdInAddr("127.0.0.1"), bdTest_FreeUdpPort());
    const char data[] = "ping";
    // UDP reports success once the datagram is handed over; that nobody listens on the port is
    // learned later, from the report that comes back.
    ASSERT_EQ(4, a.sendTo(closed, data, 4));
    // The unreachable report of the first datagram does not fail a send to a live peer.
    ASSERT_EQ(4, a.sendTo(bdAddr(bdInAddr("127.0.0.1"), portB), data, 4));

    char buffer[16];
    bdAddr from;
    EXPECT_EQ(BD_NET_CONNECTION_RESET, a.receiveFrom(from, buffer, sizeof(buffer)));
    // On a reset, from names the peer that could not be reached, not a sender of data. This lets a
    // caller with many peers on one socket tell which one is gone.
    EXPECT_EQ(Text(closed), Text(from));
    EXPECT_TRUE(m_log.contains("recv: Received connection reset : "));
    EXPECT_EQ(BD_NET_WOULD_BLOCK, a.receiveFrom(from, buffer, sizeof(buffer)));
    // The report is delivered once, and a receive with nothing to give clears from, so the closed
    // peer's address does not linger.
    EXPECT_FALSE(from.getAddress().isValid());

    ASSERT_EQ(4, b.receiveFrom(from, buffer, sizeof(buffer)));
    EXPECT_EQ("127.0.0.1:" + std::to_string(portA), Text(from));
    EXPECT_EQ(0, std::memcmp(data, buffer, 4));
}

TEST_F(bdSocketTest, DatagramLongerThanTheBufferIsConsumed)
{
    bdSocket a;
    bdSocket b;
    const uint16_t portB = bdTest_BindLoopback(b);
    ASSERT_TRUE(a.create(false, true, true));
    // Port 0 leaves the choice to the system; the sender's port does not matter here.
    ASSERT_EQ(BD_NET_SUCCESS, a.bind(static_cast<uint16_t>(0)));
    const char data[10] = "012345678";
    ASSERT_EQ(10, a.sendTo(bdAddr(bdInAddr("127.0.0.1"), portB), data, sizeof(data)));
    char small[4];
    bdAddr from;
    // The 10 bytes do not fit in 4. The remainder is thrown away with the datagram, so the next
    // receive finds an empty queue and not the last 6 bytes.
    EXPECT_EQ(BD_NET_MSG_SIZE, b.receiveFrom(from, small, sizeof(small)));
    EXPECT_EQ(BD_NET_WOULD_BLOCK, b.receiveFrom(from, small, sizeof(small)));
}

TEST_F(bdSocketTest, CreateBindAndClose)
{
    bdSocket a;
    const uint16_t port = bdTest_BindLoopback(a);
    ASSERT_NE(0, port);
    EXPECT_FALSE(a.create(false, true, true));
    EXPECT_EQ(1, m_log.count("bdSocket::create(), already created."));
    // The first socket is still open.
    EXPECT_EQ(3, a.sendTo(bdAddr(bdInAddr("127.0.0.1"), port), "abc", 3));

    // A failed bind closes its socket: nothing is closed twice later.
    bdSocket taken;
    ASSERT_TRUE(taken.create(false, true, true));
    EXPECT_EQ(BD_NET_ADDRESS_IN_USE, taken.bind(bdAddr(bdInAddr("127.0.0.1"), port)));
    EXPECT_TRUE(m_log.contains("Call to bind() failed, WSAGetLastError: "));
    // The handle is already invalid after the failed bind, and close() still returns true because
    // there is nothing left to close.
    EXPECT_EQ(BD_NET_INVALID_HANDLE, taken.sendTo(bdAddr(bdInAddr("127.0.0.1"), port), "abc", 3));
    EXPECT_TRUE(taken.close());

    bdSocket never;
    char buffer[4];
    bdAddr from;
    EXPECT_EQ(BD_NET_INVALID_HANDLE, never.bind(static_cast<uint16_t>(0)));
    EXPECT_EQ(BD_NET_INVALID_HANDLE, never.receiveFrom(from, buffer, sizeof(buffer)));
    EXPECT_TRUE(never.close());
    EXPECT_TRUE(a.close());
    EXPECT_TRUE(a.close());
}

// Each failed call leaves its own error as the thread's last socket error, whatever an earlier
// call left there.
TEST_F(bdSocketTest, FailedCallsLeaveTheirErrorAsTheLastSocketError)
{
    bdSocket a;
    const uint16_t port = bdTest_BindLoopback(a);
    ASSERT_NE(0, port);
    char buffer[4];
    bdAddr from;
    // Plants an unrelated error first, so the check below fails if the receive leaves the old
    // value standing.
    NET_SetLastSocketError(EACCES);
    EXPECT_EQ(BD_NET_WOULD_BLOCK, a.receiveFrom(from, buffer, sizeof(buffer)));
    EXPECT_EQ(WSAEWOULDBLOCK, NET_GetLastSocketError());
    // Port 0 is no valid destination, so the system itself rejects the send.
    EXPECT_EQ(BD_NET_ADDRESS_INVALID, a.sendTo(bdAddr(bdInAddr("127.0.0.1"), 0), "abc", 3));
    EXPECT_STREQ("WSAEINVAL", NET_ErrorString());
    bdSocket taken;
    ASSERT_TRUE(taken.create(false, true, true));
    EXPECT_EQ(BD_NET_ADDRESS_IN_USE, taken.bind(bdAddr(bdInAddr("127.0.0.1"), port)));
    EXPECT_EQ(WSAEADDRINUSE, NET_GetLastSocketError());
    EXPECT_EQ(1, m_log.count("Call to bind() failed, WSAGetLastError: 10048"));
    // A call that fails without reaching the system (no socket) leaves the error as it was.
    EXPECT_EQ(BD_NET_INVALID_HANDLE, taken.sendTo(bdAddr(bdInAddr("127.0.0.1"), port), "abc", 3));
    EXPECT_EQ(WSAEADDRINUSE, NET_GetLastSocketError());
    // Clears the thread's error so that later tests on this thread do not inherit it.
    NET_SetLastSocketError(0);
}

TEST(bdPlatformSocketTest, HostNamesAndDottedQuads)
{
    struct Case {
        const char *host;
        int count;
        const char *first;
    };
    const Case cases[] = {
        {"255.255.255.255", 1, "255.255.255.255"},
        {"127.0.0.1", 1, "127.0.0.1"},
        {"1.2.3.256", 0, nullptr},
        {"", 0, nullptr},
        {"localhost", 1, "127.0.0.1"},
    };
    for (const Case &c : cases) {
        bdInAddr found[4];
        const int count = bdPlatformSocket::getHostByName(c.host, found, 4);
        // The expected count is a minimum, as a name may have several addresses; for a count of 0
        // the check below makes it exact.
        EXPECT_LE(c.count, count) << c.host;
        if (c.count == 0) {
            EXPECT_EQ(0, count) << c.host;
            continue;
        }
        char text[16];
        found[0].toString(text, sizeof(text));
        EXPECT_STREQ(c.first, text) << c.host;
    }
    bdLogCapture log;
    bdInAddr found[1];
    // The .invalid domain is reserved and never resolves.
    EXPECT_EQ(0, bdPlatformSocket::getHostByName("no-such-host.invalid", found, 1));
    EXPECT_TRUE(log.contains("gethostbyname: Error : "));
}
