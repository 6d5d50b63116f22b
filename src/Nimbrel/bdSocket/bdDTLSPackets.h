#pragma once
// The datagrams of the secured association. Each starts with a 6-byte header (type, version,
// verification tag, counter); all travel in one UDP datagram of at most 1,288 bytes. A failed
// serialize or deserialize reports the start offset as end offset (the header alone reports 0).
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdECCKey.h"
#include "Nimbrel/bdCore/bdSecurityID.h"
#include "Nimbrel/bdSocket/bdPacketCodec.h"

enum bdDTLSPacketType : uint8_t {
    BD_DTLS_INIT = 1,
    BD_DTLS_INIT_ACK = 2,
    BD_DTLS_COOKIE_ECHO = 3,
    BD_DTLS_COOKIE_ACK = 4,
    BD_DTLS_ERROR = 5,
    BD_DTLS_DATA = 6,
};

class bdDTLSHeader {
public:
    static constexpr uint32_t SIZE = 6;
    static constexpr uint8_t VERSION = 2;
    static constexpr uint32_t MAX_DATAGRAM_SIZE = 1288;

    bdDTLSHeader() = default;
    bdDTLSHeader(uint8_t type, uint16_t vtag, uint16_t counter) : m_type(type), m_version(VERSION), m_vtag(vtag), m_counter(counter) {}
    virtual ~bdDTLSHeader() = default;
    virtual bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
    virtual bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);

    uint8_t getType() const { return m_type; }
    uint8_t getVersion() const { return m_version; }
    uint16_t getVtag() const { return m_vtag; }
    uint16_t getCounter() const { return m_counter; }

protected:
    void writeHeader(bdPacketWriter &writer) const;
    void readHeader(bdPacketReader &reader);

    uint8_t m_type = 0;
    uint8_t m_version = 0;
    uint16_t m_vtag = 0;
    uint16_t m_counter = 0;
};

// Zeroed ids for the receiving constructors (a default id is all 0x01).
bdSecurityID bdDTLS_ZeroSecurityID();

class bdDTLSInit : public bdDTLSHeader {
public:
    static constexpr uint32_t SIZE = 16;

    bdDTLSInit() : m_secID(bdDTLS_ZeroSecurityID()) {}
    bdDTLSInit(uint16_t initTag, const bdSecurityID &secID)
        : bdDTLSHeader(BD_DTLS_INIT, 0, 0), m_initTag(initTag), m_secID(secID)
    {
    }
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const override;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) override;

    uint16_t getInitTag() const { return m_initTag; }
    const bdSecurityID &getSecID() const { return m_secID; }

private:
    uint16_t m_initTag = 0;
    bdSecurityID m_secID;
};

// The responder's answer to an Init, and the cookie the initiator echoes back.
class bdDTLSInitAck : public bdDTLSHeader {
public:
    static constexpr uint32_t SIZE = 38;
    static constexpr uint32_t SIGNATURE_SIZE = 4;

    bdDTLSInitAck() : m_secID(bdDTLS_ZeroSecurityID()) {}
    bdDTLSInitAck(uint16_t vtag, uint32_t timestamp, uint16_t localTag, uint16_t peerTag, uint16_t localTieTag,
                  uint16_t peerTieTag, const bdAddr &peerAddr, const bdSecurityID &secID);
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const override;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) override;

    uint32_t getTimestamp() const { return m_timestamp; }
    const uint8_t *getSignature() const { return m_signature; }
    void setSignature(const uint8_t signature[SIGNATURE_SIZE]);
    uint16_t getLocalTag() const { return m_localTag; }
    uint16_t getLocalTagCopy() const { return m_localTagCopy; }
    uint16_t getPeerTag() const { return m_peerTag; }
    uint16_t getLocalTieTag() const { return m_localTieTag; }
    uint16_t getPeerTieTag() const { return m_peerTieTag; }
    const bdAddr &getPeerAddr() const { return m_peerAddr; }
    const bdSecurityID &getSecID() const { return m_secID; }

    // The fields after the header, as the cookie signature covers and the echo carries them.
    void writeFields(bdPacketWriter &writer) const;
    void readFields(bdPacketReader &reader);

private:
    uint32_t m_timestamp = 0;
    uint8_t m_signature[SIGNATURE_SIZE] = {};
    uint16_t m_localTag = 0;
    uint16_t m_localTagCopy = 0;
    uint16_t m_peerTag = 0;
    uint16_t m_localTieTag = 0;
    uint16_t m_peerTieTag = 0;
    bdAddr m_peerAddr;
    bdSecurityID m_secID;
};

class bdDTLSCookieEcho : public bdDTLSHeader {
public:
    static constexpr uint32_t SIZE = 189;

    bdDTLSCookieEcho();
    // Exports the key into the packet; a key that cannot be exported leaves the field zeroed.
    bdDTLSCookieEcho(uint16_t vtag, const bdDTLSInitAck &cookie, const bdReference<bdCommonAddr> &localCommonAddr,
                     const bdECCKey &eccKey);
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const override;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) override;

    const bdDTLSInitAck &getCookie() const { return m_cookie; }
    const uint8_t *getLocalCommonAddr() const { return m_localCommonAddr; }
    const bdSecurityID &getSecID() const { return m_secID; }
    const uint8_t *getPublicKey() const { return m_publicKey; }

private:
    bdDTLSInitAck m_cookie;
    uint8_t m_localCommonAddr[bdCommonAddr::SERIALIZED_SIZE] = {};
    bdSecurityID m_secID;
    uint8_t m_publicKey[bdECCKey::EXPORTED_KEY_SIZE] = {};
};

class bdDTLSCookieAck : public bdDTLSHeader {
public:
    static constexpr uint32_t SIZE = 114;

    bdDTLSCookieAck() : m_secID(bdDTLS_ZeroSecurityID()) {}
    bdDTLSCookieAck(uint16_t vtag, const uint8_t publicKey[bdECCKey::EXPORTED_KEY_SIZE], const bdSecurityID &secID);
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const override;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) override;

    const uint8_t *getPublicKey() const { return m_publicKey; }
    const bdSecurityID &getSecID() const { return m_secID; }

private:
    uint8_t m_publicKey[bdECCKey::EXPORTED_KEY_SIZE] = {};
    bdSecurityID m_secID;
};

class bdDTLSError : public bdDTLSHeader {
public:
    static constexpr uint32_t SIZE = 15;
    // The only error the association sends or acts on.
    static constexpr uint8_t BD_DTLS_ERROR_BAD_SECID = 0;
    // The error type of a packet that ended before it.
    static constexpr uint8_t BD_DTLS_ERROR_UNREADABLE = 255;

    bdDTLSError() : m_secID(bdDTLS_ZeroSecurityID()) {}
    bdDTLSError(uint16_t vtag, uint8_t errorType, const bdSecurityID &secID)
        : bdDTLSHeader(BD_DTLS_ERROR, vtag, 0), m_errorType(errorType), m_secID(secID)
    {
    }
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const override;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) override;

    uint8_t getErrorType() const { return m_errorType; }
    const bdSecurityID &getSecID() const { return m_secID; }

private:
    uint8_t m_errorType = 1;
    bdSecurityID m_secID;
};

// Application data: header, the sender's 8-byte key check, the protected length L, the L
// protected bytes padded with 0x01 to a multiple of 8 and XORed block by block with the 8-byte
// session id, then the rest of the plaintext unchanged. The plaintext is a 2-byte L, the L bytes
// to protect, and the rest.
class bdDTLSData : public bdDTLSHeader {
public:
    static constexpr uint32_t KEY_CHECK_SIZE = 8;
    static constexpr uint32_t XOR_KEY_SIZE = 8;
    // Header, key check and L.
    static constexpr uint32_t OVERHEAD = 16;

    bdDTLSData() = default;
    bdDTLSData(uint16_t vtag, uint16_t counter) : bdDTLSHeader(BD_DTLS_DATA, vtag, counter) {}
    // The header and the key check field.
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const override;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) override;

    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset,
                   const uint8_t keyCheck[KEY_CHECK_SIZE], const void *plaintext, uint32_t plaintextLength,
                   const uint8_t xorKey[XOR_KEY_SIZE]);
    // The output may be the datagram itself: the plaintext is never longer and is written behind
    // what has been read. A key check other than the expected one fails without a log line.
    bool deserialize(const void *datagram, uint32_t length, uint32_t offset, uint32_t *newOffset,
                     const uint8_t expectedKeyCheck[KEY_CHECK_SIZE], void *out, uint32_t outSize,
                     uint32_t *plaintextLength, const uint8_t xorKey[XOR_KEY_SIZE]);

    const uint8_t *getKeyCheck() const { return m_keyCheck; }
    // L rounded up to a multiple of 8.
    static uint32_t protectedSize(uint32_t protectedLength) { return (protectedLength + 7) & ~7u; }

private:
    uint8_t m_keyCheck[KEY_CHECK_SIZE] = {};
};
