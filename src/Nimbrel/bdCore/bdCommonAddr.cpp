#include "Nimbrel/bdCore/bdCommonAddr.h"

#include <cstdarg>
#include <cstdio>

#include "Nimbrel/bdCore/bdBytePacker.h"
#include "Nimbrel/bdCore/bdHash.h"

static constexpr uint32_t ADDR_TEXT_SIZE = 32;

static const char *const NAT_TYPE_NAMES[] = {
    "BD_NAT_UNKNOWN",
    "BD_NAT_OPEN",
    "BD_NAT_MODERATE",
    "BD_NAT_STRICT",
};

namespace {
// Appends formatted pieces; a piece that does not fit ends the text at the buffer's last byte.
class bdTextWriter {
public:
    bdTextWriter(char *buffer, uint32_t size) : m_buffer(buffer), m_size(size)
    {
        if (m_size > 0)
            m_buffer[0] = 0;
        m_full = m_size == 0;
    }
    void append(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_full)
            return;
        va_list args;
        va_start(args, format);
        const int needed = std::vsnprintf(m_buffer + m_length, m_size - m_length, format, args);
        va_end(args);
        if (needed < 0 || static_cast<uint32_t>(needed) >= m_size - m_length) {
            m_length = m_size - 1;
            m_buffer[m_length] = 0;
            m_full = true;
            return;
        }
        m_length += static_cast<uint32_t>(needed);
    }
    uint32_t length() const { return m_length; }

private:
    char *m_buffer;
    uint32_t m_size;
    uint32_t m_length = 0;
    bool m_full;
};

struct bdAddrText {
    explicit bdAddrText(const bdAddr &addr) { addr.toString(text, sizeof(text)); }
    char text[ADDR_TEXT_SIZE];
};
} // namespace

bdCommonAddr::bdCommonAddr() : m_natType(BD_NAT_OPEN), m_hash(0), m_isLoopback(false) {}

bdCommonAddr::bdCommonAddr(const bdArray<bdAddr> &localAddrs, const bdAddr &publicAddr, bdNATType natType)
    : m_localAddrs(localAddrs), m_publicAddr(publicAddr), m_natType(natType), m_hash(0), m_isLoopback(true)
{
    calculateHash();
}

bdCommonAddr::bdCommonAddr(const bdAddr &addr) : m_publicAddr(addr), m_natType(BD_NAT_OPEN), m_hash(0), m_isLoopback(false)
{
    m_localAddrs.pushBack(addr);
    calculateHash();
}

bdAddr bdCommonAddr::getPrimaryAddr() const
{
    if (m_publicAddr.getAddress().isValid())
        return m_publicAddr;
    if (!m_localAddrs.isEmpty())
        return m_localAddrs[0];
    return bdAddr();
}

// The first 4 bytes (little-endian) of the Tiger-192 digest of the primary endpoint's wire form;
// the old hash stays when either step fails.
void bdCommonAddr::calculateHash()
{
    uint8_t wire[bdAddr::SERIALIZED_SIZE];
    uint32_t offset;
    if (!getPrimaryAddr().serialize(wire, sizeof(wire), 0, &offset))
        return;
    uint8_t digest[bdHashTiger192::HASH_SIZE];
    uint32_t digestLength = sizeof(digest);
    bdHashTiger192 tiger;
    if (!tiger.hash(wire, sizeof(wire), digest, &digestLength))
        return;
    m_hash = static_cast<uint32_t>(digest[0]) | static_cast<uint32_t>(digest[1]) << 8 |
             static_cast<uint32_t>(digest[2]) << 16 | static_cast<uint32_t>(digest[3]) << 24;
}

bool bdCommonAddr::serialize(uint8_t out[SERIALIZED_SIZE]) const
{
    uint32_t offset = 0;
    for (uint32_t i = 0; i < MAX_LOCAL_ADDRS; ++i) {
        const bdAddr slot = i < m_localAddrs.getSize() ? m_localAddrs[i] : bdAddr();
        if (!slot.serialize(out, SERIALIZED_SIZE, offset, &offset))
            return false;
    }
    return m_publicAddr.serialize(out, SERIALIZED_SIZE, offset, &offset) &&
           bdBytePacker::appendUInt8(out, SERIALIZED_SIZE, offset, &offset, static_cast<uint8_t>(m_natType));
}

bool bdCommonAddr::deserialize(bdReference<bdCommonAddr> local, const uint8_t in[SERIALIZED_SIZE])
{
    m_localAddrs.clear();
    uint32_t offset = 0;
    bool ok = true;
    for (uint32_t i = 0; i < MAX_LOCAL_ADDRS && ok; ++i) {
        bdAddr slot;
        ok = slot.deserialize(in, SERIALIZED_SIZE, offset, &offset);
        if (ok && slot.getAddress().isValid())
            m_localAddrs.pushBack(slot);
    }
    uint8_t natType = 0;
    ok = ok && m_publicAddr.deserialize(in, SERIALIZED_SIZE, offset, &offset) &&
         bdBytePacker::removeUInt8(in, SERIALIZED_SIZE, offset, &offset, &natType);
    if (ok)
        m_natType = static_cast<bdNATType>(static_cast<int8_t>(natType));
    calculateHash();
    m_isLoopback = local.notNull() && *local == *this;
    return ok;
}

bool bdCommonAddr::operator==(const bdCommonAddr &other) const
{
    return m_hash == other.m_hash && getPrimaryAddr() == other.getPrimaryAddr();
}

uint32_t bdCommonAddr::toString(char *buffer, uint32_t size) const
{
    bdTextWriter writer(buffer, size);
    if (m_publicAddr.getAddress().isValid()) {
        writer.append("Public Addr: %s\n", bdAddrText(m_publicAddr).text);
    } else if (!m_localAddrs.isEmpty()) {
        writer.append("Local Addr: ");
        for (uint32_t i = 0; i < m_localAddrs.getSize(); ++i)
            writer.append(i == 0 ? "%s" : ", %s", bdAddrText(m_localAddrs[i]).text);
        writer.append("\n");
    } else {
        writer.append("Empty Common Addr\n");
    }
    return writer.length();
}

uint32_t bdCommonAddr::toDetailedString(char *buffer, uint32_t size) const
{
    bdTextWriter writer(buffer, size);
    const bool named = m_natType >= BD_NAT_UNKNOWN && m_natType <= BD_NAT_STRICT;
    writer.append("NAT Type: %s\n", named ? NAT_TYPE_NAMES[m_natType] : "**UNKNOWN**");
    writer.append("%u Local Addrs Found: \n", m_localAddrs.getSize());
    for (uint32_t i = 0; i < m_localAddrs.getSize(); ++i)
        writer.append("Local Addr %u :  %s \n", i, bdAddrText(m_localAddrs[i]).text);
    writer.append("Public Addr :  %s \n", bdAddrText(m_publicAddr).text);
    writer.append("Addr is loopback : %s  -- Addr Hash : %u \n", m_isLoopback ? "TRUE" : "FALSE", m_hash);
    return writer.length();
}
