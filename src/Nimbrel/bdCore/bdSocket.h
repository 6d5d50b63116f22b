#pragma once
// The datagram socket of the peer stack, over the platform socket. Results are the socket
// result codes of bdPlatformSocket.h.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

class bdSocket : public bdAllocatable {
public:
    bdSocket() = default;
    bdSocket(const bdSocket &) = delete;
    bdSocket &operator=(const bdSocket &) = delete;
    virtual ~bdSocket();

    // Fails when the socket exists already. The third flag means nothing on this platform.
    virtual bool create(bool blocking, bool broadcast, bool unusedFlag);
    virtual int32_t bind(const bdAddr &address);
    // Binds to the any-address.
    virtual int32_t bind(uint16_t port);
    virtual int32_t sendTo(const bdAddr &address, const void *data, uint32_t length);
    // The sender is filled in on success and on BD_NET_CONNECTION_RESET.
    virtual int32_t receiveFrom(bdAddr &address, void *buffer, uint32_t capacity);
    virtual bool close();

    // The platform handle, -1 while not created.
    int getHandle() const { return m_handle; }

private:
    int m_handle = bdPlatformSocket::INVALID_HANDLE;
};
