#include "server/sv_services_sockets.h"

serverStatic_t svs;

const netadr_t *SV_GetClientRemoteAddress(const server_client_t *client)
{
    return &client->remoteAddress;
}

void SV_HandlePacket(netadr_t from, msg_t *msg)
{
    // No game server runs on this road yet: a packet that reaches the handler is consumed.
}

void SysLog_Init()
{
    // Syslog output is off: no socket is needed.
}

void SV_Query_Init()
{
    // No query handler exists yet to answer on a query socket.
}
