#pragma once
// What the datagram and the stream sockets share: the system address of an endpoint and the
// mapping of system socket errors to socket result codes.
#include <cstdint>
#include <netinet/in.h>

#include "Nimbrel/bdCore/bdAddr.h"

enum bdSocketCall {
    BD_SOCKET_CALL_SEND,
    BD_SOCKET_CALL_RECEIVE,
    BD_SOCKET_CALL_CONNECT,
};

int32_t bdPlatformSocket_MapError(int error, bdSocketCall call);

sockaddr_in bdPlatformSocket_ToSockaddr(bdInAddr address, uint16_t port);
