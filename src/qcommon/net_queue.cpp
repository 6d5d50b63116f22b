/*
 * Stores datagrams in fixed-size blocks from one static pool and hands them back in arrival order.
 * A queue is a chain of blocks: entries are appended at the tail block's write offset and consumed
 * at the head block's read offset, and a block read to its end returns to the free list.
 * Enqueueing drops the oldest packets to stay within the byte and packet limits. The pool must be
 * set up before a queue is registered, because the setup empties the list that the console command
 * walks.
 */
#include "qcommon/net_queue.h"

#include <cstdlib>
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_random.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

enum : int {
    PACKET_ENTRY_HEADER = static_cast<int>(sizeof(PacketQueueEntry)),
    // Bits charged per packet on top of its bytes: the IP and UDP headers and framing.
    PACKET_OVERHEAD_BITS = 336,
};

static PacketQueueBlock s_packetQueueBlocks[PACKET_QUEUE_BLOCK_COUNT];
static PacketQueueBlock *s_packetQueueBlockFreeHead;
static PacketQueue *s_packetQueueList;

static const dvar_t *net_emu_latency;
static const dvar_t *net_emu_jitter;
static const dvar_t *net_emu_packet_loss;
static const dvar_t *net_emu_server;
static const dvar_t *net_emu_client;

void NET_RegisterPacketQueueStaticBuffers()
{
    track_static_alloc(s_packetQueueBlocks, sizeof(s_packetQueueBlocks), "s_packetQueueBlocks", TRACK_ONLINE);
}

void NET_InitPacketQueues()
{
    // A non-null free list means the pool was already set up; running the setup again would relink
    // blocks that queues still hold.
    ASSERT(s_packetQueueBlockFreeHead == 0);
    for (int i = 0; i < PACKET_QUEUE_BLOCK_COUNT; ++i) {
        PacketQueueBlock *block = &s_packetQueueBlocks[i];
        block->readOffset = 0;
        block->writeOffset = 0;
        block->next = i + 1 < PACKET_QUEUE_BLOCK_COUNT ? &s_packetQueueBlocks[i + 1] : nullptr;
    }
    s_packetQueueBlockFreeHead = &s_packetQueueBlocks[0];
    s_packetQueueList = nullptr;

    net_emu_latency = Dvar_RegisterInt("net_emu_latency", 0, 0, 1000, DVAR_NOFLAG, "Emulated network latency in ms");
    net_emu_jitter =
        Dvar_RegisterInt("net_emu_jitter", 0, 0, 1000, DVAR_NOFLAG, "Emulated network latency jitter in ms");
    net_emu_packet_loss =
        Dvar_RegisterInt("net_emu_packet_loss", 0, 0, 100, DVAR_NOFLAG, "Emulated network %% packet loss");
    net_emu_server = Dvar_RegisterString("net_emu_server", "", DVAR_NOFLAG, "Server network emulation info string");
    net_emu_client = Dvar_RegisterString("net_emu_client", "", DVAR_NOFLAG, "Client network emulation info string");
}

// Restores the tunable settings only. Queued packets, counters and the list link stay, so the
// console's reset keeps a queue's contents.
static void NET_ResetPacketQueueSettings(PacketQueue *queue)
{
    queue->maxBytes = PACKET_QUEUE_UNLIMITED;
    queue->maxPackets = PACKET_QUEUE_UNLIMITED;
    queue->latency = 0;
    queue->jitter = 0;
    queue->loss[0] = 0;
    queue->loss[1] = 0;
    queue->reorder[0] = 0;
    queue->reorder[1] = 0;
    queue->duplicate = 0;
    queue->bandwidth = 0;
    queue->bandwidthLimitBits = PACKET_QUEUE_UNLIMITED;
}

void NET_InitPacketQueue(PacketQueue *queue, const char *name, int flags)
{
    // Wiping the struct forgets any blocks it holds, and linking it twice would close the list
    // into a loop. The name pointer is kept, not copied, and must outlive the queue.
    memset(queue, 0, sizeof(*queue));
    queue->name = name;
    queue->flags = flags;
    queue->next = s_packetQueueList;
    s_packetQueueList = queue;
    NET_ResetPacketQueueSettings(queue);
}

static PacketQueueEntry *NET_PeekBlockEntry(PacketQueueBlock *block)
{
    if (block->readOffset >= block->writeOffset)
        return nullptr;
    return reinterpret_cast<PacketQueueEntry *>(block->data + block->readOffset);
}

static void NET_ReleaseHeadBlock(PacketQueue *queue)
{
    PacketQueueBlock *block = queue->head;
    queue->head = block->next;
    // Releasing the last block must clear the tail too, or the next enqueue would append to a
    // block already in the pool.
    if (queue->tail == block)
        queue->tail = nullptr;
    block->next = s_packetQueueBlockFreeHead;
    block->readOffset = 0;
    block->writeOffset = 0;
    s_packetQueueBlockFreeHead = block;
}

// Returns fully read head blocks to the pool on the way, so on success queue->head is the block
// that holds the entry.
static PacketQueueEntry *NET_PeekOldestPacket(PacketQueue *queue)
{
    while (queue->head) {
        PacketQueueEntry *entry = NET_PeekBlockEntry(queue->head);
        if (entry)
            return entry;
        NET_ReleaseHeadBlock(queue);
    }
    return nullptr;
}

static void NET_RemoveOldestPacket(PacketQueue *queue)
{
    PacketQueueEntry *entry = NET_PeekOldestPacket(queue);
    ASSERT(entry);
    PacketQueueBlock *block = queue->head;
    // totalSize covers header and padding, while size is the payload alone, which the byte limit
    // counts. A 5-byte packet advances the offset by 52 but lowers queuedBytes by 5.
    block->readOffset += entry->totalSize;
    queue->queuedPackets--;
    queue->queuedBytes -= entry->size;
    ASSERT(queue->queuedPackets >= 0);
    ASSERT(queue->queuedBytes >= 0);
    if (block->readOffset >= block->writeOffset)
        NET_ReleaseHeadBlock(queue);
}

static bool NET_TakeQueueBlock(PacketQueue *queue)
{
    PacketQueueBlock *block = s_packetQueueBlockFreeHead;
    if (!block)
        return false;
    s_packetQueueBlockFreeHead = block->next;
    block->next = nullptr;
    block->readOffset = 0;
    block->writeOffset = 0;
    if (queue->tail)
        queue->tail->next = block;
    else
        queue->head = block;
    queue->tail = block;
    return true;
}

static bool NET_EnqueueLocked(PacketQueue *queue, int userValue, int source, const netadr_t *from, int size,
                              const void *data)
{
    // An unlimited queue is not metered at all: its lifetime count would otherwise pass the limit
    // after some 268 MB and refuse everything, and a limit set later would refuse at once.
    const bool metered = queue->bandwidthLimitBits != PACKET_QUEUE_UNLIMITED;
    // Widening before the multiplication keeps large sizes from overflowing. A 100-byte packet
    // costs 8 * 100 + 336 = 1136 bits.
    const int64_t bits = 8 * static_cast<int64_t>(size) + PACKET_OVERHEAD_BITS;
    if (metered && queue->bandwidthBitsUsed + bits > queue->bandwidthLimitBits) {
        Com_Printf(CON_CHANNEL_NETWORK, "Dropping %dbyte packet in queue '%s' due to bandwidth restrictions\n", size,
                   queue->name);
        return false;
    }

    // Evicts from the old end until the new packet fits: with maxPackets 2 and two packets queued,
    // one goes before the third is stored. If the queue is empty and the test still fails, as when
    // size alone exceeds maxBytes, the packet is refused. The 64-bit sum cannot wrap when maxBytes
    // is near the int maximum.
    while (static_cast<int64_t>(queue->queuedBytes) + size > queue->maxBytes ||
           queue->queuedPackets >= queue->maxPackets) {
        if (!NET_PeekOldestPacket(queue))
            return false;
        NET_RemoveOldestPacket(queue);
    }

    // The jitter is added first and up to twice its value taken off again, which centres the time
    // on the latency: latency 100 and jitter 20 give 80 to 120 ms from now for a non-negative
    // I_rand().
    int releaseTime = Sys_Milliseconds() + queue->latency + queue->jitter;
    if (queue->jitter > 0)
        releaseTime -= I_rand() % (2 * queue->jitter + 1);

    // Rounds the payload up to 4 so that the next header stays aligned: 5 bytes become 8, plus 44
    // makes 52. The largest payload a block can take is 16340 bytes.
    const int totalSize = PACKET_ENTRY_HEADER + ((size + 3) & ~3);
    if (totalSize > PACKET_QUEUE_BLOCK_DATA) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Not enough memory to add packet to queue '%s', packet will be dropped\n",
                         queue->name);
        return false;
    }
    // An entry is never split across blocks: with writeOffset 16340 only 44 bytes remain, so a
    // 52-byte entry opens a new block. The tail is also null after evictions have emptied the
    // queue.
    if (!queue->tail || PACKET_QUEUE_BLOCK_DATA - queue->tail->writeOffset < totalSize) {
        if (!NET_TakeQueueBlock(queue)) {
            Com_PrintWarning(CON_CHANNEL_NETWORK,
                             "Not enough memory to add queue block to queue '%s', packet will be dropped\n",
                             queue->name);
            return false;
        }
    }

    PacketQueueBlock *block = queue->tail;
    PacketQueueEntry *entry = reinterpret_cast<PacketQueueEntry *>(block->data + block->writeOffset);
    entry->source = source;
    entry->from = *from;
    entry->size = size;
    entry->userValue = userValue;
    entry->data = reinterpret_cast<uint8_t *>(entry + 1);
    entry->totalSize = totalSize;
    entry->releaseTime = releaseTime;
    if (size > 0)
        memcpy(entry->data, data, size);
    block->writeOffset += totalSize;

    queue->queuedBytes += size;
    queue->queuedPackets++;
    // Charged only once the packet is stored; refused packets cost nothing.
    if (metered)
        queue->bandwidthBitsUsed += bits;
    return true;
}

bool NET_EnqueuePacket(PacketQueue *queue, int userValue, int source, const netadr_t *from, int size,
                       const void *data)
{
    ASSERT(queue);
    ASSERT(size >= 0);
    PixNamedEventScope label("NET_EnqueuePacket");
    Sys_EnterCriticalSection(CRITSECT_NETQUEUE);
    // The locked part has several early returns; calling it between enter and leave releases the
    // section on each of them.
    bool queued = NET_EnqueueLocked(queue, userValue, source, from, size, data);
    Sys_LeaveCriticalSection(CRITSECT_NETQUEUE);
    return queued;
}

bool NET_DequeuePacket(PacketQueue *queue, int *userValue, int *source, netadr_t *from, int bufferSize, int *size,
                       void *buffer)
{
    ASSERT(queue);
    PixNamedEventScope label("NET_DequeuePacket");
    Sys_EnterCriticalSection(CRITSECT_NETQUEUE);
    // With an empty queue the outputs stay untouched.
    PacketQueueEntry *entry = NET_PeekOldestPacket(queue);
    if (!entry) {
        Sys_LeaveCriticalSection(CRITSECT_NETQUEUE);
        return false;
    }
    *from = entry->from;
    *source = entry->source;
    *userValue = entry->userValue;
    int n = entry->size;
    // A short buffer truncates: the packet is removed all the same, so the rest of its payload is
    // lost, and *size reports the bytes copied.
    if (n > bufferSize) {
        Com_Printf(CON_CHANNEL_NETWORK, "Insufficient buffer provided (%d bytes) for msg data (%d bytes)", bufferSize,
                   entry->size);
        n = bufferSize > 0 ? bufferSize : 0;
    }
    if (n > 0)
        memcpy(buffer, entry->data, n);
    *size = n;
    // Must follow the copies, since it can return the block that entry points into to the pool.
    NET_RemoveOldestPacket(queue);
    Sys_LeaveCriticalSection(CRITSECT_NETQUEUE);
    return true;
}

static PacketQueue *NET_FindPacketQueue(const char *name)
{
    for (PacketQueue *queue = s_packetQueueList; queue; queue = queue->next) {
        if (!I_stricmp(queue->name, name))
            return queue;
    }
    return nullptr;
}

static int NET_ShownLimit(int value)
{
    return value == PACKET_QUEUE_UNLIMITED ? 0 : value;
}

static void NET_ListPacketQueue(const PacketQueue *queue)
{
    Com_Printf(CON_CHANNEL_NETWORK, "%s :\n", queue->name);
    Com_Printf(CON_CHANNEL_NETWORK, "\tbytes: %d/%d\n", queue->queuedBytes, NET_ShownLimit(queue->maxBytes));
    Com_Printf(CON_CHANNEL_NETWORK, "\tpackets: %d/%d\n", queue->queuedPackets, NET_ShownLimit(queue->maxPackets));
    Com_Printf(CON_CHANNEL_NETWORK, "\n");
}

void Net_Queue_f()
{
    const int argc = Cmd_Argc();
    if (argc <= 2) {
        const char *filter = argc == 2 ? Cmd_Argv(1) : nullptr;
        for (PacketQueue *queue = s_packetQueueList; queue; queue = queue->next) {
            if (!filter || !I_stricmp(queue->name, filter))
                NET_ListPacketQueue(queue);
        }
        return;
    }

    PacketQueue *queue = NET_FindPacketQueue(Cmd_Argv(1));
    if (!queue) {
        Com_Printf(CON_CHANNEL_NETWORK, "Could not find net queue '%s'\n", Cmd_Argv(1));
        return;
    }
    const char *param = Cmd_Argv(2);
    const char *valueText = argc > 3 ? Cmd_Argv(3) : "";
    const bool reset = !I_stricmp(valueText, "reset");
    const int value = atoi(valueText);
    // The second number defaults to the first: "loss 10" stores 10 and 10, "loss 10 20" stores 10
    // and 20.
    const int second = argc > 4 ? atoi(Cmd_Argv(4)) : value;

    if (!I_stricmp(param, "reset")) {
        NET_ResetPacketQueueSettings(queue);
    } else if (!I_stricmp(param, "bytes")) {
        // A lowered limit drops nothing here; the next enqueue evicts down to it.
        queue->maxBytes = reset ? PACKET_QUEUE_UNLIMITED : value;
    } else if (!I_stricmp(param, "packets")) {
        queue->maxPackets = reset ? PACKET_QUEUE_UNLIMITED : value;
    } else if (!I_stricmp(param, "latency")) {
        queue->latency = reset ? 0 : value;
    } else if (!I_stricmp(param, "jitter")) {
        queue->jitter = reset ? 0 : value;
    } else if (!I_stricmp(param, "loss")) {
        queue->loss[0] = reset ? 0 : value;
        queue->loss[1] = reset ? 0 : second;
    } else if (!I_stricmp(param, "reorder")) {
        queue->reorder[0] = reset ? 0 : value;
        queue->reorder[1] = reset ? 0 : second;
    } else if (!I_stricmp(param, "duplicate")) {
        queue->duplicate = reset ? 0 : value;
    } else if (!I_stricmp(param, "bandwidth")) {
        if (reset) {
            queue->bandwidth = 0;
            queue->bandwidthLimitBits = PACKET_QUEUE_UNLIMITED;
        } else {
            // Entered in thousands: "bandwidth 64" stores 64000 in both fields.
            queue->bandwidth = second * 1000;
            queue->bandwidthLimitBits = second * 1000;
        }
    } else {
        Com_Printf(CON_CHANNEL_NETWORK, "unknown parameter: '%s'\n", param);
    }
}
