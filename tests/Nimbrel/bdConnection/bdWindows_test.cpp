#include <gtest/gtest.h>

#include <vector>

#include "Nimbrel/bdConnection/bdReliableReceiveWindow.h"
#include "Nimbrel/bdConnection/bdReliableSendWindow.h"
#include "Nimbrel/bdConnection/bdUnreliableWindows.h"
#include "support/bd_test_support.h"

namespace {
class bdWindowsTest : public bdLibraryTest {
protected:
    static bdReference<bdDataChunk> Chunk(uint32_t size, bool unreliable = false)
    {
        std::vector<uint8_t> bytes(size, 0x5A);
        const bdReference<bdMessage> message(new bdMessage(1, nullptr, 0, false, bytes.data(), size));
        return bdReference<bdDataChunk>(new bdDataChunk(message, unreliable));
    }
    static bdReference<bdDataChunk> Numbered(int32_t number, uint32_t size = 10, bool unreliable = false)
    {
        bdReference<bdDataChunk> chunk = Chunk(size, unreliable);
        chunk->setSequenceNumber(bdSequenceNumber(number));
        return chunk;
    }
    // The sequence numbers of the DATA chunks the packet took.
    static std::vector<int32_t> Numbers(bdPacket &packet)
    {
        std::vector<int32_t> numbers;
        bdReference<bdChunk> chunk;
        while (packet.removeChunk(chunk))
            numbers.push_back(static_cast<const bdDataChunk &>(*chunk).getSequenceNumber().getValue());
        return numbers;
    }
    static std::vector<int32_t> Send(bdReliableSendWindow &window)
    {
        bdPacket packet(1, 1264);
        window.getDataToSend(packet);
        return Numbers(packet);
    }
    static bdReference<bdSAckChunk> SAck(uint16_t cumulative, std::vector<std::pair<uint16_t, uint16_t>> blocks = {})
    {
        bdReference<bdSAckChunk> sack(new bdSAckChunk(cumulative, 15000));
        for (const auto &[start, end] : blocks)
            sack->addGapBlock(start, end);
        return sack;
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
};
} // namespace

TEST_F(bdWindowsTest, AtMost128ReliableMessagesWaitForTheirAcknowledgement)
{
    bdReliableSendWindow window;
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(window.add(Chunk(1)));
    EXPECT_FALSE(window.add(Chunk(1)));
    EXPECT_EQ(1, m_log.count("reliable message window is full."));
    EXPECT_FALSE(window.isAllAcked());

    while (!Send(window).empty()) {
    }
    float rtt = 0.0f;
    ASSERT_TRUE(window.handleAck(*SAck(0), rtt));
    EXPECT_TRUE(window.add(Chunk(1)));
    EXPECT_FALSE(window.add(Chunk(1)));
}

// What arrived is acknowledged up to the first gap, with a block for each run beyond it, and
// read in order.
TEST_F(bdWindowsTest, TheReceiveWindowAcknowledgesAndOrders)
{
    bdReliableReceiveWindow window;
    for (int32_t number : {0, 1, 3})
        ASSERT_TRUE(window.add(Numbered(number)));
    const bdReference<bdSAckChunk> &sack = window.getPendingSAck();
    ASSERT_TRUE(sack.notNull());
    EXPECT_EQ(1, sack->getCumulativeAck());
    ASSERT_EQ(1u, sack->getGapBlocks().getSize());
    EXPECT_EQ(2, sack->getGapBlocks()[0].start);
    EXPECT_EQ(2, sack->getGapBlocks()[0].end);

    // A repeat is accepted and changes nothing.
    EXPECT_TRUE(window.add(Numbered(1)));
    EXPECT_EQ(1, window.getPendingSAck()->getCumulativeAck());
    ASSERT_TRUE(window.add(Numbered(2)));
    EXPECT_EQ(3, window.getPendingSAck()->getCumulativeAck());
    EXPECT_EQ(0u, window.getPendingSAck()->getGapBlocks().getSize());

    std::vector<int32_t> read;
    bdReference<bdDataChunk> chunk;
    while (window.getNextToRead(chunk))
        read.push_back(chunk->getSequenceNumber().getValue());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), read);
    EXPECT_EQ(15000u, window.getPendingSAck()->getAdvertisedWindow());

    // The SACK goes out once.
    bdPacket packet(1, 1264);
    window.getDataToSend(packet);
    EXPECT_FALSE(packet.isEmpty());
    EXPECT_TRUE(window.getPendingSAck().isNull());

    // Nothing beyond 128 past the last read, nor beyond the credit, is kept.
    EXPECT_FALSE(window.add(Numbered(3 + 129)));
    EXPECT_TRUE(m_log.contains("Window overflow (a) - info only"));
    for (int32_t number = 4; number < 20; ++number)
        window.add(Numbered(number, 1000));
    EXPECT_TRUE(m_log.contains("Not enough recv window credit."));
    EXPECT_LE(15000u - window.getPendingSAck()->getAdvertisedWindow(), 15000u);
}

// A time-out falls back to one packet of congestion window and doubles the retransmission
// time-out, up to 2 s.
TEST_F(bdWindowsTest, ATimeOutShrinksTheWindowAndDoublesTheTimeOut)
{
    bdReliableSendWindow window;
    ASSERT_TRUE(window.add(Chunk(100)));
    EXPECT_EQ(2576u, window.getCongestionWindow());
    EXPECT_EQ(std::vector<int32_t>{0}, Send(window));
    EXPECT_TRUE(Send(window).empty());

    m_clock.advanceMilliseconds(301);
    EXPECT_EQ(std::vector<int32_t>{0}, Send(window));
    EXPECT_EQ(1288u, window.getCongestionWindow());
    EXPECT_FLOAT_EQ(0.6f, window.getRetransmitTimeout());
    for (float expected : {1.2f, 2.0f, 2.0f}) {
        m_clock.advanceMilliseconds(2001);
        Send(window);
        EXPECT_FLOAT_EQ(expected, window.getRetransmitTimeout());
    }
}

// A SACK may acknowledge only what was sent, with gap blocks that lie after its cumulative
// number and within what was assigned; an older SACK changes nothing.
TEST_F(bdWindowsTest, AcknowledgementsStayWithinWhatWasSent)
{
    bdReliableSendWindow window;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(window.add(Chunk(10)));
    Send(window);
    float rtt = 0.0f;
    struct Case {
        const char *name;
        bdReference<bdSAckChunk> sack;
    };
    const Case refused[] = {
        {"cumulative past the last number", SAck(8)},
        {"gap block start above its end", SAck(1, {{4, 3}})},
        {"gap block past the last number", SAck(1, {{2, 7}})},
    };
    for (const Case &c : refused) {
        m_log.clear();
        EXPECT_FALSE(window.handleAck(*c.sack, rtt)) << c.name;
        EXPECT_EQ(1, m_log.count("Acking unsent chunk.")) << c.name;
    }
    EXPECT_FALSE(window.isAllAcked());
    ASSERT_TRUE(window.handleAck(*SAck(7), rtt));
    EXPECT_TRUE(window.isAllAcked());
    EXPECT_TRUE(window.handleAck(*SAck(5), rtt));
    EXPECT_TRUE(window.isAllAcked());
    EXPECT_TRUE(window.add(Chunk(10)));
}

// An entry three SACKs report missing goes again at the next send, whatever the congestion
// window says; only a chunk sent once gives a round-trip sample.
TEST_F(bdWindowsTest, MissingReportsTriggerAFastRetransmit)
{
    bdReliableSendWindow window;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(window.add(Chunk(1000)));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(std::vector<int32_t>{i}, Send(window));
    EXPECT_GE(window.getBytesInFlight(), window.getCongestionWindow());

    m_clock.advanceMilliseconds(40);
    float rtt = 0.0f;
    ASSERT_TRUE(window.handleAck(*SAck(0, {{2, 4}}), rtt));
    EXPECT_NEAR(0.04f, rtt, 0.001f);
    for (int report = 2; report <= 3; ++report) {
        EXPECT_TRUE(Send(window).empty()) << report;
        ASSERT_TRUE(window.handleAck(*SAck(0, {{2, 4}}), rtt));
    }
    EXPECT_EQ(std::vector<int32_t>{1}, Send(window));
    EXPECT_TRUE(m_log.contains("sent retransmit (fast retransmit) 1"));

    ASSERT_TRUE(window.handleAck(*SAck(1, {{1, 3}}), rtt));
    EXPECT_EQ(0.0f, rtt);
    ASSERT_TRUE(window.add(Chunk(10)));
    EXPECT_EQ(std::vector<int32_t>{5}, Send(window));
    m_clock.advanceMilliseconds(25);
    ASSERT_TRUE(window.handleAck(*SAck(5), rtt));
    EXPECT_NEAR(0.025f, rtt, 0.001f);
    EXPECT_TRUE(window.isAllAcked());
}

// Unreliable chunks are numbered as they go; a receiver keeps only chunks newer than the last
// it took.
TEST_F(bdWindowsTest, UnreliableChunksArriveNewestOnly)
{
    bdUnreliableSendWindow sender;
    for (int i = 0; i < 3; ++i)
        sender.add(Chunk(10, true));
    bdPacket packet(1, 1264);
    sender.getDataToSend(packet);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), Numbers(packet));
    EXPECT_TRUE(sender.isEmpty());

    bdUnreliableReceiveWindow receiver;
    for (int32_t number : {1, 5, 3, 5, 6})
        EXPECT_TRUE(receiver.add(Numbered(number, 10, true)));
    std::vector<int32_t> taken;
    bdReference<bdDataChunk> chunk;
    while (receiver.getNext(chunk))
        taken.push_back(chunk->getWireSequenceNumber());
    EXPECT_EQ((std::vector<int32_t>{1, 5, 6}), taken);
}
