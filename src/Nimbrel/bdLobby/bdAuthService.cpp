#include "Nimbrel/bdLobby/bdAuthService.h"

#include <cstring>

#include "Nimbrel/bdCore/bdBytePacker.h"
#include "Nimbrel/bdCore/bdCypher.h"
#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdLobby/bdLobbyCommon/bdAuthCommon.h"
#include "Nimbrel/bdLobby/bdLoginMessage.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "auth service";
static constexpr uint32_t TICKET_BITS = bdUserTicket::SIZE * 8;

static uint32_t s_ticketMagic;

void bdUserTicket::reset()
{
    std::memset(this, 0, sizeof(*this));
    m_unused[0] = 0x55;
    m_unused[1] = 0x33;
    m_unused[2] = 0x22;
}

bool bdUserTicket::parse(const uint8_t bytes[SIZE])
{
    uint32_t offset = 0;
    const auto take = [&](void *field, uint32_t size) {
        return bdBytePacker::removeBuffer(bytes, SIZE, offset, &offset, field, size);
    };
    return take(&m_magic, sizeof(m_magic)) && take(&m_type, sizeof(m_type)) && take(&m_titleID, sizeof(m_titleID)) &&
           take(&m_value1, sizeof(m_value1)) && take(&m_value2, sizeof(m_value2)) &&
           take(&m_value3, sizeof(m_value3)) && take(&m_value4, sizeof(m_value4)) &&
           take(m_userName, sizeof(m_userName)) && take(m_sessionKey, sizeof(m_sessionKey)) &&
           take(m_unused, sizeof(m_unused)) && take(&m_value5, sizeof(m_value5));
}

void bdAuthService::setTicketMagic(uint32_t magic)
{
    s_ticketMagic = magic;
}

uint32_t bdAuthService::getTicketMagic()
{
    return s_ticketMagic;
}

bdAuthService::bdAuthService(uint32_t titleID, const bdAddr &authAddress)
    : m_titleID(titleID), m_authAddr(new bdCommonAddr(authAddress))
{
}

bdAuthService::~bdAuthService()
{
    m_connection.release();
    m_request.release();
    m_authAddr.release();
    explicit_bzero(m_userKey, sizeof(m_userKey));
    explicit_bzero(&m_credentials, sizeof(m_credentials));
    explicit_bzero(&m_userTicket, sizeof(m_userTicket));
}

bool bdAuthService::buildRequest(const char *keyText)
{
    uint8_t keyHash[8];
    bdAuthUtility::userIDToBytes(bdAuthUtility::hashText64(keyText), keyHash, sizeof(keyHash));
    m_request = bdBuildLoginMessage(KEY_LOGIN_REQUEST, bdRandomUInt32(), m_titleID, keyHash, sizeof(keyHash));
    explicit_bzero(keyHash, sizeof(keyHash));
    return m_request.notNull();
}

bool bdAuthService::authorizeWithKey(const char *keyText)
{
    if (!keyText || !keyText[0]) {
        bdLogError(LOG_CHANNEL, "No key text given; the login is not started.");
        return false;
    }
    if (m_status != BD_AUTH_IDLE)
        return false;
    bdAuthUtility::hashText192(keyText, m_userKey);
    m_connection.release();
    // Set before connecting: a connect that completes at once sends the request from inside.
    m_status = BD_AUTH_CONNECTING;
    if (buildRequest(keyText))
        m_connection = bdReference<bdLobbyConnection>(new bdLobbyConnection(m_authAddr, this));
    if (m_connection.isNull() || !m_connection->connect(m_credentials)) {
        m_errorCode = BD_START_TASK_FAILED;
        m_status = BD_AUTH_IDLE;
    }
    return true;
}

void bdAuthService::onConnect(bdReference<bdLobbyConnection> connection)
{
    if (connection.isNull() || m_request.isNull()) {
        bdLogWarn(LOG_CHANNEL, "Received onConnect callback for NULL connection");
        m_status = BD_AUTH_IDLE;
        m_errorCode = connection.isNull() && m_request.notNull() ? BD_CONNECTION_RESET : BD_START_TASK_FAILED;
        return;
    }
    static const uint8_t PREAMBLE[4] = {};
    connection->sendRaw(PREAMBLE, sizeof(PREAMBLE));
    if (!connection->sendTask(m_request->getData(), m_request->getDataSize(), false)) {
        m_status = BD_AUTH_IDLE;
        m_errorCode = BD_START_TASK_FAILED;
        connection->disconnect();
        return;
    }
    m_status = BD_AUTH_REQUEST_SENT;
}

void bdAuthService::onConnectFailed(bdReference<bdLobbyConnection> connection)
{
    if (m_status != BD_AUTH_CONNECTING) {
        bdLogError(LOG_CHANNEL, "Unexpected value for m_status : %u ", static_cast<uint32_t>(m_status));
        return;
    }
    m_status = BD_AUTH_IDLE;
    m_errorCode = BD_CONNECTION_RESET;
    bdLogInfo(LOG_CHANNEL, "Received onConnectFailed callback for connection");
}

void bdAuthService::onDisconnect(bdReference<bdLobbyConnection> connection)
{
    if (m_status == BD_AUTH_IDLE)
        return;
    m_status = BD_AUTH_IDLE;
    m_errorCode = BD_CONNECTION_RESET;
    bdLogInfo(LOG_CHANNEL, "Received onDisconnect callback  for connection");
}

int32_t bdAuthService::pump()
{
    if (m_connection.isNull())
        return m_status;
    uint8_t replyType = 0;
    bdReference<bdBitBuffer> reply;
    if (m_connection->getMessageToDispatch(&replyType, reply)) {
        m_errorCode = handleReply(replyType, reply);
        m_status = BD_AUTH_IDLE;
        m_connection->disconnect();
        m_connection.release();
    }
    return m_status;
}

bdLobbyErrorCode bdAuthService::handleReply(uint8_t replyType, bdReference<bdBitBuffer> reply)
{
    uint32_t errorCode = 0;
    if (reply.isNull() || !reply->readUInt32(&errorCode)) {
        bdLogError(LOG_CHANNEL, "Could not read error code from authentication server response.");
        return BD_NO_ERROR;
    }
    if (errorCode != BD_AUTH_NO_ERROR) {
        bdLogInfo(LOG_CHANNEL, "Task returned with error code %u\n", errorCode);
        return static_cast<bdLobbyErrorCode>(errorCode);
    }
    // Only the answer to the key login is taken: the other reply forms would need keys this
    // server does not hold.
    if (replyType != KEY_LOGIN_REPLY) {
        bdLogError(LOG_CHANNEL, "Failed to handle reply from Auth Server");
        return BD_AUTH_UNKNOWN_ERROR;
    }
    const bdLobbyErrorCode result = handleKeyLoginReply(*reply);
    if (result == BD_AUTH_NO_ERROR)
        bdLogInfo(LOG_CHANNEL, "Task completed successfully\n");
    return result;
}

// The credentials change only when both tickets were read and the user ticket checks.
bdLobbyErrorCode bdAuthService::handleKeyLoginReply(bdBitBuffer &reply)
{
    uint32_t ivSeed = 0;
    reply.readUInt32(&ivSeed);
    uint8_t iv[bdHashTiger192::HASH_SIZE];
    uint8_t userTicket[bdUserTicket::SIZE];
    uint8_t lsgTicket[bdLobbyCredentials::TICKET_SIZE];
    bdLobbyErrorCode result = BD_AUTH_NO_ERROR;
    if (!reply.readBits(userTicket, TICKET_BITS)) {
        bdLogWarn(LOG_CHANNEL, "Failed to read user ticket.\n");
        result = BD_AUTH_UNKNOWN_ERROR;
    } else if (!reply.readBits(lsgTicket, TICKET_BITS)) {
        bdLogWarn(LOG_CHANNEL, "Failed to read LSG ticket.\n");
        result = BD_AUTH_UNKNOWN_ERROR;
    } else if (!bdDeriveIV(ivSeed, iv) ||
               !bdCryptoUtils::decrypt3DES(m_userKey, iv, userTicket, userTicket, sizeof(userTicket)) ||
               !m_userTicket.parse(userTicket) || m_userTicket.m_magic != s_ticketMagic) {
        result = BD_AUTH_BAD_TICKET;
    } else {
        std::memcpy(m_credentials.m_sessionKey, m_userTicket.m_sessionKey, sizeof(m_credentials.m_sessionKey));
        std::memcpy(m_credentials.m_lsgTicket, lsgTicket, sizeof(m_credentials.m_lsgTicket));
        m_credentials.m_titleID = m_userTicket.m_titleID;
        m_credentials.m_IVSeed = ivSeed;
    }
    explicit_bzero(userTicket, sizeof(userTicket));
    explicit_bzero(lsgTicket, sizeof(lsgTicket));
    return result;
}
