#include "Nimbrel/bdSocket/bdDTLSPackets.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *DATA_LOG_CHANNEL = "bdSocket/dtls";

bdSecurityID bdDTLS_ZeroSecurityID()
{
    bdSecurityID id;
    std::memset(id.ab, 0, sizeof(id.ab));
    return id;
}

// The end offset of a codec: where it stopped on success, failOffset on failure.
static bool bdDTLS_Finish(bool ok, uint32_t endOffset, uint32_t failOffset, uint32_t *newOffset)
{
    *newOffset = ok ? endOffset : failOffset;
    return ok;
}

void bdDTLSHeader::writeHeader(bdPacketWriter &writer) const
{
    writer.value(m_type);
    writer.value(VERSION);
    writer.value(m_vtag);
    writer.value(m_counter);
}

void bdDTLSHeader::readHeader(bdPacketReader &reader)
{
    reader.value(m_type);
    reader.value(m_version);
    reader.value(m_vtag);
    reader.value(m_counter);
}

bool bdDTLSHeader::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    return bdDTLS_Finish(writer.ok(), writer.offset(), offset, newOffset);
}

bool bdDTLSHeader::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    readHeader(reader);
    return bdDTLS_Finish(reader.ok(), reader.offset(), 0, newOffset);
}

bool bdDTLSInit::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    writer.value(m_initTag);
    writer.bytes(m_secID.ab, sizeof(m_secID.ab));
    return bdDTLS_Finish(writer.ok(), writer.offset(), offset, newOffset);
}

bool bdDTLSInit::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    readHeader(reader);
    reader.value(m_initTag);
    reader.bytes(m_secID.ab, sizeof(m_secID.ab));
    return bdDTLS_Finish(reader.ok(), reader.offset(), offset, newOffset);
}

bdDTLSInitAck::bdDTLSInitAck(uint16_t vtag, uint32_t timestamp, uint16_t localTag, uint16_t peerTag,
                             uint16_t localTieTag, uint16_t peerTieTag, const bdAddr &peerAddr,
                             const bdSecurityID &secID)
    : bdDTLSHeader(BD_DTLS_INIT_ACK, vtag, 0), m_timestamp(timestamp), m_localTag(localTag), m_localTagCopy(localTag),
      m_peerTag(peerTag), m_localTieTag(localTieTag), m_peerTieTag(peerTieTag), m_peerAddr(peerAddr), m_secID(secID)
{
}

void bdDTLSInitAck::setSignature(const uint8_t signature[SIGNATURE_SIZE])
{
    std::memcpy(m_signature, signature, SIGNATURE_SIZE);
}

void bdDTLSInitAck::writeFields(bdPacketWriter &writer) const
{
    writer.value(m_timestamp);
    writer.bytes(m_signature, sizeof(m_signature));
    writer.value(m_localTag);
    writer.value(m_localTagCopy);
    writer.value(m_peerTag);
    writer.value(m_localTieTag);
    writer.value(m_peerTieTag);
    writer.addr(m_peerAddr);
    writer.bytes(m_secID.ab, sizeof(m_secID.ab));
}

void bdDTLSInitAck::readFields(bdPacketReader &reader)
{
    reader.value(m_timestamp);
    reader.bytes(m_signature, sizeof(m_signature));
    reader.value(m_localTag);
    reader.value(m_localTagCopy);
    reader.value(m_peerTag);
    reader.value(m_localTieTag);
    reader.value(m_peerTieTag);
    reader.addr(m_peerAddr);
    reader.bytes(m_secID.ab, sizeof(m_secID.ab));
}

bool bdDTLSInitAck::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    writeFields(writer);
    return bdDTLS_Finish(writer.ok(), writer.offset(), offset, newOffset);
}

bool bdDTLSInitAck::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    readHeader(reader);
    readFields(reader);
    return bdDTLS_Finish(reader.ok(), reader.offset(), offset, newOffset);
}

bdDTLSCookieEcho::bdDTLSCookieEcho() : m_secID(bdDTLS_ZeroSecurityID()) {}

bdDTLSCookieEcho::bdDTLSCookieEcho(uint16_t vtag, const bdDTLSInitAck &cookie,
                                   const bdReference<bdCommonAddr> &localCommonAddr, const bdECCKey &eccKey)
    : bdDTLSHeader(BD_DTLS_COOKIE_ECHO, vtag, 0), m_cookie(cookie), m_secID(cookie.getSecID())
{
    if (localCommonAddr.notNull() && !localCommonAddr->serialize(m_localCommonAddr))
        std::memset(m_localCommonAddr, 0, sizeof(m_localCommonAddr));
    uint32_t keyLength = sizeof(m_publicKey);
    if (!eccKey.exportKey(m_publicKey, &keyLength) || keyLength != sizeof(m_publicKey)) {
        bdLogWarn("dtls cookie echo", "problem with key");
        // Whatever a failed export left behind stays off the wire.
        std::memset(m_publicKey, 0, sizeof(m_publicKey));
    }
}

bool bdDTLSCookieEcho::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    uint32_t cookieEnd = writer.offset();
    const bool cookieWritten = writer.ok() && m_cookie.serialize(buffer, size, writer.offset(), &cookieEnd);
    if (!cookieWritten)
        return bdDTLS_Finish(false, offset, offset, newOffset);
    writer = bdPacketWriter(buffer, size, cookieEnd);
    writer.bytes(m_localCommonAddr, sizeof(m_localCommonAddr));
    writer.bytes(m_secID.ab, sizeof(m_secID.ab));
    writer.bytes(m_publicKey, sizeof(m_publicKey));
    return bdDTLS_Finish(writer.ok(), writer.offset(), offset, newOffset);
}

bool bdDTLSCookieEcho::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    readHeader(reader);
    uint32_t cookieEnd = reader.offset();
    const bool cookieRead = reader.ok() && m_cookie.deserialize(buffer, size, reader.offset(), &cookieEnd);
    if (!cookieRead)
        return bdDTLS_Finish(false, offset, offset, newOffset);
    reader = bdPacketReader(buffer, size, cookieEnd);
    reader.bytes(m_localCommonAddr, sizeof(m_localCommonAddr));
    reader.bytes(m_secID.ab, sizeof(m_secID.ab));
    reader.bytes(m_publicKey, sizeof(m_publicKey));
    return bdDTLS_Finish(reader.ok(), reader.offset(), offset, newOffset);
}

bdDTLSCookieAck::bdDTLSCookieAck(uint16_t vtag, const uint8_t publicKey[bdECCKey::EXPORTED_KEY_SIZE],
                                 const bdSecurityID &secID)
    : bdDTLSHeader(BD_DTLS_COOKIE_ACK, vtag, 0), m_secID(secID)
{
    std::memcpy(m_publicKey, publicKey, sizeof(m_publicKey));
}

bool bdDTLSCookieAck::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    writer.bytes(m_publicKey, sizeof(m_publicKey));
    writer.bytes(m_secID.ab, sizeof(m_secID.ab));
    return bdDTLS_Finish(writer.ok(), writer.offset(), offset, newOffset);
}

bool bdDTLSCookieAck::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    readHeader(reader);
    reader.bytes(m_publicKey, sizeof(m_publicKey));
    reader.bytes(m_secID.ab, sizeof(m_secID.ab));
    return bdDTLS_Finish(reader.ok(), reader.offset(), offset, newOffset);
}

bool bdDTLSError::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    writer.value(m_errorType);
    writer.bytes(m_secID.ab, sizeof(m_secID.ab));
    return bdDTLS_Finish(writer.ok(), writer.offset(), offset, newOffset);
}

bool bdDTLSError::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    readHeader(reader);
    reader.value(m_errorType);
    if (!reader.ok()) {
        m_errorType = BD_DTLS_ERROR_UNREADABLE;
        return bdDTLS_Finish(false, offset, offset, newOffset);
    }
    reader.bytes(m_secID.ab, sizeof(m_secID.ab));
    return bdDTLS_Finish(reader.ok(), reader.offset(), offset, newOffset);
}

bool bdDTLSData::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    writer.bytes(m_keyCheck, sizeof(m_keyCheck));
    return bdDTLS_Finish(writer.ok(), writer.offset(), offset, newOffset);
}

bool bdDTLSData::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    readHeader(reader);
    reader.bytes(m_keyCheck, sizeof(m_keyCheck));
    return bdDTLS_Finish(reader.ok(), reader.offset(), offset, newOffset);
}

static void bdDTLSData_XorBlock(uint8_t block[8], const uint8_t xorKey[8])
{
    for (uint32_t i = 0; i < 8; ++i)
        block[i] ^= xorKey[i];
}

bool bdDTLSData::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset,
                           const uint8_t keyCheck[KEY_CHECK_SIZE], const void *plaintext, uint32_t plaintextLength,
                           const uint8_t xorKey[XOR_KEY_SIZE])
{
    const uint8_t *plain = static_cast<const uint8_t *>(plaintext);
    uint16_t protectedLength = 0;
    if (plain && plaintextLength >= sizeof(protectedLength))
        std::memcpy(&protectedLength, plain, sizeof(protectedLength));
    std::memset(m_keyCheck, 0, sizeof(m_keyCheck));
    bdPacketWriter writer(buffer, size, offset);
    writeHeader(writer);
    writer.bytes(m_keyCheck, sizeof(m_keyCheck));
    writer.value(protectedLength);
    if (!writer.ok())
        return bdDTLS_Finish(false, offset, offset, newOffset);
    if (!plain || plaintextLength < protectedLength + 2u) {
        bdLogWarn(DATA_LOG_CHANNEL, "Packet format is invalid.");
        return bdDTLS_Finish(false, offset, offset, newOffset);
    }
    const uint32_t padded = protectedSize(protectedLength);
    const uint32_t clearLength = plaintextLength - 2 - protectedLength;
    const uint32_t start = writer.offset();
    if (start > size || size - start < padded || size - start - padded < clearLength) {
        bdLogWarn(DATA_LOG_CHANNEL, "Insufficient space in the destination buffer.");
        return bdDTLS_Finish(false, offset, offset, newOffset);
    }
    uint8_t *out = static_cast<uint8_t *>(buffer) + start;
    std::memcpy(out, plain + 2, protectedLength);
    std::memset(out + protectedLength, 0x01, padded - protectedLength);
    std::memcpy(out + padded, plain + 2 + protectedLength, clearLength);
    for (uint32_t i = 0; i < padded; i += 8)
        bdDTLSData_XorBlock(out + i, xorKey);

    std::memcpy(m_keyCheck, keyCheck, sizeof(m_keyCheck));
    uint32_t headerEnd = offset;
    serialize(buffer, size, offset, &headerEnd);
    return bdDTLS_Finish(true, start + padded + clearLength, offset, newOffset);
}

bool bdDTLSData::deserialize(const void *datagram, uint32_t length, uint32_t offset, uint32_t *newOffset,
                             const uint8_t expectedKeyCheck[KEY_CHECK_SIZE], void *out, uint32_t outSize,
                             uint32_t *plaintextLength, const uint8_t xorKey[XOR_KEY_SIZE])
{
    *plaintextLength = 0;
    bdPacketReader reader(datagram, length, offset);
    readHeader(reader);
    reader.bytes(m_keyCheck, sizeof(m_keyCheck));
    if (!reader.ok()) {
        bdLogWarn(DATA_LOG_CHANNEL, "Failed to deserialize header.");
        return bdDTLS_Finish(false, offset, offset, newOffset);
    }
    uint16_t protectedLength = 0;
    reader.value(protectedLength);
    const uint32_t padded = protectedSize(protectedLength);
    if (!reader.ok() || reader.remaining() < padded) {
        bdLogWarn(DATA_LOG_CHANNEL, "Truncated packet.");
        return bdDTLS_Finish(false, offset, offset, newOffset);
    }
    const uint32_t start = reader.offset();
    const uint32_t clearLength = reader.remaining() - padded;
    // The decoder writes whole 8-byte blocks behind the 2-byte L.
    if (!out || outSize < 10u || outSize - 10u < protectedLength + clearLength) {
        bdLogWarn(DATA_LOG_CHANNEL, "Insufficient space in the destination buffer.");
        return bdDTLS_Finish(false, offset, offset, newOffset);
    }
    if (std::memcmp(m_keyCheck, expectedKeyCheck, sizeof(m_keyCheck)) != 0)
        return bdDTLS_Finish(false, offset, offset, newOffset);

    // Each block is read before it is written, and the output runs behind the input, so the
    // output may be the datagram itself.
    const uint8_t *in = static_cast<const uint8_t *>(datagram) + start;
    uint8_t *plain = static_cast<uint8_t *>(out);
    for (uint32_t i = 0; i < padded; i += 8) {
        uint8_t block[8];
        std::memcpy(block, in + i, sizeof(block));
        bdDTLSData_XorBlock(block, xorKey);
        std::memcpy(plain + 2 + i, block, sizeof(block));
    }
    std::memmove(plain + 2 + protectedLength, in + padded, clearLength);
    uint32_t written = 0;
    if (!bdBytePacker::appendBuffer(plain, outSize, 0, &written, &protectedLength, sizeof(protectedLength))) {
        bdLogWarn(DATA_LOG_CHANNEL, "Decryption failed.");
        return bdDTLS_Finish(false, offset, offset, newOffset);
    }
    *plaintextLength = protectedLength + clearLength + 2;
    return bdDTLS_Finish(true, length, offset, newOffset);
}
