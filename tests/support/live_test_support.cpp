#include "support/live_test_support.h"

#include <gtest/gtest.h>

#include "Nimbrel/bdLobby/bdAuthService.h"
#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "live/live_base.h"
#include "live/live_storage_ffotd.h"
#include "nb/nb_net.h"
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

LiveTestSignIn::LiveTestSignIn(const std::string &key, const std::string &serverID)
    : m_services(std::make_unique<bdTestOnlineServices>(LiveTest_ServicesConfig(key)))
{
    EngineEnv_InitCore();
    EnginePrintCapture quiet;
    Live_Base_Init();
    LiveTest_StartLogin(key, serverID, m_services->authAddress(), m_services->lobbyAddress());
    m_signedIn = true;
    const bool online = pumpUntil([] { return Live_IsOnline(0); });
    EXPECT_TRUE(online) << quiet.Text();
}

LiveTestSignIn::~LiveTestSignIn()
{
    signOut();
}

bool LiveTestSignIn::pumpUntil(const std::function<bool()> &done, int rounds)
{
    return LiveTest_PumpUntil(*m_services, done, rounds);
}

void LiveTestSignIn::signOut()
{
    if (!m_signedIn)
        return;
    m_signedIn = false;
    Live_Base_Shutdown();
    nbNetStop();
}
