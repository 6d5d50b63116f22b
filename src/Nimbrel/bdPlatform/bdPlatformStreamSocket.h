#pragma once
// TCP sockets over BSD sockets, with the same result codes as the datagram sockets.
#include <cstdint>

#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

class bdPlatformStreamSocket {
public:
    // A TCP socket, non-blocking exactly when blocking is false; -1 when a step fails.
    static int create(bool blocking);
    // 1 when connected at once, BD_NET_WOULD_BLOCK while a non-blocking connect runs.
    static int32_t connect(int handle, bdInAddr address, uint16_t port);
    // Zero-time-out readiness: true when writable. status is 1 without a socket error, else the
    // error's result code.
    static bool checkStatus(int handle, int32_t &status);
    static int32_t send(int handle, const void *data, uint32_t length);
    // 0 when the peer closed the connection in order.
    static int32_t receive(int handle, void *buffer, uint32_t capacity);
    static bool getLocalAddress(int handle, bdInAddr &address);
    static bool close(int &handle);
};
