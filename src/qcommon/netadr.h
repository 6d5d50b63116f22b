/*
 * Tags an address with its kind and the local network id it belongs to, in a layout fixed at 20
 * bytes including padding.
 */
#pragma once
// Network addresses of the game protocol.
#include <cstdint>

enum netadrtype_t : int32_t {
    NA_BOT = 0,
    NA_BAD = 1,
    NA_LOOPBACK = 2,
    NA_BROADCAST = 3,
    NA_IP = 4,
};

enum netsrc_t : int32_t {
    NS_CLIENT1 = 0,
    NS_CLIENT2 = 1,
    NS_CLIENT3 = 2,
    NS_CLIENT4 = 3,
    NS_SERVER = 4,
};

struct netadr_t {
    uint8_t ip[4];
    uint16_t port;
    netadrtype_t type;
    netsrc_t localNetID;
    uint16_t addrHandleIndex;
};
static_assert(sizeof(netadr_t) == 20);
