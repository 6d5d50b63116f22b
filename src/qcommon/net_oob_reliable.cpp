/*
 * Keeps messages for each destination address until the peer acknowledges them, and resends them
 * meanwhile. A send finds or claims the address's slot in s_reliableClients, copies the bytes to
 * the tail of its buffer and gives them the next 8-bit number. RMsg_Frame later packs what is
 * pending into one datagram, oldest first, and RMsg_ReceiveAck releases messages in that same
 * order. Released bytes stay at the front of the buffer until room runs short or nothing is left
 * pending. RMsg_Init has to run first, because the frame does nothing until its dvars exist.
 */
#include "qcommon/net_oob_reliable.h"

#include <climits>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

// An all-zero entry is a free slot with no address and numbering at 0, so clearing one with memset
// is a full reset.
reliableClient_t s_reliableClients[MAX_DEST_CLIENTS];
const dvar_t *reliableResendTime;
const dvar_t *reliableTimeoutTime;

// Larger than any real number (0..255), so it can seed the search for the minimum and also report
// that nothing is pending.
constexpr int kNoSequence = INT_MAX;
constexpr int kSequenceMask = 0xFF;
// "R\n", then per message its sequence, the spare byte and its bytes.
constexpr int kBundleHeaderSize = 2;
constexpr int kBundleRecordHeaderSize = 2;
// Worst case 2 + 20 * 2 + 1000 = 1042 bytes, so RMsg_WriteBundle can fill its buffer without
// checking for room.
constexpr int kBundleSize = kBundleHeaderSize + MAX_RELIABLE_MSGS * kBundleRecordHeaderSize + PER_CLIENT_BUF_SIZE;

// Array position says nothing about age, because additions reuse the first inactive entry; order
// comes from the sequence alone. An inactive entry keeps its old number, hence the test of active
// as well.
int RMsg_FindMessage(int clientSlot, int sequence)
{
    const reliableClient_t *client = &s_reliableClients[clientSlot];
    for (int i = 0; i < MAX_RELIABLE_MSGS; ++i) {
        if (client->msgs[i].active && client->msgs[i].sequence == sequence)
            return i;
    }
    return -1;
}

bool RMsg_IsActiveSequence(int clientSlot, int sequence)
{
    return RMsg_FindMessage(clientSlot, sequence) >= 0;
}

// The oldest pending number; after a wrap from 255 to 0 that is the start of the run ending at 255.
int RMsg_GetOldestSequence(int clientSlot)
{
    const reliableClient_t *client = &s_reliableClients[clientSlot];
    int oldest = kNoSequence;
    for (int i = 0; i < MAX_RELIABLE_MSGS; ++i) {
        if (client->msgs[i].active && client->msgs[i].sequence < oldest)
            oldest = client->msgs[i].sequence;
    }
    // The smallest number is the oldest unless both 0 and 255 are pending. With 254, 255, 0 and 1
    // pending the minimum is 0, so the walk goes back from 255 and stops at 254, since 253 is not
    // active. This relies on pending numbers being consecutive and far fewer than 256.
    if (oldest != 0 || !RMsg_IsActiveSequence(clientSlot, kSequenceMask))
        return oldest;
    int b = kSequenceMask;
    while (b > 0 && RMsg_IsActiveSequence(clientSlot, b - 1))
        --b;
    return b;
}

// Drops the acknowledged bytes at the front by moving the rest down. Each active msg.data points
// into this buffer and has to move by the same amount. The caller resets bytesAckd afterwards.
void RMsg_ShiftBuffer(int bytesShifted, reliableClient_t *client)
{
    ASSERT(bytesShifted == client->bytesAckd);
    ASSERT((bytesShifted > 0 && bytesShifted < 1000 - 1));
    // The ranges may overlap, so memcpy would not do here.
    memmove(client->reliableBuf, client->reliableBuf + bytesShifted, client->bufferUsed - bytesShifted);
    for (reliableMsg_t &slot : client->msgs) {
        if (!slot.active)
            continue;
        slot.msg.data -= bytesShifted;
        ASSERT_MSG(slot.msg.data >= client->reliableBuf,
                   "buffer corruption while trying to shift buffer back by %i bytes, msg.data is %p, buf start is %p",
                   bytesShifted, static_cast<void *>(slot.msg.data), static_cast<void *>(client->reliableBuf));
    }
    client->bufferUsed -= bytesShifted;
}

// Appends the bytes at bufferUsed, so buffer order equals sequence order, which RMsg_AckMessage
// depends on. The caller has already made sure that the bytes fit.
bool RMsg_AddMessageToSlot(int clientSlot, int msgSlot, netsrc_t localNetId, const void *data, int length)
{
    ASSERT(clientSlot >= 0 && clientSlot < MAX_DEST_CLIENTS);
    ASSERT(msgSlot >= 0 && msgSlot < MAX_RELIABLE_MSGS);
    ASSERT((length > 0));
    if (length <= 0)
        return false;
    reliableClient_t *client = &s_reliableClients[clientSlot];
    reliableMsg_t *slot = &client->msgs[msgSlot];
    MSG_Init(&slot->msg, client->reliableBuf + client->bufferUsed, PER_CLIENT_BUF_SIZE - client->bufferUsed);
    MSG_WriteData(&slot->msg, data, length);
    slot->localNetId = localNetId;
    slot->sequence = client->nextSequence;
    // The cast wraps 255 to 0.
    client->nextSequence = static_cast<uint8_t>(client->nextSequence + 1);
    // Makes the next frame send the whole bundle again, including older messages still waiting for
    // their resend time.
    client->lastSendTime = 0;
    client->bufferUsed += length;
    client->lastAddTime = Sys_Milliseconds();
    slot->active = 1;
    return true;
}

bool RMsg_AddMessage(int clientSlot, netsrc_t localNetId, netadr_t addr, const void *data, int length)
{
    reliableClient_t *client = &s_reliableClients[clientSlot];
    ASSERT((client->addr.type != NA_BOT));
    // At most 999 bytes are held. With 900 used, 300 of them acknowledged, and 200 to add, 1100 is
    // too many but 800 fits once the front is dropped: the shift leaves 600 used and the addition
    // makes it 800.
    if (client->bufferUsed + length > PER_CLIENT_BUF_SIZE - 1) {
        if (client->bufferUsed + length - client->bytesAckd > PER_CLIENT_BUF_SIZE - 1) {
            Com_PrintError(CON_CHANNEL_SYSTEM,
                           "Client at %u.%u.%u.%u already has %i pending reliable bytes of messages, unable to add "
                           "another %i bytes\n",
                           addr.ip[0], addr.ip[1], addr.ip[2], addr.ip[3], client->bufferUsed, length);
            return false;
        }
        // Holds because RMsg_AckMessage zeroes both counters as soon as they meet.
        ASSERT((client->bytesAckd < client->bufferUsed));
        RMsg_ShiftBuffer(client->bytesAckd, client);
        client->bytesAckd = 0;
    }
    for (int i = 0; i < MAX_RELIABLE_MSGS; ++i) {
        if (!client->msgs[i].active)
            return RMsg_AddMessageToSlot(clientSlot, i, localNetId, data, length);
    }
    Com_PrintError(CON_CHANNEL_SYSTEM,
                   "Client at %u.%u.%u.%u already has %i pending reliable messages - unable to add another message\n",
                   addr.ip[0], addr.ip[1], addr.ip[2], addr.ip[3], MAX_RELIABLE_MSGS);
    return false;
}

bool RMsg_Send(netsrc_t localNetId, netadr_t addr, const void *data, int length)
{
    const int clientSlot = RMsg_GetClientSlot(addr);
    if (clientSlot < 0) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Unable to get slot for outbound packet - we either ran out of slots or the "
                                       "destination IP is already dead\n");
        return false;
    }
    return RMsg_AddMessage(clientSlot, localNetId, addr, data, length);
}

// Releases one message by extending the acknowledged front over its bytes; nothing is moved yet.
// It must be called on the oldest pending message, or the front would cover bytes of one still
// waiting.
void RMsg_AckMessage(reliableClient_t *client, int clientSlot, int msgSlot)
{
    reliableMsg_t *acked = &client->msgs[msgSlot];
    ASSERT(acked->msg.cursize > 0);
    ASSERT(client->bytesAckd < PER_CLIENT_BUF_SIZE);
    const int before = client->bytesAckd;
    client->bytesAckd += acked->msg.cursize;
    acked->active = 0;
    for (int i = 0; i < MAX_RELIABLE_MSGS; ++i) {
        const reliableMsg_t *slot = &client->msgs[i];
        if (!slot->active)
            continue;
        const int start = static_cast<int>(slot->msg.data - client->reliableBuf);
        ASSERT_MSG(start >= client->bytesAckd,
                   "for client %i, acking msg slot %i is changing bytesAckd from %i to %i, but active msgSlot %i's "
                   "buffer would get blown away by that because it spans from %i to %i",
                   clientSlot, msgSlot, before, client->bytesAckd, i, start, start + slot->msg.cursize);
    }
    // Nothing is pending any more, so the buffer restarts at its beginning without a shift, and
    // bufferUsed at 0 marks the slot as free.
    if (client->bytesAckd == client->bufferUsed) {
        client->bytesAckd = 0;
        client->bufferUsed = 0;
        ASSERT((RMsg_CountOutstandingMessages(clientSlot) == 0));
    }
}

// The pending messages, oldest first.
int RMsg_WriteBundle(int clientSlot, uint8_t *bundle, netsrc_t *localNetId)
{
    const reliableClient_t *client = &s_reliableClients[clientSlot];
    int size = 0;
    bundle[size++] = 'R';
    bundle[size++] = '\n';
    const int oldest = RMsg_GetOldestSequence(clientSlot);
    for (int n = 0; n < MAX_RELIABLE_MSGS; ++n) {
        // The mask carries the walk over the wrap, from 255 to 0. The first number not found ends
        // the bundle.
        const int msgSlot = RMsg_FindMessage(clientSlot, (oldest + n) & kSequenceMask);
        if (msgSlot < 0)
            break;
        const reliableMsg_t *slot = &client->msgs[msgSlot];
        // One datagram leaves from one source, so the oldest message's localNetId stands for the
        // whole bundle.
        if (n == 0)
            *localNetId = slot->localNetId;
        bundle[size++] = slot->sequence;
        bundle[size++] = 0;
        memcpy(bundle + size, slot->msg.data, slot->msg.cursize);
        size += slot->msg.cursize;
    }
    return size;
}

void RMsg_TimeOut(int clientSlot)
{
    reliableClient_t *client = &s_reliableClients[clientSlot];
    Com_PrintWarning(CON_CHANNEL_SYSTEM,
                     "Client at %u.%u.%u.%u did not acknowledge %i reliable messages in time, dropping them\n",
                     client->addr.ip[0], client->addr.ip[1], client->addr.ip[2], client->addr.ip[3],
                     RMsg_CountOutstandingMessages(clientSlot));
    // Also forgets the address and restarts its numbering at 0.
    memset(client, 0, sizeof(*client));
}

} // namespace

void RMsg_Init()
{
    memset(s_reliableClients, 0, sizeof(s_reliableClients));
    reliableResendTime = Dvar_RegisterInt("reliableResendTime", 300, 0, INT_MAX, DVAR_NOFLAG,
                                          "Amount of time (in ms) to wait before resending an unack'd reliable message");
    reliableTimeoutTime =
        Dvar_RegisterInt("reliableTimeoutTime", 20000, 0, INT_MAX, DVAR_NOFLAG,
                         "Amount of time (in ms) to wait before timing out a client for not ack'ing a message");
}

// Looks for the address before any free slot, so a destination whose messages were all
// acknowledged gets its old slot back and its numbering continues, unless another address has
// claimed it. A claim only writes the address; the slot still counts as free until a message is
// added.
int RMsg_GetClientSlot(netadr_t addr)
{
    for (int i = 0; i < MAX_DEST_CLIENTS; ++i) {
        if (NET_CompareAdr(s_reliableClients[i].addr, addr))
            return i;
    }
    for (int i = 0; i < MAX_DEST_CLIENTS; ++i) {
        if (s_reliableClients[i].bufferUsed == 0) {
            s_reliableClients[i].addr = addr;
            return i;
        }
    }
    return -1;
}

bool RMsg_SendReliableText(netsrc_t localNetId, netadr_t addr, const char *text)
{
    // Counting the terminator gives even an empty string length 1, which passes the check for a
    // positive length.
    return RMsg_Send(localNetId, addr, text, static_cast<int>(strlen(text)) + 1);
}

bool RMsg_SendReliableData(netsrc_t localNetId, netadr_t addr, const msg_t *msg)
{
    // A msg with nothing written has cursize 0 and is refused further down.
    return RMsg_Send(localNetId, addr, msg->data, msg->cursize);
}

void RMsg_ClearClient(netadr_t addr)
{
    // The lookup may claim a free slot for an address that had none; the memset then undoes the
    // claim.
    const int clientSlot = RMsg_GetClientSlot(addr);
    if (clientSlot >= 0)
        memset(&s_reliableClients[clientSlot], 0, sizeof(s_reliableClients[clientSlot]));
}

void RMsg_SendAck(netadr_t addr, int sequence)
{
    NET_OutOfBandPrint(NS_SERVER, addr, va("RA %i", sequence & kSequenceMask));
}

void RMsg_ReceiveAck(netadr_t addr, int sequence)
{
    const int clientSlot = RMsg_GetClientSlot(addr);
    if (clientSlot < 0) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Received reliable packet ack for sequence %i from unknown IP %u.%u.%u.%u\n",
                       sequence, addr.ip[0], addr.ip[1], addr.ip[2], addr.ip[3]);
        return;
    }
    // A repeated acknowledgement finds its number no longer active and ends here, as does a number
    // outside 0..255.
    if (RMsg_FindMessage(clientSlot, sequence) < 0)
        return;
    reliableClient_t *client = &s_reliableClients[clientSlot];
    // Numbers wrap from 255 to 0: the acknowledged one is at most 19 steps past the oldest.
    for (;;) {
        const int oldest = RMsg_GetOldestSequence(clientSlot);
        // With 254, 255, 0 and 1 pending and 1 acknowledged, the distance from 254 is (1 - 254) &
        // 255 = 3, so it is released, then 255, 0 and 1. If 2 is pending as well, its distance is
        // 255 and the loop stops.
        if (oldest == kNoSequence || ((sequence - oldest) & kSequenceMask) >= MAX_RELIABLE_MSGS)
            break;
        const int msgSlot = RMsg_FindMessage(clientSlot, oldest);
        ASSERT_MSG(msgSlot >= 0, "Unable to find oldest Sequence %i", oldest);
        if (msgSlot < 0)
            break;
        RMsg_AckMessage(client, clientSlot, msgSlot);
    }
}

int RMsg_CountOutstandingMessages(int clientSlot)
{
    int count = 0;
    for (const reliableMsg_t &slot : s_reliableClients[clientSlot].msgs)
        count += slot.active ? 1 : 0;
    return count;
}

void RMsg_Frame()
{
    // The dvar pointer is null until RMsg_Init has registered it.
    if (!reliableResendTime)
        return;
    const int now = Sys_Milliseconds();
    for (int i = 0; i < MAX_DEST_CLIENTS; ++i) {
        reliableClient_t *client = &s_reliableClients[i];
        if (client->bufferUsed == 0)
            continue;
        if (now - client->lastAddTime > Dvar_GetInt(reliableTimeoutTime)) {
            RMsg_TimeOut(i);
            continue;
        }
        // A lastSendTime of 0 skips the wait, so newly added messages go out at once.
        if (client->lastSendTime && now - client->lastSendTime < Dvar_GetInt(reliableResendTime))
            continue;
        uint8_t bundle[kBundleSize];
        netsrc_t localNetId = NS_SERVER;
        const int size = RMsg_WriteBundle(i, bundle, &localNetId);
        NET_OutOfBandData(localNetId, client->addr, bundle, size);
        // Set whatever the send returned, so a failed send is retried after the resend time like a
        // lost packet. A clock reading of 0 is stored as 1, since 0 would ask for an immediate
        // resend.
        client->lastSendTime = now ? now : 1;
    }
}

void TRACK_net_oob_reliable()
{
    track_static_alloc(s_reliableClients, sizeof(s_reliableClients), "s_reliableClients", TRACK_NETWORK_ENTITY);
}
