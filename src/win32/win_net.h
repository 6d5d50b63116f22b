#pragma once
// The network layer under the net channel: the raw UDP socket of the process, the framing and
// checks of every game datagram, and the replies of the server browser's socket pool.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

enum : int32_t {
    SHIM_RECEIVE_SIZE = 1270,
    SHIM_HEADER_SIZE = 8,
    // The game's own header of every datagram: the marker (PC road) or the own port (shim road),
    // then the net ids byte; the PC road adds a checksum after the payload.
    DATAGRAM_GAME_HEADER_SIZE = 3,
    DATAGRAM_CHECKSUM_SIZE = 2,
    DATAGRAM_MARKER = 1111,
    SOCKETPOOL_MAX = 50,
};

// Socket error codes as the platform's socket library reports them.
enum : int32_t {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETOOMANYREFS = 10059,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAELOOP = 10062,
    WSAENAMETOOLONG = 10063,
    WSAEHOSTDOWN = 10064,
    WSASYSNOTREADY = 10091,
    WSAVERNOTSUPPORTED = 10092,
    WSANOTINITIALISED = 10093,
    WSAEDISCON = 10101,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

// One query socket of the server browser, waiting for its reply.
struct netSocketPoolEntry_t {
    int32_t sendTime; // Sys_Milliseconds when the query went out
    int32_t socket;
    bool done; // each pool socket yields one reply
};

extern int32_t ip_socket; // 0: none
extern netSocketPoolEntry_t g_socketPool[SOCKETPOOL_MAX];
extern int32_t g_socketPoolLastReplyTime;
extern int32_t g_socketPoolTimeout; // 0: the pool is not resting

// The calling thread's last socket error as a socket-library code.
int NET_GetLastSocketError();
void NET_SetLastSocketError(int systemError);

void NET_Init();
bool NET_IsWinsockInitialized();
bool NET_GetDvars();
void NET_Config(bool enable);
void NET_OpenIP();
int UDP_OpenSocket(const char *net_interface, int port);
// Frames and sends one game datagram; false when it did not go out.
bool NET_SendPacket(netsrc_t sock, int length, const void *data, netadr_t to);
// The longest payload NET_SendPacket frames into one datagram on this process's road.
int NET_MaxPayloadLength();
// Receives one game datagram (the net channel's client and server packet readers call it once
// their queues are empty): msg.data is left at the payload, msg.cursize at its length.
bool NET_ReceiveDatagram(netadr_t *from, msg_t *msg);
// One reply waiting on the server browser's socket pool (main thread only); game datagrams
// come through NET_ReceiveDatagram.
bool NET_GetPacket(netadr_t *from, msg_t *msg);
// Waits up to msec for input the main thread reads: a datagram on the game socket while no
// server runs (the server thread reads it then), typed console input, the watched frame socket or
// a main-thread wake (Sys_WakeMainThread, which it drains), so an idle frame loop sleeps instead
// of polling. Under a test clock it only looks. True when input waits or a wake came.
bool NET_Sleep(int msec);
// The socket the main thread reads once a frame, which NET_Sleep watches as well (-1: none).
// Once a wait saw it readable, the waits leave it out until NET_MainFrameSocketRead says its
// reader took what waited.
void NET_WatchMainFrameSocket(int socket);
void NET_MainFrameSocketRead();
// The server thread's wait between packet reads: up to msec for a server wake (Sys_ServerWakeFd,
// which it leaves readable) or, with watchGameSocket, a datagram on the socket NET_ReceiveDatagram
// reads, in real time even under a test clock. When it saw that socket quiet, the next
// NET_ReceiveDatagram on this thread returns false without reading (a datagram that came meanwhile
// ends the next wait at once). True when a descriptor is ready.
bool NET_WaitForServerInput(int msec, bool watchGameSocket);
void NET_CheckSocketPoolTimeouts();
const char *NET_ErrorString();
