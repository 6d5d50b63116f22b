// The operator's console commands on a running level with real clients: typed lines reach the
// server-side handlers with the server's arguments, the host is never kicked, slot numbers are
// checked, console chat loses its quotes, a fast restart runs once per restart time, the status
// table marks zombies and the user-info dump keeps the join password to itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client_mp/party_members.h"
#include "game/g_scr_scoreinfo.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/common.h"
#include "server/server.h"
#include "server/sv_ccmds_clients.h"
#include "server/sv_client_test_support.h"
#include "server/sv_init.h"
#include "server/sv_maprestart.h"
#include "server/sv_reliable.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"

namespace {

using testclient::TestClient;

class OperatorCommandTest : public ServerClientTest {
protected:
    void SetUp() override
    {
        ServerClientTest::SetUp();
        // clientkick and status refuse to work while this dvar is 0, as two of the tests check.
        EngineEnv_SetDvar(sv_running, 1);
    }
    void TearDown() override
    {
        // The host was put in its slot by hand, with no connection behind it, so the slot is freed
        // before the base class tears down.
        if (m_host)
            m_host->header.state = CS_FREE;
        // A ban left by one test would still hold for the same id in the next.
        Party_ClearBans();
        EngineEnv_SetDvar(sv_running, 0);
        ServerClientTest::TearDown();
    }

    // A line typed at the console: the main table passes it to the server's handler.
    static std::string Type(const std::string &line)
    {
        // The capture has to begin before the line runs; Stop hands back what was printed
        // meanwhile.
        EnginePrintCapture capture;
        Cmd_ExecuteLine(0, 0, nullptr, line.c_str(), false);
        return capture.Stop();
    }

    // The listen server's own player in the last slot.
    server_client_t *AddHost()
    {
        m_host = &svs.clients[MAX_CLIENTS - 1];
        m_host->header.state = CS_ACTIVE;
        m_host->netchan.remoteAddress = {};
        m_host->netchan.remoteAddress.type = NA_LOOPBACK;
        I_strlcpy(m_host->name, "host", sizeof(m_host->name));
        return m_host;
    }

    static std::string LastReliable(const server_client_t *cl)
    {
        // Reads the newest queued command, so a check has to come before anything else is queued
        // for the client.
        return SV_GetReliableCommandText(cl, cl->reliableSequence);
    }

    server_client_t *m_host = nullptr;
};

TEST_F(OperatorCommandTest, KickAllDropsEveryoneButTheHostAndTellsAllTheHostStays)
{
    TestClient &alpha = NewClient();
    TestClient &beta = NewClient();
    server_client_t *a = ActivateClient(alpha, "alpha");
    server_client_t *b = ActivateClient(beta, "beta");
    ASSERT_TRUE(a && b);
    server_client_t *host = AddHost();

    Type("kick all");
    // Asks for any state below CS_CONNECTED rather than one exact state, so the test does not
    // depend on how far the drop has gone.
    EXPECT_LT(a->header.state, CS_CONNECTED);
    EXPECT_LT(b->header.state, CS_CONNECTED);
    EXPECT_EQ(CS_ACTIVE, host->header.state);
    EXPECT_EQ("O \"EXE_CANNOTKICKHOSTPLAYER\"", LastReliable(host));
}

TEST_F(OperatorCommandTest, KickByNameReportsTheGuidAndTheHostByNameStays)
{
    TestClient &alpha = NewClient();
    // The colour codes split the name, so kicking by plain alpha shows that both the match and the
    // printed name leave them out.
    server_client_t *a = ActivateClient(alpha, "^1al^7pha");
    ASSERT_NE(nullptr, a);
    a->guid = 77;
    server_client_t *host = AddHost();

    EXPECT_NE(std::string::npos, Type("kick alpha").find("alpha (guid 77) was kicked.\n"));
    EXPECT_LT(a->header.state, CS_CONNECTED);
    Type("kick host");
    EXPECT_EQ(CS_ACTIVE, host->header.state);
    EXPECT_NE(std::string::npos, Type("kick").find("Usage: kick <player name>\nkick all = kick everyone\n"));
    EXPECT_NE(std::string::npos, Type("kick nobody").find("Player nobody is not on the server\n"));
}

TEST_F(OperatorCommandTest, SlotNumbersAreCheckedBeforeAnyKick)
{
    struct Case {
        const char *line;
        const char *printed;
    };
    // The checks come in stages, each with its own message: 3x and -1 are not plain digits, 99 is
    // a number but no slot, and 4 is a slot with nobody active. 99999999999 is plain digits but
    // too large for a 32-bit int, and is reported as slot -1.
    const Case cases[] = {
        {"clientkick 3x", "Bad slot number: 3x\n"},
        {"clientkick -1", "Bad slot number: -1\n"},
        {"clientkick 99", "Bad client slot: 99\n"},
        {"clientkick 99999999999", "Bad client slot: -1\n"},
        {"clientkick 4", "Client 4 is not active\n"},
        {"clientkick", "Usage: clientkick <client number>\n"},
        {"clientkick_for_reason 4", "Usage: clientkick_for_reason <client number> <reason loc string>\n"},
        {"banClient", "Usage: banClient <client number>\n"},
        {"dumpuser", "Usage: info <userid>\n"},
    };
    for (const Case &c : cases)
        EXPECT_NE(std::string::npos, Type(c.line).find(c.printed)) << c.line;

    EngineEnv_SetDvar(sv_running, 0);
    EXPECT_NE(std::string::npos, Type("clientkick 0").find("Server is not running.\n"));
    // The running check belongs to single commands, not to the console as a whole: setPerk prints
    // no such refusal.
    EXPECT_EQ(std::string::npos, Type("setPerk a b").find("Server is not running.\n"));
}

TEST_F(OperatorCommandTest, ConsoleChatReachesEveryClientWithoutItsQuotes)
{
    TestClient &alpha = NewClient();
    server_client_t *a = ActivateClient(alpha, "alpha");
    ASSERT_NE(nullptr, a);

    Type("say hello there");
    EXPECT_EQ("+ \"console: hello there\"", LastReliable(a));

    // The quoted argument keeps its escaped quotes; the chat text drops them.
    Type("say \"\\\"quoted words\\\"\"");
    EXPECT_EQ("+ \"console: quoted words\"", LastReliable(a));

    // tell takes a slot number, which is the client's distance from the start of svs.clients; the
    // text arrives with the same console prefix as say.
    Type(std::string("tell ") + std::to_string(a - svs.clients) + " psst");
    EXPECT_EQ("+ \"console: psst\"", LastReliable(a));
}

TEST_F(OperatorCommandTest, BansKeepTheIdAndRefuseATwiceBannedOrIdlessClient)
{
    TestClient &alpha = NewClient();
    TestClient &beta = NewClient();
    server_client_t *a = ActivateClient(alpha, "alpha");
    server_client_t *b = ActivateClient(beta, "beta");
    ASSERT_TRUE(a && b);
    a->xuid = 0x1100000000000abcull;
    // With an id of zero there is nothing to ban by, so the client also stays connected.
    b->xuid = 0;
    EXPECT_NE(std::string::npos, Type("banUser beta").find("Can't ban user, no xuid was found\n"));
    EXPECT_EQ(CS_ACTIVE, b->header.state);

    Type("banUser alpha");
    EXPECT_TRUE(Party_IsBanned(0x1100000000000abcull));
    EXPECT_LT(a->header.state, CS_CONNECTED);
    // Alpha is gone but the ban stays, so giving beta the same id leads to the already-banned
    // answer, which prints the id in hex without a prefix.
    b->xuid = 0x1100000000000abcull;
    EXPECT_NE(std::string::npos, Type("banUser beta").find("This xuid (1100000000000abc) is already banned\n"));
}

TEST_F(OperatorCommandTest, StatusMarksConnectingAndZombieClientsAndDumpUserHidesThePassword)
{
    TestClient &alpha = NewClient();
    TestClient &beta = NewClient();
    server_client_t *a = ActivateClient(alpha, "alpha");
    // Beta connects but does not enter the game, so its row shows CNCT while alpha is active. The
    // password travels in the user info, which is what dumpuser prints.
    ASSERT_EQ("connectResponse", ChallengeAndConnect(beta, "\\password\\open sesame", "beta"));
    ASSERT_NE(nullptr, a);
    server_client_t *b = SlotOf(beta);
    ASSERT_NE(nullptr, b);

    std::string status = Type("status");
    EXPECT_NE(std::string::npos, status.find("Server is NOT signed into NB\n")) << status;
    EXPECT_NE(std::string::npos, status.find("map: mp_room\n")) << status;
    EXPECT_NE(std::string::npos, status.find("CNCT ")) << status;
    // The name is closed with ^7, so a coloured name does not tint the rest of the row, and is
    // then padded with spaces.
    EXPECT_NE(std::string::npos, status.find("alpha^7           ")) << status;

    const std::string dump = Type("dumpuser beta");
    EXPECT_NE(std::string::npos, dump.find("userinfo\n--------\n")) << dump;
    EXPECT_EQ(std::string::npos, dump.find("open sesame")) << dump;
    EXPECT_EQ(std::string::npos, dump.find("password")) << dump;

    a->header.state = CS_ZOMBIE;
    status = Type("status");
    EXPECT_NE(std::string::npos, status.find("ZMBI ")) << status;
    // The zombie state was set by hand for its status row; the client goes back to active before
    // the remaining checks and the teardown.
    a->header.state = CS_ACTIVE;

    EngineEnv_SetDvar(sv_running, 0);
    status = Type("status");
    EXPECT_NE(std::string::npos, status.find("Server is not running.\n")) << status;
    EXPECT_EQ(std::string::npos, status.find("map: ")) << status;
}

// The level script's main registers a score type at every game start: registerxp("kill", 100).
GameScriptFile ScoreTypeLevelScript()
{
    // The script carries the sample map's own name, so it runs as that level's script.
    const std::string name = std::string("maps/mp/") + kSampleMapName + ".gsc";
    GscObjWriter w(name);
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    // Arguments are pushed last first: 100, then kill. The count of 2 given to CallBuiltin has to
    // match the pushes, and the Pop afterwards drops the call's return value.
    a.PushInt(100);
    w.PushString("kill");
    gsc_fixture::CallBuiltin(w, "registerxp", 2);
    a.Op(OP_Pop);
    a.Op(OP_End);
    return {name, w.Build()};
}

TEST(OperatorCommandEndToEnd, FastRestartReachesALoopbackPlayerOncePerRestartTimeAndStatusListsIt)
{
    // The low four bits count restarts and wrap without touching the bits above: 47 is 0x2f and
    // goes to 0x20, while 0x20 goes to 0x21.
    EXPECT_EQ(32, SV_NextRestartServerId(47));
    EXPECT_EQ(0x21, SV_NextRestartServerId(0x20));
    InChild([] {
        FilesTestFileSystem fs;
        // The override comes before the start, since the level script's main registers the score
        // type as the game starts.
        GameScriptTree_Override(ScoreTypeLevelScript());
        StartServerWithSampleMap(fs, true);
        ASSERT_EQ(1, ScoreInfo_GetCount());
        const std::unique_ptr<TestClient> player = testclient::NewPeerClient(0x3501);
        testclient::GameState state;
        JoinGame(*player, &state);
        ASSERT_EQ(CS_ACTIVE, svs.clients[0].header.state);

        EnginePrintCapture status;
        Cmd_ExecuteLine(0, 0, nullptr, "status", false);
        EXPECT_NE(std::string::npos, status.Stop().find("tester^7")) << status.Text();

        // From 47 a single restart leaves 32 and a second would leave 33, so the id checked below
        // also shows that one restart ran.
        sv_serverId = 47;
        ++com_lastFrameTime; // the next frame's restart time
        EnginePrintCapture restart;
        Cmd_ExecuteLine(0, 0, nullptr, "fast_restart", false);
        // com_lastFrameTime has not moved since the line before, so this command falls on the same
        // restart time and does not restart again.
        Cmd_ExecuteLine(0, 0, nullptr, "fast_restart", false);
        // A restart that keeps no game registers the score types afresh.
        EXPECT_EQ(1, ScoreInfo_GetCount());
        EXPECT_FALSE(restart.Saw("already registered")) << restart.Text();
        EXPECT_EQ(32, sv_serverId);
        EXPECT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(CS_ACTIVE, svs.clients[0].header.state);
        EXPECT_EQ("fastrestart", player->ReceiveTextStartingWith("fastrestart", E2E_REPLY_TIMEOUT_MS).value_or(""));

        // Queued once for the player, whose game is not kept (keep 0).
        const server_client_t *cl = &svs.clients[0];
        int restarts = 0;
        // Walks the commands the player has not yet acknowledged; the restart text J must be among
        // them exactly once.
        for (int sequence = cl->reliableAcknowledge + 1; sequence <= cl->reliableSequence; ++sequence)
            restarts += std::string(SV_GetReliableCommandText(cl, sequence)) == "J";
        EXPECT_EQ(1, restarts);
    });
}

} // namespace
