#include "Nimbrel/bdLobby/bdLobbyService.h"

#include <cinttypes>
#include <cstring>

#include "Nimbrel/bdLobby/bdEventLog/bdEventLog.h"
#include "Nimbrel/bdLobby/bdKeyArchive/bdKeyArchive.h"
#include "Nimbrel/bdLobby/bdLoginMessage.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMaking.h"
#include "Nimbrel/bdLobby/bdMessaging/bdMessaging.h"
#include "Nimbrel/bdLobby/bdStats/bdStats.h"
#include "Nimbrel/bdLobby/bdTeams/bdTeams.h"
#include "Nimbrel/bdLobby/bdTitleUtilities/bdTitleUtilities.h"
#include "Nimbrel/bdLobby/bdTwitch/bdTwitch.h"
#include "Nimbrel/bdLobby/bdContentStreaming/bdContentStreaming.h"
#include "Nimbrel/bdLobby/bdContentStreaming/bdPooledStorage.h"
#include "Nimbrel/bdLobby/bdStorage/bdStorage.h"
#include "Nimbrel/bdLobby/bdDML/bdDML.h"
#include "Nimbrel/bdLobby/bdGroup/bdGroup.h"
#include "Nimbrel/bdLobby/bdLeague/bdLeague.h"
#include "Nimbrel/bdLobby/bdVoteRank/bdVoteRank.h"
#include "Nimbrel/bdLobby/bdYouTube/bdYouTube.h"

static constexpr const char *LOG_CHANNEL = "lobby service";
static constexpr const char *NOT_CONNECTED = "Not connected.";
static constexpr uint32_t PREAMBLE_SIZE = 8;

static void bdLobbyService_WriteUInt32(uint8_t *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

bdLobbyService::~bdLobbyService()
{
    cleanUpServices();
    m_connection.release();
    explicit_bzero(&m_credentials, sizeof(m_credentials));
}

bool bdLobbyService::connect(bdAddr lobbyAddress, const bdLobbyCredentials *credentials, bool useEncryption)
{
    return connect(lobbyAddress, credentials, bdLobbyConnection::DEFAULT_MAX_MESSAGE_SIZE,
                   bdLobbyConnection::DEFAULT_MAX_MESSAGE_SIZE, useEncryption);
}

bool bdLobbyService::connect(bdAddr lobbyAddress, const bdLobbyCredentials *credentials, uint32_t maxSendSize,
                             uint32_t maxReceiveSize, bool useEncryption)
{
    if (!credentials) {
        bdLogError(LOG_CHANNEL, "No authentication info specified");
        return false;
    }
    if (m_connection.notNull()) {
        m_connection->disconnect();
        cleanUpServices();
    }
    m_useEncryption = useEncryption;
    std::memcpy(&m_credentials, credentials, sizeof(m_credentials));
    const bdReference<bdCommonAddr> address(new bdCommonAddr(lobbyAddress));
    m_connection = address.notNull()
                       ? bdReference<bdLobbyConnection>(
                             new bdLobbyConnection(address, maxSendSize, maxReceiveSize, this))
                       : bdReference<bdLobbyConnection>();
    m_connectionIDReceived = false;
    return m_connection.notNull() && m_connection->connect(m_credentials);
}

void bdLobbyService::disconnect()
{
    if (m_connection.notNull())
        m_connection->disconnect();
    cleanUpServices();
}

bdLobbyConnection::Status bdLobbyService::getStatus() const
{
    if (m_connection.isNull())
        return bdLobbyConnection::BD_UNINITIALIZED;
    const bdLobbyConnection::Status status = m_connection->getStatus();
    if (status == bdLobbyConnection::BD_CONNECTED && !m_connectionIDReceived)
        return bdLobbyConnection::BD_CONNECTING;
    return status;
}

void bdLobbyService::cleanUpServices()
{
    delete m_taskManager;
    m_taskManager = nullptr;
    delete m_messaging;
    delete m_matchMaking;
    delete m_stats;
    delete m_teams;
    delete m_storage;
    delete m_titleUtilities;
    delete m_eventLog;
    delete m_keyArchive;
    delete m_group;
    delete m_contentStreaming;
    delete m_pooledStorage;
    delete m_voteRank;
    delete m_twitch;
    delete m_youTube;
    delete m_dml;
    delete m_league;
    m_messaging = nullptr;
    m_matchMaking = nullptr;
    m_stats = nullptr;
    m_teams = nullptr;
    m_storage = nullptr;
    m_titleUtilities = nullptr;
    m_eventLog = nullptr;
    m_keyArchive = nullptr;
    m_group = nullptr;
    m_contentStreaming = nullptr;
    m_pooledStorage = nullptr;
    m_voteRank = nullptr;
    m_twitch = nullptr;
    m_youTube = nullptr;
    m_dml = nullptr;
    m_league = nullptr;
}

void bdLobbyService::onConnect(bdReference<bdLobbyConnection> connection)
{
    m_connectionIDReceived = false;
    if (connection.isNull())
        return;
    sendGreeting(connection);
    connection->setSessionKey(m_credentials.m_sessionKey);
    delete m_taskManager;
    m_taskManager = new bdRemoteTaskManager(connection, m_useEncryption);
    bdLogInfo(LOG_CHANNEL, "Connected to MatchMaking Service.");
}

// The preamble goes out raw, the greeting in a plain frame: it is never enciphered.
void bdLobbyService::sendGreeting(const bdReference<bdLobbyConnection> &connection)
{
    uint8_t preamble[PREAMBLE_SIZE];
    bdLobbyService_WriteUInt32(preamble, PREAMBLE_VALUE);
    bdLobbyService_WriteUInt32(preamble + 4, connection->getMaxReceiveSize());
    connection->sendRaw(preamble, sizeof(preamble));

    const bdReference<bdBitBuffer> greeting =
        bdBuildLoginMessage(GREETING_TYPE, m_credentials.m_titleID, m_useEncryption ? m_credentials.m_IVSeed : 0,
                            m_credentials.m_lsgTicket, sizeof(m_credentials.m_lsgTicket));
    if (greeting.isNull())
        return;
    connection->sendTask(greeting->getData(), greeting->getDataSize(), false);
}

void bdLobbyService::onDisconnect(bdReference<bdLobbyConnection> connection)
{
    bdLogInfo(LOG_CHANNEL, "Disconnected from MatchMaking Service.");
}

void bdLobbyService::pump()
{
    uint8_t type = 0;
    bdReference<bdByteBuffer> message;
    while (m_connection.notNull() && m_connection->getMessageToDispatch(&type, message)) {
        dispatchMessage(type, message);
        message.release();
    }
    if (m_taskManager)
        m_taskManager->cleanUpAsyncState();
}

void bdLobbyService::dispatchMessage(uint8_t type, bdReference<bdByteBuffer> message)
{
    switch (type) {
    case BD_LOBBY_SERVICE_TASK_REPLY:
        bdLogInfo(LOG_CHANNEL, "Received message of type: BD_LOBBY_SERVICE_TASK_REPLY");
        if (m_taskManager)
            m_taskManager->handleLSGTaskReply(message);
        else
            bdLogWarn(LOG_CHANNEL, "No task manager.");
        break;
    case BD_LOBBY_SERVICE_PUSH_MESSAGE:
        bdLogInfo(LOG_CHANNEL, "Received message of type: BD_LOBBY_SERVICE_PUSH_MESSAGE");
        handlePushMessage(message);
        break;
    case BD_LOBBY_SERVICE_LSG_ERROR: {
        uint32_t errorCode = 0;
        if (message->readUInt32(errorCode)) {
            m_lastLSGErrorCode = errorCode;
            bdLogInfo(LOG_CHANNEL, "Received LSG error: %u", errorCode);
        } else {
            bdLogWarn(LOG_CHANNEL, "Received LSG error message, but cannot read out errorCode.");
        }
        break;
    }
    case BD_LOBBY_SERVICE_CONNECTION_ID:
        handleConnectionID(*message);
        break;
    case BD_LSG_SERVICE_TASK_REPLY:
        bdLogInfo(LOG_CHANNEL, "Received message of type: BD_LSG_SERVICE_TASK_REPLY");
        if (m_taskManager && message.notNull())
            m_taskManager->handleTaskReply(message);
        else
            bdLogWarn(LOG_CHANNEL, "No task manager.");
        break;
    default:
        bdLogWarn(LOG_CHANNEL, "Received unknown message type: %u.", type);
        break;
    }
}

void bdLobbyService::handleConnectionID(bdByteBuffer &message)
{
    uint64_t connectionID = 0;
    if (!message.readUInt64(connectionID)) {
        bdLogWarn(LOG_CHANNEL, "Received LSG connection ID header, but couldn't read ID.");
    } else if (m_taskManager) {
        bdLogInfo(LOG_CHANNEL, "Received LSG connection ID:%" PRIu64, connectionID);
        m_taskManager->setLSGConnectionID(connectionID);
        m_connectionIDReceived = true;
    } else {
        bdLogWarn(LOG_CHANNEL, "No task manager to assign connection ID to.");
    }
}

bdMessaging *bdLobbyService::getMessaging()
{
    return getInterface(m_messaging, true, NOT_CONNECTED);
}

bdMatchMaking *bdLobbyService::getMatchMaking()
{
    return getInterface(m_matchMaking, true, NOT_CONNECTED);
}

bdStats *bdLobbyService::getStats()
{
    return getInterface(m_stats, true, NOT_CONNECTED);
}

bdStorage *bdLobbyService::getStorage()
{
    return getInterface(m_storage, true, NOT_CONNECTED);
}

bdTitleUtilities *bdLobbyService::getTitleUtilities()
{
    const bool created = m_titleUtilities != nullptr;
    bdTitleUtilities *titleUtilities = getInterface(m_titleUtilities, true, NOT_CONNECTED);
    if (titleUtilities && !created)
        titleUtilities->setEventLog(getEventLog());
    return titleUtilities;
}

bdEventLog *bdLobbyService::getEventLog()
{
    return getInterface(m_eventLog, true, NOT_CONNECTED);
}

bdKeyArchive *bdLobbyService::getKeyArchive()
{
    return getInterface(m_keyArchive, true, NOT_CONNECTED);
}

bdGroup *bdLobbyService::getGroup()
{
    return getInterface(m_group, true, NOT_CONNECTED);
}

bdContentStreaming *bdLobbyService::getContentStreaming()
{
    return getInterface(m_contentStreaming, true,
                        "Not connected to LSG. The Content Streaming service is therefore inaccessible.");
}

bdPooledStorage *bdLobbyService::getPooledStorage()
{
    return getInterface(m_pooledStorage, true,
                        "Not connected to LSG. The Pooled Storage service is therefore inaccessible.");
}

bdVoteRank *bdLobbyService::getVoteRank()
{
    return getInterface(m_voteRank, true, NOT_CONNECTED);
}

bdDML *bdLobbyService::getDML()
{
    return getInterface(m_dml, true, NOT_CONNECTED);
}

bdLeague *bdLobbyService::getLeague()
{
    return getInterface(m_league, true, NOT_CONNECTED);
}
