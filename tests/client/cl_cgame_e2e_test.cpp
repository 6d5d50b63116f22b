// End to end: the client's own connection code plays on the dedicated server on the sample map:
// the game state starts the client game (primed), the first snapshot makes the connection
// active, "+forward" held through its binding becomes commands the server runs, snapshots come
// delta-coded, a long config string set on the server arrives joined, the clock is never reset
// after the first snapshot, and leaving frees the server's slot.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "client/cl_cgame_mp.h"
#include "client/cl_gamestate.h"
#include "client/cl_input_mp.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/net_fields.h"
#include "support/client_road_session.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

constexpr int BINDING_FORWARD_DOWN = 65;
constexpr int BINDING_FORWARD_UP = 66;

std::string ConfigString(int index)
{
    static char s_text[CLIENT_GAMESTATE_DATA_SIZE];
    CL_GetConfigString(index, s_text, sizeof(s_text));
    return s_text;
}

TEST(ClientGameEndToEnd, TheClientPlaysOnTheDedicatedServer)
{
    ClientRoadSession::Run("e2eclcgame", ClientRoadSession::Reach::Active, [](ClientRoadSession &session) {
        ServerProcess &server = session.Server();
        ClientHarnessRoad &client = session.Client();
        EnginePrintCapture &prints = session.Prints();
        // The game state started the client game; the first snapshot made the connection active.
        EXPECT_TRUE(prints.Saw("CL_InitCGame: ")) << prints.Text();
        EXPECT_TRUE(CL_LocalClient_IsCGameInitialized(0));
        EXPECT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0));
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
        const bool moved = session.PlayUntil(E2E_REPLY_TIMEOUT_MS, [&] {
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
            std::ofstream cfg(session.Folder() + "/main/e2elong.cfg");
            cfg << "sv_hostname " << hostValue << "\n";
        }
        ASSERT_TRUE(server.Type("exec e2elong.cfg"));
        const bool joined = session.PlayUntil(
            E2E_REPLY_TIMEOUT_MS, [&] { return ConfigString(0).find(hostValue) != std::string::npos; });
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
        const bool said = session.PlayUntil(E2E_REPLY_TIMEOUT_MS, [&] {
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
    });
}

} // namespace
