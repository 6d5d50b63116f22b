#pragma once
// Writers and readers of the peer socket's datagrams, written from the wire tables and not from
// the library's codecs, so tests can check what the library puts on the wire and feed it
// datagrams of any shape: association packets (types 1-6), NAT traversal (10-14) and QoS (40,
// 41). Integers little-endian; an endpoint is its 4 address bytes as stored, then the port.
#include <cstdint>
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
} // namespace bdTestPacket

// A session id and key of the test's own making.
bdSecurityID bdTest_SecurityID(uint8_t seed);
bdSecurityKey bdTest_SecurityKey(uint8_t seed);
