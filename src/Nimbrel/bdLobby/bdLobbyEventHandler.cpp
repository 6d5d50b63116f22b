#include "Nimbrel/bdLobby/bdLobbyEventHandler.h"

#include "nb/nb_string.h"

void bdLobbyEventHandler::onChannelMembership(const bdChannelInfo &channel, const bdChannelMember &member,
                                              bool joined)
{
    char name[bdChannelMember::NAME_SIZE];
    bdStrlcpy(name, member.m_userName, sizeof(name));
    onChannelMembershipByID(channel.m_channelID, member.m_userID, name, joined);
}
