/*
 * Finds this machine's own addresses, converts between text, sockaddr_in and netadr_t, and picks
 * the address the peer stack binds to. One host look-up is kept in netOwnHost; NET_GetLocalAddress
 * copies its IPv4 addresses into localIP, and NET_SetPeerBindAddress falls back to its first
 * address. Addresses and ports stay in network byte order throughout the conversions. The online
 * library's address of this machine is kept apart in s_localXNAddr and changes only when a caller
 * asks for a refresh.
 */
#include "win32/win_net_addr.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "nb/nb_net.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_net.h"

// Only the first numIP rows hold addresses, one byte per octet in the order they are printed.
uint8_t localIP[MAX_LOCAL_IPS][4];
int32_t numIP;

// Keeps the last serialized address between refreshes; callers of NET_GetLocalXNAddr get a pointer
// to this one buffer.
static XNADDR s_localXNAddr;

void NET_RegisterAddrStaticBuffers()
{
    track_static_alloc(localIP, sizeof(localIP), "localIP", TRACK_NETWORK_ENTITY);
    track_static_alloc(&s_localXNAddr, sizeof(s_localXNAddr), "s_localXNAddr", TRACK_NETWORK_ENTITY);
}

// Static storage starts zeroed, so read is false until NET_OwnHost has filled the record.
NetOwnHost netOwnHost;

// Fills a record that must arrive zeroed, since both counts are used as the next free index.
// Returns 0, the socket error of gethostname, or -1 when the name does not resolve.
static int NET_ReadOwnHost(NetOwnHost *host)
{
    if (gethostname(host->name, sizeof(host->name)) != 0) {
        NET_SetLastSocketError(errno);
        return NET_GetLastSocketError();
    }
    // gethostname may leave a cut name without a terminator, so the last byte is set by hand.
    host->name[sizeof(host->name) - 1] = 0;
    hostent entry;
    hostent *result = nullptr;
    // The strings and address lists that result points to live in this buffer, so all that is kept
    // must be copied out before the return.
    char scratch[8192];
    int lookupError = 0;
    if (gethostbyname_r(host->name, &entry, scratch, sizeof(scratch), &result, &lookupError) != 0 || !result)
        return -1;
    if (result->h_name)
        I_strlcpy(host->name, result->h_name, sizeof(host->name));
    for (char **alias = result->h_aliases; alias && *alias && host->aliasCount < NetOwnHost::MAX_ALIASES; ++alias)
        I_strlcpy(host->aliases[host->aliasCount++], *alias, sizeof(host->aliases[0]));
    // Addresses are copied as four bytes each, so any other family or length leaves addressCount
    // at 0.
    host->isInet = result->h_addrtype == AF_INET && result->h_length == 4;
    if (host->isInet) {
        for (char **address = result->h_addr_list;
             address && *address && host->addressCount < NetOwnHost::MAX_ADDRESSES; ++address)
            std::memcpy(&host->addresses[host->addressCount++], *address, 4);
    }
    return 0;
}

// Hands out the cached look-up. read is set after a failure too, so a failed look-up is not
// repeated and callers must test lookup before they use the rest.
static const NetOwnHost &NET_OwnHost()
{
    if (!netOwnHost.read) {
        netOwnHost = NetOwnHost{};
        netOwnHost.lookup = NET_ReadOwnHost(&netOwnHost);
        netOwnHost.read = true;
    }
    return netOwnHost;
}

static void NET_PrintHostNames(const NetOwnHost *host)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Hostname: %s\n", host->name);
    for (int i = 0; i < host->aliasCount; ++i)
        Com_Printf(CON_CHANNEL_SYSTEM, "Alias: %s\n", host->aliases[i]);
}

bool NET_StringToSockaddr(const char *s, sockaddr_in *sadr)
{
    std::memset(sadr, 0, sizeof(*sadr));
    sadr->sin_family = AF_INET;
    sadr->sin_port = 0;
    if (s[0] >= '0' && s[0] <= '9') {
        sadr->sin_addr.s_addr = inet_addr(s);
        return true;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(s, nullptr, &hints, &result) != 0 || !result)
        return false;
    // The hints ask for AF_INET only, which makes the cast to sockaddr_in valid; the first result
    // is taken and the list is freed after the copy.
    sadr->sin_addr = reinterpret_cast<const sockaddr_in *>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

// Leaves a untouched when the name does not resolve. On success its type is NA_IP, because
// NET_StringToSockaddr sets the family that SockadrToNetadr requires.
bool NET_StringToIPAdr(const char *s, netadr_t *a)
{
    sockaddr_in sadr;
    if (!NET_StringToSockaddr(s, &sadr))
        return false;
    SockadrToNetadr(&sadr, a);
    a->port = 0;
    return true;
}

bool Sys_StringToAdr(const char *s, netadr_t *a)
{
    return NET_StringToIPAdr(s, a);
}

// The port is copied without a byte swap, as netadr_t already holds it in network order. A type
// other than NA_BROADCAST or NA_IP gives an all-zero address with no family set.
void NetadrToSockadr(const netadr_t *a, sockaddr_in *s)
{
    std::memset(s, 0, sizeof(*s));
    if (a->type == NA_BROADCAST) {
        s->sin_family = AF_INET;
        s->sin_port = a->port;
        s->sin_addr.s_addr = INADDR_BROADCAST;
    } else if (a->type == NA_IP) {
        s->sin_family = AF_INET;
        std::memcpy(&s->sin_addr.s_addr, a->ip, 4);
        s->sin_port = a->port;
    }
}

// A family other than AF_INET leaves a as it was, so the caller cannot tell from the result that
// nothing was converted.
void SockadrToNetadr(const sockaddr_in *s, netadr_t *a)
{
    if (s->sin_family != AF_INET)
        return;
    a->type = NA_IP;
    std::memcpy(a->ip, &s->sin_addr.s_addr, 4);
    a->port = s->sin_port;
}

// Rebuilds localIP from the cached look-up. When the look-up failed or is not IPv4, it returns
// before numIP is reset, so an earlier list stays in place.
void NET_GetLocalAddress()
{
    const NetOwnHost &host = NET_OwnHost();
    if (host.lookup != 0)
        return;
    NET_PrintHostNames(&host);
    if (!host.isInet)
        return;
    numIP = 0;
    // The look-up may hold up to 32 addresses but localIP has 16 rows; with 20 found, the last
    // four are dropped.
    for (int i = 0; i < host.addressCount && numIP < MAX_LOCAL_IPS; ++i) {
        std::memcpy(localIP[numIP], &host.addresses[i], 4);
        Com_Printf(CON_CHANNEL_SYSTEM, "IP: %i.%i.%i.%i\n", localIP[numIP][0], localIP[numIP][1], localIP[numIP][2],
                   localIP[numIP][3]);
        ++numIP;
    }
}

void NET_ShowIP()
{
    for (int i = 0; i < numIP; ++i)
        Com_Printf(CON_CHANNEL_SYSTEM, "IP: %i.%i.%i.%i\n", localIP[i][0], localIP[i][1], localIP[i][2], localIP[i][3]);
}

// Without refresh this only returns the buffer as last filled. With it, the library's current
// address is serialized over the buffer first.
const XNADDR *NET_GetLocalXNAddr(bool refresh)
{
    if (refresh) {
        bdReference<bdCommonAddr> localAddr;
        nbGetLocalCommonAddr(localAddr);
        // With no local address yet, the buffer keeps its earlier content.
        if (localAddr.notNull())
            localAddr->serialize(s_localXNAddr.addrBuff);
        const int32_t state = nbGetNetStartState();
        const bool running = state == NB_NET_RUNNING_OFFLINE || state == NB_NET_STARTED_ONLINE ||
                             state == NB_NET_RUNNING_ONLINE;
        // The reference is given up here by hand, ahead of the Com_Error call, rather than at the
        // end of the scope.
        localAddr.release();
        // Only an online game needs the online address, so other session modes accept a library
        // that is not running.
        if (Com_SessionMode_IsOnlineGame() && !running)
            Com_Error(ERR_DROP, "Unable to get our online address information\n");
    }
    return &s_localXNAddr;
}

// Turns a session's platform address into a netadr_t. The session's key is registered before the
// translation, which looks the address up under the same session id.
bool NET_XNAddrToNetAdr(const SessionInfo *info, netadr_t *adr)
{
    static XNKID zeroedSessionId;
    std::memset(&zeroedSessionId, 0, sizeof(zeroedSessionId));
    // Outside system link a session must carry a non-zero id, which this assertion checks.
    if (!Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK))
        ASSERT(memcmp(&zeroedSessionId, &info->sessionID, sizeof(XNKID)) != 0);
    nbRegisterSessionKey(info->sessionID, info->keyExchangeKey);
    if (!nbXNAddrToNetAdr(&info->hostAddress, info->sessionID, adr)) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Failed to retrieve the remote IP address from XNADDR - error.\n");
        return false;
    }
    return true;
}

// Fills in port and local address of the peer stack's start parameters and returns 0, or the
// look-up's error, or -1 when no usable address exists. A failed look-up returns before config is
// changed, even if net_ip names an address.
int NET_SetPeerBindAddress(bdNetStartParams *config)
{
    const NetOwnHost &host = NET_OwnHost();
    if (host.lookup != 0)
        return host.lookup;
    NET_PrintHostNames(&host);
    if (!host.isInet)
        return -1;

    bdInAddr bindAddr;
    const dvar_t *netIp = Dvar_FindByName("net_ip");
    // A missing net_ip or the value "localhost" leaves bindAddr unset, so the host's first address
    // is chosen further down.
    if (netIp && std::strcmp(Dvar_GetString(netIp), "localhost") != 0) {
        config->m_bindToAnyAddr = false;
        if (!Com_IsXenonClientPlatform()) {
            bindAddr.set(Dvar_GetString(netIp));
        } else {
            // On this platform setting net_ip is not used as the address; without a query_address
            // the choice falls through to the host's first address.
            const dvar_t *queryAddress = Dvar_FindByName("query_address");
            if (queryAddress && Dvar_GetString(queryAddress)[0]) {
                Com_PrintWarning(CON_CHANNEL_SERVER,
                                 "We're expecting xenon hosts, so we're binding the NB libs to the query address(%s)\n",
                                 Dvar_GetString(queryAddress));
                bindAddr.set(Dvar_GetString(queryAddress));
            }
        }
    }
    // A missing or zero net_port keeps the port that config came with.
    const dvar_t *netPort = Dvar_FindByName("net_port");
    if (netPort && Dvar_GetInt(netPort) != 0)
        config->m_port = static_cast<uint16_t>(Dvar_GetInt(netPort));
    // Reached with nothing configured, or with text that did not give a valid address.
    if (!bindAddr.isValid()) {
        if (host.addressCount == 0)
            return -1;
        bindAddr = bdInAddr(host.addresses[0]);
        ASSERT(bindAddr.isValid());
    }
    char text[16];
    bindAddr.toString(text, sizeof(text));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Binding to %s:%u\n", text, config->m_port);
    config->m_localAddresses.pushBack(bindAddr);
    return 0;
}
