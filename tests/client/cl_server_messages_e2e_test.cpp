// End to end: the messages the in-process server writes for a loopback peer on the sample map,
// its game state and the snapshots of its first frames, read by the client's own parser: the
// config strings equal the server's and every snapshot is taken, the later ones as deltas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "client/cl_parse.h"
#include "client/client.h"
#include "qcommon/dvar_cmds.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_thread_test_support.h"
#include "support/child_process.h"
#include "support/client_harness.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "universal/q_shared.h"

namespace {

constexpr int DVAR_SYSTEMINFO_FLAG = 0x8;

// A server message as the peer received it (the command acknowledgement, then the body) through
// the client's parser as message number sequence; whether it stayed legible.
bool ParseAsClient(const testclient::Bytes &message, int sequence)
{
    if (message.size() < 4)
        return false;
    std::vector<uint8_t> body = {0}; // stored, not compressed
    body.insert(body.end(), message.begin() + 4, message.end());
    CL_GetLocalClientConnection(0)->serverMessageSequence = sequence;
    msg_t msg;
    MSG_InitReadOnly(&msg, body.data(), static_cast<int>(body.size()));
    MSG_BeginReading(&msg);
    CL_ParseServerMessage(0, &msg);
    return !msg.overflowed;
}

TEST(ClientServerMessagesEndToEnd, TheServersGameStateAndSnapshotsParse)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        const std::unique_ptr<testclient::TestClient> peer = testclient::NewPeerClient(0x2345);
        peer->SetBeforeReceive(RunServerFrame);
        const std::optional<int> challenge = peer->GetChallenge(E2E_REPLY_TIMEOUT_MS);
        ASSERT_TRUE(challenge);
        ASSERT_EQ("connectResponse", peer->Connect(peer->ConnectUserinfo(*challenge), E2E_REPLY_TIMEOUT_MS));
        ASSERT_TRUE(peer->UploadStats(E2E_REPLY_TIMEOUT_MS));
        ASSERT_TRUE(peer->SendMessage());

        ClientHarness harness;
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_CONNECTED);
        EnginePrintCapture prints;
        // The messages before the game state carry only commands.
        const E2eDeadline deadline(E2E_REPLY_TIMEOUT_MS);
        while (CL_GetLocalClientConnectionState(0) != CA_LOADING) {
            testclient::Bytes message;
            ASSERT_TRUE(peer->ReceiveMessage(&message, deadline.Left())) << prints.Text();
            ASSERT_TRUE(ParseAsClient(message, peer->IncomingSequence())) << prints.Text();
        }
        static char s_server[CLIENT_GAMESTATE_DATA_SIZE];
        int differing = 0;
        for (int index = 0; index < CLIENT_GAMESTATE_STRINGS; ++index) {
            SV_GetConfigstring(index, s_server, sizeof(s_server));
            // The server writes its system info from its dvars as it sends the game state.
            if (index == 1)
                I_strlcpy(s_server, Dvar_InfoString_Big(DVAR_SYSTEMINFO_FLAG), sizeof(s_server));
            if (ClientHarness_ConfigString(index) != s_server && ++differing < 5)
                ADD_FAILURE() << "config string " << index << ": \"" << ClientHarness_ConfigString(index)
                              << "\" against the server's \"" << s_server << "\"";
        }
        EXPECT_EQ(0, differing);

        // Into the game: each frame's snapshot is read, acknowledged by the next move.
        peer->SetServerId(std::atoi(ClientHarness_ConfigString(3).c_str()));
        ASSERT_TRUE(peer->SendMoves({svs.time}));
        int taken = 0;
        int deltas = 0;
        for (int frame = 0; frame < 12; ++frame) {
            RunServerFrame();
            testclient::Bytes message;
            while (peer->ReceiveMessage(&message, 0)) {
                const int before = CL_GetLocalClientGlobals(0)->snap.messageNum;
                ASSERT_TRUE(ParseAsClient(message, peer->IncomingSequence())) << prints.Text();
                const clSnapshot_t &snap = CL_GetLocalClientGlobals(0)->snap;
                if (snap.messageNum != before) {
                    ++taken;
                    deltas += snap.deltaNum >= 0;
                }
            }
            ASSERT_TRUE(peer->SendMoves({svs.time}));
        }
        EXPECT_GE(taken, 5);
        EXPECT_GE(deltas, 1);
        EXPECT_EQ(peer->IncomingSequence(), CL_GetLocalClientGlobals(0)->snap.messageNum);
        EXPECT_FALSE(prints.Saw("Delta from invalid frame")) << prints.Text();
        EXPECT_FALSE(prints.Saw("We got a non-SNAPFLAG_BASELINE snap")) << prints.Text();
        EXPECT_FALSE(prints.Saw("Illegible server message")) << prints.Text();
    });
}

} // namespace
