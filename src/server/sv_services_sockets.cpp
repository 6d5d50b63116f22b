#include "server/sv_services_sockets.h"

void SV_HandlePacket(netadr_t from, msg_t *msg)
{
    // Connectionless and client messages come with the packet intake: a packet is consumed.
}

void SysLog_Init()
{
    // Syslog output is off: no socket is needed.
}

void SV_Query_Init()
{
    // No query handler exists yet to answer on a query socket.
}
