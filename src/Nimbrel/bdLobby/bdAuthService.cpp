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
    explicit_bzero(m_titleKeyA, sizeof(m_titleKeyA));
    explicit_bzero(m_titleKeyB, sizeof(m_titleKeyB));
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
    const bdLobbyErrorCode result = handleReplyBody(replyType, *reply);
    // A user-name reply closes with the line also when its names could not be read.
    if (result == BD_AUTH_NO_ERROR || replyType == USER_NAMES_REPLY)
        bdLogInfo(LOG_CHANNEL, "Task completed successfully\n");
    return result;
}

void bdAuthService::setTitleKeyA(const uint8_t key[TITLE_KEY_SIZE])
{
    std::memcpy(m_titleKeyA, key, sizeof(m_titleKeyA));
    m_hasTitleKeyA = true;
}

void bdAuthService::setTitleKeyB(const uint8_t key[TITLE_KEY_SIZE])
{
    std::memcpy(m_titleKeyB, key, sizeof(m_titleKeyB));
    m_hasTitleKeyB = true;
}

// A reply under a title key that was never set would be read under a key anyone knows.
static bdLobbyErrorCode bdAuthService_RefuseWithoutKey(uint8_t replyType)
{
    bdLogError(LOG_CHANNEL, "No title key for reply type %u; the reply is refused.", static_cast<uint32_t>(replyType));
    return BD_AUTH_UNKNOWN_ERROR;
}

bdLobbyErrorCode bdAuthService::handleReplyBody(uint8_t replyType, bdBitBuffer &reply)
{
    switch (replyType) {
    case KEY_LOGIN_REPLY:
        return handleTicketReply(reply, m_userKey, BD_AUTH_BAD_TICKET);
    case TITLE_TICKET_REPLY:
        if (!m_hasTitleKeyB)
            return bdAuthService_RefuseWithoutKey(replyType);
        return handleTicketReply(reply, m_titleKeyB, BD_AUTH_INCORRECT_PASSWORD);
    case PLAIN_TICKET_REPLY:
        // A ticket in the clear proves nothing about the sender: in answer to a key login anyone
        // on the path could hand over credentials of their choice.
        bdLogError(LOG_CHANNEL, "A plain user ticket is not taken in answer to a key login.");
        return BD_AUTH_UNKNOWN_ERROR;
    case LSG_TICKET_REPLY:
        if (!m_hasTitleKeyB)
            return bdAuthService_RefuseWithoutKey(replyType);
        return handleLSGTicketReply(reply);
    case TITLE_KEY_A_TICKET_REPLY:
        if (!m_hasTitleKeyA)
            return bdAuthService_RefuseWithoutKey(replyType);
        return handleTitleKeyATicketReply(reply);
    case USER_NAMES_REPLY:
        return handleUserNamesReply(reply);
    default:
        bdLogError(LOG_CHANNEL, "Failed to handle reply from Auth Server");
        return BD_AUTH_UNKNOWN_ERROR;
    }
}

// Deciphers a 128-byte ticket in place under the key, with the IV of the seed.
static bool bdAuthService_DecipherTicket(const uint8_t *key, uint32_t ivSeed, uint8_t ticket[bdUserTicket::SIZE])
{
    uint8_t iv[bdHashTiger192::HASH_SIZE];
    return bdDeriveIV(ivSeed, iv) && bdCryptoUtils::decrypt3DES(key, iv, ticket, ticket, bdUserTicket::SIZE);
}

void bdAuthService::acceptTicket(const bdUserTicket &ticket, const uint8_t lsgTicket[bdLobbyCredentials::TICKET_SIZE],
                                 uint32_t ivSeed)
{
    std::memcpy(m_credentials.m_sessionKey, ticket.m_sessionKey, sizeof(m_credentials.m_sessionKey));
    std::memcpy(m_credentials.m_lsgTicket, lsgTicket, sizeof(m_credentials.m_lsgTicket));
    m_credentials.m_titleID = ticket.m_titleID;
    m_credentials.m_IVSeed = ivSeed;
}

// Types 13 and 11: the credentials change only when both tickets were read and the user ticket,
// deciphered into the service's record, checks.
bdLobbyErrorCode bdAuthService::handleTicketReply(bdBitBuffer &reply, const uint8_t *key, bdLobbyErrorCode badTicket)
{
    uint32_t ivSeed = 0;
    reply.readUInt32(&ivSeed);
    uint8_t userTicket[bdUserTicket::SIZE];
    uint8_t lsgTicket[bdLobbyCredentials::TICKET_SIZE];
    bdLobbyErrorCode result = BD_AUTH_NO_ERROR;
    if (!reply.readBits(userTicket, TICKET_BITS)) {
        bdLogWarn(LOG_CHANNEL, "Failed to read user ticket.\n");
        result = BD_AUTH_UNKNOWN_ERROR;
    } else if (!reply.readBits(lsgTicket, TICKET_BITS)) {
        bdLogWarn(LOG_CHANNEL, "Failed to read LSG ticket.\n");
        result = BD_AUTH_UNKNOWN_ERROR;
    } else if (!bdAuthService_DecipherTicket(key, ivSeed, userTicket) || !m_userTicket.parse(userTicket) ||
               m_userTicket.m_magic != s_ticketMagic) {
        result = badTicket;
    } else {
        acceptTicket(m_userTicket, lsgTicket, ivSeed);
    }
    explicit_bzero(userTicket, sizeof(userTicket));
    explicit_bzero(lsgTicket, sizeof(lsgTicket));
    return result;
}

// Type 29: the user ticket is deciphered into a scratch record, so the service's own stays as
// it was; a ticket that does not check changes nothing.
bdLobbyErrorCode bdAuthService::handleTitleKeyATicketReply(bdBitBuffer &reply)
{
    uint32_t ivSeed = 0;
    uint8_t userTicket[bdUserTicket::SIZE];
    uint8_t lsgTicket[bdLobbyCredentials::TICKET_SIZE];
    bdLobbyErrorCode result = BD_AUTH_NO_ERROR;
    bdUserTicket scratch;
    if (!reply.readUInt32(&ivSeed) || !reply.readBits(userTicket, TICKET_BITS) ||
        !reply.readBits(lsgTicket, TICKET_BITS))
        result = BD_AUTH_UNKNOWN_ERROR;
    else if (!bdAuthService_DecipherTicket(m_titleKeyA, ivSeed, userTicket) || !scratch.parse(userTicket) ||
             scratch.m_magic != s_ticketMagic)
        result = BD_AUTH_BAD_TICKET;
    else
        acceptTicket(scratch, lsgTicket, ivSeed);
    explicit_bzero(userTicket, sizeof(userTicket));
    explicit_bzero(lsgTicket, sizeof(lsgTicket));
    explicit_bzero(&scratch, sizeof(scratch));
    return result;
}

// Type 15: one ticket under title key B becomes the LSG ticket; there is no user ticket.
bdLobbyErrorCode bdAuthService::handleLSGTicketReply(bdBitBuffer &reply)
{
    uint32_t ivSeed = 0;
    reply.readUInt32(&ivSeed);
    uint8_t ticket[bdLobbyCredentials::TICKET_SIZE];
    bdLobbyErrorCode result = BD_AUTH_NO_ERROR;
    if (!reply.readBits(ticket, TICKET_BITS)) {
        bdLogWarn(LOG_CHANNEL, "Failed to read user ticket.\n");
        result = BD_AUTH_UNKNOWN_ERROR;
    } else if (!bdAuthService_DecipherTicket(m_titleKeyB, ivSeed, ticket)) {
        result = BD_AUTH_UNKNOWN_ERROR;
    } else {
        std::memcpy(m_credentials.m_lsgTicket, ticket, sizeof(m_credentials.m_lsgTicket));
        m_credentials.m_titleID = 0;
        m_credentials.m_IVSeed = ivSeed;
    }
    explicit_bzero(ticket, sizeof(ticket));
    return result;
}

// Type 21: the count comes from the server, so room is reserved only for the names the rest of
// the reply can hold.
bdLobbyErrorCode bdAuthService::handleUserNamesReply(bdBitBuffer &reply)
{
    static constexpr uint32_t NAME_BITS = bdUserName::SIZE * 8;
    m_userNames.clear();
    uint32_t count = 0;
    if (!reply.readUInt32(&count)) {
        bdLogWarn(LOG_CHANNEL, "Failed to read result count from reply");
        return BD_AUTH_UNKNOWN_ERROR;
    }
    const uint32_t fit = reply.getNumBitsUnread() / NAME_BITS;
    if (count > 0 && fit > 0)
        m_userNames.increaseCapacity(count < fit ? count : fit);
    for (uint32_t i = 0; i < count; ++i) {
        bdUserName name;
        if (!reply.readBits(name.m_name, NAME_BITS)) {
            bdLogWarn(LOG_CHANNEL, "Failed to read %u usernames from reply", count);
            return BD_AUTH_UNKNOWN_ERROR;
        }
        name.m_name[bdUserName::SIZE - 1] = 0;
        m_userNames.pushBack(name);
    }
    return BD_AUTH_NO_ERROR;
}
