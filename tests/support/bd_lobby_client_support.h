#pragma once
// Client-side pieces of the lobby tests: a listener that counts its calls, and credentials as the
// stand-in authentication server issues them.
#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "support/bd_lobby_server.h"

class bdTestConnectionListener : public bdLobbyConnectionListener {
public:
    void onConnect(bdReference<bdLobbyConnection>) override { ++connects; }
    void onConnectFailed(bdReference<bdLobbyConnection>) override { ++connectFailures; }
    void onDisconnect(bdReference<bdLobbyConnection>) override { ++disconnects; }

    int connects = 0;
    int connectFailures = 0;
    int disconnects = 0;
};

inline bdLobbyCredentials bdTest_Credentials()
{
    bdLobbyCredentials credentials;
    credentials.m_titleID = bdTestKeys::TITLE_ID;
    credentials.m_IVSeed = bdTestKeys::IV_SEED;
    const bdTestBytes ticket = bdTestKeys::LsgTicket();
    const bdTestBytes key = bdTestKeys::SessionKey();
    std::memcpy(credentials.m_lsgTicket, ticket.data(), ticket.size());
    std::memcpy(credentials.m_sessionKey, key.data(), key.size());
    return credentials;
}
