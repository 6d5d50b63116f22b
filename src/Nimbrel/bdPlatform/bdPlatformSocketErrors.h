#pragma once
// The mapping of system socket errors to socket result codes, shared by the datagram and the
// stream sockets.
#include <cstdint>

enum bdSocketCall {
    BD_SOCKET_CALL_SEND,
    BD_SOCKET_CALL_RECEIVE,
    BD_SOCKET_CALL_CONNECT,
};

int32_t bdPlatformSocket_MapError(int error, bdSocketCall call);
