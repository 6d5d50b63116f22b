// Packet layout (numbers little-endian):
//   long   sequence. On a fragment bit 31 is set and the sequence is the low 29 bits; bit 30 asks
//          the receiver to acknowledge the fragment, bit 29 marks the packet as such an answer.
//   short  qport, from a client only: the server finds a client by it when a router changes the
//          client's port.
//   whole message: the message's bytes.
//   fragment: byte index, byte last index, short fragment size (always FRAGMENT_SIZE), short
//          length, the bytes. Every fragment but the last is full, so fragment i lands at
//          i * FRAGMENT_SIZE in the receiver's buffer.
//   answer: the same four numbers, then four longs: a bit per fragment received (all set when the
//          fragment repeats one of a message already delivered).
// The reassembled message is handed on with its sequence in front, as if it had come whole.
#include "qcommon/net_chan.h"

#include <cstdlib>
#include <cstring>

#include "demo/demo_record.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/net_fields.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_queue.h"
#include "universal/assertive.h"
#include "universal/com_endian.h"
#include "win32/win_critsect.h"

// Carries messages over an unreliable packet link, giving each a sequence number and splitting
// large ones into fragments. Netchan_Transmit sends a short message at once, or copies a long one
// to the unsent buffer and sends its first fragment; the caller then calls
// Netchan_TransmitNextFragment until unsentFragments is 0. Netchan_Process handles arrivals: it
// records acknowledgements, drops old packets, gathers fragments in any order and returns true
// when msg holds a complete message. The state lives in the netchan_t, where fragmentBits marks
// acknowledged fragments for a sender and arrived fragments for a receiver. Netchan_Setup must
// come before any of this.
int net_qport;

static const dvar_t *msg_logPredictionPositionErrors;

static cmd_function_t Net_Queue_f_VAR;
static cmd_function_t Net_DumpProfile_f_VAR;
static cmd_function_t Net_GetQPort_f_VAR;
static cmd_function_t Net_SetQPort_f_VAR;
static cmd_function_t MSG_DumpNetFieldChanges_VAR;

static void Net_GetQPort_f()
{
    Com_Printf(CON_CHANNEL_SYSTEM, "qport = %i\n", net_qport);
}

// A channel is never set up with qport 0 (the server refuses such a connect), so a missing
// argument or one that truncates to 0 keeps the qport.
static void Net_SetQPort_f()
{
    // The value is narrowed to the 16 bits that travel in a packet: 70000 becomes 4464, and 65536
    // becomes 0 and is refused.
    const int16_t qport = static_cast<int16_t>(atoi(Cmd_Argv(1)));
    if (Cmd_Argc() < 2 || qport == 0) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "setqport usage: setqport <qport>\n");
        return;
    }
    // Changes the global alone. A channel already set up keeps the copy in its own qport field.
    net_qport = qport;
}

void Netchan_Init(int qport)
{
    // Narrowed like the console command's value, so that the printed number matches the short in
    // the packets: 40000 is kept as -25536.
    net_qport = static_cast<int16_t>(qport);
    NET_InitPacketQueues();
    NET_CreatePacketQueues();
    Cmd_AddCommand("netqueue", Net_Queue_f, &Net_Queue_f_VAR);
    Cmd_AddCommand("net_dumpprofile", Net_DumpProfile_f, &Net_DumpProfile_f_VAR);
    Cmd_AddCommand("getqport", Net_GetQPort_f, &Net_GetQPort_f_VAR);
    Cmd_AddCommand("setqport", Net_SetQPort_f, &Net_SetQPort_f_VAR);
    Cmd_AddCommand("net_dumpnetfieldchanges", MSG_DumpNetFieldChanges, &MSG_DumpNetFieldChanges_VAR);
    msg_logPredictionPositionErrors = Dvar_RegisterFloat("msg_logPredictionPositionErrors", 0.0f, 0.0f, 10000.0f,
                                                         DVAR_NOFLAG,
                                                         "Logs player position prediction errors less than the set distance");
}

// Both buffers belong to the caller and are stored by pointer, so they must outlive the channel's
// use of them.
void Netchan_Setup(netsrc_t sock, netchan_t *chan, netadr_t adr, int qport, uint8_t *unsentBuffer,
                   int unsentBufferSize, uint8_t *fragmentBuffer, int fragmentBufferSize)
{
    // Clears more than the fields set below: the loan flag, pending fragments and fragmentSequence
    // must start at 0 even when a channel is reused.
    memset(chan, 0, sizeof(*chan));
    chan->sock = sock;
    chan->remoteAddress = adr;
    chan->unsentBuffer = unsentBuffer;
    chan->unsentBufferSize = unsentBufferSize;
    chan->fragmentBuffer = fragmentBuffer;
    chan->fragmentBufferSize = fragmentBufferSize;
    // The receiver drops sequences at or below its incomingSequence, which starts at 0, so the
    // first packet has to carry 1.
    chan->outgoingSequence = 1;
    chan->incomingSequence = 0;
    if (!Com_IsXenonClientPlatform()) {
        chan->qport = qport;
        ASSERT(adr.type == NA_BOT || qport != 0);
    }
    NetProf_PrepProfiling(&chan->profile);
}

// Lends the channel's send buffer to the caller, who must give it back through
// Netchan_ReturnUnsentBuffer before transmitting: Netchan_Transmit and Netchan_SendFragment both
// assert that it is not on loan.
uint8_t *Netchan_GetUnsentBuffer(netchan_t *chan, int size)
{
    ASSERT(chan->unsentBuffer);
    ASSERT(!chan->unsentOnLoan);
    ASSERT(chan->unsentBufferSize <= size);
    // While fragments are pending the buffer still holds the message they are cut from, so it
    // cannot be lent and the caller must be ready for a null result.
    if (chan->unsentFragments)
        return nullptr;
    chan->unsentOnLoan = 1;
    return chan->unsentBuffer;
}

void Netchan_ReturnUnsentBuffer(netchan_t *chan, uint8_t *buffer)
{
    // A pointer to some other buffer is ignored, so a caller that fell back to its own memory can
    // call this without checking first.
    if (buffer != chan->unsentBuffer)
        return;
    ASSERT(chan->unsentOnLoan == 1);
    ASSERT(chan->unsentFragments == 0);
    chan->unsentOnLoan = 0;
}

// A setting of 1 leaves out loopback traffic and 2 or more shows everything; before the dvar
// exists it counts as 0.
static bool Netchan_ShowPacketsFor(const netchan_t *chan)
{
    const int show = showpackets ? Dvar_GetInt(showpackets) : 0;
    return show > 1 || (show == 1 && chan->remoteAddress.type != NA_LOOPBACK);
}

static void Netchan_WriteHeader(const netchan_t *chan, msg_t *msg, uint32_t sequence)
{
    MSG_WriteLong(msg, static_cast<int>(sequence));
    // Adds the qport for client sockets. The server's packets lack it, so their payload starts two
    // bytes earlier.
    if (chan->sock < NS_SERVER)
        MSG_WriteShort(msg, chan->qport);
}

// Saving is a debugging aid: with no file system or no file handle it gives up quietly and the
// caller goes on to its error.
static void Netchan_SaveBadPacket(int length, const uint8_t *data)
{
    if (!FS_Initialized())
        return;
    fileHandle_t f = FS_FOpenFileWrite("badpacket.dat");
    if (!f)
        return;
    FS_Write(data, length, f);
    FS_FCloseFile(f);
}

// Call it with no fragments pending: a second long message would overwrite the first in
// unsentBuffer, and a short one would advance the sequence its remaining fragments depend on. For
// a short message the result is that of the send; for a long one, true means the message was
// accepted for sending.
bool Netchan_Transmit(netchan_t *chan, int length, const uint8_t *data, bool ackFragments)
{
    ASSERT(chan->unsentOnLoan == 0);
    if (length > MAX_MSGLEN) {
        Netchan_SaveBadPacket(length, data);
        Com_Error(ERR_DROP, "Netchan_Transmit: length = %i", length);
        return false;
    }
    // Nothing is sent to a bot, but the sequence still advances as if the packet had gone out.
    if (chan->remoteAddress.type == NA_BOT) {
        chan->outgoingSequence++;
        return true;
    }

    // The comparison is strict, so a message of exactly FRAGMENT_SIZE bytes goes out as one
    // fragment with index and last index 0.
    if (length < FRAGMENT_SIZE) {
        NetProf_PrepProfiling(&chan->profile);
        uint8_t buffer[NETCHAN_PACKET_BUFFER];
        msg_t send;
        MSG_Init(&send, buffer, sizeof(buffer));
        Netchan_WriteHeader(chan, &send, static_cast<uint32_t>(chan->outgoingSequence));
        const bool debug = packetDebug && Dvar_GetBool(packetDebug);
        if (debug)
            Com_Printf(CON_CHANNEL_SYSTEM, "Adding %i byte payload to packet\n", length);
        MSG_WriteData(&send, data, length);
        if (debug)
            Com_Printf(CON_CHANNEL_SYSTEM, "Sending %i byte packet\n", send.cursize);
        // Advances before the send and regardless of its result, so a number is not used again;
        // the log line below subtracts 1 to show the one sent.
        chan->outgoingSequence++;
        const bool sent = NET_SendPacketForSource(chan->sock, send.cursize, send.data, chan->remoteAddress);
        Demo_AddPacketProfile(chan, send.cursize, false);
        NetProf_NewSendEvent(chan, send.cursize, 0);
        if (Netchan_ShowPacketsFor(chan)) {
            const netadr_t &a = chan->remoteAddress;
            Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send->%u.%u.%u.%u (%4i bytes) : s=%i ack=%i\n",
                       netsrcString[chan->sock], a.ip[0], a.ip[1], a.ip[2], a.ip[3], send.cursize,
                       chan->outgoingSequence - 1, chan->incomingSequence);
        }
        return sent;
    }

    // A message as long as the whole buffer fits it.
    ASSERT(chan->unsentBufferSize >= length);
    // The assert above may be compiled out, so the copy is also guarded here; a failure leaves the
    // channel's sequence and fragment state unchanged.
    if (!chan->unsentBuffer || chan->unsentBufferSize < length)
        return false;
    // The outgoing sequence is not advanced yet, because all fragments of a message carry the same
    // number. Netchan_EndFragmentedMessage does it.
    chan->unsentFragments = 1;
    chan->unsentLength = length;
    chan->unsentAckRequested = ackFragments;
    chan->fragmentRound = 0;
    chan->fragmentLength = 0;
    memset(chan->fragmentBits, 0, sizeof(chan->fragmentBits));
    memset(chan->fragmentSendCount, 0, sizeof(chan->fragmentSendCount));
    // The data is copied because fragments are sent, and perhaps resent, over later calls, when
    // the caller's buffer may be gone.
    memcpy(chan->unsentBuffer, data, length);
    Netchan_TransmitNextFragment(chan);
    return true;
}

// Index 37 lands in word 1, bit 5: 37 >> 5 is 1 and 37 & 31 is 5.
static bool Netchan_FragmentBit(const uint32_t *bits, int index)
{
    return (bits[index >> 5] >> (index & 31)) & 1;
}

static void Netchan_EndFragmentedMessage(netchan_t *chan)
{
    // From here on a late acknowledgement no longer equals outgoingSequence, and Netchan_Process
    // ignores it.
    chan->outgoingSequence++;
    chan->unsentFragments = 0;
    chan->unsentAckRequested = 0;
}

// Sends at most one fragment per call, the lowest one that is neither acknowledged nor already
// sent in this round. With acknowledgement requested the message stays pending until every
// fragment's bit is set; without it, the message ends once its last fragment has been sent.
bool Netchan_TransmitNextFragment(netchan_t *chan)
{
    NetProf_PrepProfiling(&chan->profile);
    // Rounds up: FRAGMENT_SIZE + 1 bytes give two fragments, the second with a length of 1.
    const int count = (chan->unsentLength + FRAGMENT_SIZE - 1) / FRAGMENT_SIZE;
    bool complete = true;
    for (int i = 0; i < count && i < MAX_FRAGMENTS; ++i) {
        if (!Netchan_FragmentBit(chan->fragmentBits, i)) {
            complete = false;
            break;
        }
    }
    // Reached with the bits filled in by Netchan_Process from the peer's answers. An empty message
    // has no fragments and ends here too.
    if (count < 1 || complete) {
        Netchan_EndFragmentedMessage(chan);
        return true;
    }

    for (int i = 0; i < MAX_FRAGMENTS; ++i) {
        const int offset = i * FRAGMENT_SIZE;
        if (offset >= chan->unsentLength)
            break;
        // In round 0 a fragment with count 0 passes and one with count 1 is skipped. Once the
        // round becomes 1, count 1 passes again, so a missing fragment is resent after the others
        // have had their turn.
        if (chan->fragmentSendCount[i] > chan->fragmentRound || Netchan_FragmentBit(chan->fragmentBits, i))
            continue;
        chan->fragmentSendCount[i]++;
        const int length = chan->unsentLength - offset < FRAGMENT_SIZE ? chan->unsentLength - offset : FRAGMENT_SIZE;
        const bool sent = Netchan_SendFragment(chan, length, i, count - 1);
        // The end of the message is recognised by its byte position, so the short last fragment
        // and a full one are treated alike.
        if (!chan->unsentAckRequested && offset + length == chan->unsentLength)
            Netchan_EndFragmentedMessage(chan);
        return sent;
    }
    // Every fragment still missing was sent in this round: the next calls resend them.
    chan->fragmentRound++;
    // This call sent nothing; it just opened the next round, and true here does not mean that the
    // message is finished.
    return true;
}

bool Netchan_SendFragment(netchan_t *chan, int length, int index, int lastIndex)
{
    ASSERT(!chan->unsentOnLoan);
    uint8_t buffer[NETCHAN_PACKET_BUFFER];
    msg_t send;
    MSG_Init(&send, buffer, sizeof(buffer));
    // The flags share the long with the sequence, which the receiver cuts back to its low 29 bits.
    uint32_t sequence = static_cast<uint32_t>(chan->outgoingSequence) | NETCHAN_FRAGMENT_BIT;
    if (chan->unsentAckRequested)
        sequence |= NETCHAN_ACK_REQUEST_BIT;
    Netchan_WriteHeader(chan, &send, sequence);
    MSG_WriteByte(&send, index);
    MSG_WriteByte(&send, lastIndex);
    MSG_WriteShort(&send, FRAGMENT_SIZE);
    MSG_WriteShort(&send, length);
    MSG_WriteData(&send, chan->unsentBuffer + index * FRAGMENT_SIZE, length);
    const bool sent = NET_SendPacketForSource(chan->sock, send.cursize, send.data, chan->remoteAddress);
    Demo_AddPacketProfile(chan, send.cursize, true);
    NetProf_NewSendEvent(chan, send.cursize, 1);
    if (Netchan_ShowPacketsFor(chan))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send %4i : s=%i fragment=%i,%i\n", netsrcString[chan->sock], send.cursize,
                   chan->outgoingSequence - 1, index * FRAGMENT_SIZE, length);
    return sent;
}

// Tells the sender which fragments have arrived. It carries the sender's own sequence, not one of
// this side's, so the sender can match it to its pending message.
static void Netchan_SendFragmentAck(netchan_t *chan, int index, int lastIndex, int fragmentSize, int length,
                                    bool allReceived)
{
    uint8_t buffer[NETCHAN_ACK_BUFFER];
    msg_t send;
    MSG_Init(&send, buffer, sizeof(buffer));
    Netchan_WriteHeader(chan, &send,
                        static_cast<uint32_t>(chan->fragmentSequence) | NETCHAN_FRAGMENT_BIT | NETCHAN_FRAGMENT_ACK_BIT);
    MSG_WriteByte(&send, index);
    MSG_WriteByte(&send, lastIndex);
    MSG_WriteShort(&send, fragmentSize);
    MSG_WriteShort(&send, length);
    // After delivery the bits have been cleared, so for a repeated fragment they would report
    // nothing received. Sending -1, all ones, lets the sender finish.
    for (uint32_t word : chan->fragmentBits)
        MSG_WriteLong(&send, allReceived ? -1 : static_cast<int>(word));
    NET_SendPacketForSource(chan->sock, send.cursize, send.data, chan->remoteAddress);
}

// Returns false so that a caller can log the reason and reject the packet in one return statement.
static bool Netchan_DropPacket(const netchan_t *chan, const char *why, int value)
{
    if ((showdrop && Dvar_GetBool(showdrop)) || Netchan_ShowPacketsFor(chan))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] %s: %s %i\n", netsrcString[chan->sock],
                   NET_AdrToString(chan->remoteAddress), why, value);
    return false;
}

// True means that msg holds a complete message with the read position just after its header. False
// covers acknowledgements, dropped packets and fragments that did not complete a message; the
// caller should then leave msg alone.
bool Netchan_Process(netchan_t *chan, msg_t *msg)
{
    NetProf_PrepProfiling(&chan->profile);
    MSG_BeginReading(msg);
    const uint32_t header = static_cast<uint32_t>(MSG_ReadLong(msg));
    // The qport is read to step over it and its value is not used, the channel being already known
    // here.
    if (!Com_IsXenonClientPlatform() && chan->sock == NS_SERVER)
        MSG_ReadShort(msg);
    if (msg->overflowed)
        return Netchan_DropPacket(chan, "Truncated packet header, length", msg->cursize + msg->splitSize);

    const bool fragmented = (header & NETCHAN_FRAGMENT_BIT) != 0;
    bool ackRequested = false;
    int sequence = static_cast<int>(header);
    if (fragmented) {
        ackRequested = (header & NETCHAN_ACK_REQUEST_BIT) != 0;
        sequence = static_cast<int>(header & NETCHAN_SEQUENCE_MASK);
        // Handled before the order check because the sequence in an answer counts this side's
        // messages, and comparing it with incomingSequence would mix two unrelated counters.
        if (header & NETCHAN_FRAGMENT_ACK_BIT) {
            MSG_ReadByte(msg);
            MSG_ReadByte(msg);
            const int fragmentSize = MSG_ReadShort(msg);
            if (fragmentSize != FRAGMENT_SIZE)
                Com_Printf(CON_CHANNEL_SYSTEM, "%08d: [%s] Warning: Invalid fragment size %d\n", Sys_Milliseconds(),
                           NET_AdrToString(chan->remoteAddress), fragmentSize);
            MSG_ReadShort(msg);
            uint32_t mask[MAX_FRAGMENTS / 32];
            for (uint32_t &word : mask)
                word = static_cast<uint32_t>(MSG_ReadLong(msg));
            // Bits are merged with OR, so an older answer arriving late cannot withdraw a fragment
            // that a newer one confirmed. Answers to another message are ignored.
            if (!msg->overflowed && sequence == chan->outgoingSequence) {
                for (int i = 0; i < MAX_FRAGMENTS / 32; ++i)
                    chan->fragmentBits[i] |= mask[i];
            }
            return false;
        }
    }

    // The peer repeats a fragment of a delivered message when our answer was lost. It has to get
    // another answer or it would keep resending, so this case passes the order check.
    const bool duplicate = sequence == chan->incomingSequence && fragmented && ackRequested;
    // Numbers may jump ahead: with incomingSequence at 10, packet 12 is accepted and a late 11 is
    // then dropped.
    if (sequence <= chan->incomingSequence && !duplicate) {
        if ((showdrop && Dvar_GetBool(showdrop)) || Netchan_ShowPacketsFor(chan))
            Com_Printf(CON_CHANNEL_SYSTEM, "[%s] %s: Out of order packet %i at %i\n", netsrcString[chan->sock],
                       NET_AdrToString(chan->remoteAddress), sequence, chan->incomingSequence);
        return false;
    }

    NetProf_NewReceiveEvent(chan, msg->cursize, fragmented ? 1 : 0);

    if (!fragmented) {
        chan->incomingSequence = sequence;
        return true;
    }

    // Index and last index are single bytes, so once the overflow check has passed they cannot be
    // negative and need just an upper limit.
    const int index = MSG_ReadByte(msg);
    const int lastIndex = MSG_ReadByte(msg);
    const int fragmentSize = MSG_ReadShort(msg);
    const int length = MSG_ReadShort(msg);
    if (msg->overflowed)
        return Netchan_DropPacket(chan, "Truncated fragment header, length", msg->cursize + msg->splitSize);
    // The fragment's numbers come from the peer: all of them are checked before any is used.
    if (fragmentSize != FRAGMENT_SIZE)
        return Netchan_DropPacket(chan, "Bad fragment size", fragmentSize);
    if (index >= MAX_FRAGMENTS || lastIndex >= MAX_FRAGMENTS || index > lastIndex)
        return Netchan_DropPacket(chan, "Bad fragment index", index);
    // Only the last fragment may be short: the others are placed at index * FRAGMENT_SIZE.
    if (length < 0 || length > FRAGMENT_SIZE || (index != lastIndex && length != FRAGMENT_SIZE) ||
        length > msg->cursize + msg->splitSize - msg->readcount || index * fragmentSize + length > chan->fragmentBufferSize)
        return Netchan_DropPacket(chan, "Bad fragment length", length);
    if (sequence < chan->fragmentSequence)
        return Netchan_DropPacket(chan, "Stale fragment of sequence", sequence);
    if (sequence == chan->fragmentSequence && lastIndex != chan->fragmentLastIndex)
        return Netchan_DropPacket(chan, "Fragment count changed, last index", lastIndex);

    // The channel has room for one message in assembly, so a newer sequence discards an unfinished
    // older one, and fragments of the older are then refused as stale.
    if (sequence > chan->fragmentSequence) {
        chan->fragmentSequence = sequence;
        chan->fragmentLength = 0;
        chan->fragmentLastIndex = lastIndex;
        memset(chan->fragmentBits, 0, sizeof(chan->fragmentBits));
    }

    uint32_t &word = chan->fragmentBits[index >> 5];
    const uint32_t bit = 1u << (index & 31);
    const bool alreadyHave = (word & bit) != 0;
    // Set before the acknowledgement goes out so that the answer includes this fragment. A repeat
    // of a delivered message must not leave a bit behind in the cleared set.
    if (!duplicate)
        word |= bit;

    if (ackRequested) {
        Netchan_SendFragmentAck(chan, index, lastIndex, fragmentSize, length, duplicate);
        if (duplicate)
            return false;
    }

    // A fragment that arrives twice is stored and counted once; otherwise fragmentLength would
    // exceed the real size and the rebuilt message would end in stray bytes.
    if (!alreadyHave) {
        MSG_ReadData(msg, chan->fragmentBuffer + index * fragmentSize, length);
        chan->fragmentLength += length;
    }

    // Looks for gaps instead of waiting for the last index, since fragments may arrive in any
    // order: after 0 and 2 of three, fragment 1 completes the message.
    for (int i = 0; i <= lastIndex; ++i) {
        if (!Netchan_FragmentBit(chan->fragmentBits, i))
            return false;
    }
    // The 4 bytes are room for the sequence placed in front of the rebuilt message.
    if (chan->fragmentLength + 4 > msg->maxsize)
        return false;

    // The header is written in the order the read below expects.
    const int32_t seq = Endian_ClientLong(sequence);
    // Overwrites the packet that brought the last fragment, which is possible because its bytes
    // were copied to fragmentBuffer above. No qport is put back, so the payload starts at byte 4.
    memcpy(msg->data, &seq, 4);
    memcpy(msg->data + 4, chan->fragmentBuffer, chan->fragmentLength);
    msg->cursize = chan->fragmentLength + 4;
    msg->splitSize = 0;
    // fragmentSequence and fragmentLastIndex are kept, so a repeated fragment of this message
    // still passes the checks above and is answered.
    chan->fragmentLength = 0;
    memset(chan->fragmentBits, 0, sizeof(chan->fragmentBits));
    MSG_BeginReading(msg);
    // Advanced on completion and not at the first fragment, as the remaining fragments would
    // otherwise fail the order check. This read also leaves the position at the start of the
    // payload.
    chan->incomingSequence = MSG_ReadLong(msg);
    return true;
}
