/*
 * Brings up enough of the engine to run a map on the real server thread, then lets a test step it
 * frame by frame. The three start functions end in one routine that sets up memory, dvars, files
 * and scripts, starts the optional router and the thread, and last issues the map command. After
 * that, RunServerFrame hands the thread one frame's time and waits for it, while RunMapCommand
 * runs console lines and turns a drop into text. The engine's state is global, so the start order
 * matters and the steps are not meant to be repeated in one process.
 */
#include "server/sv_thread_test_support.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "client/cl_main.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "nb/nb_net.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon//cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/net_own_host.h"
#include "support/player_anim_files.h"
#include "universal/hunk_user.h"
#include "support/sample_map.h"
#include "support/server_process.h"
#include "support/weapon_data_writers.h"
#include "win32/win_net_addr.h"
#include "win32/win_threads.h"

namespace {

uint16_t StartRouter()
{
    const char *addresses[] = {"127.0.0.1"};
    NetOwnHost_Use("testhost", addresses, 1);
    // Both network dvars are set before nbNetStart. The free port replaces the default 4976, so
    // that test processes running side by side do not compete for it.
    Dvar_RegisterString("net_ip", "localhost", DVAR_LATCH, "Network IP Address");
    const dvar_t *port = Dvar_RegisterInt("net_port", 4976, 0, 65535, DVAR_LATCH, "Network port");
    EngineEnv_SetDvar(port, FreeLoopbackUdpPort());
    nbNetStart(false);
    nbNetPump();
    // The port is read from the started stack rather than the dvar, so callers get the one its
    // parameters hold.
    return nbGetNetImpl()->getParams().m_port;
}

} // namespace

void RegisterServerCommonDvars()
{
    // A dvar an earlier test registered stays as it is.
    const auto orFind = [](const char *name, auto registerIt) {
        const dvar_t *dvar = Dvar_FindVar(name);
        return dvar ? dvar : registerIt(name);
    };
    // The global is assigned even when the dvar already exists, so it points at the registered one
    // either way.
    com_maxclients = orFind("com_maxclients", [](const char *name) {
        return Dvar_RegisterInt(name, 18, 1, 18, DVAR_SERVERINFO, "Maximum amount of clients on the server");
    });
    developer = orFind("developer", [](const char *name) {
        return Dvar_RegisterInt(name, 0, 0, 2, DVAR_NOFLAG, "Enable development options");
    });
    developer_script = orFind("developer_script", [](const char *name) {
        return Dvar_RegisterBool(name, false, DVAR_NOFLAG, "Enable developer script comments");
    });
    sv_paused = orFind("sv_paused", [](const char *name) {
        return Dvar_RegisterInt(name, 0, 0, 2, DVAR_READ_ONLY, "Pause the server");
    });
    cl_paused = orFind("cl_paused", [](const char *name) {
        return Dvar_RegisterInt(name, 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    });
    sv_running = orFind("sv_running", [](const char *name) {
        return Dvar_RegisterBool(name, false, DVAR_READ_ONLY, "Server is running");
    });
}

uint16_t StartServerWithSampleMap(FilesTestFileSystem &fs, bool withNetwork)
{
    return StartServerWithMap(fs, SampleMap_Build(), withNetwork);
}

uint16_t StartServerWithMap(FilesTestFileSystem &fs, const std::vector<uint8_t> &map, bool withNetwork)
{
    return StartServerWithMapAndFiles(fs, map, {}, {}, withNetwork);
}

uint16_t StartServerWithMapAndFiles(FilesTestFileSystem &fs, const std::vector<uint8_t> &map,
                                    const std::vector<std::pair<std::string, std::string>> &files,
                                    const std::function<void()> &beforeMap, bool withNetwork)
{
    // The hunks come first, ahead of the steps that load dvars, files and scripts.
    EngineEnv_InitHunk();
    EngineEnv_InitScriptDebugHunk();
    if (withNetwork) {
        EngineEnv_InitNetProto();
        EngineEnv_InitMessages();
    }
    Com_InitDvars();
    // As start-up does: the physics world, whose pools the players' slide moves query through.
    CL_Init();
    Com_LocalClients_Init();
    Com_LocalClient_SetControllerIndex(0, 0);
    Com_LocalClients_SetPrimary(0, true);
    Com_LocalClient_SetBeingUsed(0, true);
    FilesTestFsOptions options;
    options.looseFiles = true;
    fs.Prepare(options);
    // All files are written between Prepare and Start, so they are in place when the file system
    // comes up. The caller's own files follow the fixtures.
    fs.Write(kSampleMapPath, std::string(map.begin(), map.end()));
    fs.Write(kSamplePenetrationTablePath, SampleMap_PenetrationTable());
    fs.Write(kSampleHitLocTablePath, SampleMap_HitLocTable());
    fs.Write(kDefaultWeaponPath, SampleMap_DefaultWeaponFile());
    for (const auto &[path, text] : PlayerAnimFiles())
        fs.Write(path, text);
    for (const auto &[path, text] : WeaponMergeTableFiles())
        fs.Write(path, text);
    // The game type the folder lists and the scripts the game start loads.
    const std::string folder = Com_SessionMode_IsZombiesGame() ? "gametypes_zm" : "gametypes";
    fs.Write("main_shared/maps/mp/" + folder + "/tdm.gsc", "");
    fs.Write("main_shared/maps/mp/" + folder + "/tdm.txt", GameScriptTree_Description("MPUI_TDM", true));
    // The table row has to name mp_room, the map started at the end.
    fs.Write("main_shared/mp/mapsTable.csv", "mp_room,usa,\n");
    fs.Write("main_shared/shock/fixture_shock.shock", ShockFile_Text({{"bg_shock_movement", "0.5"}}));
    for (const auto &[path, text] : files)
        fs.Write(path, text);
    fs.Start();
    GameScriptTree_Register(Com_SessionMode_IsZombiesGame());
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(SCRIPTINSTANCE_SERVER);
    SV_RegisterServerDvars();
    // The router is up before the server thread exists, and without a network the result is 0.
    const uint16_t routerPort = withNetwork ? StartRouter() : 0;
    SV_StartServerThread();
    // Waits for the new thread to settle before beforeMap touches shared state. A time-out is
    // recorded as a failure but does not stop the start-up.
    EXPECT_TRUE(Sys_WaitServer(E2E_STEP_TIMEOUT_MS));
    // The shorter start functions pass an empty std::function, and calling one would throw.
    if (beforeMap)
        beforeMap();
    Cmd_ExecuteLineNoItem(0, 0, "map mp_room");
    // Runs whatever the map command left in the command buffer.
    Cbuf_Execute(0, 0);
    return routerPort;
}

// The server thread takes the router's datagrams on its wakes while the frame lets packets in.
static bool RouterHasDatagrams()
{
    bdSocketRouter *router = nbGetNetImpl()->getSocketRouter();
    // With no router or socket there is nothing to wait for, so RunServerFrame goes straight on.
    if (!router || !router->getSocket())
        return false;
    pollfd pfd = {router->getSocket()->getHandle(), POLLIN, 0};
    // A zero timeout makes this a peek that neither blocks nor takes the datagram. Both 0 and the
    // error result -1 count as none waiting.
    return poll(&pfd, 1, 0) == 1;
}

void RunServerFrame()
{
    // The time is added before the loop, because the thread takes packets only while a frame is
    // under way.
    SV_AccumulateFrameTime(SV_FRAME_MSEC);
    const E2eDeadline deadline(E2E_REPLY_TIMEOUT_MS);
    // The deadline keeps a datagram that is never taken from hanging the test; running out of time
    // is not reported here.
    while (RouterHasDatagrams() && !deadline.Passed())
        std::this_thread::yield();
    SV_WaitServer();
}

std::string RunMapCommand(const char *line)
{
    std::string error;
    // A false result means the command raised an error and unwound to this point.
    if (!Com_RunWithRecovery([line] {
            Cmd_ExecuteLineNoItem(0, 0, line);
            Cbuf_Execute(0, 0);
        })) {
        // The message is copied before the clean-up, so the returned text does not depend on what
        // that leaves behind.
        error = Com_GetErrorMessage();
        EXPECT_EQ(ERR_DROP, Com_GetErrorCode());
        Com_ErrorCleanup();
    }
    return error;
}
