#pragma once
// The datagrams of public-address discovery (types 30 to 39) and NAT-type discovery (types 20
// to 29). Replies are also read in the older layout: a 16-bit version 1 at offset 2, and two
// bytes of padding after the first address. A failed read leaves the read position unchanged.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"

enum bdDiscoveryPacketType : uint8_t {
    BD_NAT_TYPE_DISCOVERY_REQUEST = 20,
    BD_NAT_TYPE_DISCOVERY_REPLY = 21,
    BD_NAT_TYPE_DISCOVERY_LAST_TYPE = 29,
    BD_IP_DISCOVERY_REQUEST = 30,
    BD_IP_DISCOVERY_LAST_TYPE = 39,
};

class bdIPDiscoveryPacket {
public:
    static constexpr uint32_t SIZE = 3;
    static constexpr uint16_t VERSION = 2;

    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
};

class bdIPDiscoveryPacketReply {
public:
    static constexpr uint32_t SIZE = 9;
    static constexpr uint32_t OLD_SIZE = 12;

    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);
    uint8_t getType() const { return m_type; }
    const bdAddr &getAddr() const { return m_addr; }

private:
    uint8_t m_type = 0;
    uint16_t m_version = 0;
    bdAddr m_addr;
};

// The test selectors the client sends.
enum bdNATTypeDiscoveryTest : uint8_t {
    BD_NAT_TEST_1 = 0,
    BD_NAT_TEST_3 = 2,
    BD_NAT_TEST_2 = 3,
};

class bdNATTypeDiscoveryPacket {
public:
    static constexpr uint32_t SIZE = 4;
    static constexpr uint16_t VERSION = 2;

    explicit bdNATTypeDiscoveryPacket(uint8_t test) : m_test(test) {}
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;

private:
    uint8_t m_test;
};

class bdNATTypeDiscoveryPacketReply {
public:
    static constexpr uint32_t SIZE = 15;
    static constexpr uint32_t OLD_SIZE = 18;

    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);
    uint8_t getType() const { return m_type; }
    const bdAddr &getMappedAddr() const { return m_mappedAddr; }
    const bdAddr &getSecondaryAddr() const { return m_secondaryAddr; }

private:
    uint8_t m_type = 0;
    uint16_t m_version = 0;
    bdAddr m_mappedAddr;
    bdAddr m_secondaryAddr;
};
