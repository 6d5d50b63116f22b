#include "Nimbrel/bdSocket/bdDiscoveryPackets.h"

#include "Nimbrel/bdSocket/bdPacketCodec.h"

static constexpr uint16_t OLD_VERSION = 1;
static constexpr uint32_t OLD_PADDING = 2;

bool bdIPDiscoveryPacket::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writer.value(static_cast<uint8_t>(BD_IP_DISCOVERY_REQUEST));
    writer.value(VERSION);
    *newOffset = writer.ok() ? writer.offset() : offset;
    return writer.ok();
}

// Reads the type, the version and the first address of a reply in either layout; false for an
// unknown version or a short reply.
static bool bdDiscoveryPacket_ReadStart(bdPacketReader &reader, const void *buffer, uint32_t size, uint32_t offset,
                                        uint8_t &type, uint16_t &version, bdAddr &firstAddr)
{
    reader.value(type);
    reader.value(version);
    const bool oldLayout = reader.ok() && version != bdIPDiscoveryPacket::VERSION;
    if (oldLayout) {
        reader = bdPacketReader(buffer, size, offset + 2);
        reader.value(version);
        if (version != OLD_VERSION)
            return false;
    }
    reader.addr(firstAddr);
    if (oldLayout)
        reader.skip(OLD_PADDING);
    return reader.ok();
}

bool bdIPDiscoveryPacketReply::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    *newOffset = offset;
    bdPacketReader reader(buffer, size, offset);
    uint8_t type = 0;
    uint16_t version = 0;
    bdAddr addr;
    if (!bdDiscoveryPacket_ReadStart(reader, buffer, size, offset, type, version, addr) ||
        type < BD_IP_DISCOVERY_REQUEST || type > BD_IP_DISCOVERY_LAST_TYPE)
        return false;
    m_type = type;
    m_version = version;
    m_addr = addr;
    *newOffset = reader.offset();
    return true;
}

bool bdNATTypeDiscoveryPacket::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writer.value(static_cast<uint8_t>(BD_NAT_TYPE_DISCOVERY_REQUEST));
    writer.value(VERSION);
    writer.value(m_test);
    *newOffset = writer.ok() ? writer.offset() : offset;
    return writer.ok();
}

bool bdNATTypeDiscoveryPacketReply::deserialize(const void *buffer, uint32_t size, uint32_t offset,
                                                uint32_t *newOffset)
{
    *newOffset = offset;
    bdPacketReader reader(buffer, size, offset);
    uint8_t type = 0;
    uint16_t version = 0;
    bdAddr mapped;
    bdAddr secondary;
    if (!bdDiscoveryPacket_ReadStart(reader, buffer, size, offset, type, version, mapped))
        return false;
    reader.addr(secondary);
    if (!reader.ok() || type < BD_NAT_TYPE_DISCOVERY_REQUEST || type > BD_NAT_TYPE_DISCOVERY_LAST_TYPE)
        return false;
    m_type = type;
    m_version = version;
    m_mappedAddr = mapped;
    m_secondaryAddr = secondary;
    *newOffset = reader.offset();
    return true;
}
