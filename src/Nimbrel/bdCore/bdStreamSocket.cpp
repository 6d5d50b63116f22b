/*
 * Holds one stream socket handle and forwards each operation to the platform layer. After create,
 * a non-blocking connect is started and then polled through checkStatus or isWritable before data
 * is sent.
 */
#include "Nimbrel/bdCore/bdStreamSocket.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformStreamSocket.h"

bool bdStreamSocket::create(bool blocking)
{
    // An open handle is kept, not replaced. A failed creation leaves the handle invalid, so create
    // can be called again.
    if (m_handle != bdPlatformSocket::INVALID_HANDLE)
        return false;
    m_handle = bdPlatformStreamSocket::create(blocking);
    return m_handle != bdPlatformSocket::INVALID_HANDLE;
}

int32_t bdStreamSocket::connect(const bdAddr &address)
{
    return bdPlatformStreamSocket::connect(m_handle, address.getAddress(), address.getPort());
}

bool bdStreamSocket::isWritable()
{
    int32_t status;
    // The status is dropped, so true also covers a connect that ended in an error; checkStatus
    // tells the two apart.
    return bdPlatformStreamSocket::checkStatus(m_handle, status);
}

bool bdStreamSocket::checkStatus(int32_t &status)
{
    return bdPlatformStreamSocket::checkStatus(m_handle, status);
}

int32_t bdStreamSocket::send(const void *data, uint32_t length)
{
    return bdPlatformStreamSocket::send(m_handle, data, length);
}

int32_t bdStreamSocket::receive(void *buffer, uint32_t capacity)
{
    return bdPlatformStreamSocket::receive(m_handle, buffer, capacity);
}

bool bdStreamSocket::getLocalAddress(bdInAddr &address) const
{
    return bdPlatformStreamSocket::getLocalAddress(m_handle, address);
}

bool bdStreamSocket::close()
{
    if (bdPlatformStreamSocket::close(m_handle))
        return true;
    // The destructor ignores the result of close, so there this message is the only sign of a
    // failure.
    bdLogError("bdSocket", "Failed to close stream socket, system resources may be leaked.");
    return false;
}
