#pragma once
// Client-side pieces of the lobby tests: a listener that counts its calls, credentials as the
// stand-in authentication server issues them, and a lobby service connected to the stand-in.
#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMakingInfo.h"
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

// The game's session record as the tests bring it: the base fields, then a 64-bit game
// security id; failWrite makes it refuse to write itself.
class bdTestGameSession : public bdMatchMakingInfo {
public:
    bool serialize(bdByteBuffer &buffer) const override
    {
        return !failWrite && bdMatchMakingInfo::serialize(buffer) && buffer.writeUInt64(gameSecurityID);
    }
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t gameSecurityID = 5;
    bool failWrite = false;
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

// A lobby service connected to the stand-in lobby server: greeted and given its connection id.
class bdTestConnectedLobby {
public:
    explicit bdTestConnectedLobby(bool encryption = false)
    {
        bdLobbyConnection::setServerFrameMarker(bdTestKeys::FRAME_MARKER);
        const bdLobbyCredentials credentials = bdTest_Credentials();
        m_ready = service.connect(server.address(), &credentials, encryption) &&
                  pumpUntil([&] { return server.readGreeting(greeting); });
        if (!m_ready)
            return;
        server.sendConnectionID(bdTestKeys::CONNECTION_ID, encryption);
        m_ready = pumpUntil([&] { return service.getStatus() == bdLobbyConnection::BD_CONNECTED; });
    }

    bool ready() const { return m_ready; }
    template <class Done> bool pumpUntil(Done done, int rounds = 2000)
    {
        return bdTest_PumpUntil(
            [&] {
                service.pump();
                server.pump();
            },
            done, rounds);
    }
    bool nextRequest(bdTestLobbyServer::Request &request)
    {
        return pumpUntil([&] { return server.readRequest(request); });
    }
    // Whether anything is left unread at the server after a few rounds.
    bool serverHasMore()
    {
        pumpUntil([] { return false; }, 5);
        return server.pendingBytes() > 0;
    }

    bdTestLobbyServer server;
    bdTestLobbyServer::Greeting greeting;
    bdLobbyService service;

private:
    bool m_ready = false;
};
