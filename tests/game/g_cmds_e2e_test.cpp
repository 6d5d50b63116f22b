// End to end on the server thread with the sample map, the game's compiled scripts and two
// loopback clients: a menu response's callback places each player at the point
// getsortedspawnpoints chose; one player says a line the game log keeps and calls a vote, the
// other votes yes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "qcommon/files.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "server/sv_thread_test_support.h"
#include "support/e2e_wait.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

// The client through connect, stats, game state and its first moves: an active player.
std::unique_ptr<TestClient> EnterGame(int qport, const std::string &name)
{
    std::unique_ptr<TestClient> client = testclient::NewPeerClient(qport);
    // Client and server take turns on this one thread. Without a server frame before a receive,
    // nothing would answer and the wait would run into its timeout.
    client->SetBeforeReceive(RunServerFrame);
    const std::optional<int> challenge = client->GetChallenge(E2E_REPLY_TIMEOUT_MS);
    EXPECT_TRUE(challenge);
    // This function returns a value, so it can't use the ASSERT macros. A missing challenge is
    // recorded as a failure above and 0 stands in for it to keep the call valid.
    EXPECT_EQ("connectResponse", client->Connect(client->ConnectUserinfo(challenge.value_or(0), name), E2E_REPLY_TIMEOUT_MS));
    EXPECT_TRUE(client->UploadStats(E2E_REPLY_TIMEOUT_MS));
    EXPECT_TRUE(client->SendMessage());
    testclient::GameState state;
    EXPECT_TRUE(client->ReceiveGameState(&state, E2E_REPLY_TIMEOUT_MS));
    // Each move carries the time of the frame just run, so the server's clock has to advance
    // before the next one is sent.
    for (int i = 0; i < 3; ++i) {
        RunServerFrame();
        EXPECT_TRUE(client->SendMoves({svs.time}));
    }
    // The last move was sent after the loop's last frame, so one more frame is needed to process
    // it.
    RunServerFrame();
    return client;
}

bool HasReliable(int clientNum, const std::string &text)
{
    const server_client_t *cl = &svs.clients[clientNum];
    // Sequence numbers start at 1 and the newest is reliableSequence itself, so both ends are
    // included. The whole range is searched because other commands may follow the wanted one.
    for (int seq = 1; seq <= cl->reliableSequence; ++seq) {
        if (std::string(SV_GetReliableCommandText(cl, seq)).find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

std::string GameLog(const std::string &folder)
{
    // The log's subfolder is not assumed: the first file of that name below the folder is read. If
    // there is none, the empty result makes the caller's searches fail.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "games_mp.log") {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    return "";
}

bool AtASpawnPoint(const game_entity_t *player)
{
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i) {
        const game_entity_t *ent = &g_entities[i];
        // A class name of 0 means none is set, and it is tested before it is turned into a string.
        if (ent == player || !ent->r.inuse || !ent->classname ||
            std::strcmp(SL_ConvertToString(ent->classname), "mp_tdm_spawn"))
            continue;
        // The origins are compared byte for byte, without a tolerance, so a player that has moved
        // even slightly from its point does not count.
        if (!std::memcmp(ent->r.currentOrigin, player->r.currentOrigin, sizeof(vec3_t)))
            return true;
    }
    return false;
}

TEST(ClientCommandsEndToEnd, PlayersSpawnAtChosenPointsChatAndVote)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        // The order of joining matters: the checks below take "first" to be client and entity 0,
        // and "second" to be 1.
        const std::unique_ptr<TestClient> first = EnterGame(0x2351, "first");
        const std::unique_ptr<TestClient> second = EnterGame(0x2352, "second");
        ASSERT_TRUE(g_entities[0].client && g_entities[1].client);
        // A menu response starts the game type's callback, whose getsortedspawnpoints places the player.
        ASSERT_TRUE(first->SendMessage({"mr"}, true));
        ASSERT_TRUE(second->SendMessage({"mr"}, true));
        RunServerFrame();
        EXPECT_TRUE(AtASpawnPoint(&g_entities[0]));
        EXPECT_TRUE(AtASpawnPoint(&g_entities[1]));

        // Both commands travel in one message, so the single frame below handles the chat line and
        // the vote call.
        ASSERT_TRUE(first->SendMessage({"say hello there", "callvote map_restart"}, true));
        RunServerFrame();
        // The log is read back through a separate stream, which sees only what has been written
        // out, so the game's own handle is flushed first.
        FS_Flush(level.logFile);
        EXPECT_NE(GameLog(fs.Path()).find(";first;hello there\n"), std::string::npos) << GameLog(fs.Path());
        EXPECT_NE(GameLog(fs.Path()).find("say;"), std::string::npos);
        for (int clientNum : {0, 1})
            EXPECT_TRUE(HasReliable(clientNum, "GAME_CALLEDAVOTE\x15" "first")) << clientNum;
        EXPECT_EQ(Configstring(CS_VOTE_STRING), "GAME_VOTE_MAPRESTART");
        // Searching backwards from position 0 can only match at the start, so this tests that the
        // string begins with the vote's time and a space.
        EXPECT_EQ(Configstring(CS_VOTE_TIME).rfind(std::to_string(level.voteTime) + " ", 0), 0u);
        // Calling a vote counts as the caller's yes, which is why one more yes below gives 2.
        EXPECT_EQ(Configstring(CS_VOTE_YES), "1");
        EXPECT_EQ(Configstring(CS_VOTE_NO), "0");

        ASSERT_TRUE(second->SendMessage({"vote yes"}, true));
        RunServerFrame();
        EXPECT_TRUE(HasReliable(1, "O \"GAME_VOTECAST\""));
        EXPECT_EQ(Configstring(CS_VOTE_YES), "2");
    });
}

} // namespace
