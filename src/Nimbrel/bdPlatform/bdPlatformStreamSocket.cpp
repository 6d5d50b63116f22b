/*
 * Runs TCP connections with calls that report through BD_NET results and the thread's last socket
 * error. A non-blocking connection is started with connect, polled with checkStatus until it is
 * writable, and then used by send and receive. Failed transfers share one helper that separates a
 * connection still being set up from one that is lost, and leaves the remaining errors to the
 * common mapping.
 */
#include "Nimbrel/bdPlatform/bdPlatformStreamSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformSocketCommon.h"
#include "win32/win_net.h"

// A socket whose connection is not (or no longer) up: reset when the socket reports an error
// or hang-up, else not connected yet.
static int32_t bdPlatformStreamSocket_NotConnected(int handle)
{
    // No events are requested because poll reports errors, hang-ups and bad descriptors
    // regardless; the zero time-out makes it return at once.
    pollfd check{handle, 0, 0};
    if (::poll(&check, 1, 0) < 0 || (check.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return BD_NET_CONNECTION_RESET;
    return BD_NET_NOT_CONNECTED;
}

static bool bdPlatformStreamSocket_IsConnected(int handle)
{
    sockaddr_in peer;
    socklen_t length = sizeof(peer);
    // getpeername succeeds only while the socket has a peer, so the address itself is not needed.
    return ::getpeername(handle, reinterpret_cast<sockaddr *>(&peer), &length) == 0;
}

static int32_t bdPlatformStreamSocket_TransferError(int handle, int error, bdSocketCall call)
{
    NET_SetLastSocketError(error);
    // EAGAIN has two meanings. On a connected socket it goes on to the mapping and gives
    // BD_NET_WOULD_BLOCK; on one still connecting it gives BD_NET_NOT_CONNECTED, or a reset if the
    // attempt has failed.
    if ((error == EAGAIN && !bdPlatformStreamSocket_IsConnected(handle)) || error == ENOTCONN || error == EPIPE)
        return bdPlatformStreamSocket_NotConnected(handle);
    return bdPlatformSocket_MapError(error, call);
}

int bdPlatformStreamSocket::create(bool blocking)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0) {
        NET_SetLastSocketError(errno);
        return bdPlatformSocket::INVALID_HANDLE;
    }
    if (!blocking && fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) | O_NONBLOCK) != 0) {
        NET_SetLastSocketError(errno);
        ::close(handle);
        return bdPlatformSocket::INVALID_HANDLE;
    }
    return handle;
}

int32_t bdPlatformStreamSocket::connect(int handle, bdInAddr address, uint16_t port)
{
    if (handle == bdPlatformSocket::INVALID_HANDLE)
        return BD_NET_INVALID_HANDLE;
    const sockaddr_in sa = bdPlatformSocket_ToSockaddr(address, port);
    if (::connect(handle, reinterpret_cast<const sockaddr *>(&sa), sizeof(sa)) == 0)
        return BD_NET_SUCCESS;
    const int error = errno;
    NET_SetLastSocketError(error);
    // A pending connect (EINPROGRESS) becomes BD_NET_WOULD_BLOCK here, while a refused one becomes
    // BD_NET_ERROR.
    return bdPlatformSocket_MapError(error, BD_SOCKET_CALL_CONNECT);
}

bool bdPlatformStreamSocket::checkStatus(int handle, int32_t &status)
{
    // Set first, so that the early returns below report an invalid handle.
    status = BD_NET_INVALID_HANDLE;
    if (handle == bdPlatformSocket::INVALID_HANDLE)
        return false;
    pollfd check{handle, POLLOUT, 0};
    if (::poll(&check, 1, 0) < 0)
        return false;
    // A connect in progress shows no events: status is then BD_NET_SUCCESS but the return value is
    // false. Callers need both to tell waiting from failure.
    if ((check.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) {
        status = BD_NET_SUCCESS;
        return (check.revents & POLLOUT) != 0;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears it, so the cause is available to one call only. A hang-up
    // without a pending error leaves 0, which the switch turns into BD_NET_ERROR.
    if ((check.revents & POLLNVAL) || ::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = EBADF;
    switch (error) {
    case EINTR:
        status = BD_NET_INTERRUPTED;
        break;
    case EINVAL:
        status = BD_NET_INVALID_HANDLE;
        break;
    case ENETDOWN:
    case ECONNABORTED:
    case ECONNRESET:
    case ETIMEDOUT:
        status = BD_NET_CONNECTION_RESET;
        break;
    // Unreachable hosts get a code of their own here, whereas bdPlatformSocket_MapError counts
    // them as resets.
    case ENETUNREACH:
    case EHOSTUNREACH:
        status = BD_NET_HOST_UNREACH;
        break;
    case ENOTCONN:
        status = BD_NET_NOT_CONNECTED;
        break;
    default:
        status = BD_NET_ERROR;
        break;
    }
    return false;
}

int32_t bdPlatformStreamSocket::send(int handle, const void *data, uint32_t length)
{
    if (handle == bdPlatformSocket::INVALID_HANDLE)
        return BD_NET_INVALID_HANDLE;
    // May accept fewer bytes than length, and the caller must send the rest. MSG_NOSIGNAL makes a
    // lost connection return EPIPE instead of raising SIGPIPE, which would end the process by
    // default.
    const ssize_t sent = ::send(handle, data, length, MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<int32_t>(sent);
    return bdPlatformStreamSocket_TransferError(handle, errno, BD_SOCKET_CALL_SEND);
}

int32_t bdPlatformStreamSocket::receive(int handle, void *buffer, uint32_t capacity)
{
    if (handle == bdPlatformSocket::INVALID_HANDLE)
        return BD_NET_INVALID_HANDLE;
    const ssize_t received = ::recv(handle, buffer, capacity, 0);
    if (received >= 0)
        return static_cast<int32_t>(received);
    return bdPlatformStreamSocket_TransferError(handle, errno, BD_SOCKET_CALL_RECEIVE);
}

bool bdPlatformStreamSocket::getLocalAddress(int handle, bdInAddr &address)
{
    sockaddr_in local;
    socklen_t length = sizeof(local);
    if (handle == bdPlatformSocket::INVALID_HANDLE ||
        ::getsockname(handle, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return false;
    address = bdInAddr(local.sin_addr.s_addr);
    return true;
}

bool bdPlatformStreamSocket::close(int &handle)
{
    if (handle == bdPlatformSocket::INVALID_HANDLE)
        return true;
    const int closing = handle;
    // The caller's handle is given up before the close, whatever its outcome, so a second call
    // does nothing and returns true.
    handle = bdPlatformSocket::INVALID_HANDLE;
    const int result = ::close(closing);
    if (result == 0)
        return true;
    const int error = errno;
    NET_SetLastSocketError(error);
    if (result == -1)
        bdLogWarn("platform stream socket", "Failed to close socket Error %i.", error);
    else
        bdLogWarn("platform stream socket", "Failed to close socket. Unknown Error Code %i.", result);
    return false;
}
