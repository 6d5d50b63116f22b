#pragma once
// Reliable out-of-band messages: per destination address a numbered list of pending messages in
// a small buffer, sent as one bundle ("R", then sequence, a spare byte and the message, for each)
// until the receiver's "RA <sequence>" releases every message up to that number.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"

enum : int {
    MAX_DEST_CLIENTS = 18 * 2,
    MAX_RELIABLE_MSGS = 20,
    PER_CLIENT_BUF_SIZE = 1000,
};

struct reliableMsg_t {
    uint8_t active;
    uint8_t sequence;
    // The message's bytes inside its destination's reliableBuf.
    msg_t msg;
    netsrc_t localNetId;
};

// One destination; free while bufferUsed is 0.
struct reliableClient_t {
    netadr_t addr;
    // When the pending messages last went out; 0 after an addition, so they go out next frame.
    int32_t lastSendTime;
    int32_t lastAddTime;
    uint8_t nextSequence;
    int32_t bufferUsed;
    // Bytes at the front of reliableBuf that belong to acknowledged messages.
    int32_t bytesAckd;
    uint8_t reliableBuf[PER_CLIENT_BUF_SIZE];
    reliableMsg_t msgs[MAX_RELIABLE_MSGS];
};

// Clears every destination and registers reliableResendTime and reliableTimeoutTime.
void RMsg_Init();
// Queue the text with its terminating zero, or the written bytes of msg, for the address. False
// when no destination slot or no room is left (printed).
bool RMsg_SendReliableText(netsrc_t localNetId, netadr_t addr, const char *text);
bool RMsg_SendReliableData(netsrc_t localNetId, netadr_t addr, const msg_t *msg);
// Drops everything pending for the address.
void RMsg_ClearClient(netadr_t addr);
// Sends "RA <sequence>" from the server socket.
void RMsg_SendAck(netadr_t addr, int sequence);
// Releases the address's pending messages up to and including the acknowledged one.
void RMsg_ReceiveAck(netadr_t addr, int sequence);
int RMsg_CountOutstandingMessages(int clientSlot);
// The address's destination slot, taking a free one when it has none; -1 when all are in use.
int RMsg_GetClientSlot(netadr_t addr);
// Main-thread frame: sends each destination's pending messages as one bundle, again every
// reliableResendTime ms until acknowledged, and gives a destination up when nothing was added
// for reliableTimeoutTime ms while messages stay unacknowledged.
void RMsg_Frame();

void TRACK_net_oob_reliable();
