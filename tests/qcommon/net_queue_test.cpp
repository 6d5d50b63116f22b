/*
 * Drives the packet queues through direct enqueue and dequeue calls and through "netqueue" console
 * lines, then checks the returned data, the queue counters and the printed messages. The
 * single-threaded tests mostly go through Put, which stores a number in a packet, and Take, which
 * reads it back, so an expected value also proves which packet survived. The queues are
 * process-wide and draw on one shared block pool, so each test starts and ends by draining them
 * and resetting the deferred queue. The last two tests run several threads on one queue and call
 * the queue functions directly with buffers of their own.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/net_queue.h"
#include "qcommon/netproto_test_support.h"

namespace {

class NetQueueTest : public ::testing::Test {
protected:
    // Packets left in a queue hold blocks of the shared pool, so the draining has to cover every
    // queue and not just the ones a test uses. The loopback limit is set after the reset because a
    // reset leaves a queue without a packet limit, as CommandSetsListsAndResetsSettings checks on
    // the deferred queue.
    void SetUp() override
    {
        NetProtoTest_Init();
        NetProtoTest_DrainQueues();
        NetProtoTest_Command("netqueue deferred reset");
        NetProtoTest_Command("netqueue client1 reset");
        loopbackQueues[NS_CLIENT1].maxPackets = NET_LOOPBACK_QUEUE_PACKETS;
    }
    void TearDown() override
    {
        NetProtoTest_DrainQueues();
        NetProtoTest_Command("netqueue deferred reset");
        // A finite limit set by a later test must not see this test's count.
        deferredQueue.bandwidthBitsUsed = 0;
    }
    // The value goes into the first four bytes of the payload only when they fit. A shorter packet
    // is all zeros, and its value then survives only in the port, cut to 16 bits.
    static bool Put(PacketQueue *queue, int value, int size = 4)
    {
        std::vector<uint8_t> data(size, 0);
        if (size >= 4)
            memcpy(data.data(), &value, 4);
        netadr_t from{};
        from.type = NA_IP;
        from.port = static_cast<uint16_t>(value);
        return NET_EnqueuePacket(queue, 0, NS_SERVER, &from, size, data.data());
    }
    // The first four bytes of the oldest packet, or -1 when the queue is empty.
    static int Take(PacketQueue *queue, int *size = nullptr)
    {
        // As large as a block, so Take never cuts a packet short. Being static it is shared by all
        // calls, so Take must stay on one thread.
        static uint8_t data[PACKET_QUEUE_BLOCK_DATA];
        int user;
        int source;
        int n;
        netadr_t from;
        if (!NET_DequeuePacket(queue, &user, &source, &from, sizeof(data), &n, data))
            return -1;
        if (size)
            *size = n;
        // Starts at zero because a packet shorter than four bytes fills only part of it. The
        // one-byte packets of the bandwidth tests therefore read as 0, not -1, which lets loops
        // that drain until -1 see them all.
        int value = 0;
        memcpy(&value, data, n < 4 ? n : 4);
        return value;
    }
};

// A queue at its packet limit still accepts: it drops its oldest packet instead. Of 40 packets, 0
// to 7 go and 8 to 39 remain.
TEST_F(NetQueueTest, LoopbackQueueKeepsTheNewest32)
{
    PacketQueue *queue = &loopbackQueues[NS_CLIENT1];
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Put(queue, i));
    EXPECT_EQ(queue->queuedPackets, 32);
    for (int i = 8; i < 40; ++i)
        EXPECT_EQ(Take(queue), i);
    EXPECT_EQ(Take(queue), -1);
    EXPECT_EQ(queue->queuedBytes, 0);
}

// A buffer that is too small still gets a successful dequeue: the size reports the 4 bytes copied,
// not the 6 queued. The packet is used up all the same, so the rest cannot be fetched by a second
// call, which finds the queue empty.
TEST_F(NetQueueTest, DequeueGivesAddressSourceAndCutsShort)
{
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    netadr_t from{};
    from.type = NA_IP;
    from.ip[0] = 9;
    from.port = 1234;
    ASSERT_TRUE(NET_EnqueuePacket(&deferredQueue, 77, NS_CLIENT3, &from, sizeof(data), data));
    int user = 0;
    int source = 0;
    int size = 0;
    netadr_t got{};
    uint8_t small[4] = {};
    NetPrintCapture print;
    ASSERT_TRUE(NET_DequeuePacket(&deferredQueue, &user, &source, &got, sizeof(small), &size, small));
    EXPECT_TRUE(print.Saw("Insufficient buffer provided (4 bytes) for msg data (6 bytes)"));
    EXPECT_EQ(user, 77);
    EXPECT_EQ(source, NS_CLIENT3);
    EXPECT_EQ(got.ip[0], 9);
    EXPECT_EQ(got.port, 1234);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(small[3], 4);
    EXPECT_FALSE(NET_DequeuePacket(&deferredQueue, &user, &source, &got, sizeof(small), &size, small));
}

// A packet has to fit in one block together with 44 bytes that its payload cannot use. One byte
// over that is refused even with the pool empty, and the exact size passes and comes back whole.
TEST_F(NetQueueTest, PacketsLargerThanABlockNeverFit)
{
    NetPrintCapture print;
    EXPECT_FALSE(Put(&deferredQueue, 1, PACKET_QUEUE_BLOCK_DATA - 44 + 1));
    EXPECT_TRUE(print.Saw("Not enough memory to add packet to queue 'deferred', packet will be dropped\n"));
    EXPECT_TRUE(Put(&deferredQueue, 2, PACKET_QUEUE_BLOCK_DATA - 44));
    int size = 0;
    EXPECT_EQ(Take(&deferredQueue, &size), 2);
    EXPECT_EQ(size, PACKET_QUEUE_BLOCK_DATA - 44);
}

TEST_F(NetQueueTest, ByteLimitRemovesTheOldestUntilTheNewPacketFits)
{
    NetProtoTest_Command("netqueue deferred bytes 2000");
    EXPECT_EQ(deferredQueue.maxBytes, 2000);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Put(&deferredQueue, i, 500));
    // The three packets hold 1500 bytes, and 600 more would make 2100. Removing packet 0 leaves
    // 1000, so the new total is 1600 and packet 1 is now the oldest.
    ASSERT_TRUE(Put(&deferredQueue, 3, 600));
    EXPECT_EQ(deferredQueue.queuedBytes, 1600);
    EXPECT_EQ(Take(&deferredQueue), 1);
    // A packet larger than the whole limit can never fit, yet the queue is emptied in the attempt:
    // packets 2 and 3 are lost as well as the new one.
    EXPECT_FALSE(Put(&deferredQueue, 4, 2001));
    EXPECT_EQ(deferredQueue.queuedPackets, 0);
}

TEST_F(NetQueueTest, BandwidthLimitRefusesNewPacketsAndResetLiftsIt)
{
    // Bits are counted for the life of a queue: start this one as if fresh.
    deferredQueue.bandwidthBitsUsed = 0;
    // The argument is scaled by 1000, so 10 gives 10000 bits. The 29 accepted payloads are only
    // 232 bits together, so the refusal of the next one shows that a packet is charged for much
    // more than its payload.
    NetProtoTest_Command("netqueue deferred bandwidth 10");
    EXPECT_EQ(deferredQueue.bandwidthLimitBits, 10000);
    for (int i = 0; i < 29; ++i)
        ASSERT_TRUE(Put(&deferredQueue, i, 1)) << i;
    {
        NetPrintCapture print;
        EXPECT_FALSE(Put(&deferredQueue, 29, 1));
        EXPECT_TRUE(print.Saw("Dropping 1byte packet in queue 'deferred' due to bandwidth restrictions\n"));
    }
    // Reading does not give the bits back.
    while (Take(&deferredQueue) != -1) {
    }
    EXPECT_FALSE(Put(&deferredQueue, 30, 1));

    // The second number goes to a separate field, with the same scale of 1000.
    NetProtoTest_Command("netqueue deferred bandwidth 5 20");
    EXPECT_EQ(deferredQueue.bandwidth, 20000);
    NetProtoTest_Command("netqueue deferred reset");
    EXPECT_EQ(deferredQueue.bandwidthLimitBits, PACKET_QUEUE_UNLIMITED);
    EXPECT_EQ(deferredQueue.maxBytes, PACKET_QUEUE_UNLIMITED);
    EXPECT_TRUE(Put(&deferredQueue, 31, 1));
}

TEST_F(NetQueueTest, AnUnlimitedQueueIsNeverMeteredForBandwidth)
{
    // A queue that has carried almost 2^31 bits in its life still takes packets at its defaults.
    deferredQueue.bandwidthBitsUsed = PACKET_QUEUE_UNLIMITED - 100;
    {
        NetPrintCapture print;
        // Each payload alone is 8000 bits, so even the first packet would pass the 100 bits left
        // if an unlimited queue were metered. The counter must also stay exactly where it was.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(Put(&deferredQueue, i, 1000)) << i;
        EXPECT_FALSE(print.Saw("due to bandwidth restrictions"));
    }
    EXPECT_EQ(deferredQueue.bandwidthBitsUsed, PACKET_QUEUE_UNLIMITED - 100);
    while (Take(&deferredQueue) != -1) {
    }

    // Traffic carried while unlimited does not count against a limit set afterwards.
    deferredQueue.bandwidthBitsUsed = 0;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Put(&deferredQueue, i, 1)) << i;
    // The 50 packets above are still queued. The full allowance of 29 is available all the same,
    // because they were never counted.
    NetProtoTest_Command("netqueue deferred bandwidth 10");
    for (int i = 0; i < 29; ++i)
        ASSERT_TRUE(Put(&deferredQueue, i, 1)) << i;
    EXPECT_FALSE(Put(&deferredQueue, 29, 1));
}

TEST_F(NetQueueTest, CommandSetsListsAndResetsSettings)
{
    NetProtoTest_Command("netqueue deferred packets 5");
    NetProtoTest_Command("netqueue deferred latency 30");
    NetProtoTest_Command("netqueue deferred jitter 4");
    NetProtoTest_Command("netqueue deferred loss 3");
    NetProtoTest_Command("netqueue deferred reorder 1 2");
    NetProtoTest_Command("netqueue deferred duplicate 6");
    EXPECT_EQ(deferredQueue.maxPackets, 5);
    EXPECT_EQ(deferredQueue.latency, 30);
    EXPECT_EQ(deferredQueue.jitter, 4);
    // A single number fills both elements of the loss pair, while reorder above was given one
    // number for each.
    EXPECT_EQ(deferredQueue.loss[0], 3);
    EXPECT_EQ(deferredQueue.loss[1], 3);
    EXPECT_EQ(deferredQueue.reorder[0], 1);
    EXPECT_EQ(deferredQueue.reorder[1], 2);
    EXPECT_EQ(deferredQueue.duplicate, 6);
    NetProtoTest_Command("netqueue deferred latency reset");
    EXPECT_EQ(deferredQueue.latency, 0);
    Put(&deferredQueue, 1, 12);
    {
        NetPrintCapture print;
        NetProtoTest_Command("netqueue DEFERRED");
        // The queue name is matched without regard to case. A missing byte limit is listed as 0,
        // although the field holds PACKET_QUEUE_UNLIMITED.
        EXPECT_EQ(print.Text(), "deferred :\n\tbytes: 12/0\n\tpackets: 1/5\n\n");
    }
    {
        NetPrintCapture print;
        NetProtoTest_Command("netqueue");
        for (const char *name : {"deferred", "nonVoiceDeferred", "client1", "client4", "server"})
            EXPECT_TRUE(print.Saw(std::string(name) + " :\n")) << name;
        EXPECT_TRUE(print.Saw("\tpackets: 0/32\n"));
    }
    {
        NetPrintCapture print;
        NetProtoTest_Command("netqueue nowhere bytes 1");
        NetProtoTest_Command("netqueue deferred colour 1");
        EXPECT_TRUE(print.Saw("Could not find net queue 'nowhere'\n"));
        EXPECT_TRUE(print.Saw("unknown parameter: 'colour'\n"));
    }
    NetProtoTest_Command("netqueue deferred reset");
    EXPECT_EQ(deferredQueue.maxPackets, PACKET_QUEUE_UNLIMITED);
    EXPECT_EQ(deferredQueue.duplicate, 0);
}

TEST_F(NetQueueTest, SharedPoolRunsOutOfBlocks)
{
    // Nearly full blocks: each packet takes a block of its own.
    const int size = PACKET_QUEUE_BLOCK_DATA / 2 + 100;
    // Counts accepted packets only. Two of them together exceed a block, so the count equals the
    // number of blocks used, and it reaches the full pool only if no other queue held a block at
    // the start.
    int queued = 0;
    {
        NetPrintCapture print;
        while (Put(&deferredQueue, queued, size))
            ++queued;
        EXPECT_TRUE(print.Saw("Not enough memory to add queue block to queue 'deferred', packet will be dropped\n"));
    }
    EXPECT_EQ(queued, PACKET_QUEUE_BLOCK_COUNT);
    // Another queue cannot get a block either, until the first gives them back.
    EXPECT_FALSE(Put(&loopbackQueues[NS_CLIENT1], 1, 8));
    // Taking the one packet of a block returns that block to the pool, which is what lets the
    // other queue succeed next.
    EXPECT_EQ(Take(&deferredQueue), 0);
    EXPECT_TRUE(Put(&loopbackQueues[NS_CLIENT1], 1, 8));
}

// Producers and consumers on several threads: every packet arrives once, in each producer's order.
TEST_F(NetQueueTest, ThreadsShareAQueue)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    std::atomic<int> received{0};
    std::vector<std::vector<int>> seen(kProducers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // The low 16 bits hold the sequence number, which stays below 2000 and so never
                // runs into the producer's number above it.
                const int value = (p << 16) | i;
                netadr_t from{};
                from.type = NA_IP;
                // A full pool refuses: retry until a consumer has made room.
                while (!NET_EnqueuePacket(&deferredQueue, 0, p, &from, sizeof(value), &value))
                    std::this_thread::yield();
            }
        });
    }
    std::vector<std::thread> consumers;
    std::mutex seenLock;
    for (int c = 0; c < 2; ++c) {
        consumers.emplace_back([&] {
            while (received.load() < kProducers * kPerProducer) {
                int value;
                int user;
                int source;
                int size;
                netadr_t from;
                if (!NET_DequeuePacket(&deferredQueue, &user, &source, &from, sizeof(value), &size, &value)) {
                    std::this_thread::yield();
                    continue;
                }
                // Counted before the record is stored, so the other consumer may leave its loop
                // while this one is still writing. The vectors are complete only after both
                // consumers are joined.
                received.fetch_add(1);
                std::lock_guard<std::mutex> lock(seenLock);
                seen[source].push_back(value & 0xFFFF);
            }
        });
    }
    // Producers are joined while the consumers still run, since a producer facing a full pool
    // needs them to make room.
    for (std::thread &t : threads)
        t.join();
    for (std::thread &t : consumers)
        t.join();
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(static_cast<int>(seen[p].size()), kPerProducer);
        // Two consumers may record in a swapped order; the set is complete and nearly ordered.
        std::vector<int> sorted = seen[p];
        // With exactly 2000 entries, sorted values equal to their indexes prove that no packet was
        // lost or delivered twice.
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < kPerProducer; ++i)
            ASSERT_EQ(sorted[i], i);
    }
    EXPECT_EQ(deferredQueue.queuedPackets, 0);
    EXPECT_EQ(deferredQueue.queuedBytes, 0);
}

// One consumer sees every producer's packets in the order they were sent.
TEST_F(NetQueueTest, SingleConsumerSeesProducerOrder)
{
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 3000;
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([p] {
            for (int i = 0; i < kPerProducer; ++i) {
                netadr_t from{};
                while (!NET_EnqueuePacket(&deferredQueue, 0, p, &from, sizeof(i), &i))
                    std::this_thread::yield();
            }
        });
    }
    int next[kProducers] = {};
    int total = 0;
    // Mismatches are counted and checked after the joins. An assertion that returned from inside
    // the loop would destroy running threads, which ends the process.
    int outOfOrder = 0;
    while (total < kProducers * kPerProducer) {
        int value;
        int user;
        int source;
        int size;
        netadr_t from;
        if (!NET_DequeuePacket(&deferredQueue, &user, &source, &from, sizeof(value), &size, &value)) {
            std::this_thread::yield();
            continue;
        }
        // The expected number advances even on a mismatch, so packets 5 and 6 arriving swapped
        // count as two.
        if (value != next[source]++)
            ++outOfOrder;
        ++total;
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(outOfOrder, 0);
}

} // namespace
