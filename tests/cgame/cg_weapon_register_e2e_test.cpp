// End to end: the weapon strings and the registered-weapon mask the in-process server writes for
// the sample map reach a loopback peer's game state; the client game's start-up registers exactly
// the server's weapons from them, and the weapon strings check against the client's table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bgame/bg_weapons.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_weapons_configstring.h"
#include "game/g_weapon_register.h"
#include "qcommon/com_error.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

TEST(CgWeaponRegisterEndToEnd, TheClientRegistersExactlyTheServersWeapons)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), CgHarness_Files(), nullptr, true);
        const std::unique_ptr<testclient::TestClient> client = testclient::NewPeerClient(0x2346);
        testclient::GameState state;
        JoinGame(*client, &state);
        ASSERT_GT(state.configStrings.size(), static_cast<size_t>(CS_WEAPONS_REGISTERED));
        EXPECT_FALSE(state.configStrings[CS_WEAPONS_REGISTERED].empty()) << "the server marks its weapons";

        CgHarness harness({.attachToServer = true});
        harness.SetConfigStrings(state.configStrings);
        harness.Init(state.clientNum);
        bool dropped = false;
        try {
            CG_SetupWeaponConfigString(0);
        } catch (const ComErrorUnwind &) {
            dropped = true;
            com_errorEntered = 0;
        }
        EXPECT_FALSE(dropped) << Com_GetErrorMessage();
        int registered = 0;
        for (int index = 1; index < BG_GetNumWeapons(); ++index) {
            EXPECT_EQ(G_IsWeaponRegistered(index), CG_GetWeaponInfo(0, index)->registered != 0) << index;
            registered += CG_GetWeaponInfo(0, index)->registered != 0;
        }
        EXPECT_GT(registered, 0);
        harness.Shutdown();
        EXPECT_EQ(0, CG_GetWeaponInfo(0, 1)->registered) << "the shutdown releases the records";
    });
}
