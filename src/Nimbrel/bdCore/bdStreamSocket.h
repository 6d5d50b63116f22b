#pragma once
// The non-blocking TCP socket under the lobby connection, over the platform stream socket.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

class bdStreamSocket {
public:
    bdStreamSocket() = default;
    bdStreamSocket(const bdStreamSocket &) = delete;
    bdStreamSocket &operator=(const bdStreamSocket &) = delete;
    ~bdStreamSocket() { close(); }

    bool create(bool blocking);
    // 1 when connected at once, BD_NET_WOULD_BLOCK while a non-blocking connect runs.
    int32_t connect(const bdAddr &address);
    bool isWritable();
    // true when the connect has finished; status 1 without a socket error, else its code.
    bool checkStatus(int32_t &status);
    int32_t send(const void *data, uint32_t length);
    // 0 when the peer closed the connection in order.
    int32_t receive(void *buffer, uint32_t capacity);
    bool getLocalAddress(bdInAddr &address) const;
    bool close();

private:
    int m_handle = bdPlatformSocket::INVALID_HANDLE;
};
