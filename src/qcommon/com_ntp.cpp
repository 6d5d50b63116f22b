/*
 * Measures how far the local clock is from a time server's and applies the difference to later
 * time readings. NTP_Sync fixes a local time base once, opens a UDP socket, sends the request, and
 * stores the offset computed from the reply. Times are 64-bit values with seconds in the high word
 * and the fraction in the low word, and packets are byte-swapped just before sending and just
 * after receiving. NTP_Sync blocks its caller while it waits, and NTP_GetTimeMs needs the base
 * that it sets.
 */
#include "qcommon/com_ntp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "win32/win_critsect.h"

enum : int {
    NTP_ATTEMPTS = 4,
    NTP_REPLY_WAIT_MSEC = 3000,
    NTP_CLIENT_REQUEST = 0x1B, // version 3, client mode
};

// Seconds from 1900-01-01 to 1970-01-01.
static const uint64_t NTP_UNIX_EPOCH_SECONDS = 2208988800ull;

static const dvar_t *ntp_defaultServer;
static const dvar_t *ntp_serverPort;

static bool s_ntpBaseSet;
static uint32_t s_ntpBaseSeconds;
static int s_ntpBaseMsec;
static int64_t s_ntpOffset;

void NTP_RegisterDvars()
{
    ntp_defaultServer = Dvar_RegisterString("ntp_defaultServer", "", DVAR_NOFLAG, "Time server queried by ntpsync");
    ntp_serverPort = Dvar_RegisterInt("ntp_serverPort", NTP_DEFAULT_PORT, 1, 65535, DVAR_NOFLAG,
                                      "UDP port of the time server queried by ntpsync");
}

const char *NTP_GetDefaultServer()
{
    return ntp_defaultServer ? Dvar_GetString(ntp_defaultServer) : "";
}

static int NTP_ServerPort()
{
    return ntp_serverPort ? Dvar_GetInt(ntp_serverPort) : NTP_DEFAULT_PORT;
}

// Pairs the wall clock with the millisecond counter once; later times are this base plus the
// counter's progress. The wall clock is read in whole seconds, and the measured offset makes up
// for the lost fraction because it is taken against this same base. Moving the base later would
// make a stored offset wrong.
static void NTP_SetBase()
{
    if (s_ntpBaseSet)
        return;
    s_ntpBaseSeconds = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) + NTP_UNIX_EPOCH_SECONDS);
    s_ntpBaseMsec = Sys_Milliseconds();
    s_ntpBaseSet = true;
}

static uint64_t NTP_GetLocalTime()
{
    // Elapsed time must not be negative or sign-extended before the shift. As a 32-bit value it
    // still fits 64 bits when shifted; 1500 ms becomes 1.5 times 2^32, one whole second carried
    // into the high word.
    const uint64_t elapsed = static_cast<uint32_t>(Sys_Milliseconds() - s_ntpBaseMsec);
    return (static_cast<uint64_t>(s_ntpBaseSeconds) << 32) + (elapsed << 32) / 1000;
}

uint64_t NTP_GetTimeMs()
{
    // A negative offset works too: the unsigned addition wraps round and so subtracts.
    const uint64_t t = NTP_GetLocalTime() + static_cast<uint64_t>(s_ntpOffset);
    // The shift is split so that the product fits 64 bits. For 1.5 seconds, t >> 16 is 98304,
    // times 1000 is 98304000, and the second shift gives 1500.
    return ((t >> 16) * 1000) >> 16;
}

int64_t NTP_GetOffset()
{
    return s_ntpOffset;
}

// Each field is read whole before the same field is written, which is what permits swapping in
// place.
void NTP_SwapPacket(const NtpPacket *in, NtpPacket *out)
{
    out->header = __builtin_bswap32(in->header);
    out->rootDelay = __builtin_bswap32(in->rootDelay);
    out->rootDispersion = __builtin_bswap32(in->rootDispersion);
    out->referenceId = __builtin_bswap32(in->referenceId);
    out->referenceTime = __builtin_bswap64(in->referenceTime);
    out->originateTime = __builtin_bswap64(in->originateTime);
    out->receiveTime = __builtin_bswap64(in->receiveTime);
    out->transmitTime = __builtin_bswap64(in->transmitTime);
}

bool NTP_ReadResponse(const uint8_t *data, int length, uint64_t t4, int64_t *offset)
{
    if (length != NTP_PACKET_SIZE) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Got malformed NTP response packet (%d)\n", length);
        return false;
    }
    NtpPacket reply;
    std::memcpy(&reply, data, sizeof(reply));
    NTP_SwapPacket(&reply, &reply);
    // Averaging the two differences cancels the travel time if both directions take equally long.
    // With a server 10 s ahead and 1 s each way, times of 100, 111, 111 and 102 give (11 + 9) / 2
    // = 10.
    const int64_t t1 = static_cast<int64_t>(reply.originateTime);
    const int64_t t2 = static_cast<int64_t>(reply.receiveTime);
    const int64_t t3 = static_cast<int64_t>(reply.transmitTime);
    *offset = ((t2 - t1) + (t3 - static_cast<int64_t>(t4))) / 2;
    return true;
}

// The socket connected to the server, or -1 after the warning.
static int NTP_OpenSocket(const char *server)
{
    const int sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock < 0) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Could not create NTP client socket (%d)\n", errno);
        return -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(NTP_ServerPort()));
    address.sin_addr.s_addr = inet_addr(server);
    // Connecting a UDP socket sends nothing; it fixes the peer, so that send and recv need no
    // address and datagrams from other senders are not delivered.
    if (connect(sock, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Could not connect NTP client socket (%d)\n", errno);
        close(sock);
        return -1;
    }
    return sock;
}

// Sends the request up to four times until an answer is waiting; false after the warning.
static bool NTP_SendRequests(int sock, const char *server)
{
    for (int attempt = 0; attempt < NTP_ATTEMPTS; ++attempt) {
        Com_Printf(CON_CHANNEL_NETWORK, "Sending request to NTP server %s\n", server);
        // Built anew for each attempt so that it carries a fresh send time, which the server
        // returns as the originate time.
        NtpPacket request = {};
        request.header = static_cast<uint32_t>(NTP_CLIENT_REQUEST) << 24;
        request.transmitTime = NTP_GetLocalTime();
        NTP_SwapPacket(&request, &request);
        const ssize_t sent = send(sock, &request, sizeof(request), 0);
        // A failed send ends the query at once; only a missing answer leads to another attempt,
        // for at most 4 waits of 3 seconds.
        if (sent != NTP_PACKET_SIZE) {
            Com_PrintWarning(CON_CHANNEL_NETWORK, "Could not send to NTP server: %s (%d)\n", server,
                             static_cast<int>(sent));
            return false;
        }
        pollfd readable = {sock, POLLIN, 0};
        if (poll(&readable, 1, NTP_REPLY_WAIT_MSEC) > 0)
            return true;
    }
    Com_PrintWarning(CON_CHANNEL_NETWORK, "Received not response from NTP server\n");
    return false;
}

static bool NTP_Query(int sock, const char *server)
{
    if (!NTP_SendRequests(sock, server))
        return false;
    uint8_t reply[NTP_PACKET_SIZE];
    const ssize_t received = recv(sock, reply, sizeof(reply), 0);
    int64_t offset;
    // The arrival time is taken right after recv returns. If recv fails, its -1 is rejected by the
    // length check before the buffer is read, and the earlier offset stays in force.
    if (!NTP_ReadResponse(reply, static_cast<int>(received), NTP_GetLocalTime(), &offset))
        return false;
    s_ntpOffset = offset;
    Com_Printf(CON_CHANNEL_NETWORK, "NTP offset set to: %lld %f\n", static_cast<long long>(offset),
               static_cast<double>(offset) * (1.0 / 4294967296.0));
    return true;
}

bool NTP_Sync(const char *server)
{
    NTP_SetBase();
    const int sock = NTP_OpenSocket(server);
    if (sock < 0)
        return false;
    const bool synced = NTP_Query(sock, server);
    close(sock);
    return synced;
}
