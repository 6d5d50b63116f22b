/*
 * Moves packets that do not belong to a sequenced channel and holds the address, checksum and hex
 * helpers around them. An outgoing message is size-checked, copied behind a four-byte 0xFF marker
 * into the shared tempNetchanPacketBuf and handed to NET_SendPacketForSource, which picks the
 * loopback queue or the socket by address type. Incoming packets come from a loopback queue, a
 * deferred queue filled by another thread, or the socket. NET_CreatePacketQueues has to run before
 * any queue is used. Several text helpers return static buffers that their next call overwrites.
 */
#include "qcommon/net_oob.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/cl_net_profile.h"
#include "live/live_session.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_oob_reliable.h"
#include "server/sv_net.h"
#include "universal/assertive.h"
#include "universal/com_endian.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_net.h"
#include "win32/win_net_addr.h"
#include "win32/win_threads.h"

// Indexed directly by netsrc_t, so the order must follow that enum, with the server last.
const char *netsrcString[NET_MAX_LOCAL_NET_IDS] = {"client1", "client2", "client3", "client4", "server"};
// One queue per receiving end: a sender writes to the queue of the destination's local net id.
PacketQueue loopbackQueues[NET_MAX_LOCAL_NET_IDS];
PacketQueue deferredQueue;
PacketQueue nonVoiceDeferredQueue;
// Scratch space shared by all out-of-band senders; its content is valid only until the next
// message is built.
uint8_t tempNetchanPacketBuf[NET_OOB_BUFFER_SIZE];
MigrationGlob migrationGlob;

// The long and short forms have separate buffers, so one of each can appear in the same print, but
// two of the same form cannot.
static char s_adrString[64];
static char s_adrStringShort[64];
static char s_xnaddrDisplay[256];

static int NET_ShowPackets()
{
    // The dvar pointer may still be null when early packets are sent; that counts as "off".
    return showpackets ? Dvar_GetInt(showpackets) : 0;
}

static bool NET_ShowPacketsFor(const netadr_t &adr)
{
    // A value of 1 leaves out loopback traffic, and 2 or more shows everything.
    const int show = NET_ShowPackets();
    return show > 1 || (show == 1 && adr.type != NA_LOOPBACK);
}

const char *NET_AdrToString(netadr_t adr)
{
    if (adr.type == NA_LOOPBACK) {
        I_snprintf(s_adrString, sizeof(s_adrString), "loopback");
    } else if (adr.type == NA_IP) {
        const uint16_t port = static_cast<uint16_t>(Endian_ClientShort(static_cast<int16_t>(adr.port)));
        I_snprintf(s_adrString, sizeof(s_adrString), "%i.%i.%i.%i:%i:%i (%d)", adr.ip[0], adr.ip[1], adr.ip[2],
                   adr.ip[3], port, adr.addrHandleIndex, adr.localNetID);
    } else {
        I_snprintf(s_adrString, sizeof(s_adrString), "unknown");
    }
    return s_adrString;
}

const char *NET_AdrToStringShort(netadr_t adr)
{
    if (adr.type == NA_LOOPBACK)
        I_snprintf(s_adrStringShort, sizeof(s_adrStringShort), "loopback");
    else if (adr.type == NA_IP)
        I_snprintf(s_adrStringShort, sizeof(s_adrStringShort), "%i.%i.%i.%i:%i", adr.ip[0], adr.ip[1], adr.ip[2],
                   adr.ip[3], adr.port);
    else
        I_snprintf(s_adrStringShort, sizeof(s_adrStringShort), "unknown");
    return s_adrStringShort;
}

// Two ids conflict only when both belong to local clients. The server id matches any id, so
// client1 and client2 each match the server but not each other; equality built on this is not
// transitive.
static bool NET_LocalNetIdsDiffer(const netadr_t *a, const netadr_t *b)
{
    return a->localNetID != b->localNetID && a->localNetID != NS_SERVER && b->localNetID != NS_SERVER;
}

static int NET_CompareIpBytes(const netadr_t *a, const netadr_t *b)
{
    for (int i = 0; i < 4; ++i) {
        if (a->ip[i] != b->ip[i])
            return a->ip[i] < b->ip[i] ? -1 : 1;
    }
    return 0;
}

// Full comparison including the port. Zero means equal, and the sign comes from the first
// difference in the order type, local net id, address handle, port, IP bytes.
int NET_CompareAdrSigned(const netadr_t *a, const netadr_t *b)
{
    if (a->type != b->type)
        return a->type - b->type;
    if (NET_LocalNetIdsDiffer(a, b))
        return a->localNetID - b->localNetID;
    // Loopback addresses have no further parts to compare here; the port is not looked at, unlike
    // in the base comparison.
    if (a->type == NA_LOOPBACK)
        return 0;
    if (a->type != NA_IP) {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_CompareAdrSigned: bad address type\n");
        return 0;
    }
    if (a->addrHandleIndex != b->addrHandleIndex)
        return a->addrHandleIndex - b->addrHandleIndex;
    if (a->port != b->port)
        return a->port - b->port;
    return NET_CompareIpBytes(a, b);
}

// Compares hosts without the UDP port, so two sockets behind one IP and handle count as the same.
int NET_CompareBaseAdrSigned(const netadr_t *a, const netadr_t *b, bool ignoreLocalNetId)
{
    if (a->type != b->type)
        return a->type - b->type;
    // For these types the port is an identity rather than a UDP port: loopback stores the local
    // net id in it, so it must be compared even here.
    if (a->type == NA_BOT || a->type == NA_LOOPBACK)
        return a->port - b->port;
    if (!ignoreLocalNetId && NET_LocalNetIdsDiffer(a, b))
        return a->localNetID - b->localNetID;
    if (a->type != NA_IP) {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_CompareBaseAdrSigned: bad address type\n");
        return 0;
    }
    if (a->addrHandleIndex != b->addrHandleIndex)
        return a->addrHandleIndex - b->addrHandleIndex;
    return NET_CompareIpBytes(a, b);
}

bool NET_CompareAdr(netadr_t a, netadr_t b)
{
    return NET_CompareAdrSigned(&a, &b) == 0;
}

bool NET_CompareBaseAdrIgnoringSource(netadr_t a, netadr_t b)
{
    // Passing true drops the local net id test, so the same remote host matches whichever local
    // client it was seen by.
    return NET_CompareBaseAdrSigned(&a, &b, true) == 0;
}

// Follows the same rules as NET_CompareBaseAdrSigned with local net ids respected, but only
// answers equal or not. A type outside the known ones is logged and counts as equal.
bool NET_CompareBaseAdr(netadr_t a, netadr_t b)
{
    if (a.type != b.type)
        return false;
    if (a.type == NA_BOT || a.type == NA_LOOPBACK)
        return a.port == b.port;
    if (NET_LocalNetIdsDiffer(&a, &b))
        return false;
    if (a.type == NA_IP)
        return a.addrHandleIndex == b.addrHandleIndex && NET_CompareIpBytes(&a, &b) == 0;
    Com_Printf(CON_CHANNEL_SYSTEM, "NET_CompareBaseAdrSigned: bad address type\n");
    return true;
}

bool NET_IsLocalAddress(netadr_t adr)
{
    return adr.type == NA_LOOPBACK || adr.type == NA_BOT;
}

bool NET_IsLocalIP(netadr_t adr)
{
    return adr.ip[0] == 127 && adr.ip[1] == 0 && adr.ip[2] == 0 && adr.ip[3] == 1;
}

bool NET_IsNullIP(netadr_t adr)
{
    return adr.ip[0] == 0 && adr.ip[1] == 0 && adr.ip[2] == 0 && adr.ip[3] == 0;
}

// Leaves localNetID and addrHandleIndex as they were, so the caller must have set or cleared them.
void NET_SetLoopbackAddress(netadr_t *adr)
{
    ASSERT(adr);
    adr->ip[0] = 127;
    adr->ip[1] = 0;
    adr->ip[2] = 0;
    adr->ip[3] = 1;
    adr->type = NA_LOOPBACK;
    adr->port = 0;
}

// Accepts "localhost", or a host with an optional ":port". On failure the type is NA_BAD and false
// is returned.
bool NET_StringToAdr(const char *s, netadr_t *a)
{
    if (!strcmp(s, "localhost")) {
        memset(a, 0, sizeof(*a));
        NET_SetAdrType(a, NA_LOOPBACK);
        return true;
    }
    memset(a, 0, sizeof(*a));
    char base[1024];
    I_strlcpy(base, s, sizeof(base));
    char *port = strchr(base, ':');
    // Cutting the copy at the colon leaves only the host in base for the lookup, with port
    // pointing at the digits.
    if (port)
        *port++ = 0;
    if (!Sys_StringToAdr(base, a) || (a->ip[0] == 255 && a->ip[1] == 255 && a->ip[2] == 255 && a->ip[3] == 255)) {
        a->type = NA_BAD;
        return false;
    }
    const int number = port ? atoi(port) : NET_DEFAULT_PORT;
    // The casts keep the 16 bits intact for ports above 32767: 40000 passes through as -25536 and
    // comes back as 0x9C40 before any byte swap.
    a->port = static_cast<uint16_t>(Endian_ClientShort(static_cast<int16_t>(number)));
    return true;
}

static void NET_ProfileOutOfBand(netsrc_t sock, int size)
{
    if (sock == NS_SERVER)
        SV_ProfileOutOfBandPacket(size);
    else
        CL_ProfileOutOfBand(sock, size);
}

// Copy of a logged text with the value of every "password" key masked.
static const char *NET_MaskPasswords(const char *text, char *out, int outSize)
{
    // Works on a copy, cut to outSize, so the text that is sent stays unchanged.
    I_strlcpy(out, text, outSize);
    static const char key[] = "password";
    const int keyLen = static_cast<int>(sizeof(key) - 1);
    for (char *p = out; *p; ++p) {
        if (I_strnicmp(p, key, keyLen))
            continue;
        char *value = p + keyLen;
        // Skips the separators between key and value, so "\password\abc\name\x" becomes
        // "\password\***\name\x". The number of stars equals the length of the value.
        while (*value == '\\' || *value == ' ' || *value == '"' || *value == '=')
            ++value;
        char *end = value;
        while (*end && *end != '\\' && *end != '"' && *end != ' ' && *end != '\n')
            *end++ = '*';
        // The loop's own increment then resumes at end. With an empty value, p still lands on or
        // after the last letter of the key, so the scan always moves forward.
        p = end - 1;
    }
    return out;
}

static bool NET_OutOfBandSizeOk(int len)
{
    // One byte is kept free, so the longest accepted body is NET_OOB_MAX_BODY - 1.
    if (len + 1 > NET_OOB_MAX_BODY) {
        Com_DPrintf(CON_CHANNEL_SYSTEM, "OOB Packet is %i bytes - too large to send\n", len);
        ASSERT_MSG(false, "OOB Packet is %i bytes - too large to send\n", len);
        return false;
    }
    return true;
}

// Returns the total size, header included. There is no bounds check here, so the caller must have
// limited len first.
static int NET_BuildOutOfBand(const void *body, int len)
{
    // Four 0xFF bytes, a sequence number of -1, mark the packet as out of band;
    // NET_SendPacketForSource looks for the same bytes when logging.
    tempNetchanPacketBuf[0] = 0xFF;
    tempNetchanPacketBuf[1] = 0xFF;
    tempNetchanPacketBuf[2] = 0xFF;
    tempNetchanPacketBuf[3] = 0xFF;
    if (len > 0)
        memcpy(tempNetchanPacketBuf + 4, body, len);
    return 4 + len;
}

// Sends the text without its terminator, since the length comes from strlen.
bool NET_OutOfBandPrint(netsrc_t sock, netadr_t adr, const char *text)
{
    const int len = static_cast<int>(strlen(text));
    if (!NET_OutOfBandSizeOk(len))
        return false;
    if (NET_ShowPacketsFor(adr)) {
        char masked[1024];
        Com_Printf(CON_CHANNEL_SYSTEM, "OOB Print->%s: %s\n", NET_AdrToString(adr),
                   NET_MaskPasswords(text, masked, sizeof(masked)));
    }
    const int size = NET_BuildOutOfBand(text, len);
    const bool sent = NET_SendPacketForSource(sock, size, tempNetchanPacketBuf, adr);
    // Counted whether or not the send succeeded, and with the four header bytes included.
    NET_ProfileOutOfBand(sock, size);
    return sent;
}

bool NET_OutOfBandData(netsrc_t sock, netadr_t adr, const uint8_t *data, int len)
{
    if (!NET_OutOfBandSizeOk(len))
        return false;
    if (NET_ShowPacketsFor(adr))
        Com_Printf(CON_CHANNEL_SYSTEM, "OOB Data->%u.%u.%u.%u rlc:%i tlc:%i : %i bytes\n", adr.ip[0], adr.ip[1],
                   adr.ip[2], adr.ip[3], sock, adr.localNetID, 4 + len);
    const int size = NET_BuildOutOfBand(data, len);
    const bool sent = NET_SendPacketForSource(sock, size, tempNetchanPacketBuf, adr);
    NET_ProfileOutOfBand(sock, size);
    return sent;
}

bool NET_OutOfBandVoiceData(netsrc_t sock, netadr_t adr, const uint8_t *data, int len)
{
    const int index = 4;
    ASSERT_MSG(len + index < static_cast<int>(sizeof(tempNetchanPacketBuf)),
               "(len + index < static_cast<int>( sizeof( tempNetchanPacketBuf ) ))");
    // Voice is limited by the scratch buffer itself rather than by NET_OOB_MAX_BODY. A negative
    // length is refused here because it would otherwise pass the upper bound.
    if (len < 0 || len + index >= static_cast<int>(sizeof(tempNetchanPacketBuf)))
        return false;
    const int size = NET_BuildOutOfBand(data, len);
    const bool sent = NET_SendPacketForSource(sock, size, tempNetchanPacketBuf, adr);
    NET_ProfileOutOfBand(sock, size);
    return sent;
}

void NET_CreatePacketQueues()
{
    NET_InitPacketQueue(&deferredQueue, "deferred", 0);
    NET_InitPacketQueue(&nonVoiceDeferredQueue, "nonVoiceDeferred", 0);
    for (int i = 0; i < NET_MAX_LOCAL_NET_IDS; ++i) {
        NET_InitPacketQueue(&loopbackQueues[i], netsrcString[i], 0);
        // Only the loopback queues get their packet limit set here.
        loopbackQueues[i].maxPackets = NET_LOOPBACK_QUEUE_PACKETS;
    }
}

bool NET_SendPacketForSource(netsrc_t sock, int length, const void *data, netadr_t to)
{
    // The length test keeps memcmp from reading past a packet shorter than the marker.
    if (NET_ShowPackets() && length >= 4 && !memcmp(data, "\xFF\xFF\xFF\xFF", 4))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send packet %4i\n", netsrcString[sock], length);
    switch (to.type) {
    case NA_BOT:
    case NA_BAD:
        return false;
    case NA_LOOPBACK:
        // The queue gives no result back, so a loopback send always reports true.
        NET_SendLoopPacket(sock, length, data, to);
        return true;
    default:
        return NET_SendPacket(sock, length, data, to);
    }
}

// For loopback the port carries the destination's local net id and selects the queue, hence the
// check that both agree.
void NET_SendLoopPacket(netsrc_t sock, int length, const void *data, netadr_t to)
{
    ASSERT(to.port == to.localNetID);
    if (to.port >= NET_MAX_LOCAL_NET_IDS)
        return;
    // The packet is queued before the wake-up below, so the server finds it when it looks.
    NET_EnqueuePacket(&loopbackQueues[to.port], 0, sock, &to, length, data);
    // The server thread sleeps on its socket between frames; a local packet wakes it the same way.
    if (to.port == NS_SERVER)
        Sys_InterruptServerWait();
}

// msg->maxsize is passed as the capacity of msg->data, so both must be set beforehand. When the
// queue has nothing, cursize is left alone.
static bool NET_DequeueIntoMessage(PacketQueue *queue, int *source, netadr_t *from, msg_t *msg)
{
    int userValue;
    int size;
    if (!NET_DequeuePacket(queue, &userValue, source, from, msg->maxsize, &size, msg->data))
        return false;
    msg->cursize = size;
    return true;
}

bool NET_GetLoopPacket(netsrc_t sock, netadr_t *from, msg_t *msg)
{
    ASSERT(static_cast<unsigned>(sock) < NET_MAX_LOCAL_NET_IDS);
    int source;
    netadr_t queued;
    if (!NET_DequeueIntoMessage(&loopbackQueues[sock], &source, &queued, msg))
        return false;
    // The queued address is the one the sender aimed at, so it is replaced by the sender's own. If
    // client2 (id 1) writes to the server, from gets port 1 and localNetID 1, and a reply to it
    // lands in loopbackQueues[1].
    memset(from, 0, sizeof(*from));
    from->type = NA_LOOPBACK;
    from->port = static_cast<uint16_t>(source);
    from->localNetID = static_cast<netsrc_t>(source);
    return true;
}

void NET_DeferPacket(const netadr_t *from, const msg_t *msg)
{
    ASSERT(Sys_IsServerThread());
    // The queue's source slot carries the target local net id here, which NET_GetDeferredPacket
    // puts back into the message. The server thread fills this queue and the main thread empties
    // it.
    NET_EnqueuePacket(&deferredQueue, 0, msg->targetLocalNet, from, msg->cursize, msg->data);
}

bool NET_GetDeferredPacket(netadr_t *from, msg_t *msg)
{
    ASSERT(Sys_IsMainThread());
    int source;
    if (!NET_DequeueIntoMessage(&deferredQueue, &source, from, msg))
        return false;
    msg->targetLocalNet = static_cast<netsrc_t>(source);
    return true;
}

bool NET_GetDeferredClientPacket(netadr_t *from, msg_t *msg)
{
    return NET_GetDeferredPacket(from, msg);
}

// Same scheme as NET_DeferPacket, but filled from the render thread and read ahead of the socket.
void NET_DeferNonVoicePacket(const netadr_t *from, const msg_t *msg)
{
    ASSERT(Sys_IsRenderThread());
    NET_EnqueuePacket(&nonVoiceDeferredQueue, 0, msg->targetLocalNet, from, msg->cursize, msg->data);
}

bool NET_GetNonVoiceDeferredPacket(netadr_t *from, msg_t *msg)
{
    int source;
    if (!NET_DequeueIntoMessage(&nonVoiceDeferredQueue, &source, from, msg))
        return false;
    msg->targetLocalNet = static_cast<netsrc_t>(source);
    return true;
}

bool NET_GetClientPacket(netadr_t *from, msg_t *msg)
{
    // Packets set aside earlier go before new datagrams. NET_GetServerPacket drains the same
    // queue, so each deferred packet reaches whichever of the two asks first.
    if (NET_GetNonVoiceDeferredPacket(from, msg))
        return true;
    return NET_ReceiveDatagram(from, msg);
}

bool NET_GetServerPacket(netadr_t *from, msg_t *msg)
{
    if (NET_GetNonVoiceDeferredPacket(from, msg))
        return true;
    return NET_ReceiveDatagram(from, msg);
}

// Ones' complement sum over big-endian 16-bit words, where an odd last byte is added as a low
// byte. For 01 02 03 the sum is 0x0102 + 0x03 = 0x0105, and the result is 0xFEFA.
uint16_t NET_ChecksumPayload(const uint8_t *data, int length)
{
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2)
        sum += (static_cast<uint32_t>(data[i]) << 8) | data[i + 1];
    if (i < length)
        sum += data[i];
    // Folds the carries back into the low 16 bits, repeating because a fold can itself carry.
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Returns the checksum, 0 to 65535, or -1 for a bad length. The checksum is not written to dest;
// placing it after the payload is up to the caller.
int NET_CopyPayloadWithChecksum(uint8_t *dest, const uint8_t *payload, int length)
{
    ASSERT_MSG(length <= MAX_PACKETLEN, "paylen exceeds MAX_PACKETLEN");
    if (length < 0 || length > MAX_PACKETLEN)
        return -1;
    if (length > 0)
        memcpy(dest, payload, length);
    return NET_ChecksumPayload(payload, length);
}

// Expects the checksum in the last two bytes and returns the length without them. Zero is a valid
// result for an empty payload, so failure has to be tested as negative.
int NET_VerifyChecksum(const uint8_t *data, int length)
{
    if (length < 2)
        return -1;
    const int payloadLength = length - 2;
    uint16_t stored;
    // Copied bytewise because the trailer may sit at an odd address.
    memcpy(&stored, data + payloadLength, 2);
    const uint16_t sum = NET_ChecksumPayload(data, payloadLength);
    if (stored == static_cast<uint16_t>(Endian_ClientShort(static_cast<int16_t>(sum))))
        return payloadLength;
    Com_Printf(CON_CHANNEL_SYSTEM, "Packet checksum failure, packet len (including sum) = %d  sum: 0x%x check: 0x%x\n",
               length, sum, stored);
    for (int i = 0; i < payloadLength; ++i) {
        Com_Printf(CON_CHANNEL_SYSTEM, "%02x ", data[i]);
        if ((i + 1) % 16 == 0)
            Com_Printf(CON_CHANNEL_SYSTEM, "\n");
    }
    return -1;
}

// Writes the low word first: 0x0123456789abcdef gives "89abcdef01234567". This differs from
// Com_UInt64ToHex, which prints the number in normal order without padding. Both need 17 bytes.
void Com_UInt64ToHexWords(uint64_t value, char *buffer)
{
    snprintf(buffer, 17, "%08x%08x", static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
}

void Com_UInt64ToHex(const uint64_t *value, char *buffer)
{
    snprintf(buffer, 17, "%" PRIx64, *value);
}

void Com_UInt64ToDecimal(const uint64_t *value, char *buffer)
{
    // The largest value has 20 digits, plus the terminator.
    snprintf(buffer, 21, "%" PRIu64, *value);
}

// Text without leading hex digits gives 0, and a value too large for 64 bits gives the maximum, as
// strtoull defines; neither is reported.
uint64_t Com_ParseUInt64Hex(const char *text, uint64_t *out)
{
    *out = strtoull(text, nullptr, 16);
    return *out;
}

uint64_t Com_ParseUInt64Decimal(const char *text, uint64_t *out)
{
    *out = strtoull(text, nullptr, 10);
    return *out;
}

void Com_BytesToHex(const uint8_t *from, int fromSize, char *to, int toSize)
{
    static const char digits[] = "0123456789abcdef";
    ASSERT(toSize / fromSize >= 2);
    int pos = 0;
    // The strict comparison keeps one byte for the terminator: two bytes into a buffer of 5 give
    // four digits and the zero, while a buffer of 4 would hold only the first byte.
    for (int i = 0; i < fromSize && pos + 2 < toSize; ++i) {
        to[pos++] = digits[from[i] >> 4];
        to[pos++] = digits[from[i] & 15];
    }
    if (toSize > 0)
        to[pos] = 0;
}

int Com_HexNibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static int Com_GetNibble(char c)
{
    int n = Com_HexNibble(c);
    ASSERT_MSG(n >= 0, "couldn't get nibble for symbol '%c'\n", c);
    // A bad symbol counts as 0 if execution continues past the assertion.
    return n < 0 ? 0 : n;
}

// Stops at the shorter of text and target, leaving later target bytes untouched. An odd last digit
// becomes a high nibble: "abc" gives 0xab 0xc0.
void Com_HexToBytes(const char *from, int fromSize, uint8_t *to, int toSize)
{
    for (int i = 0; i < toSize && 2 * i < fromSize; ++i) {
        const int high = Com_GetNibble(from[2 * i]);
        const int low = 2 * i + 1 < fromSize ? Com_GetNibble(from[2 * i + 1]) : 0;
        to[i] = static_cast<uint8_t>((high << 4) | low);
    }
}

// The caller's buffer must hold 2 * XNADDR_SIZE + 1 characters; its size is assumed, not passed.
void NET_XNAddrToString(const XNADDR *xnaddr, char *text)
{
    Com_BytesToHex(xnaddr->addrBuff, XNADDR_SIZE, text, 2 * XNADDR_SIZE + 1);
}

bool NET_StringToXNAddr(const char *text, XNADDR *xnaddr)
{
    // The text comes from other machines: only a complete address of hex digits is taken.
    const int len = static_cast<int>(strlen(text));
    if (len != 2 * XNADDR_SIZE)
        return false;
    // All digits are checked before anything is written, so a refused text leaves xnaddr unchanged
    // and never reaches the assertion in Com_GetNibble.
    for (int i = 0; i < len; ++i) {
        if (Com_HexNibble(text[i]) < 0)
            return false;
    }
    Com_HexToBytes(text, len, xnaddr->addrBuff, XNADDR_SIZE);
    return true;
}

bool NET_CompareXNAddr(const XNADDR *a, const XNADDR *b)
{
    return memcmp(a->addrBuff, b->addrBuff, XNADDR_SIZE) == 0;
}

const char *NET_XNAddrToDisplayString(const XNADDR *xnaddr)
{
    Live_XNADDRToString(xnaddr->addrBuff, XNADDR_SIZE, s_xnaddrDisplay, sizeof(s_xnaddrDisplay));
    return s_xnaddrDisplay;
}

const char *NET_SessionInfoToString(const SessionInfo *info)
{
    const uint8_t *id = info->sessionID.ab;
    return va("session %u.%u.%u.%u.%u.%u.%u.%u host %s", id[0], id[1], id[2], id[3], id[4], id[5], id[6], id[7],
              NET_XNAddrToDisplayString(&info->hostAddress));
}

void *Migration_GetBuffer()
{
    return migrationGlob.buffer;
}

int Migration_GetBufferSize()
{
    return migrationGlob.len;
}

// Only forgets the buffer and does not free it, so the owner must keep its own pointer for that.
void Migration_ClearBuffer()
{
    migrationGlob.buffer = nullptr;
    migrationGlob.len = 0;
}

void NET_RegisterStaticMemory()
{
    track_static_alloc(netsrcString, sizeof(netsrcString), "netsrcString", TRACK_NETWORK_ENTITY);
    track_static_alloc(loopbackQueues, sizeof(loopbackQueues), "loopbackQueues", TRACK_NETWORK_ENTITY);
    track_static_alloc(tempNetchanPacketBuf, sizeof(tempNetchanPacketBuf), "tempNetchanPacketBuf",
                       TRACK_NETWORK_ENTITY);
}

// Also registers the reliable out-of-band module, so one call covers both.
void TRACK_net_chan()
{
    NET_RegisterStaticMemory();
    TRACK_net_oob_reliable();
}
