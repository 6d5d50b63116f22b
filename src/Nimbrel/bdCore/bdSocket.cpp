/*
 * Holds one platform socket handle and passes it to the platform layer for every operation; create
 * has to succeed before the others have a socket to work on.
 */
#include "Nimbrel/bdCore/bdSocket.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "win32/win_net.h"

bdSocket::~bdSocket()
{
    // Within a destructor the call resolves to bdSocket::close, even when a derived class
    // overrides it.
    close();
}

bool bdSocket::create(bool blocking, bool broadcast, bool unusedFlag)
{
    // A second create would overwrite the open handle, and nothing could close it any more.
    if (m_handle != bdPlatformSocket::INVALID_HANDLE) {
        bdLogError("socket", "bdSocket::create(), already created.");
        return false;
    }
    m_handle = bdPlatformSocket::create(blocking, broadcast);
    if (m_handle == bdPlatformSocket::INVALID_HANDLE) {
        bdLogError("socket", "Failed to create socket. Err: %i", NET_GetLastSocketError());
        return false;
    }
    return true;
}

int32_t bdSocket::bind(const bdAddr &address)
{
    return bdPlatformSocket::bind(m_handle, address.getAddress(), address.getPort());
}

int32_t bdSocket::bind(uint16_t port)
{
    return bdPlatformSocket::bind(m_handle, bdInAddr(0u), port);
}

int32_t bdSocket::sendTo(const bdAddr &address, const void *data, uint32_t length)
{
    return bdPlatformSocket::sendTo(m_handle, address.getAddress(), address.getPort(), data, length);
}

int32_t bdSocket::receiveFrom(bdAddr &address, void *buffer, uint32_t capacity)
{
    // The old address is cleared but its port kept, so after any other error the caller sees no
    // stale sender address.
    address.set(bdInAddr(), address.getPort());
    bdInAddr sender;
    uint16_t port = 0;
    const int32_t result = bdPlatformSocket::receiveFrom(m_handle, sender, port, buffer, capacity);
    // A result of 0 counts as success. A reset carries the sender too, so the caller can tell
    // which peer it concerns.
    if (result >= 0 || result == BD_NET_CONNECTION_RESET)
        address.set(sender, port);
    return result;
}

bool bdSocket::close()
{
    return bdPlatformSocket::close(m_handle);
}
