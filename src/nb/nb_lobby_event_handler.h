#pragma once
// The game's handler of the lobby server's push messages, one per controller, installed on the
// controller's lobby service: instant messages, a second logon under this server's key,
// notifications, clan invitations and video-account registrations. Every other push keeps the
// library's default, which does nothing.
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyEventHandler.h"

class nbLobbyEventHandler : public bdLobbyEventHandler {
public:
    explicit nbLobbyEventHandler(int controllerIndex);

    void onInstantMessage(uint64_t senderID, const char *senderName, const void *data, uint32_t length) override;
    void onMultipleLogon(uint64_t userID) override;
    void onNewNotification() override;
    void onTeamInvitation() override;
    void onYouTubeRegistration(const bdYouTubeRegistrationResult &result) override;

private:
    int m_controllerIndex;
};
