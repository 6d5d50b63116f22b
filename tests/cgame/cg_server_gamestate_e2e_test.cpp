// End to end: the game state a loopback peer client receives from the in-process server on the
// sample map runs through the client game's start-up with "sv_running" set; the fixture client
// scripts start and the shutdown leaves the globals zero.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "cgame/cg_init.h"
#include "cgame/cg_main.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

TEST(CgServerGameStateEndToEnd, ThePeersGameStateStartsTheClientGame)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), CgHarness_Files(), nullptr, true);
        const std::unique_ptr<testclient::TestClient> client = testclient::NewPeerClient(0x2345);
        testclient::GameState state;
        JoinGame(*client, &state);
        ASSERT_FALSE(state.configStrings.empty());

        CgHarness harness({.attachToServer = true});
        harness.SetConfigStrings(state.configStrings);
        harness.Init(state.clientNum);
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_NE(cgameGlob, nullptr);
        EXPECT_EQ(cgameGlob->clientNum, state.clientNum);
        EXPECT_EQ(CG_GetLocalClientStatics(0)->localServer, 1);
        EXPECT_EQ(harness.ClientLevelInt("startgametype"), 1);
        harness.Shutdown();
        const auto *bytes = reinterpret_cast<const unsigned char *>(CG_GetLocalClientGlobals(0));
        bool zero = true;
        for (size_t i = 0; i < sizeof(CgameGlobals); ++i)
            zero &= bytes[i] == 0;
        EXPECT_TRUE(zero);
    });
}
