#pragma once
// What the socket router offers the datagrams that are not association packets: the first
// interceptor that accepts one consumes it.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdSocket.h"

class bdPacketInterceptor {
public:
    virtual ~bdPacketInterceptor() = default;
    // type is the datagram's first byte.
    virtual bool acceptPacket(bdSocket *socket, const bdAddr &sender, const void *data, uint32_t length,
                              uint8_t type) = 0;
};
