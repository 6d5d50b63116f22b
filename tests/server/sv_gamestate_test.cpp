// The game state and the rest of a connection's life: the config-string block coded against the
// constant table, the stats a game state needs, entering the game, and drops with what they
// announce.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_var_test_support.h"
#include "game/g_local.h"
#include "qcommon/com_dvars.h"
#include "qcommon/msg.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_client_test_support.h"
#include "server/sv_init.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "universal/com_constantconfigstrings.h"

namespace {

// Config strings of a level and a constant table read from the map's CSV file.
class ConfigStringCodingTest : public ScriptVarTest {
protected:
    // The file system and the table are made outside the fresh string pool of each test.
    static void SetUpTestSuite()
    {
        FilesTestFsOptions options;
        options.looseFiles = true;
        s_fs = new FilesTestFileSystem;
        s_fs->Prepare(options);
        s_fs->Write("main_shared/mp/configStrings/configStrings_cstest.csv", "zero\nalpha\nbeta\ngamma\ndelta\n");
        s_fs->Start();
        CCS_LoadConstantConfigStrings("cstest", "dm");
    }
    static void TearDownTestSuite()
    {
        CCS_Clear();
        delete s_fs;
        s_fs = nullptr;
    }
    void SetUp() override
    {
        ScriptVarTest::SetUp();
        SV_InitConfigstrings();
    }
    void TearDown() override
    {
        SV_ClearServer();
        ScriptVarTest::TearDown();
    }

    // The block as written, and its bits read back one by one.
    msg_t *Write()
    {
        MSG_Init(&m_msg, m_data, sizeof(m_data));
        SV_WriteConfigStrings(&m_msg);
        m_read = m_msg;
        MSG_BeginReading(&m_read);
        return &m_read;
    }

    static inline FilesTestFileSystem *s_fs = nullptr;
    uint8_t m_data[0x10000];
    msg_t m_msg;
    msg_t m_read;
};

TEST_F(ConfigStringCodingTest, EmptyRunsSequentialRowsHitsAndLiteralsCodeAsTheClientReadsThem)
{
    SV_SetConfigstring(4, "alpha");
    msg_t *msg = Write();
    // Index 0 is empty: one pending empty string, flushed by index 1 (the system info, a literal).
    EXPECT_EQ(0, MSG_ReadBit(msg));
    EXPECT_EQ(1, MSG_ReadBit(msg));
    EXPECT_EQ(0u, MSG_ReadGamma(msg));
    EXPECT_EQ(0, MSG_ReadBit(msg));
    EXPECT_EQ(0, MSG_ReadBit(msg));
    EXPECT_EQ(1, MSG_ReadBit(msg));
    char text[20480];
    MSG_ReadString(msg, text, sizeof(text));
    // Two empty strings, then "alpha", the next row of the table.
    EXPECT_EQ(0, MSG_ReadBit(msg));
    EXPECT_EQ(1, MSG_ReadBit(msg));
    EXPECT_EQ(1u, MSG_ReadGamma(msg));
    EXPECT_EQ(0, MSG_ReadBit(msg));
    EXPECT_EQ(0, MSG_ReadBit(msg));
    EXPECT_EQ(0, MSG_ReadBit(msg));
    EXPECT_EQ(0u, MSG_ReadGamma(msg));
    EXPECT_FALSE(msg->overflowed);
}

TEST_F(ConfigStringCodingTest, ABlockOfEveryKindReadsBackWhole)
{
    const std::vector<std::pair<int, const char *>> strings = {
        {10, "alpha"}, {11, "beta"}, {12, "gamma"}, {20, "delta"}, {30, "beta"}, {31, "not in the table"},
        {2805, "last"},
    };
    for (const auto &[index, text] : strings)
        SV_SetConfigstring(index, text);
    std::vector<std::string> decoded;
    ASSERT_TRUE(testclient::ReadConfigStrings(Write(), [](int row) { return std::string(CCS_GetConstConfigString(row)); },
                                              &decoded));
    for (const auto &[index, text] : strings)
        EXPECT_EQ(text, decoded[index]) << index;
    EXPECT_EQ("", decoded[0]);
    EXPECT_EQ("", decoded[2804]);
}

class GameStateTest : public ServerClientTest {
protected:
    // A client connected through the real handshake.
    server_client_t *Connect(testclient::TestClient &client)
    {
        EXPECT_EQ("connectResponse", ChallengeAndConnect(client));
        return SlotOf(client);
    }
};

TEST_F(GameStateTest, AGameStateNeedsTheWholeStatsUploadAndStartsLoading)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Connect(client);
    ASSERT_NE(nullptr, cl);
    SV_SendClientGameState(cl);
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
    EXPECT_EQ("disconnect EXE_NEEDSTATS", client.ReceiveText(kReplyTimeoutMs).value_or(""));
    testclient::Bytes message;
    EXPECT_FALSE(client.ReceiveMessage(&message, 0));

    testclient::TestClient &other = NewClient();
    cl = Connect(other);
    ASSERT_NE(nullptr, cl);
    cl->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    SV_SetConfigstring(500, "a config string");
    SV_SendClientGameState(cl);
    EXPECT_EQ(CS_CLIENTLOADING, cl->header.state);
    testclient::GameState state;
    ASSERT_TRUE(other.ReceiveGameState(&state, kReplyTimeoutMs));
    EXPECT_EQ("a config string", state.configStrings[500]);
    EXPECT_EQ(static_cast<int>(cl - svs.clients), state.clientNum);
    EXPECT_EQ(sv.checksumFeed, state.checksumFeed);

    const user_cmd_t cmd = {};
    SV_ClientEnterActive(cl, &cmd);
    EXPECT_EQ(CS_ACTIVE, cl->header.state);
    EXPECT_EQ(CON_CONNECTED, level.clients[cl - svs.clients].sess.connected);
    EXPECT_EQ(-1, cl->deltaMessage);
}

TEST_F(GameStateTest, DropsAnnounceByTheirReasonOnceAndTheLastOneForcesAHeartbeat)
{
    testclient::TestClient &watcher = NewClient();
    server_client_t *watching = Connect(watcher);
    ASSERT_NE(nullptr, watching);
    watching->header.state = CS_ACTIVE;
    const auto lastAnnouncement = [&] {
        const char *cmd = watching->reliableCommandInfo[watching->reliableSequence & 127].cmd;
        return std::string(cmd ? cmd : "");
    };

    // A clan-tag drop of a client that never loaded announces nothing; a zombie is not dropped again.
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Connect(client);
    ASSERT_NE(nullptr, cl);
    const int before = watching->reliableSequence;
    SV_DropClientWithReason(cl, "EXE_BAD_CLANTAG", true);
    EXPECT_EQ(before, watching->reliableSequence);
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
    EXPECT_EQ("disconnect EXE_BAD_CLANTAG", client.ReceiveText(kReplyTimeoutMs).value_or(""));
    SV_DropClientWithReason(cl, "EXE_DISCONNECTED", true);
    EXPECT_EQ(before, watching->reliableSequence);

    struct Case {
        const char *reason;
        std::string announcement;
    };
    const Case cases[] = {
        {"EXE_TRANSMITERROR", "O \"\x15loader^7 \x14\x14" "EXE_TRANSMITERROR\" TO"},
        {"EXE_DISCONNECTED", "O \"\x15loader^7 \x14\x14" "EXE_LEFTGAME\""},
        {"EXE_BAD_STATS", "O \"\x15loader^7 \x14\x14" "EXE_LEFTGAME\""},
        {"SOME_REASON", "O \"\x15loader^7 \x14\x14" "SOME_REASON\""},
    };
    for (const Case &c : cases) {
        testclient::TestClient &loader = NewClient();
        svs.time += 5000;
        ASSERT_EQ("connectResponse", ChallengeAndConnect(loader, "", "loader"));
        server_client_t *loading = SlotOf(loader);
        loading->header.state = CS_CLIENTLOADING;
        SV_DropClientWithReason(loading, c.reason, false);
        EXPECT_EQ(c.announcement, lastAnnouncement()) << c.reason;
    }

    svs.nextHeartbeatTime = 0;
    SV_DropClientWithReason(watching, "EXE_DISCONNECTED", false);
    EXPECT_EQ(INT_MIN, svs.nextHeartbeatTime);
}

TEST_F(GameStateTest, ATestClientEntersAtOnceAndItsSlotIsFreeWhenDropped)
{
    EngineEnv_SetDvar(sv_running, 1);
    game_entity_t *ent = SV_AddTestClient();
    ASSERT_NE(nullptr, ent);
    server_client_t *bot = &svs.clients[ent->s.number];
    EXPECT_TRUE(bot->bIsTestClient);
    EXPECT_EQ(CS_ACTIVE, bot->header.state);
    EXPECT_EQ(NA_BOT, bot->netchan.remoteAddress.type);
    EXPECT_STREQ("vqz3", bot->clanAbbrev);
    SV_DropClientWithReason(bot, "EXE_PLAYERKICKED", false);
    EXPECT_EQ(CS_FREE, bot->header.state);
    EXPECT_FALSE(bot->bIsTestClient);
    EngineEnv_SetDvar(sv_running, 0);
}

// A map change unbinds every slot's entity before the bots are kicked: a bot connected without a
// challenge, so its drop frees no record and compares no address of a kind it cannot.
TEST_F(GameStateTest, ABotDroppedWithoutItsEntityLeavesTheChallengeRecordsAlone)
{
    EngineEnv_SetDvar(sv_running, 1);
    testclient::TestClient &player = NewClient();
    ASSERT_EQ("connectResponse", ChallengeAndConnect(player));
    game_entity_t *ent = SV_AddTestClient();
    ASSERT_NE(nullptr, ent);
    server_client_t *bot = &svs.clients[ent->s.number];
    std::vector<connect_challenge_t> before(std::begin(svs.challenges), std::end(svs.challenges));
    bot->gentity = nullptr;
    EnginePrintCapture capture;
    SV_DropClientWithReason(bot, "EXE_PLAYERKICKED", false);
    EXPECT_FALSE(capture.Saw("bad address type")) << capture.Text();
    EXPECT_EQ(0, std::memcmp(before.data(), svs.challenges, sizeof(svs.challenges)));
    EXPECT_EQ(CS_FREE, bot->header.state);
    EngineEnv_SetDvar(sv_running, 0);
}

} // namespace
