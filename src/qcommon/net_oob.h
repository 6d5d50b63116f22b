#pragma once
// Address text and ordering, out-of-band packets, datagram routing by address type, the
// per-thread packet queues, the datagram payload checksum and the lobby id texts.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/net_queue.h"
#include "qcommon/netadr.h"

enum : int {
    NET_MAX_LOCAL_NET_IDS = 5,
    NET_DEFAULT_PORT = 4976,
    MAX_PACKETLEN = 1264,
    NET_OOB_BUFFER_SIZE = 0x10000,
    NET_OOB_MAX_BODY = 0xFFFC,
    NET_LOOPBACK_QUEUE_PACKETS = 32,
};

extern const char *netsrcString[NET_MAX_LOCAL_NET_IDS];
extern PacketQueue loopbackQueues[NET_MAX_LOCAL_NET_IDS];
extern PacketQueue deferredQueue;
extern PacketQueue nonVoiceDeferredQueue;
extern uint8_t tempNetchanPacketBuf[NET_OOB_BUFFER_SIZE];

// Address text (static buffers, overwritten by the next call) and comparison.
const char *NET_AdrToString(netadr_t adr);
const char *NET_AdrToStringShort(netadr_t adr);
int NET_CompareAdrSigned(const netadr_t *a, const netadr_t *b);
int NET_CompareBaseAdrSigned(const netadr_t *a, const netadr_t *b, bool ignoreLocalNetId);
bool NET_CompareAdr(netadr_t a, netadr_t b);
bool NET_CompareBaseAdr(netadr_t a, netadr_t b);
bool NET_CompareBaseAdrIgnoringSource(netadr_t a, netadr_t b);
bool NET_IsLocalAddress(netadr_t adr);
bool NET_IsLocalIP(netadr_t adr);
bool NET_IsNullIP(netadr_t adr);
void NET_SetLoopbackAddress(netadr_t *adr);
bool NET_StringToAdr(const char *s, netadr_t *a);

// Out-of-band packets: -1 followed by the body.
bool NET_OutOfBandPrint(netsrc_t sock, netadr_t adr, const char *text);
bool NET_OutOfBandData(netsrc_t sock, netadr_t adr, const uint8_t *data, int len);
bool NET_OutOfBandVoiceData(netsrc_t sock, netadr_t adr, const uint8_t *data, int len);

// Routing and the packet queues between threads and local network ids.
void NET_CreatePacketQueues();
bool NET_SendPacketForSource(netsrc_t sock, int length, const void *data, netadr_t to);
void NET_SendLoopPacket(netsrc_t sock, int length, const void *data, netadr_t to);
bool NET_GetLoopPacket(netsrc_t sock, netadr_t *from, msg_t *msg);
void NET_DeferPacket(const netadr_t *from, const msg_t *msg);
bool NET_GetDeferredPacket(netadr_t *from, msg_t *msg);
void NET_DeferNonVoicePacket(const netadr_t *from, const msg_t *msg);
bool NET_GetNonVoiceDeferredPacket(netadr_t *from, msg_t *msg);
// The main loop's name for the deferred-packet read.
bool NET_GetDeferredClientPacket(netadr_t *from, msg_t *msg);
// The next received packet: the oldest handed on by the client's packet thread, else the socket's.
bool NET_GetClientPacket(netadr_t *from, msg_t *msg);
bool NET_GetServerPacket(netadr_t *from, msg_t *msg);

// Payload checksum of every datagram (PC client platform).
uint16_t NET_ChecksumPayload(const uint8_t *data, int length);
// Copies the payload and returns its checksum (0..0xFFFF); -1 when the payload exceeds
// MAX_PACKETLEN, in which case nothing is copied and the datagram must not be sent.
int NET_CopyPayloadWithChecksum(uint8_t *dest, const uint8_t *payload, int length);
int NET_VerifyChecksum(const uint8_t *data, int length);

// Identifier text.
void Com_UInt64ToHexWords(uint64_t value, char *buffer);
void Com_UInt64ToHex(const uint64_t *value, char *buffer);
void Com_UInt64ToDecimal(const uint64_t *value, char *buffer);
uint64_t Com_ParseUInt64Hex(const char *text, uint64_t *out);
uint64_t Com_ParseUInt64Decimal(const char *text, uint64_t *out);
void Com_BytesToHex(const uint8_t *from, int fromSize, char *to, int toSize);
void Com_HexToBytes(const char *from, int fromSize, uint8_t *to, int toSize);
// The value of a hex digit of either case; -1 for any other character.
int Com_HexNibble(char c);

enum : int {
    XNADDR_SIZE = 37,
    XNKID_SIZE = 8,
    XNKEY_SIZE = 16,
};
struct XNADDR {
    uint8_t addrBuff[XNADDR_SIZE];
};
struct XNKID {
    uint8_t ab[XNKID_SIZE];
};
struct XNKEY {
    uint8_t ab[XNKEY_SIZE];
};
struct SessionInfo {
    XNKID sessionID;
    XNADDR hostAddress;
    XNKEY keyExchangeKey;
};
static_assert(sizeof(XNADDR) == 37);
static_assert(sizeof(SessionInfo) == 61);

void NET_XNAddrToString(const XNADDR *xnaddr, char *text);
bool NET_StringToXNAddr(const char *text, XNADDR *xnaddr);
bool NET_CompareXNAddr(const XNADDR *a, const XNADDR *b);
const char *NET_XNAddrToDisplayString(const XNADDR *xnaddr);
const char *NET_SessionInfoToString(const SessionInfo *info);

// Host-migration data buffer, registered once by Migration_SetBuffer.
struct MigrationGlob {
    uint8_t *buffer;
    int len;
};
extern MigrationGlob migrationGlob;
void *Migration_GetBuffer();
int Migration_GetBufferSize();
void Migration_ClearBuffer();

void NET_RegisterStaticMemory();
