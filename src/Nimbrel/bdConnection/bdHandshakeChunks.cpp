#include "Nimbrel/bdConnection/bdHandshakeChunks.h"

#include <cstring>

#include "Nimbrel/bdCore/bdHMac.h"
#include "Nimbrel/bdPlatform/bdPlatformClock.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"
#include "Nimbrel/bdSocket/bdPacketCodec.h"

static constexpr const char *LOG_CHANNEL = "bdConnection/packet";
static constexpr uint32_t COOKIE_SECRET_SIZE = 20;
static constexpr uint32_t COOKIE_FIELDS_SIZE = bdCookie::SIZE - bdCookie::MAC_SIZE;

// The key of this process's connection cookies: drawn when the first cookie is built, never
// written anywhere.
static uint8_t s_cookieSecret[COOKIE_SECRET_SIZE];
static bool s_cookieSecretReady;

static bool bdCookie_MakeSecret()
{
    if (!s_cookieSecretReady) {
        bdPlatformRandom *random = bdPlatformRandom::getInstance();
        s_cookieSecretReady = random && random->getRandomBytes(s_cookieSecret, sizeof(s_cookieSecret));
    }
    return s_cookieSecretReady;
}

static bool bdCookie_Mac(const uint8_t *fields, uint8_t mac[bdCookie::MAC_SIZE])
{
    if (!s_cookieSecretReady)
        return false;
    bdHMacSHA1 hmac(s_cookieSecret, sizeof(s_cookieSecret));
    uint32_t macLength = bdCookie::MAC_SIZE;
    return hmac.process(fields, COOKIE_FIELDS_SIZE) && hmac.getData(mac, &macLength) &&
           macLength == bdCookie::MAC_SIZE;
}

// Compares every byte, so the time taken says nothing about where a forged MAC differs.
static bool bdCookie_MacEqual(const uint8_t *a, const uint8_t *b)
{
    uint8_t difference = 0;
    for (uint32_t i = 0; i < bdCookie::MAC_SIZE; ++i)
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

bdCookie::bdCookie(uint32_t localTag, uint32_t peerTag, uint32_t localTieTag, uint32_t peerTieTag)
    : m_timestamp(bdPlatformClock::getTickCount()), m_localTag(localTag), m_peerTag(peerTag),
      m_peerTieTag(peerTieTag), m_localTieTag(localTieTag)
{
}

bool bdCookie::serialize(uint8_t out[SIZE]) const
{
    if (!bdCookie_MakeSecret())
        return false;
    bdPacketWriter writer(out, SIZE, MAC_SIZE);
    writer.value(m_timestamp);
    writer.value(m_localTag);
    writer.value(m_peerTag);
    writer.value(m_peerTieTag);
    writer.value(m_localTieTag);
    return writer.ok() && bdCookie_Mac(out + MAC_SIZE, out);
}

bool bdCookie::deserialize(const uint8_t *data, uint32_t length)
{
    if (!data || length < SIZE)
        return false;
    uint8_t mac[MAC_SIZE];
    if (!bdCookie_Mac(data + MAC_SIZE, mac) || !bdCookie_MacEqual(mac, data)) {
        bdLogWarn(LOG_CHANNEL, "cookie failed HMac test.");
        return false;
    }
    bdPacketReader reader(data, SIZE, MAC_SIZE);
    uint32_t timestamp = 0;
    reader.value(timestamp);
    const uint32_t age = bdPlatformClock::elapsedThousandths(timestamp, bdPlatformClock::getTickCount());
    if (age >= LIFETIME_SECONDS) {
        bdLogWarn(LOG_CHANNEL, "Cookie expired. Age: %us", age);
        return false;
    }
    m_timestamp = timestamp;
    reader.value(m_localTag);
    reader.value(m_peerTag);
    reader.value(m_peerTieTag);
    reader.value(m_localTieTag);
    return reader.ok();
}

uint32_t bdInitChunk::serialize(uint8_t *buffer, uint32_t capacity) const
{
    bdPacketWriter writer(buffer, capacity, 0);
    writeHeader(writer, 0);
    writer.value(static_cast<uint16_t>(0));
    writer.value(m_initTag);
    return finish(writer);
}

bool bdInitChunk::deserialize(const uint8_t *data, uint32_t length, uint32_t &offset)
{
    bdPacketReader reader(data, length, offset);
    if (reader.remaining() <= MIN_SIZE || !readHeader(reader, length))
        return false;
    reader.skip(sizeof(uint16_t));
    reader.value(m_initTag);
    if (!reader.ok())
        return false;
    offset = reader.offset();
    return true;
}

bdInitAckChunk::bdInitAckChunk(uint32_t initTag, const bdCookie &cookie, uint32_t answeredTag)
    : bdChunk(BD_CT_INIT_ACK), m_initTag(initTag), m_answeredTag(answeredTag)
{
    uint8_t bytes[bdCookie::SIZE];
    if (!cookie.serialize(bytes))
        return;
    m_cookieData = bdReference<bdByteBuffer>(new bdByteBuffer(sizeof(bytes), false));
    if (m_cookieData.notNull() && !m_cookieData->write(bytes, sizeof(bytes)))
        m_cookieData.release();
}

uint32_t bdInitAckChunk::serialize(uint8_t *buffer, uint32_t capacity) const
{
    if (m_cookieData.isNull() || m_cookieData->getDataSize() > UINT16_MAX)
        return 0;
    bdPacketWriter writer(buffer, capacity, 0);
    writeHeader(writer, 0);
    writer.value(static_cast<uint16_t>(m_cookieData->getDataSize()));
    writer.value(m_initTag);
    writer.bytes(m_cookieData->getData(), m_cookieData->getDataSize());
    return finish(writer);
}

bool bdInitAckChunk::deserialize(const uint8_t *data, uint32_t length, uint32_t &offset)
{
    bdPacketReader reader(data, length, offset);
    if (reader.remaining() <= MIN_SIZE || !readHeader(reader, length))
        return false;
    uint16_t cookieSize = 0;
    reader.value(cookieSize);
    reader.value(m_initTag);
    if (!reader.ok() || cookieSize > reader.remaining())
        return false;
    const uint8_t *cookie = data + reader.offset();
    reader.skip(cookieSize);
    bdReference<bdByteBuffer> cookieData(new bdByteBuffer(cookieSize, false));
    if (!reader.ok() || cookieData.isNull() || !cookieData->write(cookie, cookieSize))
        return false;
    m_cookieData = cookieData;
    offset = reader.offset();
    return true;
}

uint32_t bdCookieEchoChunk::serialize(uint8_t *buffer, uint32_t capacity) const
{
    if (m_cookieData.isNull() || m_cookieData->getDataSize() > UINT16_MAX)
        return 0;
    bdPacketWriter writer(buffer, capacity, 0);
    writeHeader(writer, 0);
    writer.value(static_cast<uint16_t>(m_cookieData->getDataSize()));
    writer.bytes(m_cookieData->getData(), m_cookieData->getDataSize());
    return finish(writer);
}

bool bdCookieEchoChunk::deserialize(const uint8_t *data, uint32_t length, uint32_t &offset)
{
    bdPacketReader reader(data, length, offset);
    if (!readHeader(reader, length))
        return false;
    uint16_t cookieSize = 0;
    reader.value(cookieSize);
    if (!reader.ok() || cookieSize > reader.remaining())
        return false;
    if (!m_cookie.deserialize(data + reader.offset(), cookieSize))
        return false;
    if (cookieSize != bdCookie::SIZE) {
        bdLogWarn(LOG_CHANNEL, "Invalid cookie echo.");
        return false;
    }
    reader.skip(cookieSize);
    if (!reader.ok())
        return false;
    offset = reader.offset();
    return true;
}
