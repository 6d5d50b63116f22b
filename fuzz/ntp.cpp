// A time server's reply as the NTP query reads the datagram it received: the first 8 input bytes
// are the local arrival time (little-endian), the rest is the datagram.
#include "fuzz_harness.h"

#include <cstring>

#include "qcommon/com_ntp.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < sizeof(uint64_t))
        return;
    uint64_t t4;
    std::memcpy(&t4, input, sizeof(t4));
    int64_t offset;
    NTP_ReadResponse(input + sizeof(t4), static_cast<int>(size - sizeof(t4)), t4, &offset);
}

static FuzzBytes Fuzz_Reply(uint64_t t1, uint64_t t2, uint64_t t3, uint64_t t4)
{
    NtpPacket reply = {};
    reply.header = 0x24020000; // version 4, server, stratum 2
    reply.originateTime = t1;
    reply.receiveTime = t2;
    reply.transmitTime = t3;
    NtpPacket wire;
    NTP_SwapPacket(&reply, &wire);
    FuzzBytes seed(sizeof(t4) + sizeof(wire));
    std::memcpy(seed.data(), &t4, sizeof(t4));
    std::memcpy(seed.data() + sizeof(t4), &wire, sizeof(wire));
    return seed;
}

// A server ahead of the client and one behind it (seconds in the high word).
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const uint64_t second = 1ull << 32;
    return {Fuzz_Reply(10 * second, 13 * second, 13 * second, 12 * second),
            Fuzz_Reply(10 * second, 9 * second + 1, 9 * second, 10 * second)};
}
