#pragma once
// Small helpers of the developer links' TCP listeners, which accept tools on the loopback
// address only.
#include <netinet/in.h>

// The local port a socket is bound to, 0 when it cannot be read.
int Sys_TcpBoundPort(int sock);
// True for an IPv4 peer in 127.0.0.0/8.
bool Sys_TcpIsLoopbackPeer(const sockaddr_in &peer);
