#include "Nimbrel/bdCore/bdcore_services_sockets.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <tomcrypt.h>

bdInAddr::bdInAddr()
{
    clear();
}

bdInAddr::bdInAddr(const char *text)
{
    set(text);
}

bdInAddr::bdInAddr(uint32_t networkOrderAddress) : m_addr(networkOrderAddress) {}

void bdInAddr::clear()
{
    std::memcpy(&m_addr, UNSET_BYTES, sizeof(m_addr));
}

void bdInAddr::set(const char *text)
{
    // Text that does not parse becomes 255.255.255.255, as the system parser gives it.
    m_addr = inet_addr(text);
}

void bdInAddr::set(uint32_t networkOrderAddress)
{
    m_addr = networkOrderAddress;
}

bool bdInAddr::isValid() const
{
    return std::memcmp(&m_addr, UNSET_BYTES, sizeof(m_addr)) != 0;
}

int bdInAddr::toString(char *buffer, int size) const
{
    if (!buffer || size <= 0 || !isValid())
        return 0;
    uint8_t b[4];
    std::memcpy(b, &m_addr, 4);
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    int length = static_cast<int>(std::strlen(text));
    if (length > size - 1)
        length = size - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return length;
}

int bdAddr::toString(char *buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    const int length = m_address.toString(buffer, size);
    const int written = std::snprintf(buffer + length, size - length, ":%u", m_port);
    return length + (written > 0 ? written : 0);
}

void bdAddr::serialize(uint8_t out[WIRE_SIZE]) const
{
    const uint32_t address = m_address.toUInt();
    std::memcpy(out, &address, 4);
    out[4] = static_cast<uint8_t>(m_port & 0xFF);
    out[5] = static_cast<uint8_t>(m_port >> 8);
}

void bdAddr::deserialize(const uint8_t in[WIRE_SIZE])
{
    uint32_t address;
    std::memcpy(&address, in, 4);
    m_address.set(address);
    m_port = static_cast<uint16_t>(in[4] | (in[5] << 8));
}

bdCommonAddr::bdCommonAddr() : m_localAddrCount(0), m_natType(BD_NAT_OPEN), m_hash(0), m_isLoopback(false) {}

bdCommonAddr::bdCommonAddr(const bdAddr *localAddrs, int localAddrCount, const bdAddr &publicAddr, bdNATType natType)
    : m_localAddrCount(0), m_publicAddr(publicAddr), m_natType(natType), m_hash(0), m_isLoopback(true)
{
    for (int i = 0; i < localAddrCount && i < MAX_LOCAL_ADDRS; ++i)
        m_localAddrs[m_localAddrCount++] = localAddrs[i];
    calculateHash();
}

bdAddr bdCommonAddr::getPrimaryAddr() const
{
    if (m_publicAddr.getAddress().isValid())
        return m_publicAddr;
    if (m_localAddrCount > 0)
        return m_localAddrs[0];
    return bdAddr();
}

void bdCommonAddr::calculateHash()
{
    uint8_t wire[bdAddr::WIRE_SIZE];
    getPrimaryAddr().serialize(wire);
    hash_state state;
    uint8_t digest[24];
    if (tiger_init(&state) != CRYPT_OK || tiger_process(&state, wire, sizeof(wire)) != CRYPT_OK ||
        tiger_done(&state, digest) != CRYPT_OK)
        return;
    m_hash = static_cast<uint32_t>(digest[0]) | static_cast<uint32_t>(digest[1]) << 8 |
             static_cast<uint32_t>(digest[2]) << 16 | static_cast<uint32_t>(digest[3]) << 24;
}

bool bdCommonAddr::serialize(uint8_t out[SERIALIZED_SIZE]) const
{
    for (int i = 0; i < MAX_LOCAL_ADDRS; ++i) {
        const bdAddr slot = i < m_localAddrCount ? m_localAddrs[i] : bdAddr();
        slot.serialize(out + i * bdAddr::WIRE_SIZE);
    }
    m_publicAddr.serialize(out + MAX_LOCAL_ADDRS * bdAddr::WIRE_SIZE);
    out[SERIALIZED_SIZE - 1] = static_cast<uint8_t>(m_natType);
    return true;
}

bool bdCommonAddr::deserialize(bdReference<bdCommonAddr> local, const uint8_t in[SERIALIZED_SIZE])
{
    m_localAddrCount = 0;
    for (int i = 0; i < MAX_LOCAL_ADDRS; ++i) {
        bdAddr slot;
        slot.deserialize(in + i * bdAddr::WIRE_SIZE);
        if (slot.getAddress().isValid())
            m_localAddrs[m_localAddrCount++] = slot;
    }
    m_publicAddr.deserialize(in + MAX_LOCAL_ADDRS * bdAddr::WIRE_SIZE);
    m_natType = static_cast<bdNATType>(static_cast<int8_t>(in[SERIALIZED_SIZE - 1]));
    calculateHash();
    m_isLoopback = local.notNull() && *local.get() == *this;
    return true;
}

bool bdCommonAddr::operator==(const bdCommonAddr &other) const
{
    return m_hash == other.m_hash && getPrimaryAddr() == other.getPrimaryAddr();
}

bdSecurityID::bdSecurityID()
{
    std::memset(ab, 0x01, sizeof(ab));
}

bool bdSecurityID::operator==(const bdSecurityID &other) const
{
    return std::memcmp(ab, other.ab, sizeof(ab)) == 0;
}

bdSecurityKey::bdSecurityKey()
{
    std::memset(ab, 0x01, sizeof(ab));
}

bool bdSecurityKey::operator==(const bdSecurityKey &other) const
{
    return std::memcmp(ab, other.ab, sizeof(ab)) == 0;
}
