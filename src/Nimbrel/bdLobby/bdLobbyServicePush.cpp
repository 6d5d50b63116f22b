// Decoding of the lobby server's push messages into event-handler calls.
#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyService.h"

static constexpr const char *LOG_CHANNEL = "lobby service";
static constexpr uint32_t TEXT_SIZE = 64;
static constexpr uint32_t USER_DATA_SIZE = 1024;
static constexpr uint32_t INSTANT_MESSAGE_SIZE = 4096;
static constexpr uint8_t CHANNEL_RECORD_VERSION = 2;
static constexpr uint8_t FEATURE_BAN_VERSION = 1;

enum : uint32_t {
    PUSH_NEW_NOTIFICATION = 1,
    PUSH_SIGNAL_2 = 2,
    PUSH_TEAM_INVITATION = 3,
    PUSH_USER_NOTICE = 4,
    PUSH_USER_NOTICE_OFF = 5,
    PUSH_SESSION_INVITE = 6,
    PUSH_USER_PAIR_DATA = 7,
    PUSH_USER_PAIR_DATA_ALT = 8,
    PUSH_CHANNEL_JOINED = 9,
    PUSH_CHANNEL_LEFT = 10,
    PUSH_USER_PAIR_NOTICE = 11,
    PUSH_USER_PAIR_NOTICE_OFF = 12,
    PUSH_USER_DATA = 13,
    PUSH_USER_DATA_EX = 15,
    PUSH_USER_PAIR_DATA_EX = 16,
    PUSH_SESSION_INVITE_ID = 17,
    PUSH_SIGNAL_18 = 18,
    PUSH_INSTANT_MESSAGE = 21,
    PUSH_MULTIPLE_LOGON = 29,
    PUSH_CHANNEL_USER_PROMOTED = 31,
    PUSH_CHANNEL_USER_KICKED = 32,
    PUSH_FEATURE_BAN = 33,
    PUSH_GROUP_MESSAGE = 34,
    PUSH_GROUP_MESSAGE_ALT = 35,
    PUSH_TENCENT_AAS_RECORD = 36,
    PUSH_YOUTUBE_REGISTRATION = 37,
    PUSH_USER_ID_NOTICE = 38,
};

namespace {
// Chained reads of a push payload: a field is read only while every earlier one was; a field
// that is not read keeps its empty value.
class bdPushReader {
public:
    explicit bdPushReader(bdReference<bdByteBuffer> message) : m_message(message) {}

    bool ok() const { return m_ok; }
    uint64_t id()
    {
        uint64_t value = 0;
        m_ok = m_ok && m_message->readUInt64(value);
        return m_ok ? value : 0;
    }
    uint8_t byte()
    {
        uint8_t value = 0;
        m_ok = m_ok && m_message->readUInt8(value);
        return m_ok ? value : 0;
    }
    uint32_t uint32()
    {
        uint32_t value = 0;
        m_ok = m_ok && m_message->readUInt32(value);
        return m_ok ? value : 0;
    }
    bool flag()
    {
        bool value = false;
        m_ok = m_ok && m_message->readBool(value);
        return m_ok && value;
    }
    // Always terminated; empty when not read.
    void text(char (&out)[TEXT_SIZE])
    {
        m_ok = m_ok && m_message->readString(out, sizeof(out));
        if (!m_ok)
            out[0] = 0;
    }
    // The length handed on: the blob's, capped at the capacity (the capacity when no length
    // was read).
    uint32_t data(uint8_t *out, uint32_t capacity)
    {
        std::memset(out, 0, capacity);
        uint32_t length = capacity;
        m_ok = m_ok && m_message->readBlob(out, &length);
        return length < capacity ? length : capacity;
    }
    bool record(bdTaskResult &record)
    {
        m_ok = m_ok && record.deserialize(m_message);
        return m_ok;
    }

private:
    bdReference<bdByteBuffer> m_message;
    bool m_ok = true;
};

struct bdPushText {
    char text[TEXT_SIZE] = {};
};
} // namespace

static void bdLobbyService_UserNotice(bdPushReader &reader, bdLobbyEventHandler &handler, uint32_t type)
{
    bdPushText name;
    const uint64_t userID = reader.id();
    reader.text(name.text);
    handler.onUserNotice(userID, name.text, type == PUSH_USER_NOTICE);
}

static void bdLobbyService_UserPairNotice(bdPushReader &reader, bdLobbyEventHandler &handler, uint32_t type)
{
    bdPushText firstName;
    bdPushText secondName;
    const uint64_t firstID = reader.id();
    reader.text(firstName.text);
    const uint64_t secondID = reader.id();
    reader.text(secondName.text);
    handler.onUserPairNotice(firstID, firstName.text, secondID, secondName.text, type == PUSH_USER_PAIR_NOTICE);
}

static void bdLobbyService_UserPairData(bdPushReader &reader, bdLobbyEventHandler &handler)
{
    bdPushText name;
    uint8_t data[USER_DATA_SIZE];
    const uint64_t firstID = reader.id();
    reader.text(name.text);
    const uint64_t secondID = reader.id();
    const uint32_t length = reader.data(data, sizeof(data));
    handler.onUserPairData(secondID, firstID, name.text, data, length);
}

// Types 13, 15 and 16: the sender, its name and the data; 16 carries a second user (its name
// is read and dropped) who is handed on as the extra value.
static void bdLobbyService_UserData(bdPushReader &reader, bdLobbyEventHandler &handler, uint32_t type)
{
    bdPushText name;
    bdPushText secondName;
    uint8_t data[USER_DATA_SIZE];
    const uint64_t senderID = reader.id();
    reader.text(name.text);
    uint64_t extra = 0;
    if (type == PUSH_USER_PAIR_DATA_EX) {
        extra = reader.id();
        reader.text(secondName.text);
    }
    const uint32_t length = reader.data(data, sizeof(data));
    if (type == PUSH_USER_DATA)
        handler.onUserData(senderID, name.text, data, length, 0);
    else
        handler.onUserDataEx(senderID, name.text, data, length, extra);
}

static void bdLobbyService_SessionInviteID(bdPushReader &reader, bdLobbyEventHandler &handler)
{
    bdPushText name;
    bdSessionID sessionID;
    const uint64_t userID = reader.id();
    reader.text(name.text);
    if (reader.record(sessionID))
        handler.onSessionInviteID(userID, sessionID);
    else
        bdLogWarn(LOG_CHANNEL, "Failed to read sessionID for session invite.");
}

static void bdLobbyService_InstantMessage(bdPushReader &reader, bdLobbyEventHandler &handler)
{
    bdPushText name;
    uint8_t data[INSTANT_MESSAGE_SIZE];
    const uint64_t senderID = reader.id();
    reader.text(name.text);
    const uint32_t length = reader.data(data, sizeof(data));
    handler.onInstantMessage(senderID, name.text, data, length);
}

static void bdLobbyService_GroupMessage(bdPushReader &reader, bdLobbyEventHandler &handler, uint32_t type)
{
    bdPushText name;
    uint8_t data[USER_DATA_SIZE];
    const uint64_t senderID = reader.id();
    reader.text(name.text);
    const uint32_t length = reader.data(data, sizeof(data));
    if (!reader.ok())
        bdLogWarn(LOG_CHANNEL, "Failed to deserialize group messaging message.");
    else if (type == PUSH_GROUP_MESSAGE)
        handler.onGroupMessage(senderID, name.text, data, length);
    else
        handler.onGroupMessageAlt(senderID, name.text, data, length);
}

static void bdLobbyService_ChannelMembership(bdPushReader &reader, bdLobbyEventHandler &handler, uint32_t type)
{
    bdChannelInfo channel;
    bdChannelMember member;
    member.m_userID = reader.id();
    bdPushText name;
    reader.text(name.text);
    std::memcpy(member.m_userName, name.text, sizeof(member.m_userName));
    channel.m_channelID = reader.id();
    if (reader.byte() >= CHANNEL_RECORD_VERSION) {
        member.m_value = reader.uint32();
        reader.record(channel);
    }
    handler.onChannelMembership(channel, member, type == PUSH_CHANNEL_JOINED);
}

namespace {
// Types 31 and 32: a version byte of 2 or more, then the channel and two members.
struct bdChannelChange {
    bdChannelInfo channel;
    bdChannelMember first;
    bdChannelMember second;
};
} // namespace

// False (with the refusal logged) when the version is missing or too old.
static bool bdLobbyService_ReadChannelChange(bdPushReader &reader, bdChannelChange &change, const char *refusal)
{
    if (reader.byte() < CHANNEL_RECORD_VERSION) {
        bdLogWarn(LOG_CHANNEL, "%s", refusal);
        return false;
    }
    reader.record(change.channel);
    reader.record(change.first);
    reader.record(change.second);
    return true;
}

static void bdLobbyService_ChannelUserPromoted(bdPushReader &reader, bdLobbyEventHandler &handler)
{
    bdChannelChange change;
    if (bdLobbyService_ReadChannelChange(reader, change,
                                         "Received a BD_CHANNEL_USER_PROMOTED message with invalid version field."))
        handler.onChannelUserPromoted(change.channel, change.first, change.second);
}

static void bdLobbyService_ChannelUserKicked(bdPushReader &reader, bdLobbyEventHandler &handler)
{
    bdChannelChange change;
    if (!bdLobbyService_ReadChannelChange(reader, change,
                                          "Recieved a BD_CHANNEL_USER_KICKED message with an invalid version field."))
        return;
    const uint32_t value = reader.uint32();
    const bool flag = reader.flag();
    handler.onChannelUserKicked(change.channel, change.first, change.second, value, flag);
    handler.onChannelMembership(change.channel, change.second, false);
}

// The count comes from the server: the walk stops at the first record that is not there.
static void bdLobbyService_FeatureBans(bdPushReader &reader, bdLobbyEventHandler &handler)
{
    const uint8_t version = reader.byte();
    const uint32_t count = reader.uint32();
    if (!reader.ok() || version != FEATURE_BAN_VERSION) {
        bdLogWarn(LOG_CHANNEL, "Unsupported feature ban message version.");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        bdFeatureBanInfo ban;
        if (!reader.record(ban)) {
            bdLogWarn(LOG_CHANNEL, "Failed to read feature bans.");
            return;
        }
        handler.onFeatureBan(ban);
    }
}

static void bdLobbyService_Records(bdPushReader &reader, bdLobbyEventHandler &handler, uint32_t type)
{
    if (type == PUSH_SESSION_INVITE) {
        bdSessionInvite invite;
        if (reader.record(invite))
            handler.onSessionInvite(invite);
        else
            bdLogWarn(LOG_CHANNEL, "Failed to read session invite.");
    } else if (type == PUSH_TENCENT_AAS_RECORD) {
        bdTencentAASRecord record;
        if (reader.record(record))
            handler.onTencentAASRecord(record);
        else
            bdLogWarn(LOG_CHANNEL, "Failed to deserialize Tencent AAS record message.");
    } else {
        bdYouTubeRegistrationResult result;
        if (reader.record(result))
            handler.onYouTubeRegistration(result);
        else
            bdLogWarn(LOG_CHANNEL, "Failed to read youtube registration result.");
    }
}

static void bdLobbyService_DispatchPush(bdPushReader &reader, bdLobbyEventHandler &handler, uint32_t type)
{
    switch (type) {
    case PUSH_NEW_NOTIFICATION:
        handler.onNewNotification();
        break;
    case PUSH_SIGNAL_2:
        handler.onPushSignal2();
        break;
    case PUSH_TEAM_INVITATION:
        handler.onTeamInvitation();
        break;
    case PUSH_SIGNAL_18:
        handler.onPushSignal18();
        break;
    case PUSH_USER_NOTICE:
    case PUSH_USER_NOTICE_OFF:
        bdLobbyService_UserNotice(reader, handler, type);
        break;
    case PUSH_USER_PAIR_DATA:
    case PUSH_USER_PAIR_DATA_ALT:
        bdLobbyService_UserPairData(reader, handler);
        break;
    case PUSH_CHANNEL_JOINED:
    case PUSH_CHANNEL_LEFT:
        bdLobbyService_ChannelMembership(reader, handler, type);
        break;
    case PUSH_USER_PAIR_NOTICE:
    case PUSH_USER_PAIR_NOTICE_OFF:
        bdLobbyService_UserPairNotice(reader, handler, type);
        break;
    case PUSH_USER_DATA:
    case PUSH_USER_DATA_EX:
    case PUSH_USER_PAIR_DATA_EX:
        bdLobbyService_UserData(reader, handler, type);
        break;
    case PUSH_SESSION_INVITE_ID:
        bdLobbyService_SessionInviteID(reader, handler);
        break;
    case PUSH_INSTANT_MESSAGE:
        bdLobbyService_InstantMessage(reader, handler);
        break;
    case PUSH_MULTIPLE_LOGON:
        handler.onMultipleLogon(reader.id());
        break;
    case PUSH_USER_ID_NOTICE:
        handler.onUserIDNotice(reader.id());
        break;
    case PUSH_CHANNEL_USER_PROMOTED:
        bdLobbyService_ChannelUserPromoted(reader, handler);
        break;
    case PUSH_CHANNEL_USER_KICKED:
        bdLobbyService_ChannelUserKicked(reader, handler);
        break;
    case PUSH_FEATURE_BAN:
        bdLobbyService_FeatureBans(reader, handler);
        break;
    case PUSH_GROUP_MESSAGE:
    case PUSH_GROUP_MESSAGE_ALT:
        bdLobbyService_GroupMessage(reader, handler, type);
        break;
    case PUSH_SESSION_INVITE:
    case PUSH_TENCENT_AAS_RECORD:
    case PUSH_YOUTUBE_REGISTRATION:
        bdLobbyService_Records(reader, handler, type);
        break;
    default:
        break;
    }
}

void bdLobbyService::handlePushMessage(bdReference<bdByteBuffer> message)
{
    uint32_t type = 0;
    if (message.isNull() || !message->readUInt32(type))
        return;
    if (type == PUSH_ASYNC_RESULT) {
        if (m_taskManager)
            m_taskManager->handleAsyncResult(message);
        return;
    }
    if (!m_eventHandler)
        return;
    bdPushReader reader(message);
    bdLobbyService_DispatchPush(reader, *m_eventHandler, type);
}
