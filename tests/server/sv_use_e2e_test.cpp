// End to end on the server thread with the sample map: a loopback client standing by a weapon
// item that settled 100 ms after it spawned sees the weapon cursor hint in its snapshots, takes
// the item by holding use, and a HUD element made for it reaches its archival array in the next
// snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "game/g_client.h"
#include "game/g_hudelem.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_test_weapons.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "universal/com_vector.h"

namespace {

using testclient::TestClient;

constexpr uint32_t kUseButton = 1u << 26;

TEST(UseEndToEnd, APeerSeesTheWeaponHintTakesTheItemByAHeldUseAndGetsItsHudElement)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        GameTestWeapons weapons;
        const std::unique_ptr<TestClient> player = testclient::NewPeerClient(0x2348);
        const vec3_t start = {-80.0f, -60.0f, 0.0f};
        JoinAsPlayingClient0(*player, start);

        // A map weapon: it settles on the floor 100 ms after it spawned.
        game_entity_t *item = G_Spawn();
        const vec3_t origin = {-30.0f, -60.0f, 20.0f};
        Vec3Copy(origin, item->r.currentOrigin);
        level.spawnVar.spawnVarsValid = true;
        G_SpawnItem(item, weapons.smg);
        level.spawnVar.spawnVarsValid = false;
        DrainSnapshots(*player);

        const int hinted = RunFramesCountingHint(*player, 4, HINT_WEAPON, item->s.number);
        EXPECT_EQ(ENT_HANDLER_ITEM, item->handler);
        EXPECT_GT(hinted, 0) << "the settled item is the weapon hint";

        // Held past the spawn delay and the hold time, use takes the weapon.
        for (int frame = 0; frame < 14 && item->r.inuse; ++frame) {
            ASSERT_TRUE(player->SendCommands({PeerCommand(kUseButton)}));
            RunServerFrame();
        }
        EXPECT_FALSE(item->r.inuse);
        EXPECT_TRUE(BG_PlayerHasWeapon(&g_clients[0].ps, BG_MakeWeapon(weapons.smg)));

        game_hudelem_t *hud = HudElem_Alloc(0, TEAM_FREE);
        ASSERT_TRUE(hud);
        hud->elem.value = 42.0f;
        DrainSnapshots(*player);
        bool reached = false;
        for (int frame = 0; frame < 3 && !reached; ++frame) {
            ASSERT_TRUE(player->SendCommands({PeerCommand(0)}));
            RunServerFrame();
            for (const testclient::Snapshot &snapshot : DrainSnapshots(*player))
                reached |= snapshot.playerState.hud.archival[0].type == HE_TYPE_TEXT &&
                           snapshot.playerState.hud.archival[0].value == 42.0f;
        }
        EXPECT_TRUE(reached);
    });
}

} // namespace
