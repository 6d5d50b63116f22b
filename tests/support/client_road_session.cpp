/*
 * Brings up a server process and a client joined by the shim's road, then plays client frames
 * against it. Construction makes the parts in member order, Start walks the connection through its
 * states, and PlayFrame keeps it alive afterwards. Run ties these together in a child process and
 * passes the same stage to the constructor and to Start, which must agree because only the
 * constructor creates the client game.
 */
#include "support/client_road_session.h"

#include <array>
#include <cstdint>

#include "client/cl_cgame_mp.h"
#include "client/cl_cgame_servercmds.h"
#include "client/cl_input.h"
#include "client/cl_input_mp.h"
#include "client/cl_usercmd.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "support/child_process.h"
#include "support/e2e_wait.h"
#include "support/files_test_support.h"

namespace {

const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;
constexpr int CLIENT_QPORT = 4321;

} // namespace

ClientRoadSession::ProcessStart::ProcessStart()
{
    ClientHarnessRoad_InitConsoleClient();
}

// The initialisers depend on each other. The comma expression installs the fallback table once it
// exists and before the port is chosen; the road needs that port, and the server needs the port
// the road opened.
ClientRoadSession::ClientRoadSession(const std::string &folder, const char *serverId, Reach reach)
    : m_folder(folder),
      m_fallback("mp/defaultStringTable.csv", {}),
      m_gamePort((ClientHarness_BeginWithoutConstantConfigStrings(&m_fallback), FreeLoopbackUdpPort())),
      m_road(static_cast<uint16_t>(m_gamePort), SHIM_PEER_IP, SHIM_PEER_PORT),
      m_server(VRN_SERVER_EXE, ShimServerArguments(serverId, m_gamePort, m_road.ShimPort()), folder, true)
{
    // The client game's records and a file system holding the map it loads. The harness marks a
    // local server ("sv_running") and loads the map's collision as one would: the client game's
    // own load without a local server does not run in this process yet.
    if (reach == Reach::Active)
        m_cgame.emplace(CgHarness::Options{.localServer = true, .loadScripts = false});
    else
        m_plain.emplace();
}

// The body runs before the members are destroyed, so the tables are forgotten while the fallback
// table still exists.
ClientRoadSession::~ClientRoadSession()
{
    ClientHarness_EndConfigStrings();
}

testing::AssertionResult ClientRoadSession::Start(Reach reach)
{
    if (!m_server.Started())
        return testing::AssertionFailure() << "the server did not start";
    if (!m_server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS))
        return testing::AssertionFailure() << m_server.Output();
    // Just one of the two harnesses was made, and the connection code runs on that one's client
    // records.
    m_client.emplace(m_cgame ? &m_cgame->Client() : &*m_plain, &m_road, CLIENT_QPORT);
    m_prints.emplace();
    bool connected = false;
    if (EngineEnv_Raises([&] { connected = m_client->RunUntil(CA_CONNECTED, E2E_REPLY_TIMEOUT_MS); }))
        return testing::AssertionFailure() << com_errorMessage << "\n" << m_prints->Text();
    if (!connected)
        return testing::AssertionFailure() << "not connected\n" << m_prints->Text() << m_server.Output();
    if (reach == Reach::Connected)
        return testing::AssertionSuccess();

    // The game state starts the client game.
    CL_WritePacket(0);
    // Frame does not call CL_WritePacket itself, which is why one packet is written before this
    // wait.
    if (!m_client->RunUntil(CA_PRIMED, E2E_REPLY_TIMEOUT_MS))
        return testing::AssertionFailure() << "not primed\n" << m_prints->Text() << m_server.Output();
    // Commands up to this sequence count as handled. If it is 5 here, the first one PlayFrame
    // hands over is 6.
    m_executed = CL_GetLocalClientConnection(0)->serverCommandSequence;
    if (!PlayUntil(E2E_REPLY_TIMEOUT_MS, [] { return CL_GetLocalClientConnectionState(0) == CA_ACTIVE; }))
        return testing::AssertionFailure() << "not active\n" << m_prints->Text() << m_server.Output();
    return testing::AssertionSuccess();
}

void ClientRoadSession::PlayFrame()
{
    m_client->Frame(10);
    CL_SetCGameTime(0);
    // Primed, the client still sends commands (from the last snapshot's view): the server lets
    // the player in on the first one.
    if (CL_GetLocalClientConnectionState(0) == CA_PRIMED)
        CL_CreateNewCommands(0);
    IN_Frame(0);
    CL_WritePacket(0);
    const ClientConnection *clc = CL_GetLocalClientConnection(0);
    // Commands are taken one by one in sequence, none skipped when several arrive in one frame.
    // Arguments are popped only when the call returned true, which keeps the argument stack
    // balanced.
    while (m_executed < clc->serverCommandSequence) {
        if (CL_CGameNeedsServerCommand(0, ++m_executed))
            Cmd_PopArgs();
    }
    m_server.Pump(0);
}

bool ClientRoadSession::PlayUntil(int timeoutMs, const std::function<bool()> &done)
{
    const E2eDeadline deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds without a
    // frame, even with no time left.
    while (!done()) {
        if (deadline.Passed())
            return false;
        PlayFrame();
    }
    return true;
}

void ClientRoadSession::Run(const char *serverId, Reach reach, const std::function<void(ClientRoadSession &)> &body)
{
    TempFolder folder((std::string("vrn_") + serverId).c_str());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    InChild([&] {
        ClientRoadSession session(folder.Path(), serverId, reach);
        const testing::AssertionResult started = session.Start(reach);
        // A failed start returns from the lambda here, so the body never sees a half-started
        // session.
        ASSERT_TRUE(started);
        body(session);
    });
}
