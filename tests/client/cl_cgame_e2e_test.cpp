// End to end: the client's own connection code plays on the dedicated server on the sample map:
// the game state starts the client game (primed), the first snapshot makes the connection
// active, "+forward" held through its binding becomes commands the server runs, snapshots come
// delta-coded, a long config string set on the server arrives joined, the clock is never reset
// after the first snapshot, and leaving frees the server's slot.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "client/cl_cgame_mp.h"
#include "client/cl_cgame_servercmds.h"
#include "client/cl_input.h"
#include "client/cl_input_mp.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/cl_services_config.h"
#include "client/cl_usercmd.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/net_fields.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/client_harness.h"
#include "support/client_harness_road.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/server_process.h"
#include "support/string_table_builder.h"
#include "support/test_client.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;
constexpr int BINDING_FORWARD_DOWN = 65;
constexpr int BINDING_FORWARD_UP = 66;

// One client frame as the client runs it: packets in, the clock, a user command, the packet
// out, then the server commands the client game would ask for.
void PlayFrame(ClientHarnessRoad &client, int *executed)
{
    client.Frame(10);
    CL_SetCGameTime(0);
    // Primed, the client still sends commands (from the last snapshot's view): the server lets
    // the player in on the first one.
    if (CL_GetLocalClientConnectionState(0) == CA_PRIMED)
        CL_CreateNewCommands(0);
    IN_Frame(0);
    CL_WritePacket(0);
    const ClientConnection *clc = CL_GetLocalClientConnection(0);
    while (*executed < clc->serverCommandSequence) {
        if (CL_CGameNeedsServerCommand(0, ++*executed))
            Cmd_PopArgs();
    }
}

template <class Done>
bool PlayUntil(ServerProcess &server, ClientHarnessRoad &client, int *executed, int timeoutMs, Done done)
{
    const E2eDeadline deadline(timeoutMs);
    while (!done()) {
        if (deadline.Passed())
            return false;
        PlayFrame(client, executed);
        server.Pump(0);
    }
    return true;
}

std::string ConfigString(int index)
{
    static char s_text[CLIENT_GAMESTATE_DATA_SIZE];
    CL_GetConfigString(index, s_text, sizeof(s_text));
    return s_text;
}

TEST(ClientGameEndToEnd, TheClientPlaysOnTheDedicatedServer)
{
    TempFolder folder("vrn_client_cgame_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    InChild([&] {
        ClientHarnessRoad_InitConsoleClient();
        StringTableBuilder fallback{"mp/defaultStringTable.csv", {}};
        ClientHarness_BeginWithoutConstantConfigStrings(&fallback);

        const int gamePort = FreeLoopbackUdpPort();
        testclient::ShimRoad road(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
        ServerProcess server(VRN_SERVER_EXE, ShimServerArguments("e2eclcgame", gamePort, road.ShimPort()),
                             folder.Path(), true);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

        // The client game's records and a file system holding the map it loads. The harness marks
        // a local server ("sv_running") and loads the map's collision as one would: the client
        // game's own load without a local server does not run in this process yet.
        CgHarness cgame({.localServer = true, .loadScripts = false});
        ClientHarnessRoad client(&cgame.Client(), &road, 4321);
        EnginePrintCapture prints;
        bool connected = false;
        const bool raised = EngineEnv_Raises([&] { connected = client.RunUntil(CA_CONNECTED, E2E_REPLY_TIMEOUT_MS); });
        ASSERT_FALSE(raised) << com_errorMessage << "\n" << prints.Text();
        ASSERT_TRUE(connected) << prints.Text() << server.Output();

        // The game state starts the client game.
        CL_WritePacket(0);
        ASSERT_TRUE(client.RunUntil(CA_PRIMED, E2E_REPLY_TIMEOUT_MS)) << prints.Text() << server.Output();
        EXPECT_TRUE(prints.Saw("CL_InitCGame: ")) << prints.Text();
        EXPECT_TRUE(CL_LocalClient_IsCGameInitialized(0));

        int executed = CL_GetLocalClientConnection(0)->serverCommandSequence;
        ASSERT_TRUE(PlayUntil(server, client, &executed, E2E_REPLY_TIMEOUT_MS,
                              [] { return CL_GetLocalClientConnectionState(0) == CA_ACTIVE; }))
            << prints.Text() << server.Output();
        const size_t activeMark = prints.Text().size();

        // Forward held: the server moves the player, its snapshots say so.
        const ClientActive *cl = CL_GetLocalClientGlobals(0);
        const float start[3] = {cl->snap.ps.origin[0], cl->snap.ps.origin[1], cl->snap.ps.origin[2]};
        IN_ExecBinding(0, BINDING_FORWARD_DOWN, 30, 1.0f);
        const int firstSnap = cl->snap.messageNum;
        int deltas = 0;
        int lastSeen = firstSnap;
        // Every message of the channel carries a snapshot: one left behind was discarded.
        const ClientConnection *clc = CL_GetLocalClientConnection(0);
        int discarded = 0;
        int lastSequence = clc->serverMessageSequence;
        const bool moved = PlayUntil(server, client, &executed, E2E_REPLY_TIMEOUT_MS, [&] {
            if (clc->serverMessageSequence != lastSequence) {
                lastSequence = clc->serverMessageSequence;
                discarded += cl->snap.messageNum != lastSequence;
            }
            if (cl->snap.messageNum != lastSeen) {
                lastSeen = cl->snap.messageNum;
                deltas += cl->snap.deltaNum >= 0;
            }
            const float dx = cl->snap.ps.origin[0] - start[0];
            const float dy = cl->snap.ps.origin[1] - start[1];
            return std::sqrt(dx * dx + dy * dy) > 16.0f && deltas >= 3;
        });
        IN_ExecBinding(0, BINDING_FORWARD_UP, 30, 0.0f);
        EXPECT_TRUE(moved) << "from " << start[0] << " " << start[1] << " to " << cl->snap.ps.origin[0] << " "
                           << cl->snap.ps.origin[1] << "\n"
                           << server.Output();
        EXPECT_EQ(0, discarded);
        EXPECT_GE(deltas, 3) << "snap " << cl->snap.messageNum << " delta " << cl->snap.deltaNum << " seq "
                             << CL_GetLocalClientConnection(0)->serverMessageSequence << " valid " << cl->snap.valid;

        // A server information string past one command's length arrives in pieces, joined.
        const std::string info = ConfigString(0);
        const size_t hostAt = info.find("\\sv_hostname\\");
        ASSERT_NE(std::string::npos, hostAt) << info;
        const size_t valueAt = hostAt + std::string("\\sv_hostname\\").size();
        const size_t valueEnd = info.find('\\', valueAt);
        const size_t oldLength = (valueEnd == std::string::npos ? info.size() : valueEnd) - valueAt;
        // 1,022 characters in all: the most the server information holds.
        ASSERT_LT(info.size(), 1022u);
        const std::string hostValue = std::string(oldLength + 1022 - info.size() - 3, 'h') + "end";
        // Longer than a console line: through a configuration file.
        {
            std::ofstream cfg(folder.Path() + "/main/e2elong.cfg");
            cfg << "sv_hostname " << hostValue << "\n";
        }
        ASSERT_TRUE(server.Type("exec e2elong.cfg"));
        const bool joined = PlayUntil(server, client, &executed, E2E_REPLY_TIMEOUT_MS,
                                      [&] { return ConfigString(0).find(hostValue) != std::string::npos; });
        EXPECT_TRUE(joined) << ConfigString(0).size() << "\n" << ConfigString(0) << "\n" << info;
        EXPECT_GT(ConfigString(0).size(), 1020u);

        EXPECT_EQ(std::string::npos, prints.Text().find("Cl_AdjustTimeDelta RESET", activeMark)) << prints.Text();
        EXPECT_FALSE(prints.Saw("Illegible server message")) << prints.Text();

        // The chat line: opened, typed into and sent with ENTER; the server runs 'say "hello"'.
        const size_t chatMark = server.Output().size();
        CL_AddChatCommands(); // the harness does not run the console start-up
        Cmd_ExecuteLineNoItem(0, 0, "chatmodepublic");
        EXPECT_TRUE(Key_IsCatcherActive(0, 32)) << "the chat line holds the keys";
        for (const char c : std::string("hello"))
            CL_CharEvent(0, c);
        CL_KeyEvent(0, KEYNUM_ENTER, 1, 100);
        CL_KeyEvent(0, KEYNUM_ENTER, 0, 110);
        const bool said = PlayUntil(server, client, &executed, E2E_REPLY_TIMEOUT_MS, [&] {
            return server.Output().find("hello", chatMark) != std::string::npos;
        });
        EXPECT_TRUE(said) << server.Output().substr(chatMark);

        // Leaving sends "disconnect": the server frees the slot.
        CL_Disconnect(0, true);
        client.Frame(0);
        const size_t mark = server.Output().size();
        bool freed = false;
        const E2eDeadline deadline(E2E_REPLY_TIMEOUT_MS);
        while (!freed && !deadline.Passed()) {
            const size_t at = server.Output().size();
            ASSERT_TRUE(server.Type("status"));
            ASSERT_TRUE(server.WaitFor("num score ping", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
            server.Pump(100);
            freed = server.Output().find("127.0.0.2:28960", server.Output().find("num score ping", at)) ==
                    std::string::npos;
        }
        EXPECT_TRUE(freed) << server.Output().substr(mark);
        ClientHarness_EndConfigStrings();
    });
}

} // namespace
