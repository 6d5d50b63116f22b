#pragma once
// The chunks of a connection's opening handshake: INIT, INIT-ACK with the responder's signed
// cookie, and the COOKIE-ECHO that returns the cookie unchanged.
#include <cstdint>

#include "Nimbrel/bdConnection/bdChunk.h"
#include "Nimbrel/bdCore/bdByteBuffer.h"

// The responder's state, signed with the process's cookie secret and carried by the initiator:
// the HMAC-SHA1 (20 bytes) over the 20 bytes of fields after it.
class bdCookie {
public:
    static constexpr uint32_t SIZE = 40;
    static constexpr uint32_t MAC_SIZE = 20;
    // A cookie this old (or older) is refused.
    static constexpr uint32_t LIFETIME_SECONDS = 60;

    bdCookie() = default;
    // Stamped with the responder's millisecond time.
    bdCookie(uint32_t localTag, uint32_t peerTag, uint32_t localTieTag, uint32_t peerTieTag);

    // Writes the 40 bytes; false when the cookie secret cannot be drawn.
    bool serialize(uint8_t out[SIZE]) const;
    // Needs at least 40 bytes; false when the MAC does not match or the cookie has expired.
    bool deserialize(const uint8_t *data, uint32_t length);

    uint32_t getLocalTag() const { return m_localTag; }
    uint32_t getPeerTag() const { return m_peerTag; }
    uint32_t getLocalTieTag() const { return m_localTieTag; }
    uint32_t getPeerTieTag() const { return m_peerTieTag; }
    uint32_t getTimestamp() const { return m_timestamp; }

private:
    uint32_t m_timestamp = 0;
    uint32_t m_localTag = 0;
    uint32_t m_peerTag = 0;
    uint32_t m_peerTieTag = 0;
    uint32_t m_localTieTag = 0;
};

class bdInitChunk : public bdChunk {
public:
    static constexpr uint32_t SIZE = 8;

    bdInitChunk() : bdChunk(BD_CT_INIT) {}
    explicit bdInitChunk(uint32_t initTag) : bdChunk(BD_CT_INIT), m_initTag(initTag) {}
    uint32_t serialize(uint8_t *buffer, uint32_t capacity) const override;
    bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset) override;
    uint32_t getInitTag() const { return m_initTag; }

private:
    uint32_t m_initTag = 0;
};

class bdInitAckChunk : public bdChunk {
public:
    // Type, flags, cookie length and init tag.
    static constexpr uint32_t FIXED_SIZE = 8;

    bdInitAckChunk() : bdChunk(BD_CT_INIT_ACK) {}
    // The answer to the INIT whose tag is answeredTag: its packet goes out under that tag.
    bdInitAckChunk(uint32_t initTag, const bdCookie &cookie, uint32_t answeredTag);

    uint32_t serialize(uint8_t *buffer, uint32_t capacity) const override;
    bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset) override;

    uint32_t getInitTag() const { return m_initTag; }
    uint32_t getAnsweredTag() const { return m_answeredTag; }
    // The cookie bytes as signed or received; null when the cookie could not be signed.
    const bdReference<bdByteBuffer> &getCookieData() const { return m_cookieData; }

private:
    uint32_t m_initTag = 0;
    uint32_t m_answeredTag = 0;
    bdReference<bdByteBuffer> m_cookieData;
};

class bdCookieEchoChunk : public bdChunk {
public:
    bdCookieEchoChunk() : bdChunk(BD_CT_COOKIE_ECHO) {}
    // Echoes the received cookie bytes unchanged.
    explicit bdCookieEchoChunk(const bdReference<bdByteBuffer> &cookieData)
        : bdChunk(BD_CT_COOKIE_ECHO), m_cookieData(cookieData)
    {
    }

    uint32_t serialize(uint8_t *buffer, uint32_t capacity) const override;
    // Fails unless the cookie's MAC checks and it has not expired.
    bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset) override;
    const bdCookie &getCookie() const { return m_cookie; }

private:
    bdReference<bdByteBuffer> m_cookieData;
    bdCookie m_cookie;
};
