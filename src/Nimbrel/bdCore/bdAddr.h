#pragma once
// IPv4 addresses and endpoints. An address is kept in network order exactly as inet_addr gives
// it; an endpoint adds a port in host order. Wire form of an endpoint: the 4 address bytes as
// stored, then the port little-endian.
#include <cstdint>

class bdInAddr {
public:
    static constexpr uint32_t SERIALIZED_SIZE = 4;

    // Unset: the word stored as bytes 00 FF 00 FF (0.255.0.255).
    bdInAddr();
    // Text that does not parse becomes 255.255.255.255, as the system parser gives it.
    explicit bdInAddr(const char *text);
    explicit bdInAddr(uint32_t networkOrderAddress) : m_addr(networkOrderAddress) {}

    void clear();
    void set(const char *text);
    uint32_t toUInt() const { return m_addr; }
    bool isValid() const;
    bool operator==(const bdInAddr &other) const { return m_addr == other.m_addr; }
    // The dotted text of a set address, cut to size - 1 characters; 0 for an unset address.
    uint32_t toString(char *buffer, uint32_t size) const;

    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);

private:
    uint32_t m_addr;
};
static_assert(sizeof(bdInAddr) == 4);

class bdAddr {
public:
    static constexpr uint32_t SERIALIZED_SIZE = 6;

    bdAddr() : m_port(0) {}
    bdAddr(const bdInAddr &address, uint16_t port) : m_address(address), m_port(port) {}
    explicit bdAddr(const char *text);

    void set(const bdInAddr &address, uint16_t port);
    // "address:port", or only an address (port 0).
    void set(const char *text);
    void setPort(uint16_t port) { m_port = port; }
    uint16_t getPort() const { return m_port; }
    const bdInAddr &getAddress() const { return m_address; }
    bool operator==(const bdAddr &other) const { return m_port == other.m_port && m_address == other.m_address; }
    // The address text and ":port"; the total length.
    uint32_t toString(char *buffer, uint32_t size) const;

    // On failure newOffset is set back to offset.
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);

private:
    bdInAddr m_address;
    uint16_t m_port;
};
