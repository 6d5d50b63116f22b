/*
 * Carries datagrams over IPv4 UDP sockets and turns every system failure into a BD_NET result.
 * Transfer errors go through one helper that stores the errno value, maps it and logs resets.
 * Receiving looks at the socket's error queue before its data, which works because create switches
 * IP_RECVERR on. Name lookup stands apart from the sockets and fills an array supplied by the
 * caller.
 */
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/errqueue.h>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformSocketCommon.h"
#include "win32/win_net.h"

// Logs the resets, which name the peer that is gone.
static int32_t bdPlatformSocket_Result(int error, bdSocketCall call)
{
    NET_SetLastSocketError(error);
    const int32_t result = bdPlatformSocket_MapError(error, call);
    if (result == BD_NET_CONNECTION_RESET) {
        if (call == BD_SOCKET_CALL_SEND)
            bdLogInfo("platform/socket", "send: Received connection reset : %i", error);
        else
            bdLogInfo("platform/socket", "recv: Received connection reset : %i", error);
    }
    return result;
}

int bdPlatformSocket::create(bool blocking, bool broadcast)
{
    // SOCK_CLOEXEC keeps the descriptor from leaking into a program started with exec.
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0) {
        NET_SetLastSocketError(errno);
        return INVALID_HANDLE;
    }
    const int on = 1;
    // IP_RECVERR queues the unreachable reports of unconnected datagrams, so a receive can name
    // the peer that reset, as the system the library was written for does.
    if ((broadcast && setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) ||
        setsockopt(handle, IPPROTO_IP, IP_RECVERR, &on, sizeof(on)) != 0 ||
        (!blocking && fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) | O_NONBLOCK) != 0)) {
        // errno is stored before the socket is closed, since close may overwrite it.
        NET_SetLastSocketError(errno);
        ::close(handle);
        return INVALID_HANDLE;
    }
    return handle;
}

int32_t bdPlatformSocket::bind(int &handle, bdInAddr address, uint16_t port)
{
    if (handle == INVALID_HANDLE)
        return BD_NET_INVALID_HANDLE;
    const sockaddr_in sa = bdPlatformSocket_ToSockaddr(address, port);
    if (::bind(handle, reinterpret_cast<const sockaddr *>(&sa), sizeof(sa)) == 0)
        return BD_NET_SUCCESS;
    // A local copy is needed because logging and closing can both change errno before the result
    // is chosen.
    const int error = errno;
    NET_SetLastSocketError(error);
    bdLogWarn("platform/socket", "Call to bind() failed, WSAGetLastError: %d", NET_GetLastSocketError());
    // This is the class's own close, not the system's: it takes the handle by reference and leaves
    // the caller with -1.
    close(handle);
    // A port that may not be used and an address this machine lacks count as address in use too,
    // so callers see one code for an endpoint they cannot have.
    return (error == EACCES || error == EADDRINUSE || error == EADDRNOTAVAIL) ? BD_NET_ADDRESS_IN_USE : BD_NET_ERROR;
}

int32_t bdPlatformSocket::sendTo(int handle, bdInAddr address, uint16_t port, const void *data, uint32_t length)
{
    if (handle == INVALID_HANDLE)
        return BD_NET_INVALID_HANDLE;
    const sockaddr_in sa = bdPlatformSocket_ToSockaddr(address, port);
    ssize_t sent = ::sendto(handle, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&sa), sizeof(sa));
    // A refusal reported for an earlier datagram is pending on the socket and fails the next
    // send; it belongs to the receive side (its report stays queued), so send once more.
    if (sent < 0 && errno == ECONNREFUSED)
        sent = ::sendto(handle, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&sa), sizeof(sa));
    // A result of 0 is a success as well: an empty datagram was sent.
    if (sent >= 0)
        return static_cast<int32_t>(sent);
    return bdPlatformSocket_Result(errno, BD_SOCKET_CALL_SEND);
}

// The oldest queued unreachable report: the error and the endpoint the failed datagram went to.
static bool bdPlatformSocket_TakeQueuedError(int handle, int &error, sockaddr_in &peer)
{
    uint8_t control[512];
    uint8_t payload[1];
    // One byte is enough, because only the peer's address and the control data matter here; the
    // rest of the returned datagram is cut off.
    iovec io{payload, sizeof(payload)};
    msghdr message;
    std::memset(&message, 0, sizeof(message));
    std::memset(&peer, 0, sizeof(peer));
    message.msg_name = &peer;
    message.msg_namelen = sizeof(peer);
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    // MSG_DONTWAIT keeps this from waiting even on a blocking socket. An empty queue makes the
    // call fail, which means there is no report.
    if (::recvmsg(handle, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        return false;
    // Used when the message carries no IP_RECVERR record, so the caller still gets a reset.
    error = ECONNRESET;
    for (cmsghdr *cmsg = CMSG_FIRSTHDR(&message); cmsg; cmsg = CMSG_NXTHDR(&message, cmsg)) {
        if (cmsg->cmsg_level == IPPROTO_IP && cmsg->cmsg_type == IP_RECVERR) {
            sock_extended_err report;
            // Copied out, since the control bytes need not be aligned for the structure.
            std::memcpy(&report, CMSG_DATA(cmsg), sizeof(report));
            error = static_cast<int>(report.ee_errno);
        }
    }
    return true;
}

int32_t bdPlatformSocket::receiveFrom(int handle, bdInAddr &address, uint16_t &port, void *buffer, uint32_t capacity)
{
    if (handle == INVALID_HANDLE)
        return BD_NET_INVALID_HANDLE;
    sockaddr_in sa;
    int error;
    // Takes at most one report per call, ahead of any waiting datagram. If a datagram sent to port
    // 5000 was refused, the report holds ECONNREFUSED, the result is BD_NET_CONNECTION_RESET and
    // port becomes 5000. For other results address and port stay untouched.
    if (bdPlatformSocket_TakeQueuedError(handle, error, sa)) {
        const int32_t result = bdPlatformSocket_Result(error, BD_SOCKET_CALL_RECEIVE);
        if (result == BD_NET_CONNECTION_RESET) {
            address = bdInAddr(sa.sin_addr.s_addr);
            port = ntohs(sa.sin_port);
        }
        return result;
    }
    socklen_t saLength = sizeof(sa);
    std::memset(&sa, 0, sizeof(sa));
    // MSG_TRUNC makes the call return the datagram's full length instead of the part copied. With
    // a capacity of 1200, a datagram of 1500 bytes returns 1500, which the comparison below turns
    // into BD_NET_MSG_SIZE; the sender has been filled in by then.
    const ssize_t received = ::recvfrom(handle, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr *>(&sa), &saLength);
    if (received < 0)
        return bdPlatformSocket_Result(errno, BD_SOCKET_CALL_RECEIVE);
    address = bdInAddr(sa.sin_addr.s_addr);
    port = ntohs(sa.sin_port);
    // A datagram longer than the buffer is consumed and reported as too large.
    if (static_cast<size_t>(received) > capacity)
        return BD_NET_MSG_SIZE;
    return static_cast<int32_t>(received);
}

bool bdPlatformSocket::close(int &handle)
{
    if (handle == INVALID_HANDLE)
        return true;
    const int closing = handle;
    // Cleared before the system call, so the caller gives up the number even if closing fails; the
    // system may hand the same number to another socket.
    handle = INVALID_HANDLE;
    if (::close(closing) == 0)
        return true;
    NET_SetLastSocketError(errno);
    return false;
}

static int bdPlatformSocket_Resolve(const char *host, bdInAddr *addresses, int capacity)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the lookup from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *results = nullptr;
    const int error = getaddrinfo(host, nullptr, &hints, &results);
    if (error != 0) {
        // The number logged is getaddrinfo's own code, not an errno value.
        bdLogWarn("platform/socket", "gethostbyname: Error : %i", error);
        return 0;
    }
    int count = 0;
    for (const addrinfo *walk = results; walk && count < capacity; walk = walk->ai_next) {
        if (walk->ai_family == AF_INET)
            addresses[count++] = bdInAddr(reinterpret_cast<const sockaddr_in *>(walk->ai_addr)->sin_addr.s_addr);
    }
    freeaddrinfo(results);
    return count;
}

int bdPlatformSocket::getHostByName(const char *host, bdInAddr *addresses, int capacity)
{
    if (!host || !addresses || capacity <= 0)
        return 0;
    if (std::isalpha(static_cast<unsigned char>(host[0])))
        return bdPlatformSocket_Resolve(host, addresses, capacity);
    const in_addr_t parsed = inet_addr(host);
    // INADDR_NONE has the same bits as the broadcast address, so only the text can tell a parse
    // failure from a valid 255.255.255.255.
    if (parsed == INADDR_NONE && std::strcmp(host, "255.255.255.255") != 0)
        return 0;
    addresses[0] = bdInAddr(parsed);
    return 1;
}
