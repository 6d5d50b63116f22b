#pragma once
// Address conversions of the network layer, the host's own addresses, the platform
// addresses of the online library and the bind address of its peer stack.
#include <cstdint>
#include <netinet/in.h>

#include "qcommon/netadr.h"

struct bdNetStartParams;
struct XNADDR;
struct SessionInfo;

enum : int32_t {
    MAX_LOCAL_IPS = 16,
};

extern uint8_t localIP[MAX_LOCAL_IPS][4];
extern int32_t numIP;

bool NET_StringToSockaddr(const char *s, sockaddr_in *sadr);
bool NET_StringToIPAdr(const char *s, netadr_t *a);
// The same parse as NET_StringToIPAdr, as the network protocol names it.
bool Sys_StringToAdr(const char *s, netadr_t *a);
void NetadrToSockadr(const netadr_t *a, sockaddr_in *s);
void SockadrToNetadr(const sockaddr_in *s, netadr_t *a);

void NET_GetLocalAddress();
// Registers the local address buffers with memory tracking (run by the win_net routine).
void NET_RegisterAddrStaticBuffers();
void NET_ShowIP();

const XNADDR *NET_GetLocalXNAddr(bool refresh);
bool NET_XNAddrToNetAdr(const SessionInfo *info, netadr_t *adr);
int NET_SetPeerBindAddress(bdNetStartParams *config);

// What a host look-up of this machine gives (gethostname, then gethostbyname of the name): read
// from the machine once, when the layer first needs it (at start-up).
struct NetOwnHost {
    static constexpr int MAX_ALIASES = 8;
    static constexpr int MAX_ADDRESSES = 32;

    bool read;
    int lookup; // 0, the socket error of a failed gethostname, or -1 when the host is unknown
    char name[256];
    char aliases[MAX_ALIASES][256];
    int aliasCount;
    bool isInet;
    uint32_t addresses[MAX_ADDRESSES]; // network order
    int addressCount;
};

extern NetOwnHost netOwnHost;
