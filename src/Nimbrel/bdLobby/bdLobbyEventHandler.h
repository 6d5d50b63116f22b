#pragma once
// The application's view of the lobby server's push messages: it derives from this, overrides
// the events it cares about and installs itself on the lobby service. Operations that are not
// overridden do nothing; records are valid only during the call; names are at most 63
// characters.
#include <cstdint>

#include "Nimbrel/bdLobby/bdSessionID.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

class bdLobbyEventHandler {
public:
    virtual ~bdLobbyEventHandler() = default;

    virtual void onUserNotice(uint64_t userID, const char *userName, bool flag) {}
    virtual void onUserPairNotice(uint64_t firstID, const char *firstName, uint64_t secondID, const char *secondName,
                                  bool flag)
    {
    }
    virtual void onUserData(uint64_t senderID, const char *senderName, const void *data, uint32_t length,
                            uint64_t extra)
    {
    }
    // By default hands the channel id, the member's id and a copy of its name on.
    virtual void onChannelMembership(const bdChannelInfo &channel, const bdChannelMember &member, bool joined);
    virtual void onChannelMembershipByID(uint64_t channelID, uint64_t userID, const char *userName, bool joined) {}
    virtual void onUserPairData(uint64_t secondID, uint64_t firstID, const char *name, const void *data,
                                uint32_t length)
    {
    }
    virtual void onChannelUserPromoted(const bdChannelInfo &channel, const bdChannelMember &first,
                                       const bdChannelMember &second)
    {
    }
    virtual void onChannelUserKicked(const bdChannelInfo &channel, const bdChannelMember &first,
                                     const bdChannelMember &second, uint32_t value, bool flag)
    {
    }
    virtual void onUserDataEx(uint64_t senderID, const char *senderName, const void *data, uint32_t length,
                              uint64_t extra)
    {
    }
    virtual void onSessionInvite(const bdSessionInvite &invite) {}
    virtual void onSessionInviteID(uint64_t userID, bdSessionID sessionID) {}
    virtual void onPushSignal2() {}
    virtual void onTeamInvitation() {}
    virtual void onNewNotification() {}
    virtual void onPushSignal18() {}
    virtual void onMultipleLogon(uint64_t userID) {}
    virtual void onUserIDNotice(uint64_t userID) {}
    // At most 4,096 bytes.
    virtual void onInstantMessage(uint64_t senderID, const char *senderName, const void *data, uint32_t length) {}
    virtual void onFeatureBan(const bdFeatureBanInfo &ban) {}
    virtual void onGroupMessage(uint64_t senderID, const char *senderName, const void *data, uint32_t length) {}
    virtual void onGroupMessageAlt(uint64_t senderID, const char *senderName, const void *data, uint32_t length) {}
    virtual void onTencentAASRecord(const bdTencentAASRecord &record) {}
    virtual void onYouTubeRegistration(const bdYouTubeRegistrationResult &result) {}
};
