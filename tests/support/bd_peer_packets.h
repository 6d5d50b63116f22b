#pragma once
// Writers and readers of the peer socket's datagrams, written from the wire tables and not from
// the library's codecs, so tests can check what the library puts on the wire and feed it
// datagrams of any shape: association packets (types 1-6), NAT traversal (10-14), NAT-type
// discovery (20-29), public-address discovery (30-39), QoS (40, 41), and the packets and chunks
// of reliable connections. Integers little-endian; an endpoint is its 4 address bytes as stored, then the port.
#include <cstdint>
#include <utility>
#include <vector>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdSecurityID.h"

using bdTestBytes = std::vector<uint8_t>;

// The fields of an InitAck (the cookie), in packet order.
struct bdTestInitAck {
    uint16_t vtag = 0;
    uint32_t timestamp = 0;
    uint8_t signature[4] = {};
    uint16_t localTag = 0;
    uint16_t localTagCopy = 0;
    uint16_t peerTag = 0;
    uint16_t localTieTag = 0;
    uint16_t peerTieTag = 0;
    bdAddr peerAddr;
    bdSecurityID secID;
};

// The fields of a NAT traversal packet.
struct bdTestNATTrav {
    uint8_t type = 0;
    uint16_t version = 2;
    uint8_t hmac[10] = {};
    uint32_t id = 0;
    bdAddr addr1;
    bdAddr addr2;
};

namespace bdTestPacket {
// The 6-byte header of every association packet (version 2).
bdTestBytes Header(uint8_t type, uint16_t vtag, uint16_t counter);
bdTestBytes Init(uint16_t initTag, const bdSecurityID &secID);
bdTestBytes InitAck(const bdTestInitAck &ack);
bool ReadInitAck(const bdTestBytes &datagram, bdTestInitAck &ack);
// commonAddr is the 37-byte serialised common address, publicKey the 100-byte exported key.
bdTestBytes CookieEcho(uint16_t vtag, const bdTestBytes &initAck, const uint8_t *commonAddr, const bdSecurityID &secID,
                       const uint8_t *publicKey);
bdTestBytes CookieAck(uint16_t vtag, const uint8_t *publicKey, const bdSecurityID &secID);
bdTestBytes Error(uint16_t vtag, uint8_t errorType, const bdSecurityID &secID);
// A Data packet of the plaintext (2-byte L, L protected bytes, the rest).
bdTestBytes Data(uint16_t vtag, uint16_t counter, const uint8_t *keyCheck, const bdTestBytes &plaintext,
                 const uint8_t *xorKey);
// The plaintext of a Data packet's payload: L, then the bytes.
bdTestBytes Plaintext(uint16_t protectedLength, const bdTestBytes &bytes);

bdTestBytes NATTrav(const bdTestNATTrav &packet);
bool ReadNATTrav(const bdTestBytes &datagram, bdTestNATTrav &packet);

bdTestBytes QoSRequest(uint64_t timestamp, uint32_t probeID, uint32_t sessionKey);
// declaredSize is written as dataSize whatever the data holds.
bdTestBytes QoSReply(uint32_t probeID, uint64_t timestamp, uint8_t enabled, const bdTestBytes &data,
                     uint32_t declaredSize);
// Discovery replies in the current layout (version 2), or the older one (version 1 at offset 2
// and two bytes of padding after the first address).
bdTestBytes IPDiscoveryReply(uint8_t type, const bdAddr &addr, bool oldLayout = false, uint16_t version = 2);
bdTestBytes NATTypeReply(uint8_t type, const bdAddr &mapped, const bdAddr &secondary, bool oldLayout = false,
                         uint16_t version = 2);

// A connection packet: the data-section length (4 + the chunk bytes, unless given), the tag,
// the chunks, then the tail.
bdTestBytes Connection(uint32_t tag, const bdTestBytes &chunks, const bdTestBytes &tail = {}, int dataSection = -1);
// A chunk whose body is a 16-bit zero (heartbeats, the shutdown exchange, the COOKIE-ACK).
bdTestBytes ControlChunk(uint8_t type);
bdTestBytes InitChunk(uint32_t initTag);
// blockCount is written as the count whatever the blocks hold (-1: their number).
bdTestBytes SAckChunk(uint16_t cumulative, uint32_t window, const std::vector<std::pair<uint16_t, uint16_t>> &blocks,
                      int blockCount = -1);
// A DATA chunk of the given flags; the lengths are written as given (encoded) when their flag is
// set, the bit bytes follow.
bdTestBytes DataChunk(uint8_t flags, uint8_t type, uint16_t sequence, uint16_t bitLength, uint16_t byteLength,
                      const bdTestBytes &bits = {});
// A cookie-carrying chunk: INIT-ACK (type 4, with its init tag) or COOKIE-ECHO (type 13); the
// declared length is the cookie's size unless given.
bdTestBytes CookieChunk(uint8_t type, uint32_t initTag, const bdTestBytes &cookie, int declaredLength = -1);
} // namespace bdTestPacket

// A session id and key of the test's own making.
bdSecurityID bdTest_SecurityID(uint8_t seed);
bdSecurityKey bdTest_SecurityKey(uint8_t seed);
