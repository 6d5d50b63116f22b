#pragma once
// Named FIFO queues of datagrams that carry packets between threads and local network ids.
// All queues share one fixed pool of blocks; enqueue and dequeue take critical section 58.
#include <cstdint>

#include "qcommon/netadr.h"

enum : int {
    PACKET_QUEUE_BLOCK_COUNT = 26,
    PACKET_QUEUE_BLOCK_DATA = 16384,
    PACKET_QUEUE_UNLIMITED = 2147483647,
};

struct PacketQueueEntry {
    int source;
    netadr_t from;
    int size;
    int userValue;
    uint8_t *data;
    int totalSize;
    int releaseTime;
};
static_assert(sizeof(PacketQueueEntry) == 44);

struct PacketQueueBlock {
    PacketQueueBlock *next;
    int readOffset;
    int writeOffset;
    alignas(4) uint8_t data[PACKET_QUEUE_BLOCK_DATA];
};

struct PacketQueue {
    PacketQueueBlock *head;
    PacketQueueBlock *tail;
    int queuedPackets;
    int queuedBytes;
    int64_t bandwidthBitsUsed;
    const char *name;
    PacketQueue *next;
    int flags;
    int maxBytes;
    int maxPackets;
    int latency;
    int jitter;
    int loss[2];
    int reorder[2];
    int duplicate;
    int bandwidth;
    int bandwidthLimitBits;
};

void NET_InitPacketQueues();
// Start-up registration of the block pool with memory tracking.
void NET_RegisterPacketQueueStaticBuffers();
void NET_InitPacketQueue(PacketQueue *queue, const char *name, int flags);
bool NET_EnqueuePacket(PacketQueue *queue, int userValue, int source, const netadr_t *from, int size,
                       const void *data);
bool NET_DequeuePacket(PacketQueue *queue, int *userValue, int *source, netadr_t *from, int bufferSize, int *size,
                       void *buffer);
void Net_Queue_f();
