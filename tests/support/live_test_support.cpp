#include "support/live_test_support.h"

#include "Nimbrel/bdLobby/bdAuthService.h"
#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "live/live_base.h"
#include "live/live_storage_ffotd.h"
#include "support/engine_env.h"
#include "win32/win_identity.h"

bdTestOnlineConfig LiveTest_ServicesConfig(const std::string &key)
{
    bdTestOnlineConfig config;
    config.keyText = key;
    config.ticketMagic = LIVE_TICKET_MAGIC;
    config.frameMarker = LIVE_FRAME_MARKER;
    return config;
}

void LiveTest_StartLogin(const std::string &key, const std::string &serverID, const std::string &authAddress,
                         const std::string &lobbyAddress)
{
    const std::string line = "license:" + key + " env:dev clientPlatform:pc serverid:" + serverID +
                             " authAddr:" + authAddress + " lsgAddr:" + lobbyAddress;
    {
        EnginePrintCapture quiet;
        Sys_InitDedicatedIdentity(line.c_str());
    }
    Live_Base_StartLogin();
}

LiveTestDeploymentGuard::LiveTestDeploymentGuard()
    : m_ticketMagic(bdAuthService::getTicketMagic()), m_frameMarker(bdLobbyConnection::getServerFrameMarker())
{
}

LiveTestDeploymentGuard::~LiveTestDeploymentGuard()
{
    bdAuthService::setTicketMagic(m_ticketMagic);
    bdLobbyConnection::setServerFrameMarker(m_frameMarker);
}

bool LiveTest_PumpUntil(bdTestOnlineServices &services, const std::function<bool()> &done, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        Live_Base_PumpForController(0);
        services.pump();
        if (done())
            return true;
    }
    return false;
}

void LiveTest_ResetFFOTDFetch()
{
    live_ffotdFetch.task.release();
    live_ffotdFetch.state = LIVE_FFOTD_NOT_STARTED;
    LiveStorage_ClearFFOTD();
}
