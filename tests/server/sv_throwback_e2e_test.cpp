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
        const int frag = weapons.Register(
            "test_e2e_frag_mp", {{"weaponType", "grenade"}, {"weaponClass", "grenade"}, {"inventoryType", "offhand"},
                                 {"offhandClass", "Frag Grenade"}, {"offhandSlot", "Lethal grenade"},
                                 {"throwBack", "1"}, {"clipSize", "1"}, {"maxAmmo", "2"}});
        const std::unique_ptr<TestClient> player = testclient::NewPeerClient(0x2349);
        testclient::GameState state;
        JoinGame(*player, &state);
        ASSERT_EQ(0, state.clientNum);
        const vec3_t start = {-80.0f, -60.0f, 0.0f};
        SpawnPlayer(0, start);
        g_entities[0].health = 100;
        player_state_t *ps = &g_clients[0].ps;
        G_GivePlayerWeapon(ps, BG_MakeWeapon(weapons.rifle), 0, 0);
        ps->weapon = BG_MakeWeapon(weapons.rifle);
        G_GivePlayerWeapon(ps, BG_MakeWeapon(frag), 0, 0);
        BG_SetAmmoInClip(ps, BG_MakeWeapon(frag), 1);

        // A live grenade of another entity resting by the player's feet, 3 s from going off.
        game_entity_t *thrower = G_Spawn();
        game_entity_t *grenade = G_Spawn();
        grenade->s.eType = ET_MISSILE;
        grenade->s.weapon = BG_MakeWeapon(frag);
        grenade->s.clientNum = MAX_CLIENTS;
        grenade->r.contents = CONTENTS_USE;
        grenade->handler = ENT_HANDLER_GRENADE;
        grenade->thinkTime = level.time + 3000;
        grenade->parent.setEnt(thrower);
        const vec3_t origin = {-40.0f, -60.0f, 10.0f};
        G_SetEntityOrigin(grenade, origin);
        Vec3Set(grenade->r.mins, -2.0f, -2.0f, -2.0f);
        Vec3Set(grenade->r.maxs, 2.0f, 2.0f, 2.0f);
        SV_LinkEntity(grenade);
        DrainSnapshots(*player);

        const auto command = [](uint32_t buttons) {
            user_cmd_t cmd = {};
            cmd.serverTime = svs.time + SV_FRAME_MSEC;
            cmd.buttons[0] = buttons;
            return cmd;
        };
        int hinted = 0;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(player->SendCommands({command(0)}));
            RunServerFrame();
            for (const testclient::Snapshot &snapshot : DrainSnapshots(*player))
                hinted += snapshot.playerState.cursorHint == HINT_WEAPON &&
                          snapshot.playerState.cursorHintEntIndex == grenade->s.number;
        }
        EXPECT_GT(hinted, 0) << "the grenade is the weapon hint";
        EXPECT_GT(ps->throwBackGrenadeTimeLeft, 0);

        ASSERT_TRUE(player->SendCommands({command(kFragButton)}));
        RunServerFrame();
        EXPECT_FALSE(grenade->r.inuse) << "taken into the hand";
        EXPECT_EQ(thrower->s.number, ps->throwBackGrenadeOwner);
        EXPECT_GT(ps->grenadeTimeLeft, 0);
        EXPECT_EQ(frag, BG_GetWeaponIndex(ps->offHandWeapon));
    });
}

} // namespace
