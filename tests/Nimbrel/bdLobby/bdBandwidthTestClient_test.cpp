#include <gtest/gtest.h>

#include <cstring>

#include "Nimbrel/bdLobby/bdBandwidthTestClient/bdBandwidthTestClient.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_test_support.h"

namespace {
constexpr uint32_t PACKET_SIZE = 100;
constexpr uint32_t NUM_PACKETS = 100;
const uint8_t TEST_ID[8] = {1, 2, 3, 4, 5, 6, 7, 8};

class Raw {
public:
    template <class T> Raw &put(T value)
    {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    Raw &bytes(const uint8_t *data, size_t size)
    {
        m_bytes.insert(m_bytes.end(), data, data + size);
        return *this;
    }
    const bdTestBytes &data() const { return m_bytes; }

private:
    bdTestBytes m_bytes;
};

class bdBandwidthTestClientTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        m_peerPort = bdTest_FreeUdpPort();
        ASSERT_TRUE(m_peer.create(false, false, false));
        ASSERT_EQ(1, m_peer.bind(bdAddr(bdInAddr("127.0.0.1"), m_peerPort)));
    }
    void TearDown() override
    {
        m_peer.close();
        bdLibraryTest::TearDown();
    }

    // The request the online layer would have sent, answered with the test parameters.
    void startAcceptedTest(bdTestConnectedLobby &lobby, bdBandwidthTestClient &client, uint32_t testType,
                           uint32_t packetSize = PACKET_SIZE)
    {
        bdReference<bdRemoteTask> request;
        const uint8_t payload[1] = {static_cast<uint8_t>(testType)};
        ASSERT_EQ(BD_NO_ERROR, lobby.service.getTaskManager()->startRawTask(request, 18, 0, payload, 1));
        bdTestBytes body;
        ASSERT_TRUE(lobby.pumpUntil([&] { return lobby.server.readRawRequest(body); }));
        Raw reply;
        reply.put<uint8_t>(5).put<uint64_t>(61).put<uint8_t>(0);
        reply.put(packetSize).put(NUM_PACKETS).put<uint32_t>(0).put<uint32_t>(1000).put<uint32_t>(0);
        reply.put<uint32_t>(1000).put<uint32_t>(0).put<uint16_t>(m_peerPort).put(bdInAddr("127.0.0.1").toUInt());
        reply.bytes(TEST_ID, sizeof(TEST_ID));
        lobby.server.sendMessage(reply.data(), false);
        ASSERT_TRUE(lobby.pumpUntil([&] { return request->getStatus() == bdRemoteTask::BD_DONE; }));
        client.startTest(request, testType);
    }
    int drainPeer(bdTestBytes *last = nullptr)
    {
        int count = 0;
        uint8_t buffer[2048];
        bdAddr from;
        int32_t n;
        while ((n = m_peer.receiveFrom(from, buffer, sizeof(buffer))) > 0) {
            ++count;
            if (last)
                last->assign(buffer, buffer + n);
        }
        return count;
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    bdSocket m_peer;
    uint16_t m_peerPort = 0;
};
} // namespace

TEST_F(bdBandwidthTestClientTest, UploadIsPacedOverTheSendDurationAndFinalized)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdBandwidthTestClient client;
    ASSERT_TRUE(client.init(&lobby.service, bdAddr(bdInAddr("127.0.0.1"), bdTest_FreeUdpPort())));
    startAcceptedTest(lobby, client, 0);
    client.pump();
    ASSERT_EQ(bdBandwidthTestClient::BD_BANDWIDTH_TEST_UPLOAD_WAIT, client.getStatus());
    client.pump();
    ASSERT_EQ(bdBandwidthTestClient::BD_BANDWIDTH_TEST_UPLOADING, client.getStatus());

    m_clock.advanceMilliseconds(500);
    client.pump();
    bdTestBytes packet;
    EXPECT_EQ(50, drainPeer(&packet));
    ASSERT_EQ(PACKET_SIZE, packet.size());
    uint32_t sequence = 0;
    memcpy(&sequence, packet.data(), 4);
    EXPECT_EQ(49u, sequence);
    EXPECT_EQ(0, memcmp(packet.data() + 4, TEST_ID, 8));

    m_clock.advanceMilliseconds(500);
    client.pump();
    EXPECT_EQ(50, drainPeer());
    ASSERT_EQ(bdBandwidthTestClient::BD_BANDWIDTH_TEST_FINALIZING, client.getStatus());
    EXPECT_EQ(1, m_log.count("Finalize bandwidth test task started."));
    bdTestBytes body;
    ASSERT_TRUE(lobby.pumpUntil([&] { return lobby.server.readRawRequest(body); }));
    ASSERT_EQ(23u, body.size());
    EXPECT_EQ(18, body[0]);
    EXPECT_EQ(1, body[1]);
    EXPECT_EQ(1, body[2]);

    Raw reply;
    reply.put<uint8_t>(5).put<uint64_t>(62).put<uint8_t>(0);
    reply.put<uint32_t>(10800).put<uint32_t>(1000).put<uint32_t>(49).put<uint32_t>(0).put<uint32_t>(99);
    lobby.server.sendMessage(reply.data(), false);
    ASSERT_TRUE(lobby.pumpUntil([&] {
        client.pump();
        return client.getStatus() == bdBandwidthTestClient::BD_BANDWIDTH_TEST_DONE;
    }));
    EXPECT_EQ(0u, client.getErrorCode());
    EXPECT_EQ(10800u, client.getUploadResult().m_bytes);
    EXPECT_FLOAT_EQ(10800.0f * 8 / 1024, client.getUploadResult().getBandwidth());
    client.stop();
    client.quit();
    EXPECT_EQ(1, m_log.count("Quit client."));
}

TEST_F(bdBandwidthTestClientTest, DownloadCountsOnlyWholeTestPackets)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdBandwidthTestClient client;
    const uint16_t clientPort = bdTest_FreeUdpPort();
    ASSERT_TRUE(client.init(&lobby.service, bdAddr(bdInAddr("127.0.0.1"), clientPort)));
    startAcceptedTest(lobby, client, 1);
    client.pump();
    client.pump();
    m_clock.advanceMilliseconds(1000);
    client.pump();
    ASSERT_EQ(bdBandwidthTestClient::BD_BANDWIDTH_TEST_DOWNLOAD_WAIT, client.getStatus());

    Raw good;
    good.put<uint32_t>(7).bytes(TEST_ID, sizeof(TEST_ID));
    bdTestBytes packet = good.data();
    packet.resize(PACKET_SIZE, 0xAB);
    const bdAddr clientAddr(bdInAddr("127.0.0.1"), clientPort);
    ASSERT_EQ(static_cast<int32_t>(PACKET_SIZE - 1), m_peer.sendTo(clientAddr, packet.data(), PACKET_SIZE - 1));
    ASSERT_EQ(static_cast<int32_t>(PACKET_SIZE), m_peer.sendTo(clientAddr, packet.data(), PACKET_SIZE));
    for (int i = 0; i < 50 && client.getDownloadResult().m_bytes == 0; ++i)
        client.pump();
    EXPECT_EQ(1, m_log.count("Received malformed bandwidth test packet."));
    EXPECT_EQ(PACKET_SIZE + 8, client.getDownloadResult().m_bytes);
    EXPECT_EQ(7u, client.getDownloadResult().m_maxSequence);
    EXPECT_EQ(bdBandwidthTestClient::BD_BANDWIDTH_TEST_DOWNLOADING, client.getStatus());

    m_clock.advanceMilliseconds(1000);
    client.pump();
    EXPECT_EQ(bdBandwidthTestClient::BD_BANDWIDTH_TEST_FINALIZING, client.getStatus());
    client.stop();
    client.quit();
}

TEST_F(bdBandwidthTestClientTest, AServerPacketSizeOutsideTheDatagramIsRefused)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    for (uint32_t size : {11u, 65508u, 0xFFFFFFFFu}) {
        bdBandwidthTestClient client;
        ASSERT_TRUE(client.init(&lobby.service, bdAddr(bdInAddr("127.0.0.1"), bdTest_FreeUdpPort())));
        startAcceptedTest(lobby, client, 0, size);
        client.pump();
        EXPECT_EQ(4u, client.getErrorCode()) << size;
        EXPECT_EQ(bdBandwidthTestClient::BD_BANDWIDTH_TEST_REQUESTING_TEST, client.getStatus()) << size;
        client.quit();
    }
    EXPECT_EQ(3, m_log.count("Failed to parse bandwidth test reply."));

    bdBandwidthTestResult instant;
    instant.m_bytes = 128;
    instant.m_durationMs = 0;
    EXPECT_FLOAT_EQ(1000.0f, instant.getBandwidth());
}
