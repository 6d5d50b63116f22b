#include "support/bd_peer_packets.h"

#include <cstring>

namespace {
class Writer {
public:
    template <class T> Writer &value(T v)
    {
        for (uint32_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
        return *this;
    }
    Writer &raw(const uint8_t *data, uint32_t n)
    {
        bytes.insert(bytes.end(), data, data + n);
        return *this;
    }
    Writer &raw(const bdTestBytes &data) { return raw(data.data(), static_cast<uint32_t>(data.size())); }
    Writer &addr(const bdAddr &address)
    {
        uint32_t word = address.getAddress().toUInt();
        uint8_t octets[4];
        std::memcpy(octets, &word, sizeof(octets));
        return raw(octets, 4).value(address.getPort());
    }

    bdTestBytes bytes;
};

class Reader {
public:
    explicit Reader(const bdTestBytes &data) : m_data(data) {}
    template <class T> Reader &value(T &v)
    {
        uint64_t out = 0;
        for (uint32_t i = 0; i < sizeof(T); ++i)
            out |= static_cast<uint64_t>(next()) << (8 * i);
        v = static_cast<T>(out);
        return *this;
    }
    Reader &raw(uint8_t *out, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = next();
        return *this;
    }
    Reader &addr(bdAddr &address)
    {
        uint8_t octets[4];
        raw(octets, 4);
        uint32_t word;
        std::memcpy(&word, octets, sizeof(word));
        uint16_t port = 0;
        value(port);
        address.set(bdInAddr(word), port);
        return *this;
    }
    bool ok() const { return m_ok; }
    size_t offset() const { return m_offset; }

private:
    uint8_t next()
    {
        if (m_offset >= m_data.size()) {
            m_ok = false;
            return 0;
        }
        return m_data[m_offset++];
    }

    const bdTestBytes &m_data;
    size_t m_offset = 0;
    bool m_ok = true;
};
} // namespace

namespace bdTestPacket {
bdTestBytes Header(uint8_t type, uint16_t vtag, uint16_t counter)
{
    return Writer().value(type).value(uint8_t{2}).value(vtag).value(counter).bytes;
}

bdTestBytes Init(uint16_t initTag, const bdSecurityID &secID)
{
    Writer writer;
    writer.raw(Header(1, 0, 0)).value(initTag).raw(secID.ab, 8);
    return writer.bytes;
}

bdTestBytes InitAck(const bdTestInitAck &ack)
{
    Writer writer;
    writer.raw(Header(2, ack.vtag, 0)).value(ack.timestamp).raw(ack.signature, 4);
    writer.value(ack.localTag).value(ack.localTagCopy).value(ack.peerTag).value(ack.localTieTag).value(ack.peerTieTag);
    writer.addr(ack.peerAddr).raw(ack.secID.ab, 8);
    return writer.bytes;
}

bool ReadInitAck(const bdTestBytes &datagram, bdTestInitAck &ack)
{
    Reader reader(datagram);
    uint8_t type = 0;
    uint8_t version = 0;
    uint16_t counter = 0;
    reader.value(type).value(version).value(ack.vtag).value(counter).value(ack.timestamp).raw(ack.signature, 4);
    reader.value(ack.localTag).value(ack.localTagCopy).value(ack.peerTag).value(ack.localTieTag).value(ack.peerTieTag);
    reader.addr(ack.peerAddr).raw(ack.secID.ab, 8);
    return reader.ok() && type == 2 && datagram.size() == 38;
}

bdTestBytes CookieEcho(uint16_t vtag, const bdTestBytes &initAck, const uint8_t *commonAddr, const bdSecurityID &secID,
                       const uint8_t *publicKey)
{
    Writer writer;
    writer.raw(Header(3, vtag, 0)).raw(initAck).raw(commonAddr, 37).raw(secID.ab, 8).raw(publicKey, 100);
    return writer.bytes;
}

bdTestBytes CookieAck(uint16_t vtag, const uint8_t *publicKey, const bdSecurityID &secID)
{
    Writer writer;
    writer.raw(Header(4, vtag, 0)).raw(publicKey, 100).raw(secID.ab, 8);
    return writer.bytes;
}

bdTestBytes Error(uint16_t vtag, uint8_t errorType, const bdSecurityID &secID)
{
    Writer writer;
    writer.raw(Header(5, vtag, 0)).value(errorType).raw(secID.ab, 8);
    return writer.bytes;
}

bdTestBytes Data(uint16_t vtag, uint16_t counter, const uint8_t *keyCheck, const bdTestBytes &plaintext,
                 const uint8_t *xorKey)
{
    const uint16_t protectedLength = static_cast<uint16_t>(plaintext[0] | plaintext[1] << 8);
    const size_t padded = (protectedLength + 7u) & ~7u;
    bdTestBytes block(plaintext.begin() + 2, plaintext.begin() + 2 + protectedLength);
    block.resize(padded, 0x01);
    for (size_t i = 0; i < padded; ++i)
        block[i] ^= xorKey[i % 8];
    Writer writer;
    writer.raw(Header(6, vtag, counter)).raw(keyCheck, 8).value(protectedLength).raw(block);
    writer.bytes.insert(writer.bytes.end(), plaintext.begin() + 2 + protectedLength, plaintext.end());
    return writer.bytes;
}

bdTestBytes Plaintext(uint16_t protectedLength, const bdTestBytes &bytes)
{
    Writer writer;
    writer.value(protectedLength).raw(bytes);
    return writer.bytes;
}

bdTestBytes NATTrav(const bdTestNATTrav &packet)
{
    Writer writer;
    writer.value(packet.type).value(packet.version).raw(packet.hmac, 10).value(packet.id);
    writer.addr(packet.addr1).addr(packet.addr2);
    return writer.bytes;
}

bool ReadNATTrav(const bdTestBytes &datagram, bdTestNATTrav &packet)
{
    Reader reader(datagram);
    reader.value(packet.type).value(packet.version).raw(packet.hmac, 10).value(packet.id);
    reader.addr(packet.addr1).addr(packet.addr2);
    return reader.ok() && datagram.size() == 29;
}

bdTestBytes QoSRequest(uint64_t timestamp, uint32_t probeID, uint32_t sessionKey)
{
    return Writer().value(uint8_t{40}).value(timestamp).value(probeID).value(sessionKey).bytes;
}

bdTestBytes QoSReply(uint32_t probeID, uint64_t timestamp, uint8_t enabled, const bdTestBytes &data,
                     uint32_t declaredSize)
{
    Writer writer;
    writer.value(uint8_t{41}).value(probeID).value(timestamp).value(enabled).value(declaredSize).raw(data);
    return writer.bytes;
}
} // namespace bdTestPacket

bdSecurityID bdTest_SecurityID(uint8_t seed)
{
    bdSecurityID id;
    for (uint8_t i = 0; i < sizeof(id.ab); ++i)
        id.ab[i] = static_cast<uint8_t>(seed + i);
    return id;
}

bdSecurityKey bdTest_SecurityKey(uint8_t seed)
{
    bdSecurityKey key;
    for (uint8_t i = 0; i < sizeof(key.ab); ++i)
        key.ab[i] = static_cast<uint8_t>(seed * 7 + i * 13);
    return key;
}

bdTestBytes bdTestPacket::IPDiscoveryReply(uint8_t type, const bdAddr &addr, bool oldLayout, uint16_t version)
{
    Writer writer;
    writer.value(type);
    if (oldLayout)
        writer.value(static_cast<uint8_t>(0));
    writer.value(version).addr(addr);
    if (oldLayout)
        writer.value(static_cast<uint16_t>(0));
    return writer.bytes;
}

bdTestBytes bdTestPacket::NATTypeReply(uint8_t type, const bdAddr &mapped, const bdAddr &secondary, bool oldLayout,
                                       uint16_t version)
{
    Writer writer;
    writer.value(type);
    if (oldLayout)
        writer.value(static_cast<uint8_t>(0));
    writer.value(version).addr(mapped);
    if (oldLayout)
        writer.value(static_cast<uint16_t>(0));
    writer.addr(secondary);
    return writer.bytes;
}

bdTestBytes bdTestPacket::Connection(uint32_t tag, const bdTestBytes &chunks, const bdTestBytes &tail, int dataSection)
{
    Writer writer;
    writer.value(static_cast<uint16_t>(dataSection >= 0 ? dataSection : 4 + static_cast<int>(chunks.size())));
    writer.value(tag).raw(chunks).raw(tail);
    return writer.bytes;
}

bdTestBytes bdTestPacket::ControlChunk(uint8_t type)
{
    Writer writer;
    writer.value(type).value(static_cast<uint8_t>(0)).value(static_cast<uint16_t>(0));
    return writer.bytes;
}

bdTestBytes bdTestPacket::InitChunk(uint32_t initTag)
{
    Writer writer;
    writer.value(static_cast<uint8_t>(3)).value(static_cast<uint8_t>(0)).value(static_cast<uint16_t>(0));
    writer.value(initTag);
    return writer.bytes;
}

bdTestBytes bdTestPacket::SAckChunk(uint16_t cumulative, uint32_t window,
                                    const std::vector<std::pair<uint16_t, uint16_t>> &blocks, int blockCount)
{
    Writer writer;
    writer.value(static_cast<uint8_t>(5)).value(static_cast<uint8_t>(0)).value(static_cast<uint16_t>(0));
    writer.value(static_cast<uint8_t>(0)).value(cumulative).value(window);
    writer.value(static_cast<uint16_t>(blockCount >= 0 ? blockCount : static_cast<int>(blocks.size())));
    writer.value(static_cast<uint16_t>(0));
    for (const auto &block : blocks)
        writer.value(block.first).value(block.second);
    return writer.bytes;
}

static void bdTestPacket_Encoded(Writer &writer, uint16_t value)
{
    if (value < 0x80)
        writer.value(static_cast<uint8_t>(value));
    else
        writer.value(static_cast<uint8_t>((value >> 8) | 0x80)).value(static_cast<uint8_t>(value & 0xFF));
}

bdTestBytes bdTestPacket::DataChunk(uint8_t flags, uint8_t type, uint16_t sequence, uint16_t bitLength,
                                    uint16_t byteLength, const bdTestBytes &bits)
{
    Writer writer;
    writer.value(static_cast<uint8_t>(2)).value(flags).value(type).value(sequence);
    if (flags & 0x02)
        bdTestPacket_Encoded(writer, bitLength);
    if (flags & 0x04)
        bdTestPacket_Encoded(writer, byteLength);
    writer.raw(bits);
    return writer.bytes;
}

bdTestBytes bdTestPacket::CookieChunk(uint8_t type, uint32_t initTag, const bdTestBytes &cookie, int declaredLength)
{
    Writer writer;
    writer.value(type).value(static_cast<uint8_t>(0));
    writer.value(static_cast<uint16_t>(declaredLength >= 0 ? declaredLength : static_cast<int>(cookie.size())));
    if (type == 4)
        writer.value(initTag);
    writer.raw(cookie);
    return writer.bytes;
}
