#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_lobby_server.h"
#include "support/bd_test_support.h"

namespace {
class bdLobbyConnectionTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        bdLobbyConnection::setServerFrameMarker(bdTestKeys::FRAME_MARKER);
    }
    void TearDown() override
    {
        m_connection.release();
        bdLibraryTest::TearDown();
    }

    bool connect(uint32_t maxReceiveSize = bdLobbyConnection::DEFAULT_MAX_MESSAGE_SIZE)
    {
        m_connection = bdReference<bdLobbyConnection>(
            new bdLobbyConnection(bdReference<bdCommonAddr>(new bdCommonAddr(m_server.address())),
                                  bdLobbyConnection::DEFAULT_MAX_MESSAGE_SIZE, maxReceiveSize, &m_listener));
        return m_connection->connect(bdTest_Credentials()) && pumpUntil([&] {
                   return m_server.hasClient() && m_connection->getStatus() == bdLobbyConnection::BD_CONNECTED;
               });
    }
    template <class Done> bool pumpUntil(Done done)
    {
        return bdTest_PumpUntil(
            [&] {
                m_connection->pump();
                m_server.pump();
            },
            done);
    }
    // The next message the connection hands over, or type 0.
    uint8_t receive(bdReference<bdByteBuffer> &message)
    {
        uint8_t type = 0;
        bdTest_PumpUntil([&] { m_server.pump(); }, [&] { return m_connection->getMessageToDispatch(&type, message); },
                         50);
        return message.notNull() ? type : 0;
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    bdTestLobbyServer m_server;
    bdTestConnectionListener m_listener;
    bdReference<bdLobbyConnection> m_connection;
};

bdTestBytes LE32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

bdReference<bdTaskByteBuffer> TaskBuffer(const bdTestBytes &payload)
{
    bdReference<bdTaskByteBuffer> buffer(new bdTaskByteBuffer(static_cast<uint32_t>(payload.size()), false));
    buffer->write(payload.data(), static_cast<uint32_t>(payload.size()));
    return buffer;
}
} // namespace

TEST_F(bdLobbyConnectionTest, TaskBufferReservesFrameRoomAroundThePayload)
{
    bdReference<bdTaskByteBuffer> five(new bdTaskByteBuffer(5, true));
    EXPECT_EQ(14u + 16u, five->getAllocationSize());
    EXPECT_EQ(11u, five->getPaddingRoom());
    EXPECT_EQ(14u, five->getHeaderSize());
    EXPECT_FALSE(five->allocateBuffer());
    EXPECT_EQ(1, m_log.count("Buffer already allocated."));

    // Measured first, then allocated with the same layout.
    bdReference<bdTaskByteBuffer> measured(new bdTaskByteBuffer(0, true));
    EXPECT_EQ(nullptr, measured->getData());
    measured->writeUInt32(7);
    ASSERT_TRUE(measured->allocateBuffer());
    EXPECT_EQ(5u, measured->getSize());
    EXPECT_EQ(14u + 16u, measured->getAllocationSize());
}

TEST_F(bdLobbyConnectionTest, PlainPayloadGoesOutAsLengthFlagAndBytes)
{
    ASSERT_TRUE(connect());
    EXPECT_EQ(1, m_listener.connects);
    const uint8_t payload[3] = {0x21, 0x22, 0x23};
    ASSERT_TRUE(m_connection->sendTask(payload, sizeof(payload), false));
    bdTestBytes wire;
    ASSERT_TRUE(pumpUntil([&] { return m_server.takeRaw(8, wire); }));
    EXPECT_EQ(bdTestBytes({4, 0, 0, 0, 0, 0x21, 0x22, 0x23}), wire);
    EXPECT_EQ(0u, m_connection->getSendCounter());
}

TEST_F(bdLobbyConnectionTest, EncipheredFramesPadWithTheCounterAndCountEveryAttempt)
{
    ASSERT_TRUE(connect());
    const bdTestBytes key = bdTestKeys::SessionKey();

    // A frame that cannot be queued still uses up its counter.
    bdReference<bdTaskByteBuffer> failing = TaskBuffer({9, 1, 2, 3});
    bdMemory::setAllocateFunc(nullptr);
    const bool queued = m_connection->sendTask(failing, 4, true);
    bdMallocMemory::installHooks();
    EXPECT_FALSE(queued);
    EXPECT_EQ(1u, m_connection->getSendCounter());

    struct Case {
        bdTestBytes payload;
        uint32_t length;
        uint32_t padding;
    };
    const Case cases[] = {
        {{9, 1, 2, 3}, 13, 0},
        {{9, 1, 2, 3, 4}, 21, 7},
    };
    uint32_t counter = 1;
    for (const Case &c : cases) {
        ASSERT_TRUE(m_connection->sendTask(TaskBuffer(c.payload), static_cast<uint32_t>(c.payload.size()), true));
        bdTestBytes wire;
        ASSERT_TRUE(pumpUntil([&] { return m_server.takeRaw(4 + c.length, wire); }));
        EXPECT_EQ(LE32(c.length), bdTestBytes(wire.begin(), wire.begin() + 4));
        EXPECT_EQ(1, wire[4]);
        EXPECT_EQ(LE32(counter), bdTestBytes(wire.begin() + 5, wire.begin() + 9));
        const bdTestBytes iv = bdTest_IV(counter);
        const bdTestBytes block = bdTest_Des3(false, key, iv.data(), bdTestBytes(wire.begin() + 9, wire.end()));
        ASSERT_EQ(c.length - 5, block.size());
        EXPECT_EQ(c.payload, bdTestBytes(block.begin() + 4, block.begin() + 4 + c.payload.size()));
        EXPECT_EQ(bdTestBytes(c.padding, static_cast<uint8_t>(counter)),
                  bdTestBytes(block.begin() + 4 + c.payload.size(), block.end()));
        const bdTestBytes mac = bdTest_HmacSha1(key, block.data() + 5, block.size() - 5);
        EXPECT_EQ(bdTestBytes(mac.begin(), mac.begin() + 4), bdTestBytes(block.begin(), block.begin() + 4));
        ++counter;
    }
    EXPECT_EQ(0u, m_server.pendingBytes()) << "the failed frame never left";
}

TEST_F(bdLobbyConnectionTest, ReceivedFramesKeepAlivesAndRefusedFramesKeepTheStreamInStep)
{
    ASSERT_TRUE(connect());
    const bdTestBytes key = bdTestKeys::SessionKey();
    bdTestBytes stream = LE32(0);
    const bdTestBytes plain = bdTest_PlainFrame({4, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8});
    stream.insert(stream.end(), plain.begin(), plain.end());
    // Refused before anything is read: a plain frame without a type byte, an enciphered one
    // shorter than its header, one that is not whole cipher blocks, one under another marker.
    for (const bdTestBytes &refused :
         {bdTestBytes{1, 0, 0, 0, 0}, bdTestBytes{9, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8},
          bdTestBytes{14, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
          bdTest_ServerEncipheredFrame({5, 0x41}, key, 3, bdTestKeys::FRAME_MARKER + 1)})
        stream.insert(stream.end(), refused.begin(), refused.end());
    const bdTestBytes enciphered =
        bdTest_ServerEncipheredFrame({3, 0x08, 0xC8, 0, 0, 0}, key, 7, bdTestKeys::FRAME_MARKER);
    stream.insert(stream.end(), enciphered.begin(), enciphered.end());
    m_server.send(stream);

    bdReference<bdByteBuffer> message;
    ASSERT_EQ(4, receive(message));
    uint64_t id = 0;
    EXPECT_TRUE(message->readUInt64(id));
    EXPECT_EQ(0x0807060504030201ull, id);
    message.release();
    ASSERT_EQ(3, receive(message));
    uint32_t code = 0;
    EXPECT_TRUE(message->readUInt32(code));
    EXPECT_EQ(200u, code);
    int refused = 0;
    for (const bdLoggedMessage &logged : m_log.messages())
        refused += logged.message.find("cannot hold its header; dropping it.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(3, refused);
    EXPECT_EQ(1, m_log.count("Decryption failed."));
    EXPECT_EQ(bdLobbyConnection::BD_CONNECTED, m_connection->getStatus());
}

TEST_F(bdLobbyConnectionTest, LengthAboveTheReceiveLimitClosesTheConnection)
{
    ASSERT_TRUE(connect(100));
    m_server.send(LE32(101));
    bdReference<bdByteBuffer> message;
    EXPECT_EQ(0, receive(message));
    EXPECT_EQ(1, m_log.count("Message received is too large to fit in the receive buffer."));
    EXPECT_EQ(bdLobbyConnection::BD_DISCONNECTED, m_connection->getStatus());
    EXPECT_EQ(1, m_listener.disconnects);
}

TEST_F(bdLobbyConnectionTest, ServerCloseEndsWithOneDisconnect)
{
    ASSERT_TRUE(connect());
    m_server.closeClient();
    bdReference<bdByteBuffer> message;
    EXPECT_EQ(0, receive(message));
    EXPECT_EQ(bdLobbyConnection::BD_DISCONNECTED, m_connection->getStatus());
    EXPECT_EQ(1, m_listener.disconnects);
    EXPECT_FALSE(m_connection->sendTask("x", 1, false));
    m_connection->close();
    EXPECT_EQ(1, m_listener.disconnects);
}

TEST_F(bdLobbyConnectionTest, IdleConnectionSendsKeepAlivesAndTimesOutWhenSilent)
{
    ASSERT_TRUE(connect());
    m_clock.advanceMilliseconds(40001);
    bdTestFrame frame;
    ASSERT_TRUE(pumpUntil([&] { return m_server.takeFrame(frame) || m_server.keepAlives() > 0; }));
    EXPECT_EQ(1u, m_server.keepAlives());
    EXPECT_EQ(0u, m_server.pendingBytes());
    m_clock.advanceMilliseconds(30000);
    EXPECT_TRUE(m_connection->pump());
    EXPECT_EQ(0, m_log.count("Connection timed out\n")) << "the keep-alive was 30 s ago";
    m_clock.advanceMilliseconds(50000);
    EXPECT_TRUE(m_connection->pump());
    EXPECT_EQ(1, m_log.count("Connection timed out\n"));
    EXPECT_EQ(bdLobbyConnection::BD_DISCONNECTED, m_connection->getStatus());
    EXPECT_EQ(1, m_listener.disconnects);
}

TEST_F(bdLobbyConnectionTest, ConnectPendingPastThirtySecondsFailsTheConnect)
{
    // A listener whose queue one connection fills keeps the next connect under way.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(sa);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)));
    ASSERT_EQ(0, listen(listener, 0));
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr *>(&sa), &length));
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(0, ::connect(filler, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)));

    m_connection = bdReference<bdLobbyConnection>(new bdLobbyConnection(
        bdReference<bdCommonAddr>(new bdCommonAddr(bdAddr(bdInAddr("127.0.0.1"), ntohs(sa.sin_port)))), &m_listener));
    ASSERT_TRUE(m_connection->connect(bdTest_Credentials()));
    EXPECT_TRUE(m_connection->pump());
    ASSERT_EQ(bdLobbyConnection::BD_CONNECTING, m_connection->getStatus());
    m_clock.advanceMilliseconds(30001);
    EXPECT_FALSE(m_connection->pump());
    EXPECT_EQ(1, m_log.count("Failed to establish connection due to timeout"));
    EXPECT_EQ(1, m_listener.connectFailures);
    EXPECT_EQ(0, m_listener.disconnects);
    EXPECT_EQ(bdLobbyConnection::BD_DISCONNECTED, m_connection->getStatus());
    close(filler);
    close(listener);
}

TEST_F(bdLobbyConnectionTest, RefusesFramesItCannotSend)
{
    m_connection = bdReference<bdLobbyConnection>(new bdLobbyConnection(
        bdReference<bdCommonAddr>(new bdCommonAddr(m_server.address())), 4, 100, &m_listener));
    EXPECT_FALSE(m_connection->sendTask("abc", 3, false)) << "not connected";
    ASSERT_TRUE(m_connection->connect(bdTest_Credentials()));
    EXPECT_FALSE(m_connection->connect(bdTest_Credentials())) << "a connection is connected once";
    EXPECT_FALSE(m_connection->sendTask("abcde", 5, false));
    EXPECT_EQ(1, m_log.count("Message too big for outgoing buffer"));
    EXPECT_FALSE(m_connection->sendTask(TaskBuffer({1, 2}), 3, false)) << "more than the buffer holds";
}
