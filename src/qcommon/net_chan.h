#pragma once
// One end of a sequenced, unreliable message channel: every message gets the next sequence
// number, late or repeated ones are dropped, and messages of 1,232 bytes or more travel in
// fragments, optionally acknowledged and resent in rounds.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/net_profile.h"
#include "qcommon/netadr.h"

enum : int {
    FRAGMENT_SIZE = 1232,
    MAX_MSGLEN = 0x10000,
    MAX_FRAGMENTS = 128,
    NETCHAN_PACKET_BUFFER = 1264,
    NETCHAN_ACK_BUFFER = 2048,
};

enum : uint32_t {
    NETCHAN_FRAGMENT_BIT = 0x80000000u,
    NETCHAN_ACK_REQUEST_BIT = 0x40000000u,
    NETCHAN_FRAGMENT_ACK_BIT = 0x20000000u,
    NETCHAN_SEQUENCE_MASK = 0x1FFFFFFFu,
};

struct netchan_t {
    int outgoingSequence;
    netsrc_t sock;
    int incomingSequence;
    netadr_t remoteAddress;
    int qport;
    int fragmentSequence;
    int fragmentLength;
    uint8_t *fragmentBuffer;
    int fragmentBufferSize;
    int unsentFragments;
    int unsentOnLoan;
    int unsentLength;
    uint8_t *unsentBuffer;
    int unsentBufferSize;
    int unsentAckRequested;
    uint8_t fragmentSendCount[MAX_FRAGMENTS];
    uint32_t fragmentBits[MAX_FRAGMENTS / 32];
    int fragmentRound;
    // Last fragment index of the message being reassembled: every fragment of one sequence
    // must agree on it.
    int fragmentLastIndex;
    netProfileInfo_t profile;
};
static_assert(sizeof(netchan_t) == 1732);

// The process's qport, sent in every sequenced packet from a client end.
extern int net_qport;

void Netchan_Init(int qport);
void Netchan_Setup(netsrc_t sock, netchan_t *chan, netadr_t adr, int qport, uint8_t *unsentBuffer,
                   int unsentBufferSize, uint8_t *fragmentBuffer, int fragmentBufferSize);
uint8_t *Netchan_GetUnsentBuffer(netchan_t *chan, int size);
void Netchan_ReturnUnsentBuffer(netchan_t *chan, uint8_t *buffer);
bool Netchan_Transmit(netchan_t *chan, int length, const uint8_t *data, bool ackFragments);
bool Netchan_TransmitNextFragment(netchan_t *chan);
bool Netchan_SendFragment(netchan_t *chan, int length, int index, int lastIndex);
bool Netchan_Process(netchan_t *chan, msg_t *msg);
