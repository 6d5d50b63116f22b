/*
 * Carries game datagrams over one of two roads, chosen on each call by Com_IsXenonClientPlatform:
 * the shim road uses the raw UDP socket ip_socket, while the PC road goes through nbSendTo and
 * nbReceiveFrom and uses ip_socket for broadcasts. NET_Init registers the dvars and calls
 * NET_Config, which closes or opens ip_socket through NET_OpenIP and UDP_OpenSocket.
 * NET_SendPacket puts a short header before the payload, and NET_ReceiveDatagram checks and strips
 * it again. Socket failures are kept per thread as WSA codes for NET_ErrorString. The rest polls a
 * pool of query sockets, retires the ones that stay silent, and lets the main and server threads
 * sleep until input arrives.
 */
#include "win32/win_net.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game/g_dvars.h"
#include "nb/nb_net.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_query.h"
#include "universal/com_endian.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_console.h"
#include "win32/win_critsect.h"
#include "win32/win_debugsocket.h"
#include "win32/win_dm.h"
#include "win32/win_identity.h"
#include "win32/win_net_addr.h"
#include "win32/win_threads.h"

// Descriptor 0 is never kept here, because 0 means "no socket"; UDP_OpenSocket and NET_CloseSocket
// both hold to that.
int32_t ip_socket;
netSocketPoolEntry_t g_socketPool[SOCKETPOOL_MAX];
int32_t g_socketPoolLastReplyTime;
int32_t g_socketPoolTimeout;

// What the socket library reports at start-up (version 1.1 asked for).
struct WinsockData {
    uint16_t wVersion;
    uint16_t wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    uint16_t iMaxSockets;
    uint16_t iMaxUdpDg;
    char *lpVendorInfo;
};
// The size holds for 4-byte pointers: the fields before lpVendorInfo take 2+2+257+129+2+2 = 394
// bytes, padding brings that to 396, and the pointer ends it at 400. With 8-byte pointers the
// struct would be 408 bytes and the build would stop here.
static_assert(sizeof(WinsockData) == 400);

static WinsockData s_winsockData;
static bool s_winsockInitialized;
static bool s_networkingEnabled;

// One value per thread, so a failed receive on the server thread cannot change the error the main
// thread is about to print.
static thread_local int s_lastSocketError;
// Set by a server wait that watched the game socket and saw it quiet; the next datagram read on
// that thread has nothing to find and skips the socket.
static thread_local bool s_gameSocketSeenQuiet;

// Kept in network order because it is compared with sin_addr and copied into netadr_t unchanged,
// while the port goes through htons or ntohs at each use.
static uint32_t s_shimAddress; // network order
static uint16_t s_shimPort;    // host order
static uint16_t s_ownPort;

static const dvar_t *net_ip;
static const dvar_t *net_port;
static const dvar_t *net_broadcast_port;
static const dvar_t *shim_addr;
static const dvar_t *shim_port;
static const dvar_t *net_noudp;
static const dvar_t *net_socksEnabled;
static const dvar_t *net_socksServer;
static const dvar_t *net_socksPort;
static const dvar_t *net_socksUsername;
static const dvar_t *net_socksPassword;

// The sizes come from sizeof on the objects themselves, so a buffer listed here must stay an
// array; a pointer would report only its own size.
void TRACK_win_net()
{
    track_static_alloc(&s_winsockData, sizeof(s_winsockData), "winsockdata", TRACK_NETWORK_ENTITY);
    track_static_alloc(g_debugPacket, sizeof(g_debugPacket), "g_debugPacket", TRACK_NETWORK_ENTITY);
    track_static_alloc(g_socketPool, sizeof(g_socketPool), "g_socketPool", TRACK_NETWORK_ENTITY);
    NET_RegisterAddrStaticBuffers();
}

int NET_GetLastSocketError()
{
    return s_lastSocketError;
}

// Takes an errno value and stores its WSA counterpart. Call it before anything else that may set
// errno. A value without a case is stored unchanged, and NET_ErrorString then prints it as "NO
// ERROR".
void NET_SetLastSocketError(int systemError)
{
    int code;
    switch (systemError) {
    case 0: code = 0; break;
    case EINTR: code = WSAEINTR; break;
    case EBADF: code = WSAEBADF; break;
    case EACCES: code = WSAEACCES; break;
    case EFAULT: code = WSAEFAULT; break;
    case EINVAL: code = WSAEINVAL; break;
    case EMFILE: code = WSAEMFILE; break;
    case EAGAIN: code = WSAEWOULDBLOCK; break;
    case EINPROGRESS: code = WSAEINPROGRESS; break;
    case EALREADY: code = WSAEALREADY; break;
    case ENOTSOCK: code = WSAENOTSOCK; break;
    case EDESTADDRREQ: code = WSAEDESTADDRREQ; break;
    case EMSGSIZE: code = WSAEMSGSIZE; break;
    case EPROTOTYPE: code = WSAEPROTOTYPE; break;
    case ENOPROTOOPT: code = WSAENOPROTOOPT; break;
    case EPROTONOSUPPORT: code = WSAEPROTONOSUPPORT; break;
    case ESOCKTNOSUPPORT: code = WSAESOCKTNOSUPPORT; break;
    case EOPNOTSUPP: code = WSAEOPNOTSUPP; break;
    case EPFNOSUPPORT: code = WSAEPFNOSUPPORT; break;
    case EAFNOSUPPORT: code = WSAEAFNOSUPPORT; break;
    case EADDRINUSE: code = WSAEADDRINUSE; break;
    case EADDRNOTAVAIL: code = WSAEADDRNOTAVAIL; break;
    case ENETDOWN: code = WSAENETDOWN; break;
    case ENETUNREACH: code = WSAENETUNREACH; break;
    case ENETRESET: code = WSAENETRESET; break;
    case ECONNABORTED: code = WSAECONNABORTED; break;
    // An unreachable port answering a datagram is a reset on the original platform.
    case ECONNRESET:
    case ECONNREFUSED: code = WSAECONNRESET; break;
    case ENOBUFS: code = WSAENOBUFS; break;
    case EISCONN: code = WSAEISCONN; break;
    case ENOTCONN: code = WSAENOTCONN; break;
    case ESHUTDOWN: code = WSAESHUTDOWN; break;
    case ETOOMANYREFS: code = WSAETOOMANYREFS; break;
    case ETIMEDOUT: code = WSAETIMEDOUT; break;
    case ELOOP: code = WSAELOOP; break;
    case ENAMETOOLONG: code = WSAENAMETOOLONG; break;
    case EHOSTDOWN: code = WSAEHOSTDOWN; break;
    default: code = systemError; break;
    }
    s_lastSocketError = code;
}

const char *NET_ErrorString()
{
    switch (NET_GetLastSocketError()) {
    case WSAEINTR: return "WSAEINTR";
    case WSAEBADF: return "WSAEBADF";
    case WSAEACCES: return "WSAEACCES";
    case WSAEDISCON: return "WSAEDISCON";
    case WSAEFAULT: return "WSAEFAULT";
    case WSAEINVAL: return "WSAEINVAL";
    case WSAEMFILE: return "WSAEMFILE";
    case WSAEWOULDBLOCK: return "WSAEWOULDBLOCK";
    case WSAEINPROGRESS: return "WSAEINPROGRESS";
    case WSAEALREADY: return "WSAEALREADY";
    case WSAENOTSOCK: return "WSAENOTSOCK";
    case WSAEDESTADDRREQ: return "WSAEDESTADDRREQ";
    case WSAEMSGSIZE: return "WSAEMSGSIZE";
    case WSAEPROTOTYPE: return "WSAEPROTOTYPE";
    case WSAENOPROTOOPT: return "WSAENOPROTOOPT";
    case WSAEPROTONOSUPPORT: return "WSAEPROTONOSUPPORT";
    case WSAESOCKTNOSUPPORT: return "WSAESOCKTNOSUPPORT";
    case WSAEOPNOTSUPP: return "WSAEOPNOTSUPP";
    case WSAEPFNOSUPPORT: return "WSAEPFNOSUPPORT";
    case WSAEAFNOSUPPORT: return "WSAEAFNOSUPPORT";
    case WSAEADDRINUSE: return "WSAEADDRINUSE";
    case WSAEADDRNOTAVAIL: return "WSAEADDRNOTAVAIL";
    case WSAENETDOWN: return "WSAENETDOWN";
    case WSAENETUNREACH: return "WSAENETUNREACH";
    case WSAENETRESET: return "WSAENETRESET";
    case WSAECONNABORTED: return "WSAECONNABORTED";
    case WSAECONNRESET: return "WSAECONNRESET";
    case WSAENOBUFS: return "WSAENOBUFS";
    case WSAEISCONN: return "WSAEISCONN";
    case WSAENOTCONN: return "WSAENOTCONN";
    case WSAESHUTDOWN: return "WSAESHUTDOWN";
    case WSAETOOMANYREFS: return "WSAETOOMANYREFS";
    case WSAETIMEDOUT: return "WSAETIMEDOUT";
    case WSAECONNREFUSED: return "WSAECONNREFUSED";
    case WSAELOOP: return "WSAELOOP";
    case WSAENAMETOOLONG: return "WSAENAMETOOLONG";
    case WSAEHOSTDOWN: return "WSAEHOSTDOWN";
    case WSASYSNOTREADY: return "WSASYSNOTREADY";
    case WSAVERNOTSUPPORTED: return "WSAVERNOTSUPPORTED";
    case WSANOTINITIALISED: return "WSANOTINITIALISED";
    case WSAHOST_NOT_FOUND: return "WSAHOST_NOT_FOUND";
    case WSATRY_AGAIN: return "WSATRY_AGAIN";
    case WSANO_RECOVERY: return "WSANO_RECOVERY";
    case WSANO_DATA: return "WSANO_DATA";
    default: return "NO ERROR";
    }
}

// Rows of the engine dvar table; a handle stays null until the table is registered.
static bool NET_EngineDvarBool(const dvar_t *dvar)
{
    return dvar && Dvar_GetBool(dvar);
}

// Clamps the dvar to 0..SOCKETPOOL_MAX, so loops over the result stay inside g_socketPool: -3
// gives 0, 80 gives 50, and an unregistered dvar gives 10.
static int NET_SocketPoolSize()
{
    int size = cl_socketpool_size ? Dvar_GetInt(cl_socketpool_size) : 10;
    if (size < 0)
        size = 0;
    return size < SOCKETPOOL_MAX ? size : SOCKETPOOL_MAX;
}

static int NET_BroadcastPortDefault()
{
    switch (Com_GetClientPlatform()) {
    case CLIENT_PLATFORM_PS3: return 3075;
    case CLIENT_PLATFORM_XENON: return 1001;
    case CLIENT_PLATFORM_WIIU: return 2020;
    default: return 4976;
    }
}

// Skips 0 and -1, neither of which is a socket owned here; closing 0 would close the process's
// standard input. The variable ends at 0, so a second call does nothing.
static void NET_CloseSocket(int32_t *sock)
{
    if (*sock != 0 && *sock != -1)
        close(*sock);
    *sock = 0;
}

void NET_Init()
{
    // Must be registered before NET_Config below, since NET_OpenIP reads it to choose the
    // interface to bind.
    net_ip = Dvar_RegisterString("net_ip", "localhost", DVAR_LATCH, "Network IP Address");
    if (!s_winsockInitialized) {
        // The POSIX socket layer needs no start-up; the record says what a 1.1 start gives.
        std::memset(&s_winsockData, 0, sizeof(s_winsockData));
        s_winsockData.wVersion = 0x0101;
        s_winsockData.wHighVersion = 0x0202;
        I_strlcpy(s_winsockData.szDescription, "BSD sockets", sizeof(s_winsockData.szDescription));
        I_strlcpy(s_winsockData.szSystemStatus, "Running", sizeof(s_winsockData.szSystemStatus));
        s_winsockData.iMaxUdpDg = 65467;
        s_winsockInitialized = true;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Winsock Initialized\n");
    SV_SyslogInit();
    // This call already clears the modified flags, so on the first start NET_Config opens the
    // socket because networking goes from off to on, not because a dvar changed.
    NET_GetDvars();
    NET_Config(true);
    SV_Query_Init();
    WinDmInitServer();
    Sys_InitRemoteDebugSocket();
}

bool NET_IsWinsockInitialized()
{
    return s_winsockInitialized;
}

// Registers one of the watched dvars and reports whether it changed since the last call.
static bool NET_WatchDvar(const dvar_t *dvar)
{
    const bool modified = dvar->modified;
    Dvar_ClearModified(dvar);
    return modified;
}

// Registers the dvars and returns true if at least one had its modified flag set. The flags are
// cleared on the way, so a change is reported to one caller only.
bool NET_GetDvars()
{
    bool modified = false;
    net_noudp = Dvar_RegisterBool("net_noudp", false, DVAR_LATCH | DVAR_ARCHIVE, "Disable UDP");
    // The |= evaluates its right side even when modified is already true, so each flag gets
    // cleared. A short-circuiting || would leave later flags set and cause another reopen on the
    // next NET_Config.
    modified |= NET_WatchDvar(net_noudp);
    net_socksEnabled = Dvar_RegisterBool("net_socksEnabled", false, DVAR_LATCH | DVAR_ARCHIVE, "Enable network sockets");
    modified |= NET_WatchDvar(net_socksEnabled);
    net_socksServer = Dvar_RegisterString("net_socksServer", "", DVAR_LATCH | DVAR_ARCHIVE, "Network socket server");
    modified |= NET_WatchDvar(net_socksServer);
    net_socksPort = Dvar_RegisterInt("net_socksPort", 1080, 0, 65535, DVAR_LATCH | DVAR_ARCHIVE, "Network socket port");
    modified |= NET_WatchDvar(net_socksPort);
    net_socksUsername =
        Dvar_RegisterString("net_socksUsername", "", DVAR_LATCH | DVAR_ARCHIVE, "Network socket username");
    modified |= NET_WatchDvar(net_socksUsername);
    net_socksPassword =
        Dvar_RegisterString("net_socksPassword", "", DVAR_LATCH | DVAR_ARCHIVE, "Network socket password");
    modified |= NET_WatchDvar(net_socksPassword);
    return modified;
}

// Brings the socket in line with the wanted state. Off to on opens, on to off closes, on to on
// reopens only if a watched dvar changed, and off to off does nothing. A true net_noudp turns any
// request into "off", so it also closes a socket that is open.
void NET_Config(bool enable)
{
    const bool modified = NET_GetDvars();
    if (Dvar_GetBool(net_noudp))
        enable = false;
    bool doClose;
    bool doOpen;
    if (enable == s_networkingEnabled) {
        if (!(modified && enable))
            return;
        doClose = true;
        doOpen = true;
    } else {
        // Records the state asked for, not whether a socket was obtained: NET_OpenIP can leave
        // ip_socket at 0 while this is true.
        s_networkingEnabled = enable;
        doClose = !enable;
        doOpen = enable;
    }
    if (doClose)
        NET_CloseSocket(&ip_socket);
    if (doOpen && !Dvar_GetBool(net_noudp))
        NET_OpenIP();
}

// Has three outcomes: with net_broadcast on it binds a broadcast socket, on the shim road it binds
// the socket shared with the shim, and otherwise it leaves ip_socket alone, since ordinary PC
// datagrams travel through nbSendTo and nbReceiveFrom.
void NET_OpenIP()
{
    net_port = Dvar_RegisterInt("net_port", 4976, 0, 65535, DVAR_LATCH, "Network port");
    net_broadcast_port =
        Dvar_RegisterInt("net_broadcast_port", NET_BroadcastPortDefault(), 0, 65535, DVAR_LATCH, "Broadcast Network port");
    if (NET_EngineDvarBool(net_broadcast)) {
        if (Com_IsXenonClientPlatform())
            Sys_Error("Broadcast socket and raw sockets are mutually exclusive\n");
        const int port = Dvar_GetInt(net_broadcast_port);
        // Tries ten ports in a row, so several processes can run on one machine. Starting from
        // 4976 with 4976 and 4977 taken, the third try binds 4978. If all ten fail, ip_socket is 0
        // and only a warning is printed.
        for (int i = 0; i < 10; ++i) {
            ip_socket = UDP_OpenSocket(Dvar_GetString(net_ip), port + i);
            if (ip_socket) {
                // Stores the port that was really bound, which may lie above the configured one.
                Dvar_SetInt(net_port, port + i);
                NET_GetLocalAddress();
                return;
            }
        }
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Couldn't allocate IP port\n");
        return;
    }
    if (!Com_IsXenonClientPlatform())
        return;

    shim_addr = Dvar_RegisterString("shim_addr", "", DVAR_NOFLAG,
                                    "Address to expect packets from. Should be the internal addr in the shim config");
    shim_port = Dvar_RegisterInt("shim_port", 0, 0, 65535, DVAR_NOFLAG,
                                 "Port to expect packets from. Should be the internal port in the shim config");
    if (!Dvar_GetString(shim_addr)[0])
        Com_Error(ERR_FATAL, "We're in shim mode, but shim_addr isn't set - it should be the internal addr in shim.ini\n");
    if (!Dvar_GetInt(shim_port))
        Com_Error(ERR_FATAL, "We're in shim mode, but shim_port isn't set - it should be the internal port in shim.ini\n");
    // inet_addr returns network order, the form NET_ReceiveDatagram compares with the sender's
    // address.
    s_shimAddress = inet_addr(Dvar_GetString(shim_addr));
    s_shimPort = static_cast<uint16_t>(Dvar_GetInt(shim_port));
    // Written into each shim-road datagram as the first field of the game header, where the PC
    // road puts DATAGRAM_MARKER.
    s_ownPort = static_cast<uint16_t>(Dvar_GetInt(net_port));
    ip_socket = UDP_OpenSocket(Dvar_GetString(net_ip), Dvar_GetInt(net_port));
    if (!ip_socket)
        Com_Error(ERR_FATAL, "Couldn't bind to %s:%u\n", Dvar_GetString(net_ip), Dvar_GetInt(net_port));
    NET_GetLocalAddress();
}

// Returns a bound, non-blocking UDP descriptor above 0, or 0 on failure. Failures after the socket
// exists close it before returning, so the caller has nothing to release. The error is stored for
// NET_ErrorString before the warning is printed.
int UDP_OpenSocket(const char *net_interface, int port)
{
    if (net_interface)
        Com_Printf(CON_CHANNEL_SYSTEM, "Opening IP socket: %s:%i\n", net_interface, port);
    else
        Com_Printf(CON_CHANNEL_SYSTEM, "Opening IP socket: localhost:%i\n", port);

    int newsocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (newsocket == -1) {
        NET_SetLastSocketError(errno);
        // A system without IPv4 support fails here quietly: the caller still gets 0, but no
        // warning is printed.
        if (NET_GetLastSocketError() != WSAEAFNOSUPPORT)
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: socket: %s\n", NET_ErrorString());
        return 0;
    }
    // 0 stands for "no socket": a socket that took descriptor 0 moves up.
    if (newsocket == 0) {
        // Copies the socket to the lowest free descriptor from 1 upward. The CLOEXEC form is
        // needed because a plain duplicate would lose the close-on-exec flag set at creation.
        const int moved = fcntl(newsocket, F_DUPFD_CLOEXEC, 1);
        close(newsocket);
        if (moved == -1) {
            NET_SetLastSocketError(errno);
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: socket: %s\n", NET_ErrorString());
            return 0;
        }
        newsocket = moved;
    }
    // The receive functions read until nothing is left and take "would block" as the normal end.
    // On a blocking socket, a read with no datagram waiting would stall the frame. The current
    // flags are read first so that O_NONBLOCK is added to them.
    if (fcntl(newsocket, F_SETFL, fcntl(newsocket, F_GETFL) | O_NONBLOCK) == -1) {
        NET_SetLastSocketError(errno);
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: ioctl FIONBIO: %s\n", NET_ErrorString());
        close(newsocket);
        return 0;
    }
    const int broadcast = 1;
    const int receiveBuffer = 0x40000;
    const int sendBuffer = 0x10000;
    if (setsockopt(newsocket, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof(broadcast)) == -1 ||
        setsockopt(newsocket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) == -1 ||
        setsockopt(newsocket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)) == -1) {
        NET_SetLastSocketError(errno);
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: setsockopt SO_BROADCAST: %s\n",
                         NET_ErrorString());
        close(newsocket);
        return 0;
    }

    sockaddr_in address;
    // A null or empty name and "localhost" all bind to INADDR_ANY, that is to every local
    // interface and not just the loopback one. Any other string is resolved by
    // NET_StringToSockaddr.
    if (net_interface && net_interface[0] && I_stricmp(net_interface, "localhost") != 0) {
        NET_StringToSockaddr(net_interface, &address);
    } else {
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = INADDR_ANY;
    }
    if (Com_IsXenonClientPlatform() && (port == 1000 || port == 1001))
        Com_Error(ERR_FATAL, "Can't start up on port %u or %u for protocol reasons. Choose another port.\n", 1000, 1001);
    // Port -1 becomes 0, which lets the system pick a free port. Other values are converted to
    // network order after the address is filled, because both branches above write the whole
    // structure.
    address.sin_port = port == -1 ? 0 : htons(static_cast<uint16_t>(port));

    if (bind(newsocket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == -1) {
        NET_SetLastSocketError(errno);
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: bind: %s\n", NET_ErrorString());
        close(newsocket);
        return 0;
    }
    return newsocket;
}

// Subtracts what NET_SendPacket adds around a payload: 8+3 = 11 bytes on the shim road and 3+2 = 5
// on the PC road. Change it together with the framing there, or payloads of the longest allowed
// length will overflow the send buffer.
int NET_MaxPayloadLength()
{
    const int sendBuffer = MAX_PACKETLEN;
    if (Com_IsXenonClientPlatform())
        return sendBuffer - SHIM_HEADER_SIZE - DATAGRAM_GAME_HEADER_SIZE;
    // The socket router carries a little less than the send buffer holds.
    return std::min<int>(sendBuffer, NB_MAX_DATAGRAM_SIZE) - DATAGRAM_GAME_HEADER_SIZE - DATAGRAM_CHECKSUM_SIZE;
}

// Builds the datagram in a local buffer and sends it by road and address type. On the PC road the
// layout is marker (2), ids (1), payload, checksum (2), so 100 payload bytes make 105. On the shim
// road it is peer address (4), peer port (2), length (2), own port (2), ids (1), payload, so 100
// bytes make 111. The address is passed by value, so rewriting it below does not reach the caller.
bool NET_SendPacket(netsrc_t sock, int length, const void *data, netadr_t to)
{
    const bool shimRoad = Com_IsXenonClientPlatform();
    // A failure is the server's own network trouble: it goes to the console and the log even
    // while a remote command's output is captured, and a failed send of that output cannot send
    // its own report.
    const Com_RedirectBypassScope bypass;
    // Two bytes longer than the largest payload accepted below, so the checksum still fits behind
    // a payload of exactly MAX_PACKETLEN bytes.
    uint8_t payload[MAX_PACKETLEN + int{DATAGRAM_CHECKSUM_SIZE}];
    const void *body = data;
    int bodyLength = length;
    if (!shimRoad) {
        // An oversized payload is not sent: the checksum could not cover it.
        const int checksum = length >= 0 && length <= MAX_PACKETLEN
                                 ? NET_CopyPayloadWithChecksum(payload, static_cast<const uint8_t *>(data), length)
                                 : -1;
        if (checksum < 0) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "NET_SendPacket ERROR: payload of %d bytes too large to %s\n", length,
                           NET_AdrToString(to));
            return false;
        }
        const int16_t sum = Endian_ClientShort(static_cast<int16_t>(checksum));
        // Copied bytewise because payload + length can be an odd address.
        std::memcpy(payload + length, &sum, sizeof(sum));
        body = payload;
        bodyLength = length + DATAGRAM_CHECKSUM_SIZE;
    }

    uint8_t buffer[MAX_PACKETLEN];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));

    ASSERT(sock >= NS_CLIENT1 && sock <= NS_SERVER);
    ASSERT(to.localNetID >= NS_CLIENT1 && to.localNetID <= NS_SERVER);
    // Both ids must fit the four-bit halves of the ids byte, and the receiving side drops ids
    // above NS_SERVER, so a datagram with a bad id is not sent at all.
    if (!(sock >= NS_CLIENT1 && sock <= NS_SERVER) || !(to.localNetID >= NS_CLIENT1 && to.localNetID <= NS_SERVER))
        return false;

    if (shimRoad) {
        int32_t peerAddress;
        // The real peer's address goes into the header first, and only then is the destination
        // replaced by the shim's. In the other order the shim would be told to forward to itself.
        std::memcpy(&peerAddress, to.ip, sizeof(peerAddress));
        MSG_WriteLong(&msg, peerAddress);
        MSG_WriteShort(&msg, static_cast<int16_t>(to.port));
        std::memcpy(to.ip, &s_shimAddress, sizeof(to.ip));
        to.port = htons(s_shimPort);
        // Counts the 3-byte game header and the payload but not the 8-byte shim header, and goes
        // out low byte first: a payload of 300 gives 303 = 0x12F, written as 0x2F, 0x01.
        const int lengthField = length + DATAGRAM_GAME_HEADER_SIZE;
        MSG_WriteByte(&msg, lengthField & 0xFF);
        MSG_WriteByte(&msg, (lengthField >> 8) & 0xFF);
        MSG_WriteShort(&msg, static_cast<int16_t>(s_ownPort));
    } else {
        MSG_WriteShort(&msg, DATAGRAM_MARKER);
    }
    sockaddr_in target;
    // Has to follow the shim branch, which may have just changed the destination in to.
    NetadrToSockadr(&to, &target);
    // The upper half names the receiver's net id and the lower half the sender's: target 1 and
    // source 0 make 0x10. NET_ReceiveDatagram splits the byte the same way.
    MSG_WriteByte(&msg, ((to.localNetID & 15) << 4) | (sock & 15));
    MSG_WriteData(&msg, body, bodyLength);

    bool sent = false;
    // A PC payload can pass the checksum step and still end up here, because the frame adds 5
    // bytes: lengths above MAX_PACKETLEN - 5 do not fit. Callers that stay within
    // NET_MaxPayloadLength avoid this.
    if (msg.overflowed) {
        // The framed datagram does not fit the send buffer: nothing goes out.
        NET_SetLastSocketError(EMSGSIZE);
    } else if (to.type == NA_BROADCAST) {
        // Broadcasts use the raw socket on the PC road as well. With net_broadcast off there is
        // none, and the send is reported as failed.
        if (ip_socket) {
            const ssize_t result = sendto(ip_socket, msg.data, msg.cursize, MSG_NOSIGNAL,
                                          reinterpret_cast<const sockaddr *>(&target), sizeof(target));
            if (result >= 0)
                sent = true;
            else
                NET_SetLastSocketError(errno);
        }
    } else if (to.type == NA_IP) {
        if (shimRoad) {
            const ssize_t result = sendto(ip_socket, msg.data, msg.cursize, MSG_NOSIGNAL,
                                          reinterpret_cast<const sockaddr *>(&target), sizeof(target));
            if (result >= 0) {
                sent = true;
            } else {
                NET_SetLastSocketError(errno);
                Com_PrintError(CON_CHANNEL_SERVER, "XenonClient: sendto last error is %u\n",
                               static_cast<unsigned>(NET_GetLastSocketError()));
            }
        } else {
            const int result = nbSendTo(msg.data, msg.cursize, to);
            if (result >= 0)
                sent = true;
            else
                Com_PrintError(CON_CHANNEL_SYSTEM, "nbSendTo ERROR: Nimbrel Error Code: %d length %d type %d to %s\n",
                               result, bodyLength, NA_IP, NET_AdrToString(to));
        }
    } else {
        Com_Error(ERR_FATAL, "NET_SendPacket: bad address type");
    }
    if (sent)
        return true;
    Com_PrintError(CON_CHANNEL_SYSTEM, "NET_SendPacket ERROR: %s type %d to %s\n", NET_ErrorString(), to.type,
                   NET_AdrToString(to));
    return false;
}

// Reads at most one datagram. On success from holds the sender, targetLocalNet the local receiver,
// and msg starts at the payload. False covers both an empty socket and a rejected datagram, so it
// does not prove that nothing more is waiting.
bool NET_ReceiveDatagram(netadr_t *from, msg_t *msg)
{
    const bool shimRoad = Com_IsXenonClientPlatform();
    if ((shimRoad && !ip_socket) || G_IsConnectingPaths())
        return false;
    if (s_gameSocketSeenQuiet) {
        // The hint is good for one read only; the next call goes to the socket again unless a new
        // wait renews it.
        s_gameSocketSeenQuiet = false;
        return false;
    }

    int received;
    if (shimRoad) {
        // Every byte of the address is set here, padding included: callers compare and copy it whole.
        std::memset(from, 0, sizeof(*from));
        uint8_t buffer[SHIM_RECEIVE_SIZE];
        std::memset(buffer, 0, sizeof(buffer));
        sockaddr_in sender;
        std::memset(&sender, 0, sizeof(sender));
        socklen_t senderLength = sizeof(sender);
        // MSG_TRUNC makes recvfrom return the datagram's full length even if the buffer cut it.
        // Without it, a datagram longer than SHIM_RECEIVE_SIZE would look like one that fits
        // exactly.
        const ssize_t result = recvfrom(ip_socket, buffer, sizeof(buffer), MSG_TRUNC,
                                        reinterpret_cast<sockaddr *>(&sender), &senderLength);
        if (result < 0) {
            NET_SetLastSocketError(errno);
            return false;
        }
        from->type = NA_IP;
        // The shim header must be complete before its address and port are read below. Shorter
        // datagrams are dropped without a message.
        if (result < SHIM_HEADER_SIZE)
            return false;
        SockadrToNetadr(&sender, from);
        if (sender.sin_addr.s_addr != s_shimAddress || ntohs(sender.sin_port) != s_shimPort) {
            in_addr shim;
            shim.s_addr = s_shimAddress;
            Com_PrintError(CON_CHANNEL_SERVER, "Only expecting packets from shim adr %s:%u, but we got packets from %s!",
                           inet_ntoa(shim), s_shimPort, NET_AdrToString(*from));
            return false;
        }
        // A datagram cut by the receive buffer is as oversized as one that fills the message.
        if (result > SHIM_RECEIVE_SIZE || result - SHIM_HEADER_SIZE >= msg->maxsize) {
            Com_Printf(CON_CHANNEL_SYSTEM, "Oversize packet from %s\n", NET_AdrToString(*from));
            return false;
        }
        received = static_cast<int>(result) - SHIM_HEADER_SIZE;
        std::memcpy(msg->data, buffer + SHIM_HEADER_SIZE, received);
        // Replaces the shim's address with the peer's from the header, so callers see the real
        // sender and can answer it; NET_SendPacket does the reverse. The port bytes stay in
        // network order, as netadr_t holds them.
        std::memcpy(from->ip, buffer, 4);
        std::memcpy(&from->port, buffer + 4, 2);
    } else {
        received = nbReceiveFrom(from, msg->data, msg->maxsize);
        // These two codes mean there is nothing to handle and return silently. Any other negative
        // code falls through to the minimum-size check and is printed there as an invalid size.
        if (received == BD_NET_WOULD_BLOCK || received == BD_NET_INVALID_ARGUMENT)
            return false;
        if (received >= msg->maxsize) {
            Com_Printf(CON_CHANNEL_SYSTEM, "Oversize packet from %s\n", NET_AdrToString(*from));
            return false;
        }
    }

    // The marker or handle field and the ids byte must be there, and on the PC road the checksum.
    const int minimumSize = shimRoad ? 3 : 5;
    if (received < minimumSize) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Invalid packet size %d from %s\n", received, NET_AdrToString(*from));
        return false;
    }

    msg->readcount = 0;
    // Must be set before the header is read, since the MSG_Read functions work from cursize and
    // readcount.
    msg->cursize = received;
    const int firstField = MSG_ReadShort(msg);
    // On the shim road the handle is the first header field; on the PC road it is the fixed
    // marker, so PC addresses all carry the same index.
    from->addrHandleIndex = static_cast<uint16_t>(shimRoad ? firstField : static_cast<int>(DATAGRAM_MARKER));

    const int netIds = MSG_ReadByte(msg);
    // The lower half is the sender's own id. Stored in from->localNetID, it becomes the target
    // when a reply is sent to this address.
    const int localNetID = netIds & 15;
    const int remoteTarget = (netIds >> 4) & 15;
    msg->targetLocalNet = static_cast<netsrc_t>(remoteTarget);
    from->localNetID = static_cast<netsrc_t>(localNetID);
    // Only prints; the return comes after the other id has been checked, so a byte with two bad
    // ids logs both.
    if (localNetID > NS_SERVER)
        Com_Printf(CON_CHANNEL_SYSTEM, "Bad localNetID %d. From: %d.%d.%d.%d\n", localNetID, from->ip[0], from->ip[1],
                   from->ip[2], from->ip[3]);
    if (remoteTarget > NS_SERVER) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Bad remoteTargetClient %d. From %d.%d.%d.%d\n", remoteTarget, from->ip[0],
                   from->ip[1], from->ip[2], from->ip[3]);
        return false;
    }
    if (localNetID > NS_SERVER)
        return false;

    // Steps over the marker or handle (2 bytes) and the ids byte. This changes the caller's msg,
    // also when the checksum then fails, so msg has to be set up again before its buffer is
    // reused.
    msg->data += 3;
    msg->maxsize -= 3;
    int length = received - 3;
    // Only the PC road carries a checksum, and it is not part of the payload: of 105 received
    // bytes, 102 remain after the header and 100 after the checksum.
    if (!shimRoad) {
        length = NET_VerifyChecksum(msg->data, length);
        if (length < 0)
            return false;
    }
    msg->cursize = length;
    msg->readcount = 0;
    return true;
}

// Returns the first usable reply in the pool, one per call, so callers repeat it until it returns
// false. On other threads, or with the pool disabled, it returns false without touching a socket.
bool NET_GetPacket(netadr_t *from, msg_t *msg)
{
    if (!Sys_IsMainThread() || !NET_EngineDvarBool(cl_socketpool_enabled))
        return false;
    const int poolSize = NET_SocketPoolSize();
    for (int i = 0; i < poolSize; ++i) {
        netSocketPoolEntry_t *entry = &g_socketPool[i];
        if (entry->done)
            continue;
        sockaddr_in sender;
        std::memset(&sender, 0, sizeof(sender));
        socklen_t senderLength = sizeof(sender);
        const ssize_t result = recvfrom(entry->socket, msg->data, msg->maxsize, MSG_TRUNC,
                                        reinterpret_cast<sockaddr *>(&sender), &senderLength);
        if (result < 0) {
            NET_SetLastSocketError(errno);
            const int error = NET_GetLastSocketError();
            // An empty socket is normal, and a reset only means that a queried server's port was
            // closed, so neither is printed. NET_SetLastSocketError reports ECONNREFUSED as a
            // reset too, which covers Linux's usual answer to that case.
            if (error != WSAEWOULDBLOCK && error != WSAECONNRESET)
                Com_PrintError(CON_CHANNEL_SYSTEM, "NET_GetPacket: %s\n", NET_ErrorString());
            continue;
        }
        // Set for oversized replies as well: they still show that servers are answering, which
        // keeps NET_CheckSocketPoolTimeouts from resting the pool.
        g_socketPoolLastReplyTime = Sys_Milliseconds();
        if (sender.sin_family == AF_INET)
            SockadrToNetadr(&sender, from);
        // Marked before the size check, so an oversized reply uses up its socket and the loop
        // moves on to the next one.
        entry->done = true;
        if (result >= msg->maxsize) {
            Com_Printf(CON_CHANNEL_SYSTEM, "Oversize packet from %s\n", NET_AdrToString(*from));
            continue;
        }
        msg->readcount = 0;
        msg->cursize = static_cast<int>(result);
        return true;
    }
    return false;
}

// Retires queries unanswered for more than 2 seconds. If the whole pool has also had no reply for
// more than 5 seconds, it rests for 20 seconds. For example, at 30000 with a query sent at 27500
// and the last reply at 24000, the pool rests, and the first check after 50000 ends it.
void NET_CheckSocketPoolTimeouts()
{
    if (!NET_EngineDvarBool(cl_socketpool_enabled))
        return;
    const int now = Sys_Milliseconds();
    if (g_socketPoolTimeout) {
        if (now - g_socketPoolTimeout > 20000) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "SOCKETPOOL: Clearing timeout\n");
            g_socketPoolTimeout = 0;
        }
        // Returns even in the call that ended the rest, so entries are examined again from the
        // next call on.
        return;
    }
    const int poolSize = NET_SocketPoolSize();
    for (int i = 0; i < poolSize; ++i) {
        netSocketPoolEntry_t *entry = &g_socketPool[i];
        if (entry->done || now - entry->sendTime <= 2000)
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "SOCKETPOOL: Timing out socket %i\n", i);
        if (now - g_socketPoolLastReplyTime > 5000) {
            // No server answered for a while: the pool rests. A stamp of 0 would read as none.
            g_socketPoolTimeout = now ? now : 1;
            // Goes over the whole array, not just poolSize entries, so nothing stays pending if
            // the pool size dvar is raised during the rest.
            for (netSocketPoolEntry_t &other : g_socketPool)
                other.done = true;
            return;
        }
        entry->done = true;
    }
}

// A signal makes poll fail with EINTR, which is neither input nor a timeout, so the wait starts
// again with the full msec. Other failures are returned as a negative value.
static int PollDescriptors(pollfd *fds, int count, int msec)
{
    int ready;
    do {
        ready = poll(fds, static_cast<nfds_t>(count), msec);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

// The socket NET_ReceiveDatagram reads.
static int NET_GameSocket()
{
    return Com_IsXenonClientPlatform() ? ip_socket : nbGetReceiveSocket();
}

// A socket the main thread reads once a frame (the query service's): -1 when none. Once a wait
// saw it readable it is left out of the waits until its reader took what waits there, or every
// wait of the frame would end at once.
static int s_mainFrameSocket = -1;
static bool s_mainFrameSocketSeen;

// Clearing the seen flag lets a new socket be watched at once, even if the previous one was still
// waiting for its reader.
void NET_WatchMainFrameSocket(int socket)
{
    s_mainFrameSocket = socket;
    s_mainFrameSocketSeen = false;
}

// The reader has to call this after emptying the socket; until then NET_Sleep leaves the socket
// out and its datagrams wake nobody.
void NET_MainFrameSocketRead()
{
    s_mainFrameSocketSeen = false;
}

bool NET_Sleep(int msec)
{
    // Room for the four possible sources: game socket, console, main wake and frame socket. A
    // further source needs a larger array.
    pollfd fds[4];
    int count = 0;
    // While the server runs, its thread reads the game socket: a datagram waiting there for the
    // thread's next read is no input of this thread's.
    const int gameSocket = Com_IsServerRunning() ? -1 : NET_GameSocket();
    if (gameSocket > 0)
        fds[count++] = {gameSocket, POLLIN, 0};
    // Valid only when a console descriptor is added. Without one, this slot belongs to the wake
    // descriptor, which is why the later use tests console first.
    const int consoleIndex = count;
    const int console = Sys_ConsoleInputWaitFd();
    if (console >= 0)
        fds[count++] = {console, POLLIN, 0};
    fds[count++] = {Sys_MainWakeFd(), POLLIN, 0};
    const int frameSocketIndex = s_mainFrameSocket >= 0 && !s_mainFrameSocketSeen ? count : -1;
    if (frameSocketIndex >= 0)
        fds[count++] = {s_mainFrameSocket, POLLIN, 0};
    // A negative time-out would make poll wait forever, so it becomes 0, a mere look; a test clock
    // does the same, so that real time does not pass.
    const int ready = PollDescriptors(fds, count, Sys_HasTestClock() || msec < 0 ? 0 : msec);
    // True only if the console was watched, poll did not fail and nothing was waiting there. A
    // failed poll says nothing about the console, so it must not count as quiet.
    Sys_ConsoleInputWaited(console >= 0 && ready >= 0 && !fds[consoleIndex].revents);
    if (ready <= 0)
        return false;
    if (frameSocketIndex >= 0 && fds[frameSocketIndex].revents)
        s_mainFrameSocketSeen = true;
    // The waker left its work before the wake: the frame that follows sees it.
    Sys_DrainMainWakeFd();
    return true;
}

// Unlike NET_Sleep, it passes msec to poll unchanged, so a negative value waits without limit.
bool NET_WaitForServerInput(int msec, bool watchGameSocket)
{
    const int gameSocket = !watchGameSocket ? -1 : NET_GameSocket();
    pollfd fds[3];
    int count = 0;
    // Watched whenever it is open, whatever watchGameSocket says. That flag only adds the socket
    // NET_ReceiveDatagram reads and allows the quiet hint.
    if (ip_socket > 0)
        fds[count++] = {ip_socket, POLLIN, 0};
    // On the shim road the game socket is ip_socket itself, already in slot 0, so that entry is
    // reused. On the PC road it gets its own slot, and -1 means no game socket is watched.
    int gameIndex = gameSocket > 0 && gameSocket == ip_socket ? 0 : -1;
    if (gameSocket > 0 && gameIndex < 0) {
        gameIndex = count;
        fds[count++] = {gameSocket, POLLIN, 0};
    }
    fds[count++] = {Sys_ServerWakeFd(), POLLIN, 0};
    const int ready = PollDescriptors(fds, count, msec);
    // Nothing there, not even a pending socket error: the read after this wait is spared.
    s_gameSocketSeenQuiet = gameIndex >= 0 && ready >= 0 && !fds[gameIndex].revents;
    return ready > 0;
}
