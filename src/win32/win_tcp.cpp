/*
 * Reads a socket's bound port and tests for loopback peers.
 */
#include "win32/win_tcp.h"

#include <arpa/inet.h>
#include <sys/socket.h>

// Also gives the port the system picked when the socket was bound to port 0.
int Sys_TcpBoundPort(int sock)
{
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    if (getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

bool Sys_TcpIsLoopbackPeer(const sockaddr_in &peer)
{
    return peer.sin_family == AF_INET && (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
}
