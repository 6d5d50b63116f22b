#include "client/cl_connect_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/cl_connection.h"
#include "client/cl_hunk_users.h"
#include "client/cl_keyevents.h"
#include "client/cl_main.h"
#include "client/cl_renderer.h"
#include "client/client.h"
#include "clientscript/scr_debuginfo.h"
#include "client/cl_server_load.h"
#include "client_mp/party_client.h"
#include "client_mp/party_data.h"
#include "client/cl_packets.h"
#include "qcommon/msg.h"
#include "ddl/livestats_storage.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_test_support.h"
#include "live/live_session.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/net_chan.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/ddl_builder.h"
#include "support/files_test_support.h"
#include "server/sv_thread_test_support.h"
#include "ui/ui_active.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_menus.h"
#include "universal/q_shared.h"

namespace {

SessionInfo HostWithSession(uint8_t idByte)
{
    SessionInfo info{};
    std::memset(info.sessionID.ab, idByte, sizeof(info.sessionID.ab));
    // A host address that is not this machine's.
    std::memset(&info.hostAddress, 0x5A, sizeof(info.hostAddress));
    return info;
}

class ConnectToHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_DISCONNECTED);
        CL_LocalClient_SetFlags(0, LCF_RUNNING);
        host = ClientHarness_PeerAddress(7);
        // The lobby's game is on a dedicated server.
        g_lobbyData.connectingToDedicated = true;
        m_sessionModes = sSessionModeState;
        m_gameModes = sGameModeState;
        m_hadStats = LiveStorage_DoWeHaveStats(0);
    }
    void TearDown() override
    {
        sSessionModeState = m_sessionModes;
        sGameModeState = m_gameModes;
        if (!m_hadStats)
            LiveStorage_ClearStats(0);
        g_serverSession.dyn.sessionHandle = false;
    }

    ClientHarness harness;
    netadr_t host{};
    int32_t m_sessionModes = 0;
    int32_t m_gameModes = 0;
    bool m_hadStats = false;
};

TEST_F(ConnectToHostTest, ALobbysHostStartsTheConnectionAndTheFirstChallengeLeavesAtOnce)
{
    CL_GetLocalClientState(0)->keyCatchers = CATCH_CONSOLE | 0x8;
    UI_GetContext(0)->activeMenu = UIMENU_SCOREBOARD;
    const SessionInfo info = HostWithSession(0x42);
    ASSERT_TRUE(CL_ConnectToHost(0, &info, host, ""));
    EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));
    EXPECT_EQ(UIMENU_NONE, UI_GetActiveMenu(0)) << "no menu state is left up";
    EXPECT_STREQ("Remote PC", cls.servername);
    const ClientConnection *clc = CL_GetLocalClientConnection(0);
    EXPECT_TRUE(NET_CompareAdr(host, clc->serverAddress));
    EXPECT_EQ(net_qport, clc->qport);
    EXPECT_EQ(0, clc->connectPacketCount);
    EXPECT_EQ(0u, CL_GetLocalClientState(0)->keyCatchers & ~static_cast<uint32_t>(CATCH_CONSOLE));

    // The resend of the connecting state asks the host for a challenge in the same frame.
    const dvar_t *show = Dvar_FindByName("showpackets");
    ASSERT_NE(nullptr, show);
    const int oldShow = Dvar_GetInt(show);
    Dvar_SetInt(show, 1);
    EnginePrintCapture prints;
    CL_ResendConnectPacket(0);
    Dvar_SetInt(show, oldShow);
    EXPECT_EQ(1, clc->connectPacketCount);
    EXPECT_EQ(1, prints.Count("send packet"));
}

// The lobby's "go" on the client's packet road: only its host's, well formed, starts the
// connection to the host's game port.
TEST_F(ConnectToHostTest, TheLobbyHostsGoConnectsItsMemberToTheHost)
{
    auto deliver = [](netadr_t from, const std::string &line) {
        std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
        msg_t msg;
        MSG_Init(&msg, bytes.data(), static_cast<int>(bytes.size()));
        msg.cursize = static_cast<int>(bytes.size());
        return CL_PacketEvent(0, from, &msg, 0, false);
    };
    harness.HostLobby(&g_lobbyData, host, false);
    g_lobbyData.connectingToDedicated = false;
    const netadr_t stranger = ClientHarness_PeerAddress(9);
    const struct {
        netadr_t from;
        const char *line;
    } refused[] = {
        {stranger, "0go 4774451407313060418 1"},
        {host, "0go 4774451407313060418"},
        {host, "0go 47744x1407313060418 1"},
        {host, "0go 99999999999999999999 1"},
        {host, "0go 4774451407313060418 2"},
        {host, "1go 4774451407313060418 1"},
        // The default session id names no session.
        {host, "0go 72340172838076673 1"},
    };
    for (const auto &c : refused) {
        deliver(c.from, c.line);
        EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0)) << c.line;
    }
    EXPECT_FALSE(g_lobbyData.connectingToDedicated);

    deliver(host, "0go 4774451407313060418 1");
    EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));
    EXPECT_TRUE(NET_CompareAdr(host, CL_GetLocalClientConnection(0)->serverAddress));
    EXPECT_TRUE(g_lobbyData.connectingToDedicated);
    EXPECT_TRUE(g_lobbyData.gameStarting);
    Party_ResetLobbies();
}

// The host's "xpartygo" sends its members the go with the game session's id.
TEST_F(ConnectToHostTest, TheHostsPartyGoTellsItsRemoteMembers)
{
    harness.HostLobby(&g_lobbyData, host, true);
    PartyMember *member = harness.AddLobbyMember(&g_lobbyData, 2, "Ann", 0x1100000000000002ull,
                                                 ClientHarness_PeerAddress(3));
    ASSERT_NE(nullptr, member);
    std::memset(g_serverSession.dyn.sessionID.ab, 0x42, sizeof(g_serverSession.dyn.sessionID.ab));
    const dvar_t *show = Dvar_FindByName("showpackets");
    ASSERT_NE(nullptr, show);
    const int oldShow = Dvar_GetInt(show);
    Dvar_SetInt(show, 1);
    EnginePrintCapture prints;
    EXPECT_TRUE(PartyHost_StartGame(&g_lobbyData));
    Dvar_SetInt(show, oldShow);
    EXPECT_TRUE(prints.Saw("0go 4774451407313060418 0")) << prints.Text();
    EXPECT_EQ(1, prints.Count("OOB Print"));
    g_serverSession.dyn = {};
    Party_ResetLobbies();
}

TEST_F(ConnectToHostTest, EachClientFrameAsksTheHostAgainOnceTheIntervalHasPassed)
{
    const SessionInfo info = HostWithSession(0x42);
    ASSERT_TRUE(CL_ConnectToHost(0, &info, host, ""));
    cls.realtime = 50000;
    const ClientConnection *clc = CL_GetLocalClientConnection(0);
    // 16 ms frames: the first asks at once, the next asks 3000 ms after it, not a frame sooner.
    CL_Frame(0, 16);
    EXPECT_EQ(1, clc->connectPacketCount);
    const int firstAsked = cls.realtime;
    while (cls.realtime + 16 - firstAsked < 3000) {
        CL_Frame(0, 16);
        ASSERT_EQ(1, clc->connectPacketCount) << cls.realtime - firstAsked << " ms after the first";
    }
    CL_Frame(0, 16);
    EXPECT_EQ(2, clc->connectPacketCount);
    EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));

    // A disconnected client's frame sends nothing.
    CL_Disconnect(0, false);
    CL_Frame(0, 5000);
    EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
    EXPECT_EQ(2, clc->connectPacketCount);
}

// A single-frame profile capture of the client scripts opens and closes with the client frame.
TEST_F(ConnectToHostTest, AClientFrameIsOneClientScriptProfileFrame)
{
    Scr_SetProfileMode(SCRIPTINSTANCE_CLIENT, 1, 0);
    ASSERT_EQ(Scr_ProfileGetState(SCRIPTINSTANCE_CLIENT), SCR_PROFILE_SINGLE_FRAME);
    CL_Frame(0, 16);
    EXPECT_EQ(Scr_ProfileGetState(SCRIPTINSTANCE_CLIENT), 0u) << "captured and reported";
    Scr_SetProfileMode(SCRIPTINSTANCE_CLIENT, 0, 0);
    CL_Frame(0, 16);
    EXPECT_EQ(Scr_ProfileGetState(SCRIPTINSTANCE_CLIENT), SCR_PROFILE_CAPTURING | SCR_PROFILE_CONTINUOUS)
        << "a continuous capture runs on";
    Scr_ClearProfileModes();
    Scr_ProfileEndFrame(SCRIPTINSTANCE_CLIENT);
    EXPECT_EQ(Scr_ProfileGetState(SCRIPTINSTANCE_CLIENT), 0u);
}

TEST_F(ConnectToHostTest, APrimedClientsFrameMakesTheCommandThatLetsThePlayerIn)
{
    // Before the first snapshot the client game draws nothing and samples nothing: the frame
    // makes one command a frame; earlier states make none.
    const ClientActive *cl = CL_GetLocalClientGlobals(0);
    const struct {
        connstate_t state;
        int commands;
    } cases[] = {{CA_CONNECTED, 0}, {CA_LOADING, 0}, {CA_PRIMED, 3}};
    for (const auto &c : cases) {
        CL_GetLocalClientState(0)->connectionState = c.state;
        const int before = cl->cmdNumber;
        for (int frame = 0; frame < 3; ++frame)
            CL_Frame(0, 16);
        EXPECT_EQ(c.commands, cl->cmdNumber - before) << c.state;
    }
}

TEST_F(ConnectToHostTest, AHostWithoutAGameSessionConnectsNowhere)
{
    const SessionInfo none = HostWithSession(0x01);
    EnginePrintCapture prints;
    EXPECT_FALSE(CL_ConnectToHost(0, &none, host, ""));
    EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
    EXPECT_TRUE(prints.Saw("the host has no game session"));
}

// The lobby's "go" leads to a dedicated server or into the game session it joined; a lobby that
// has neither sends the client nowhere, and nothing of the client's state is torn down.
TEST_F(ConnectToHostTest, OnlyALobbyWithADedicatedServerOrAGameSessionSendsTheClient)
{
    const SessionInfo info = HostWithSession(0x42);
    const struct {
        bool dedicated;
        bool session;
        bool connects;
    } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "dedicated " << c.dedicated << " session " << c.session);
        CL_GetLocalClientState(0)->connectionState = CA_DISCONNECTED;
        cl_waitingForMapLoad = 1;
        g_lobbyData.connectingToDedicated = c.dedicated;
        g_serverSession.dyn.sessionHandle = c.session;
        EnginePrintCapture prints;
        EXPECT_EQ(c.connects, CL_ConnectToHost(0, &info, host, ""));
        EXPECT_EQ(c.connects ? CA_CONNECTING : CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
        EXPECT_EQ(c.connects ? 0 : 1, cl_waitingForMapLoad);
        EXPECT_EQ(!c.connects, prints.Saw("no game session and no dedicated server to join"));
    }
    cl_waitingForMapLoad = 0;
}

TEST_F(ConnectToHostTest, TheOwnServersMapConnectsAtOnceAndItsRestartWaitsForTheNewGameState)
{
    // Not running (the dedicated server): nothing changes.
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    cls.servername[0] = 0;
    CL_OnLocalMapSpawn("mp_room");
    EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
    EXPECT_STREQ("", cls.servername);

    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_OnLocalMapSpawn("mp_room");
    EXPECT_EQ(CA_CHALLENGING, CL_GetLocalClientConnectionState(0));
    EXPECT_STREQ("localhost", cls.servername);
    EXPECT_TRUE(CL_LocalClient_IsInvited(0));
    const ClientConnection *clc = CL_GetLocalClientConnection(0);
    EXPECT_EQ(1, clc->connectPacketCount) << "the connect request left in the spawning frame";
    EXPECT_TRUE(cl_waitingForMapLoad);

    // The same server's next map: a connection past the challenge waits for its game state.
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    CL_GetLocalClientConnection(0)->lastPacketSentTime = 5;
    CL_OnLocalMapSpawn("mp_yard");
    EXPECT_EQ(CA_CONNECTED, CL_GetLocalClientConnectionState(0));
    EXPECT_EQ(-9999, CL_GetLocalClientConnection(0)->lastPacketSentTime);
    cl_waitingForMapLoad = 0;
}

// A running client that nobody plays on (online, not yet made active by its lobby) only hears the
// sound fade: no connection starts and the map's client side is not marked as changed.
TEST_F(ConnectToHostTest, AMapSpawnWithoutAnActiveLocalClientLeavesItsMapChangeAlone)
{
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, true);
    for (const char *servername : {"", "localhost"}) {
        SCOPED_TRACE(servername);
        CL_SetLocalClientActive(0, false);
        CL_GetLocalClientState(0)->connectionState = CA_DISCONNECTED;
        I_strlcpy(cls.servername, servername, sizeof(cls.servername));
        CL_SetMapChangeHandled(0, 1);
        CL_OnLocalMapSpawn("mp_room");
        EXPECT_EQ(1, CL_GetMapChangeHandled(0));
        EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
        EXPECT_STREQ("localhost", cls.servername);
        EXPECT_TRUE(cl_waitingForMapLoad);
    }
    CL_SetMapChangeHandled(0, 0);
    cl_waitingForMapLoad = 0;
}

// Offline, the map spawn gives local client 0 its controller and stats and connects it to the own
// server even when nothing had made it active; online, system link and local split screen leave
// that to their lobbies.
TEST_F(ConnectToHostTest, AnOfflineMapSpawnSetsUpTheLocalPlayerAndConnectsIt)
{
    const struct {
        const char *name;
        int sessionMode; // -1: none
        int gameMode;    // -1: none
        bool setUp;
    } cases[] = {
        {"offline", -1, -1, true},
        {"online", SESSIONMODE_ONLINE, -1, false},
        {"system link", SESSIONMODE_SYSTEMLINK, -1, false},
        {"local split screen", -1, GAMEMODE_LOCAL_SPLITSCREEN, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sSessionModeState = m_sessionModes;
        sGameModeState = m_gameModes;
        if (c.sessionMode >= 0)
            Com_SessionMode_SetMode(c.sessionMode, true);
        if (c.gameMode >= 0)
            Com_GameMode_SetMode(c.gameMode, true);
        CL_SetLocalClientActive(0, false);
        Com_LocalClient_SetBeingUsed(0, false);
        LiveStorage_ClearStats(0);
        CL_GetLocalClientState(0)->connectionState = CA_DISCONNECTED;
        cls.servername[0] = 0;
        CL_OnLocalMapSpawn("mp_room");
        EXPECT_EQ(c.setUp, Com_LocalClient_IsBeingUsed(0));
        EXPECT_EQ(c.setUp, CL_LocalClient_IsActive(0));
        EXPECT_EQ(c.setUp, LiveStorage_DoWeHaveStats(0));
        EXPECT_EQ(c.setUp ? CA_CHALLENGING : CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
        if (c.setUp) {
            EXPECT_EQ(0, Com_LocalClient_GetControllerIndex(0));
            EXPECT_TRUE(Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK));
        }
    }

    // Stats the controller already holds are the ones it plays with.
    sSessionModeState = m_sessionModes;
    sGameModeState = m_gameModes;
    const ddlDef_t *ddl = StatsDdlTest_Install();
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    stats.back() = 0x5A;
    ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    CL_OnLocalMapSpawn("mp_yard");
    EXPECT_EQ(0x5A, LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL)[stats.size() - 1]);
    cl_waitingForMapLoad = 0;
}

// A remote server's map change shows on the loading screen and, while a mod folder is in use, is
// noted for the file system; the own server's map spawn forgets it.
TEST_F(ConnectToHostTest, ARemoteMapChangeShowsTheMapAndIsNotedOnlyWithAModFolder)
{
    for (const char *mod : {"mods/mymod", ""}) {
        SCOPED_TRACE(mod);
        FilesTestFileSystem fs;
        fs.Prepare();
        FilesTest_SetDvarText("fs_game", mod);
        fs.Start();
        UI_SetMapInfo("mp_room", "tdm");
        CL_ServerLoadingNewMap("mp_yard", "dm");
        EXPECT_STREQ("mp_yard", UI_GetRememberedMapName());
        EXPECT_STREQ("dm", UI_GetRememberedGameType());
        EXPECT_EQ(mod[0] != 0, FS_IsServerMapChange());
        CL_OnLocalMapSpawn("mp_room");
        EXPECT_FALSE(FS_IsServerMapChange());
        FilesTest_SetDvarText("fs_game", "");
        fs.Stop();
    }
    UI_SetMapInfo("", "");
    cl_waitingForMapLoad = 0;
    cl_serverChangingMaps = 0;
}

// Joining a lobby's game ends the server this process runs: one step of it on the main thread
// shuts it down before the client connects.
TEST(ConnectToHostWithOwnServer, TheOwnServerShutsDownBeforeTheClientConnects)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_TRUE(Com_IsServerRunning());
        ClientHarness harness;
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_DISCONNECTED);
        g_lobbyData.connectingToDedicated = true;
        const SessionInfo info = HostWithSession(0x42);
        ASSERT_TRUE(CL_ConnectToHost(0, &info, ClientHarness_PeerAddress(7), ""));
        EXPECT_FALSE(Com_IsServerRunning());
        EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));
    });
}

// The own server's loading screen over the null device.
class StartLoadingScreenTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        R_Init(&GFX_DEDICATED_CONFIG);
        FilesTestFsOptions options;
        options.looseFiles = true;
        m_fs.Begin(options);
        m_harness = std::make_unique<ClientHarness>();
        m_harness->AllocateLocalClients();
    }
    void TearDown() override
    {
        CL_EndHunkUsers();
        if (cls.rendererStarted)
            CL_StopRenderer();
        m_harness.reset();
        RendererTest::TearDown();
    }

    FilesTestFileSystem m_fs;
    std::unique_ptr<ClientHarness> m_harness;
};

TEST_F(StartLoadingScreenTest, ARunningClientStartsItsRendererAndKeepsOnlyWhatTheStateAllows)
{
    // Not running (the dedicated server): nothing starts, nothing changes.
    m_harness->ActivateLocalClient(0, CA_CHALLENGING);
    CL_StartLoadingScreen("mp_room", "dm");
    EXPECT_FALSE(cls.rendererStarted);
    EXPECT_EQ(CA_CHALLENGING, CL_GetLocalClientConnectionState(0));

    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    const struct {
        connstate_t before;
        connstate_t after;
    } cases[] = {
        {CA_DISCONNECTED, CA_DISCONNECTED},
        {CA_CHALLENGING, CA_DISCONNECTED},
        {CA_CONNECTED, CA_CONNECTED},
        {CA_ACTIVE, CA_CONNECTED},
    };
    for (const auto &c : cases) {
        CL_GetLocalClientState(0)->connectionState = c.before;
        CL_StartLoadingScreen("mp_room", "dm");
        EXPECT_TRUE(cls.rendererStarted) << c.before;
        EXPECT_EQ(c.after, CL_GetLocalClientConnectionState(0)) << c.before;
    }
}

} // namespace
