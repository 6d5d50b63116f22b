// End to end: the program's own client joins the server started as the README starts it (fast
// files, bots), here under a console identity so that the test can carry its packets. A
// "connect" line starts the connection through the lobby's entry; from then on the client's own
// socket, the event loop's client packets and the client frame run it: it enters the game, plays
// a minute of snapshots with prediction and sees the bots' kills, and follows the operator's
// "map" through the new-map notice, the game state and the client game's start into the game.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/cl_connect_host.h"
#include "client/cl_console.h"
#include "client/cl_main.h"
#include "client/cl_scrn.h"
#include "client/cl_snapshot.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/r_material.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "support/sample_game_scripts.h"
#include "support/sample_zones.h"
#include "physics/phys_world.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_events.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "ragdoll/ragdoll.h"
#include "bgame/bg_dvars.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_localclients.h"
#include "support/child_process.h"
#include "support/client_harness.h"
#include "support/client_harness_road.h"
#include "support/console_test_support.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/sample_client_zones.h"
#include "support/server_process.h"
#include "support/string_table_builder.h"
#include "support/test_client.h"
#include "win32/win_critsect.h"
#include "win32/win_net.h"
#include "win32/win_workers.h"

namespace {

const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;
constexpr int CLIENT_QPORT = 4321;
// Real seconds of the server's match the client plays through.
constexpr int PLAY_MS = 60000;

// The README's road under a console identity whose packets pass the test's relay.
std::vector<std::string> JoinServerArguments(int gamePort, int shimPort)
{
    std::vector<std::string> args = RunScriptArguments();
    args.erase(args.begin());
    args.insert(args.begin(), {"license:KEY", "env:dev", "clientPlatform:xenon", "serverid:e2ejoin"});
    for (const std::string &set : {"net_port " + std::to_string(gamePort), std::string("shim_addr 127.0.0.1"),
                                   "shim_port " + std::to_string(shimPort), std::string("query_port 0"),
                                   // The round goes on through the minute the client plays.
                                   std::string("scr_dm_scorelimit 1000")})
        args.push_back("+set " + set);
    return args;
}

// "connect <address> <session id>": the lobby's "go" in one line.
void JoinHost_f()
{
    SessionInfo host{};
    const uint64_t id = std::strtoull(Cmd_Argv(2), nullptr, 10);
    std::memcpy(host.sessionID.ab, &id, sizeof(host.sessionID.ab));
    netadr_t address;
    // The lobby's game is the README's dedicated server.
    g_lobbyData.connectingToDedicated = true;
    if (NET_StringToAdr(Cmd_Argv(1), &address))
        CL_ConnectToHost(0, &host, address, "");
}
cmd_function_t s_joinCommand;

// The kills a snapshot carries: the obituary events among its entities.
int KillEventsIn(const ClientActive *cl)
{
    int kills = 0;
    for (int i = 0; i < cl->snap.numEntities; ++i) {
        const int slot = CL_RingSlot(cl->snap.parseEntitiesNum + i, cl->parseEntityCount);
        const entity_state_t &es = cl->parseEntities[slot];
        kills += es.eType == static_cast<int>(ET_EVENTS) + static_cast<int>(EV_OBITUARY);
    }
    return kills;
}

// The pieces of the rifle's reticle the last frame's command list draws (the list stays in
// place after the frame until the next one writes over it).
int ReticleDrawsOfTheLastFrame()
{
    int draws = 0;
    for (int at = 0; s_frontEndCmds.cmds && at < s_frontEndCmds.byteSize;) {
        const auto *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
        if (header->id == RC_END_OF_LIST || !header->byteCount)
            break;
        if (header->id == RC_DRAW_QUAD_PIC) {
            const Material *material = reinterpret_cast<const GfxCmdDrawQuadPic *>(header + 1)->material;
            const char *name = material && material->info.name ? material->info.name : "";
            draws += !std::strcmp(name, kSampleReticleCenter) || !std::strcmp(name, kSampleReticleSide);
        }
        at += header->byteCount;
    }
    return draws;
}

// The client's shim: the client's socket sends everything to it and hears only from it. It
// carries the client's datagrams on the server's shim road (as the one peer it speaks for) and
// hands the server's back as coming from the server's address.
class ClientShim {
public:
    ClientShim(testclient::ShimRoad *road, int serverPort) : m_road(road), m_serverPort(serverPort) {}
    uint16_t Port() const { return m_socket.Port(); }
    void SetClientPort(int port) { m_clientPort = port; }

    // Each way once; waits up to waitMs for the server.
    void Pump(int waitMs)
    {
        testclient::Bytes datagram;
        while (m_socket.Receive(&datagram, 0)) {
            // The peer address, port, length and the client's own port, then the network ids.
            if (datagram.size() <= CLIENT_FRAME_HEADER)
                continue;
            testclient::Bytes payload(datagram.begin() + CLIENT_FRAME_HEADER, datagram.end());
            // The console relay carries a sequenced packet without the qport behind its sequence.
            const bool outOfBand = payload.size() >= 4 && payload[0] == 0xFF && payload[1] == 0xFF &&
                                   payload[2] == 0xFF && payload[3] == 0xFF;
            if (payload.size() >= 6 && !outOfBand)
                payload.erase(payload.begin() + 4, payload.begin() + 6);
            m_road->Send(payload);
        }
        testclient::Bytes payload;
        if (!m_road->Receive(&payload, waitMs))
            return;
        testclient::Bytes out =
            testclient::FrameShimDatagram({127, 0, 0, 1}, static_cast<uint16_t>(m_serverPort), payload);
        // To the client's first network id, from the server's.
        out[CLIENT_FRAME_HEADER - 1] = NET_ID_FROM_SERVER;
        m_socket.SendTo(static_cast<uint16_t>(m_clientPort), out);
    }

private:
    static constexpr size_t CLIENT_FRAME_HEADER = 11;
    static constexpr uint8_t NET_ID_FROM_SERVER = testclient::NET_ID_SERVER;
    testclient::LoopbackSocket m_socket;
    testclient::ShimRoad *m_road;
    int m_serverPort;
    int m_clientPort = 0;
};

class ClientJoin {
public:
    explicit ClientJoin(const std::string &folder)
        : m_start((ClientHarnessRoad_InitConsoleClient(), 0)), m_fallback("mp/defaultStringTable.csv", {}),
          m_gamePort((ClientHarness_BeginWithoutConstantConfigStrings(&m_fallback), FreeLoopbackUdpPort())),
          m_road(static_cast<uint16_t>(m_gamePort), SHIM_PEER_IP, SHIM_PEER_PORT),
          m_server(VRN_SERVER_EXE, JoinServerArguments(m_gamePort, m_road.ShimPort()), folder, true),
          m_shim(&m_road, m_gamePort)
    {
    }
    ~ClientJoin()
    {
        NET_Config(false);
        CG_FreeLocalClientRecords();
        ClientHarness_EndConfigStrings();
    }

    // One turn of the main loop for the client: the shim's traffic, the event loop's client
    // packets, then the client frame of the time that passed.
    void Frame()
    {
        m_shim.Pump(5);
        Com_ClientPacketEvent();
        const int now = static_cast<int>(Sys_Milliseconds());
        CL_Frame(0, now - m_last);
        m_last = now;
        m_server.Pump(0);
    }
    bool FramesUntil(int timeoutMs, const std::function<bool()> &done)
    {
        const E2eDeadline deadline(timeoutMs);
        while (!done()) {
            if (deadline.Passed())
                return false;
            Frame();
        }
        return true;
    }

    testing::AssertionResult Start()
    {
        if (!m_server.Started() || !m_server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS))
            return testing::AssertionFailure() << m_server.Output();
        // The client's socket behind its own shim.
        const int clientPort = FreeLoopbackUdpPort();
        m_shim.SetClientPort(clientPort);
        Dvar_SetFromStringByName("net_port", std::to_string(clientPort).c_str());
        Dvar_SetFromStringByName("shim_addr", "127.0.0.1");
        Dvar_SetFromStringByName("shim_port", std::to_string(m_shim.Port()).c_str());
        NET_Config(true);
        // No server runs in this process: the client is a remote server's, and the client game
        // loads the server's scripts itself for their checksums.
        EngineEnv_SetBool("sv_running", false);
        if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
            Scr_InitVariables(SCRIPTINSTANCE_SERVER);
            Scr_Init(SCRIPTINSTANCE_SERVER);
        }
        // Everything the client prints from its start on: no asset it asks for may be missing.
        m_prints.emplace();
        // The client's file system over the game folder, as it starts beside the fast files.
        m_fs.Prepare();
        if (!CopyGameFiles(VRN_GAME_DIR, m_fs.Path()))
            return testing::AssertionFailure() << "no game folder";
        m_fs.Start();
        m_zones.emplace();
        m_client.emplace();
        m_client->AllocateLocalClients();
        m_client->ActivateLocalClient(0, CA_DISCONNECTED);
        Com_LocalClients_SetPrimary(0, true);
        CG_AllocLocalClientRecords();
        BG_RegisterDvars();
        DDL_Init();
        Com_GametypeSettings_Init();
        LiveStats_Init();
        CL_LocalClient_SetFlags(0, LCF_RUNNING);
        Cmd_AddCommand("connect", JoinHost_f, &s_joinCommand);
        // The rest of the program's start-up: the worker threads, the console's channels, the
        // null device, and the client's own start over it (the game message windows, the
        // renderer with the device's display, physics, the refresh).
        Sys_InitWorkerThreads();
        Con_InitChannels();
        RendererTest_EnsureDvars();
        RendererTest_SetLoadForRenderer(true);
        CL_Init();
        // What the device's own registration sets: the null device takes the frames.
        rg.registered = true;
        cls.realtime = m_last = static_cast<int>(Sys_Milliseconds());
        return testing::AssertionSuccess();
    }

    int GamePort() const { return m_gamePort; }
    ServerProcess &Server() { return m_server; }
    EnginePrintCapture &Prints() { return *m_prints; }

private:
    int m_start;
    StringTableBuilder m_fallback;
    int m_gamePort;
    testclient::ShimRoad m_road;
    ServerProcess m_server;
    FilesTestFileSystem m_fs;
    // The sample's weapons, HUD and map as the client's own start-up and map load bring them.
    std::optional<SampleClientZones> m_zones;
    std::optional<ClientHarness> m_client;
    ClientShim m_shim;
    std::optional<EnginePrintCapture> m_prints;
    int m_last = 0;
};

TEST(ClientJoinEndToEnd, TheClientJoinsTheReadmeServerByItself)
{
    TempFolder folder("vrn_e2ejoin");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    InChild([&] {
        ClientJoin join(folder.Path());
        ASSERT_TRUE(join.Start());
        ServerProcess &server = join.Server();
        EnginePrintCapture &prints = join.Prints();

        const size_t statusAt = server.Output().size();
        ASSERT_TRUE(server.Type("status"));
        ASSERT_TRUE(server.WaitFor("Advertising sessionID ", E2E_STEP_TIMEOUT_MS, statusAt)) << server.Output();
        const size_t idAt = server.Output().find("Advertising sessionID ", statusAt) + 22;
        ASSERT_TRUE(server.WaitFor("\n", E2E_STEP_TIMEOUT_MS, idAt));
        const std::string id = server.Output().substr(idAt, server.Output().find('\n', idAt) - idAt);

        Cmd_ExecuteLineNoItem(0, 0, ("connect 127.0.0.1:" + std::to_string(join.GamePort()) + " " + id).c_str());
        EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));
        const auto inGame = [] { return CL_GetLocalClientConnectionState(0) == CA_ACTIVE; };
        bool active = false;
        ASSERT_FALSE(EngineEnv_Raises([&] { active = join.FramesUntil(E2E_STEP_TIMEOUT_MS, inGame); }))
            << com_errorMessage << "\n" << prints.Text();
        ASSERT_TRUE(active) << CL_GetLocalClientConnectionState(0) << "\n" << prints.Text() << server.Output();

        // The match as the client sees it: snapshots the client game predicts from, and the
        // commands its frames sample.
        const ClientActive *cl = CL_GetLocalClientGlobals(0);
        const CgameGlobals *cg = CG_GetLocalClientGlobals(0);
        const int firstCommand = cl->cmdNumber;
        int lastSnap = cl->snap.messageNum;
        int snapshots = 0;
        int frames = 0;
        int predictedAhead = 0;
        int kills = 0;
        int lastDrawn = rg.frontEndFrameCount;
        int drawn = 0;
        int hudFrames = 0;
        int missedWhileUp = 0;
        std::set<std::string> obituaries;
        const E2eDeadline playEnd(PLAY_MS);
        ASSERT_FALSE(EngineEnv_Raises([&] {
            join.FramesUntil(PLAY_MS + E2E_STEP_TIMEOUT_MS, [&] {
                ++frames;
                for (const std::string &line : MessageWindowLines(Con_GetWindow(CON_DEST_GAME_FIRST, 0)))
                    obituaries.insert(line);
                if (cl->snap.messageNum != lastSnap) {
                    lastSnap = cl->snap.messageNum;
                    ++snapshots;
                    kills += KillEventsIn(cl);
                }
                predictedAhead += cg->predictedPlayerState.commandTime > cl->snap.ps.commandTime;
                if (rg.frontEndFrameCount != lastDrawn) {
                    lastDrawn = rg.frontEndFrameCount;
                    ++drawn;
                    // The crosshair's centre and four sides.
                    const int reticle = ReticleDrawsOfTheLastFrame();
                    hudFrames += reticle == 5;
                    const player_state_t &ps = cg->predictedPlayerState;
                    const bool rifleUp = ps.pm_type == PM_NORMAL && ps.weaponstate == WEAPON_READY &&
                                         static_cast<int>(ps.weapon.weaponData & 0xFF) == BG_GetWeaponIndexForName(kSampleRifle);
                    missedWhileUp += rifleUp && reticle != 5;
                }
                return playEnd.Passed() || !inGame();
            });
        })) << com_errorMessage << "\n" << prints.Text();
        EXPECT_TRUE(inGame()) << CL_GetLocalClientConnectionState(0) << "\n" << prints.Text();
        // About ten a second arrive; a loaded machine may lose some of them.
        EXPECT_GE(snapshots, PLAY_MS / 200) << frames << " frames";
        EXPECT_GT(predictedAhead, frames / 2) << frames << " frames";
        EXPECT_GT(cl->cmdNumber - firstCommand, frames / 2) << frames << " frames";
        EXPECT_GT(kills, 0) << snapshots << " snapshots";
        // The kills as the obituary window's lines, each naming a player of the match.
        EXPECT_FALSE(obituaries.empty()) << kills << " kills";
        for (const std::string &line : obituaries) {
            bool named = false;
            for (const cg_client_info_t &info : cg->clientinfo)
                named |= info.infoValid && info.name[0] && line.find(info.name) != std::string::npos;
            EXPECT_TRUE(named) << line;
        }
        // The HUD in the frames' draw lists: the crosshair in every frame the player holds the
        // rifle ready, which is most of the minute (the rest: dead or raising it after a spawn).
        EXPECT_EQ(0, missedWhileUp) << drawn << " frames drawn";
        EXPECT_GT(hudFrames, drawn / 2) << drawn << " frames drawn";

        // The operator starts the map again: the server says so, the client goes back to the
        // connected state, loads the map's game state and enters the game again.
        const size_t changeMark = prints.Text().size();
        const size_t serverChangeMark = server.Output().size();
        ASSERT_TRUE(server.Type("map mp_room"));
        std::vector<int> states = {CL_GetLocalClientConnectionState(0)};
        const auto backInGame = [&] {
            if (CL_GetLocalClientConnectionState(0) != states.back())
                states.push_back(CL_GetLocalClientConnectionState(0));
            return states.size() > 1 && inGame();
        };
        bool back = false;
        ASSERT_FALSE(EngineEnv_Raises([&] { back = join.FramesUntil(E2E_STEP_TIMEOUT_MS, backInGame); }))
            << com_errorMessage << "\n" << prints.Text().substr(changeMark) << server.Output().substr(serverChangeMark);
        EXPECT_TRUE(back) << prints.Text().substr(changeMark) << server.Output();
        const std::vector<int> expected = {CA_ACTIVE, CA_CONNECTED, CA_PRIMED, CA_ACTIVE};
        EXPECT_EQ(expected, states);
        const std::string change = prints.Text().substr(changeMark);
        EXPECT_NE(std::string::npos, change.find("Server changing map mp_room, gametype ")) << change;
        EXPECT_NE(std::string::npos, change.find("Setting state to CA_LOADING in CL_DownloadsComplete")) << change;
        EXPECT_NE(std::string::npos, change.find("CL_InitCGame: ")) << change;
        // The client game's start took the renderer's per-map overlay materials from the zones.
        for (const char *material : {"flamethrowerfx_color_distort_overlay_bloom", "zombie_electric_shock_overlay",
                                     "zombie_transporter_overlay", "watersheeting_color_distort_blur"}) {
            const XAssetEntry *entry = DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, material);
            ASSERT_NE(nullptr, entry) << material;
            EXPECT_NE(0, entry->zoneIndex) << material;
            EXPECT_EQ(1, entry->inuse) << material;
        }
        for (const char *line : kMissingAssetLines)
            EXPECT_EQ(std::string::npos, prints.Text().find(line)) << line << "\n" << prints.Text();
        // The frames draw into a frame buffer of the display's size, never one without a size.
        EXPECT_EQ(0, prints.Count("has no size")) << prints.Text().substr(0, 4000);
        // Every client state the server sends holds its place on the scoreboard.
        EXPECT_EQ(0, prints.Count("has a bad place")) << prints.Text().substr(0, 4000);
        EXPECT_EQ(cls.vidConfig.displayWidth, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].width);
        EXPECT_EQ(cls.vidConfig.displayHeight, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].height);
    });
}

} // namespace
