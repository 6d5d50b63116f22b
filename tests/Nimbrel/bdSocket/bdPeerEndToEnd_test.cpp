#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>

#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
class RecordingProbeListener : public bdQoSProbeListener {
public:
    void onQoSProbeSuccess(const bdQoSProbeInfo &info) override
    {
        ++successes;
        data.assign(info.m_data, info.m_data + info.m_dataSize);
    }
    void onQoSProbeFail(bdReference<bdCommonAddr>) override { ++failures; }
    int successes = 0;
    int failures = 0;
    bdTestBytes data;
};

class bdPeerEndToEndTest : public bdLibraryTest {
protected:
    void TearDown() override
    {
        bdTest_ClearNATTravSuccessCache();
        bdLibraryTest::TearDown();
    }

    // The texts a key could take in a log line: plain hex and the library's grouped hex.
    static std::vector<std::string> KeyTexts(const uint8_t *bytes, uint32_t count)
    {
        char grouped[64];
        bdBytesToHexString(bytes, count, grouped, sizeof(grouped));
        return {bdTest_Hex(bytes, count), grouped, std::string(reinterpret_cast<const char *>(bytes), 4)};
    }

    bdLogCapture m_log;
    const bdSecurityID m_secID = bdTest_SecurityID(0x11);
    const bdSecurityKey m_key = bdTest_SecurityKey(9);
};
} // namespace

// Two routers on loopback sockets sharing one session key: A reaches B by its handle through NAT
// traversal and the handshake, application data travels both ways whole, and A's QoS probe
// fetches the data B publishes.
TEST_F(bdPeerEndToEndTest, TwoRoutersSharingASessionKeyTalk)
{
    bdTestPeer a(m_secID, m_key);
    bdTestPeer b(m_secID, m_key);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    bdReference<bdAddrHandle> toB;
    ASSERT_TRUE(a.router().getAddressMap()->registerAddr(b.remoteView(a.commonAddr()), m_secID, toB));
    ASSERT_TRUE(a.router().connect(toB));

    // Stage 1 of the traversal reaches B first.
    ASSERT_TRUE(bdTest_WaitReadable({&b.socket()}));
    uint8_t first;
    ASSERT_EQ(1, recv(b.socket().getHandle(), &first, 1, MSG_PEEK));
    EXPECT_EQ(13, first);
    const bdReference<bdAddrHandle> toA = b.handleFor(a.remoteView(b.commonAddr()), m_secID);
    ASSERT_TRUE(bdTest_RunUntil({&a, &b}, [&] {
        return a.router().getStatus(toB) == BD_SOCKET_CONNECTED && b.router().getStatus(toA) == BD_SOCKET_CONNECTED;
    }));
    EXPECT_TRUE(m_log.contains("DTLS established."));
    EXPECT_EQ(1, m_log.count("handled cookie ack. DTLS established."));

    // 100 bytes each way, whole, with the sender's handle.
    bdTestBytes bytes(98);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 3 + 1);
    const bdTestBytes plaintext = bdTestPacket::Plaintext(40, bytes);
    ASSERT_EQ(100u, plaintext.size());
    ASSERT_LT(0, a.send(toB, plaintext));
    ASSERT_TRUE(bdTest_WaitReadable({&b.socket()}));
    uint8_t wire[bdSocketRouter::MAX_DATAGRAM_SIZE];
    const ssize_t wireLength = recv(b.socket().getHandle(), wire, sizeof(wire), MSG_PEEK);
    ASSERT_EQ(16 + 40 + 58, wireLength);
    EXPECT_EQ(6, wire[0]);
    bdReference<bdAddrHandle> from;
    bdTestBytes received;
    ASSERT_TRUE(b.receive(from, received));
    EXPECT_EQ(plaintext, received);
    EXPECT_TRUE(from == toA);
    ASSERT_LT(0, b.send(toA, plaintext));
    ASSERT_TRUE(bdTest_WaitReadable({&a.socket()}));
    ASSERT_TRUE(a.receive(from, received));
    EXPECT_EQ(plaintext, received);
    EXPECT_TRUE(from == toB);

    // A probes B, which publishes its lobby data.
    const bdTestBytes published = {'l', 'o', 'b', 'b', 'y', ' ', '7'};
    ASSERT_TRUE(b.router().getQoSProbe()->listen(m_secID, published.data(), static_cast<uint32_t>(published.size())));
    RecordingProbeListener listener;
    ASSERT_TRUE(a.router().getQoSProbe()->probe(b.remoteView(a.commonAddr()), m_secID, m_key, &listener));
    ASSERT_TRUE(bdTest_RunUntil({&a, &b}, [&] { return listener.successes + listener.failures > 0; }));
    EXPECT_EQ(1, listener.successes);
    EXPECT_EQ(published, listener.data);

    // No log line holds the session key or the shared key (whose first 8 bytes are each Data
    // packet's key check).
    std::vector<std::string> secrets = KeyTexts(m_key.ab, 8);
    for (const std::string &text : KeyTexts(wire + 6, 8))
        secrets.push_back(text);
    ASSERT_FALSE(m_log.messages().empty());
    for (const bdLoggedMessage &message : m_log.messages()) {
        for (const std::string &secret : secrets)
            EXPECT_EQ(std::string::npos, message.message.find(secret)) << message.message;
    }
}
