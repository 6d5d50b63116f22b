// End to end on the server thread with the sample map: a loopback client standing by a live
// grenade sees it as its weapon hint and, pressing the lethal off-hand button, takes it into its
// hand to throw it back.
#include <gtest/gtest.h>

#include <memory>

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapons.h"
#include "game/g_local.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_test_weapons.h"
#include "support/live_grenade.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "universal/com_vector.h"

namespace {

using testclient::TestClient;

// The movement code counts buttons from the top bit.
constexpr uint32_t kFragButton = 0x80000000u >> 14;

TEST(ThrowbackEndToEnd, APeerPressingTheLethalOffhandTakesTheHintedGrenade)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        EngineEnv_SetBool("throwback_enabled", true);
        GameTestWeapons weapons;
        const int frag = weapons.Register("test_e2e_frag_mp", LiveGrenade_FragFields());
        const std::unique_ptr<TestClient> player = testclient::NewPeerClient(0x2349);
        const vec3_t start = {-80.0f, -60.0f, 0.0f};
        JoinAsPlayingClient0(*player, start);
        player_state_t *ps = &g_clients[0].ps;
        G_GivePlayerWeapon(ps, BG_MakeWeapon(weapons.rifle), 0, 0);
        ps->weapon = BG_MakeWeapon(weapons.rifle);
        G_GivePlayerWeapon(ps, BG_MakeWeapon(frag), 0, 0);
        BG_SetAmmoInClip(ps, BG_MakeWeapon(frag), 1);

        // A live grenade of another entity resting by the player's feet, 3 s from going off.
        game_entity_t *thrower = G_Spawn();
        const vec3_t origin = {-40.0f, -60.0f, 10.0f};
        game_entity_t *grenade = LiveGrenade_Spawn(frag, origin, thrower, 3000);
        DrainSnapshots(*player);

        const int hinted = RunFramesCountingHint(*player, 3, HINT_WEAPON, grenade->s.number);
        EXPECT_GT(hinted, 0) << "the grenade is the weapon hint";
        EXPECT_GT(ps->throwBackGrenadeTimeLeft, 0);

        ASSERT_TRUE(player->SendCommands({PeerCommand(kFragButton)}));
        RunServerFrame();
        EXPECT_FALSE(grenade->r.inuse) << "taken into the hand";
        EXPECT_EQ(thrower->s.number, ps->throwBackGrenadeOwner);
        EXPECT_GT(ps->grenadeTimeLeft, 0);
        EXPECT_EQ(frag, BG_GetWeaponIndex(ps->offHandWeapon));
    });
}

} // namespace
