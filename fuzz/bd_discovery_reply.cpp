// A datagram that reaches the public-address and NAT-type discovery clients while the peer
// stack starts: each reads it as its reply, in either layout.
#include "fuzz_harness.h"

#include "Nimbrel/bdSocket/bdDiscoveryPackets.h"
#include "support/bd_peer_packets.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t end = 0;
    bdIPDiscoveryPacketReply ipReply;
    ipReply.deserialize(data, length, 0, &end);
    bdNATTypeDiscoveryPacketReply natReply;
    natReply.deserialize(data, length, 0, &end);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const bdAddr mapped(bdInAddr("10.1.2.3"), 3074);
    const bdAddr secondary(bdInAddr("10.1.2.4"), 3075);
    return {
        bdTestPacket::IPDiscoveryReply(31, mapped),
        bdTestPacket::IPDiscoveryReply(31, mapped, true, 1),
        bdTestPacket::NATTypeReply(21, mapped, secondary),
        bdTestPacket::NATTypeReply(21, mapped, secondary, true, 1),
    };
}
