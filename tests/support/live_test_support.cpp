#include "support/live_test_support.h"

#include <cstdio>

#include "Nimbrel/bdLobby/bdAuthService.h"
#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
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
        // Tested after both sides have stepped, so with rounds at 0 the answer is false even when
        // done() already holds.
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

// m_deployment is declared before m_services, so it saves the magic and marker before the services
// exist and restores them after they are destroyed.
LiveTestSignIn::LiveTestSignIn(const std::string &key, const std::string &serverID)
    : m_services(std::make_unique<bdTestOnlineServices>(LiveTest_ServicesConfig(key)))
{
    // The engine's own start of the online library comes first, as in the program.
    EngineEnv_InitNetProto();
    EnginePrintCapture quiet;
    Live_Base_Init();
    LiveTest_StartLogin(key, serverID, m_services->authAddress(), m_services->lobbyAddress());
    // Set before the wait, so a login that times out is still shut down by signOut().
    m_signedIn = true;
    // Without gtest here (the fuzz targets share this file): a login that does not get through
    // says why, and the caller's checks of the signed-in state fail.
    if (!pumpUntil([] { return Live_IsOnline(0); }))
        std::fprintf(stderr, "The test login did not get online:\n%s", quiet.Text().c_str());
}

LiveTestSignIn::~LiveTestSignIn()
{
    signOut();
}

bool LiveTestSignIn::pumpUntil(const std::function<bool()> &done, int rounds)
{
    return LiveTest_PumpUntil(*m_services, done, rounds);
}

std::vector<bdTestOnlineServices::Event> LiveTestSignIn::takeEvents()
{
    // A category the program records nothing under.
    constexpr int MARKER_CATEGORY = 0x7E57;
    static const uint8_t marker[] = {'m', 'a', 'r', 'k'};
    const bdReference<bdRemoteTask> task = Live_RecordBinaryEvent(0, MARKER_CATEGORY, marker, sizeof(marker));
    if (task.notNull() && !pumpUntil([&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }))
        std::fprintf(stderr, "The event log did not answer the marker event\n");
    std::vector<bdTestOnlineServices::Event> taken;
    const std::vector<bdTestOnlineServices::Event> &events = m_services->events();
    // m_takenEvents carries on across calls. If events 0 and 1 are followed by marker 2, the call
    // returns two events and leaves the index at 3; with event 3 and marker 4 added, the next
    // returns event 3 alone.
    for (; m_takenEvents < events.size(); ++m_takenEvents) {
        if (events[m_takenEvents].category != MARKER_CATEGORY)
            taken.push_back(events[m_takenEvents]);
    }
    return taken;
}

void LiveTestSignIn::signOut()
{
    if (!m_signedIn)
        return;
    // Cleared first, so the destructor after an explicit signOut() does not shut down again.
    m_signedIn = false;
    Live_Base_Shutdown();
    nbNetStop();
}
