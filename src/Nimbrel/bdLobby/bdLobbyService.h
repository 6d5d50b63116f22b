#pragma once
// The session with the lobby server: it owns the lobby connection, greets the server with the
// LSG ticket, owns the task manager through which every service call travels, hands out the
// service interfaces and, each frame, dispatches what the server sent: task replies to the
// task manager and push messages to the application's event handler.
//
// Greeting: 8 raw bytes (200 and the maximum receive size, little-endian), then a plain frame
// of 139 bytes: the byte 7 as 8 bits (first bit: type-check flag, set), an untagged bit 1,
// tagged UInt32s of the title id and of the IV seed (0 without encryption), and the 128
// ticket bytes. Server message types: 1 task reply, 2 push, 3 error, 4 connection id, 5
// plain task reply.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "Nimbrel/bdLobby/bdLobbyCredentials.h"
#include "Nimbrel/bdLobby/bdLobbyEventHandler.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

class bdMessaging;
class bdMatchMaking;
class bdStats;
class bdTeams;
class bdStorage;
class bdTitleUtilities;
class bdEventLog;
class bdKeyArchive;
class bdGroup;
class bdContentStreaming;
class bdPooledStorage;
class bdVoteRank;
class bdTwitch;
class bdYouTube;
class bdDML;
class bdLeague;

class bdLobbyService : public bdLobbyConnectionListener, public bdAllocatable {
public:
    enum MessageType : uint8_t {
        BD_LOBBY_SERVICE_TASK_REPLY = 1,
        BD_LOBBY_SERVICE_PUSH_MESSAGE = 2,
        BD_LOBBY_SERVICE_LSG_ERROR = 3,
        BD_LOBBY_SERVICE_CONNECTION_ID = 4,
        BD_LSG_SERVICE_TASK_REPLY = 5,
    };
    static constexpr uint8_t GREETING_TYPE = 7;
    static constexpr uint32_t PREAMBLE_VALUE = 200;
    static constexpr uint32_t PUSH_ASYNC_RESULT = 20;

    bdLobbyService() = default;
    ~bdLobbyService() override;
    bdLobbyService(const bdLobbyService &) = delete;
    bdLobbyService &operator=(const bdLobbyService &) = delete;

    bool connect(bdAddr lobbyAddress, const bdLobbyCredentials *credentials, bool useEncryption);
    bool connect(bdAddr lobbyAddress, const bdLobbyCredentials *credentials, uint32_t maxSendSize,
                 uint32_t maxReceiveSize, bool useEncryption);
    // Disconnects and destroys the task manager and every interface.
    void disconnect();
    // BD_CONNECTING until the server has announced the connection id.
    bdLobbyConnection::Status getStatus() const;
    // Not owned.
    void setEventHandler(bdLobbyEventHandler *handler) { m_eventHandler = handler; }
    void pump();
    void handlePushMessage(bdReference<bdByteBuffer> message);
    uint32_t getLastLSGErrorCode() const { return m_lastLSGErrorCode; }
    // Null until the connection is up.
    bdRemoteTaskManager *getTaskManager() const { return m_taskManager; }

    // Each created on first use with the task manager; null while not connected.
    bdMessaging *getMessaging();
    bdMatchMaking *getMatchMaking();
    bdStats *getStats();
    bdStorage *getStorage();
    bdTitleUtilities *getTitleUtilities();
    bdEventLog *getEventLog();
    bdKeyArchive *getKeyArchive();
    bdGroup *getGroup();
    bdContentStreaming *getContentStreaming();
    bdPooledStorage *getPooledStorage();
    bdVoteRank *getVoteRank();
    bdDML *getDML();
    bdLeague *getLeague();
    // VrnMPServer_PC only; Twitch and YouTube need only the connection up.
    bdTeams *getTeams();
    bdTwitch *getTwitch();
    bdYouTube *getYouTube();

    void onConnect(bdReference<bdLobbyConnection> connection) override;
    void onDisconnect(bdReference<bdLobbyConnection> connection) override;

private:
    template <class T> T *getInterface(T *&slot, bool needConnectionID, const char *refusal);
    void cleanUpServices();
    void sendGreeting(const bdReference<bdLobbyConnection> &connection);
    void dispatchMessage(uint8_t type, bdReference<bdByteBuffer> message);
    void handleConnectionID(bdByteBuffer &message);

    bdRemoteTaskManager *m_taskManager = nullptr;
    bdMessaging *m_messaging = nullptr;
    bdMatchMaking *m_matchMaking = nullptr;
    bdStats *m_stats = nullptr;
    bdTeams *m_teams = nullptr;
    bdStorage *m_storage = nullptr;
    bdTitleUtilities *m_titleUtilities = nullptr;
    bdEventLog *m_eventLog = nullptr;
    bdKeyArchive *m_keyArchive = nullptr;
    bdGroup *m_group = nullptr;
    bdContentStreaming *m_contentStreaming = nullptr;
    bdPooledStorage *m_pooledStorage = nullptr;
    bdVoteRank *m_voteRank = nullptr;
    bdTwitch *m_twitch = nullptr;
    bdYouTube *m_youTube = nullptr;
    bdDML *m_dml = nullptr;
    bdLeague *m_league = nullptr;
    bdLobbyEventHandler *m_eventHandler = nullptr;
    bdReference<bdLobbyConnection> m_connection;
    bool m_connectionIDReceived = false;
    bdLobbyCredentials m_credentials;
    bool m_useEncryption = false;
    uint32_t m_lastLSGErrorCode = 0;
};

template <class T> T *bdLobbyService::getInterface(T *&slot, bool needConnectionID, const char *refusal)
{
    const bool connected = m_connection.notNull() && m_taskManager &&
                           (needConnectionID ? getStatus() : m_connection->getStatus()) ==
                               bdLobbyConnection::BD_CONNECTED;
    if (!connected) {
        bdLogWarn("lobby service", "%s", refusal);
        return nullptr;
    }
    if (!slot)
        slot = new T(m_taskManager);
    return slot;
}
