#pragma once
// This machine's host look-up as a test wants it: the host's name and its dotted addresses in
// place of what the machine answers. Restoring leaves the record unread, as in a fresh process,
// so the next look-up asks the machine again.
#include <arpa/inet.h>

#include "universal/q_shared.h"
#include "win32/win_net_addr.h"

inline void NetOwnHost_Use(const char *name, const char *const *addresses, int addressCount)
{
    netOwnHost = NetOwnHost{};
    netOwnHost.read = true;
    netOwnHost.isInet = true;
    I_strlcpy(netOwnHost.name, name, sizeof(netOwnHost.name));
    for (int i = 0; i < addressCount && i < NetOwnHost::MAX_ADDRESSES; ++i)
        netOwnHost.addresses[netOwnHost.addressCount++] = inet_addr(addresses[i]);
}

inline void NetOwnHost_Restore()
{
    netOwnHost = NetOwnHost{};
}
