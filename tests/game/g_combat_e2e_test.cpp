// End to end on the server thread with the sample map and two loopback clients: the game type
// precaches a rifle and a knife from the game folder's weapon files, and its menu response spawns
// each player facing the other and gives it both by giveweapon. One player shoots the other, then
// knifes it (a victim in noclip or ufo first goes unhurt); the test reads back what the game type's damage and melee callbacks stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

constexpr int kKnifeDamage = 135; // the fixture knife's meleeDamage
constexpr int kMaxFrames = 40;

std::unique_ptr<TestClient> EnterAndSpawn(int qport, int clientNum, const char *response)
{
    std::unique_ptr<TestClient> client = testclient::NewPeerClient(qport);
    testclient::GameState state;
    JoinGame(*client, &state);
    EXPECT_EQ(clientNum, state.clientNum);
    // A few moves make the client a player in the game.
    for (int i = 0; i < 3; ++i) {
        RunServerFrame();
        EXPECT_TRUE(client->SendMoves({svs.time}));
    }
    RunServerFrame();
    EXPECT_TRUE(client->SendMessage({"mr " + std::to_string(sv_serverId) + " 0 " + response}, true));
    RunServerFrame();
    DrainSnapshots(*client);
    return client;
}

TEST(CombatEndToEnd, OnePlayerShootsAndKnifesTheOtherAndTheGameTypeHearsBoth)
{
    InChild([] {
        GameScriptTree_Override(CombatGameScripts_CallbackSetup());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), CombatGameScripts_WeaponFiles(), {}, true);
        const std::unique_ptr<TestClient> shooter = EnterAndSpawn(0x2381, 0, "west");
        const std::unique_ptr<TestClient> victim = EnterAndSpawn(0x2382, 1, "east");
        for (int clientNum : {0, 1}) {
            const game_entity_t *player = &g_entities[clientNum];
            ASSERT_EQ(SESS_STATE_PLAYING, player->client->sess.sessionState) << clientNum;
            ASSERT_EQ(100, player->health) << clientNum;
        }
        EXPECT_EQ(kCombatWest[0], g_entities[0].r.currentOrigin[0]);
        EXPECT_EQ(kCombatEast[0], g_entities[1].r.currentOrigin[0]);
        // giveweapon gave both precached weapons; the knife is the melee weapon.
        const int rifle = BG_FindWeaponIndexForName(kCombatRifle);
        const int knife = BG_FindWeaponIndexForName(kCombatKnife);
        ASSERT_GT(rifle, 0);
        ASSERT_GT(knife, 0);
        player_state_t *ps = &g_entities[0].client->ps;
        ASSERT_NE(nullptr, BG_GetHeldWeapon(ps, BG_MakeWeapon(rifle)));
        ASSERT_NE(nullptr, BG_GetHeldWeapon(ps, BG_MakeWeapon(knife)));
        EXPECT_EQ(knife, BG_GetWeaponIndex(ps->meleeWeapon));

        // The shooter keeps its spawn's view (towards the victim) and holds the rifle.
        const auto frame = [&](uint32_t buttons) {
            user_cmd_t cmd = {};
            cmd.serverTime = svs.time + SV_FRAME_MSEC;
            cmd.buttons[0] = buttons;
            cmd.weapon = BG_MakeWeapon(rifle);
            EXPECT_TRUE(shooter->SendCommands({cmd}));
            EXPECT_TRUE(victim->SendMoves({svs.time + SV_FRAME_MSEC}));
            RunServerFrame();
            DrainSnapshots(*shooter);
            DrainSnapshots(*victim);
        };
        // A spawned player fires only after a command with the trigger up.
        frame(0);
        EXPECT_EQ(rifle, BG_GetWeaponIndex(ps->weapon));
        // A victim in noclip or ufo is not hurt: the shot flies but no callback hears of it.
        for (int cheat : {0x1, 0x2}) {
            g_entities[1].client->clientFlags = cheat;
            const int clip = BG_GetAmmoInClip(ps, BG_MakeWeapon(rifle));
            for (int i = 0; i < kMaxFrames && BG_GetAmmoInClip(ps, BG_MakeWeapon(rifle)) == clip; ++i)
                frame(BUTTON_ATTACK);
            ASSERT_LT(BG_GetAmmoInClip(ps, BG_MakeWeapon(rifle)), clip) << cheat;
            EXPECT_EQ(VAR_UNDEFINED, CombatGameScripts_LevelField("damage_attacker").type) << cheat;
            EXPECT_EQ(100, g_entities[1].health) << cheat;
            frame(0);
        }
        g_entities[1].client->clientFlags = 0;
        for (int i = 0; i < kMaxFrames && CombatGameScripts_LevelField("damage_attacker").type == VAR_UNDEFINED; ++i)
            frame(BUTTON_ATTACK);
        ASSERT_NE(VAR_UNDEFINED, CombatGameScripts_LevelField("damage_attacker").type) << "the shot reached the damage callback";
        EXPECT_TRUE(CombatGameScripts_LevelFieldIsPlayer("damage_attacker", 0));
        EXPECT_EQ("MOD_RIFLE_BULLET", CombatGameScripts_LevelString("damage_mod"));
        EXPECT_EQ(kCombatRifle, CombatGameScripts_LevelString("damage_weapon"));
        // The players carry no model: the shot hits the box, whose location is "none".
        EXPECT_EQ("none", CombatGameScripts_LevelString("damage_hitloc"));
        EXPECT_EQ(40, CombatGameScripts_LevelField("damage_damage").u.intValue);
        EXPECT_EQ(VAR_UNDEFINED, CombatGameScripts_LevelField("melee_attacker").type);

        frame(0);
        for (int i = 0; i < kMaxFrames && CombatGameScripts_LevelField("melee_attacker").type == VAR_UNDEFINED; ++i)
            frame(BUTTON_MELEE);
        ASSERT_NE(VAR_UNDEFINED, CombatGameScripts_LevelField("melee_attacker").type) << "the knife reached the melee callback";
        EXPECT_TRUE(CombatGameScripts_LevelFieldIsPlayer("melee_attacker", 0));
        const int damage = CombatGameScripts_LevelField("melee_damage").u.intValue;
        EXPECT_GE(damage, kKnifeDamage);
        EXPECT_LE(damage, kKnifeDamage + 4);
        EXPECT_EQ(kCombatKnife, CombatGameScripts_LevelString("melee_weapon"));
    });
}

} // namespace
