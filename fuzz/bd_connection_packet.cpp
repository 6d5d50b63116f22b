// A datagram of a reliable connection as the connection store hands it over: a fresh
// connection reads it (the packet, every chunk, the cookie and its check) and handles what it
// read.
#include "fuzz_harness.h"

#include "Nimbrel/bdConnection/bdHandshakeChunks.h"
#include "Nimbrel/bdConnection/bdUnicastConnection.h"
#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdSocket/bdAddressMap.h"
#include "support/bd_peer_packets.h"

static bdAddressMap *s_addressMap;

void Fuzz_Init()
{
    bdCore::init(true);
    s_addressMap = new bdAddressMap();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const bdReference<bdUnicastConnection> connection(new bdUnicastConnection(s_addressMap));
    connection->receive(data, static_cast<uint32_t>(size));
}

// An INIT, a valid cookie in an INIT-ACK and a COOKIE-ECHO, data with both payloads, a SACK
// with gap blocks, and the shutdown chunks.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    uint8_t cookie[bdCookie::SIZE] = {};
    bdCookie(11, 22, 0, 0).serialize(cookie);
    const bdTestBytes cookieBytes(cookie, cookie + sizeof(cookie));
    using namespace bdTestPacket;
    bdTestBytes shutdown = ControlChunk(9);
    const bdTestBytes ack = ControlChunk(10);
    shutdown.insert(shutdown.end(), ack.begin(), ack.end());
    return {
        Connection(0, InitChunk(1234)),
        Connection(22, CookieChunk(4, 11, cookieBytes)),
        Connection(11, CookieChunk(13, 0, cookieBytes)),
        Connection(11, DataChunk(0x06, 3, 0, 2, 3, {0xAA, 0x55}), {1, 2, 3}),
        Connection(11, SAckChunk(4, 15000, {{2, 3}, {5, 5}})),
        Connection(11, shutdown),
    };
}
