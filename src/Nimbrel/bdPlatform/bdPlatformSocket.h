#pragma once
// Datagram sockets and name lookup over BSD sockets. Handles are plain integers, -1 when no
// socket is open; addresses are IPv4 values in network order, ports in host order. A failed
// system call leaves its error as the thread's last socket error (NET_GetLastSocketError), which
// is what the game's network messages name.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"

// Socket result codes: a count on success (bind gives 1), else one of these. Every socket
// layer above passes them up.
enum : int32_t {
    BD_NET_SUCCESS = 1,
    BD_NET_ERROR = -1,
    BD_NET_WOULD_BLOCK = -2,
    BD_NET_SUBSYSTEM_ERROR = -3,
    BD_NET_ADDRESS_IN_USE = -4,
    BD_NET_CONNECTION_RESET = -5,
    BD_NET_MSG_SIZE = -6,
    BD_NET_ADDRESS_INVALID = -7,
    BD_NET_INTERRUPTED = -8,
    BD_NET_INVALID_ARGUMENT = -9,
    BD_NET_INVALID_HANDLE = -10,
    BD_NET_NOT_CONNECTED = -11,
    BD_NET_HOST_UNREACH = -13,
};

class bdPlatformSocket {
public:
    static constexpr int INVALID_HANDLE = -1;

    // An IPv4 UDP socket; non-blocking exactly when blocking is false. -1 when a step fails.
    static int create(bool blocking, bool broadcast);
    // A failed bind closes the socket and sets the handle to -1.
    static int32_t bind(int &handle, bdInAddr address, uint16_t port);
    static int32_t sendTo(int handle, bdInAddr address, uint16_t port, const void *data, uint32_t length);
    // The sender is filled in on success and on BD_NET_CONNECTION_RESET (the peer that reset).
    static int32_t receiveFrom(int handle, bdInAddr &address, uint16_t &port, void *buffer, uint32_t capacity);
    static bool close(int &handle);
    // The number of addresses found, at most capacity; 0 on failure.
    static int getHostByName(const char *host, bdInAddr *addresses, int capacity);
};
