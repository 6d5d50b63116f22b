/*
 * Translates errno values into BD_NET results, with the kind of call settling the ambiguous ones,
 * and builds the system address for an IPv4 endpoint.
 */
#include "Nimbrel/bdPlatform/bdPlatformSocketCommon.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

int32_t bdPlatformSocket_MapError(int error, bdSocketCall call)
{
    switch (error) {
    case EINTR:
        return BD_NET_INTERRUPTED;
    case EINVAL:
        // A send that meets EINVAL blames the destination; a receive or connect blames its
        // arguments.
        return call == BD_SOCKET_CALL_SEND ? BD_NET_ADDRESS_INVALID : BD_NET_INVALID_ARGUMENT;
    case EDESTADDRREQ:
    case EAFNOSUPPORT:
    case EADDRNOTAVAIL:
        return call == BD_SOCKET_CALL_SEND ? BD_NET_ADDRESS_INVALID : BD_NET_ERROR;
    // No data, no buffer space and a connect still running all mean the same to the caller: try
    // again later.
    case EAGAIN:
    case EINPROGRESS:
        return BD_NET_WOULD_BLOCK;
    case EMSGSIZE:
        return BD_NET_MSG_SIZE;
    // A refused connect is an error of its own; a refusal met by a transfer means the peer is gone.
    case ECONNREFUSED:
        return call == BD_SOCKET_CALL_CONNECT ? BD_NET_ERROR : BD_NET_CONNECTION_RESET;
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNABORTED:
    case ECONNRESET:
    case ETIMEDOUT:
    case EHOSTUNREACH:
        return BD_NET_CONNECTION_RESET;
    default:
        return BD_NET_ERROR;
    }
}

sockaddr_in bdPlatformSocket_ToSockaddr(bdInAddr address, uint16_t port)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    // The address is already in network order and is copied as it is; only the port needs
    // swapping.
    sa.sin_addr.s_addr = address.toUInt();
    sa.sin_port = htons(port);
    return sa;
}
