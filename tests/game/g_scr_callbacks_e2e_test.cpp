// End to end on the server thread with the sample map and the game's compiled scripts: the game
// start loads the callbacks and starts the game type, whose script computes with the builtins
// and leaves its results in the crate's fields; a builtin's runtime error in the match's first
// frame is reported and its thread goes on with the next instruction, the match with it;
// a loopback client's connect starts the connect callback on its player.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bgame/bg_shellshock.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/e2e_wait.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

const char *Text(uint16_t value)
{
    return value ? SL_ConvertToString(value) : "";
}

game_entity_t *FindByClassname(const char *classname)
{
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && ent->classname && !std::strcmp(Text(ent->classname), classname))
            return ent;
    }
    return nullptr;
}

TEST(GameScriptsEndToEnd, TheGameTypeStartsItsScriptsComputeAndAConnectStartsItsCallback)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        ASSERT_TRUE(Scr_IsValidGameType("TDM"));
        ASSERT_NE(g_scr_data.gametype.startGameType, nullptr);

        // The shell shock precached before the first wait holds its file's settings.
        const int shock = G_ShellShockIndex("fixture_shock");
        EXPECT_FLOAT_EQ(BG_GetShellshockParms(shock)->lookControl.speedScale, 0.5f);

        // What CodeCallback_StartGameType left in the crate.
        const game_entity_t *crate = FindByClassname("script_brushmodel");
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->health, 40);
        EXPECT_EQ(crate->maxhealth, 40);
        EXPECT_STREQ(Text(crate->targetname), "FIXTURE");
        EXPECT_EQ(crate->r.currentOrigin[0], 7.0f);
        EXPECT_EQ(crate->r.currentOrigin[1], 2.0f);
        EXPECT_EQ(crate->r.currentOrigin[2], 1.0f);
        // Once its wait is over (in the second frame), the thread whose builtin failed ran up to
        // it, went on past it, and the match went on.
        RunServerFrame();
        EXPECT_EQ(crate->kind.count, 0);
        RunServerFrame();
        EXPECT_EQ(crate->kind.count, 1);
        EXPECT_EQ(crate->dmg, 1);

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2347);
        client->SetBeforeReceive(RunServerFrame);
        const std::optional<int> challenge = client->GetChallenge(E2E_REPLY_TIMEOUT_MS);
        ASSERT_TRUE(challenge);
        ASSERT_EQ("connectResponse", client->Connect(client->ConnectUserinfo(*challenge), E2E_REPLY_TIMEOUT_MS));
        RunServerFrame();
        client->SetBeforeReceive(nullptr);
        EXPECT_STREQ(Text(g_entities[0].targetname), "connected");
    });
}

} // namespace
