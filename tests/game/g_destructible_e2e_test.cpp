// End to end on the server thread with the sample map and a loopback client: the map carries a
// destructible crate (a script model on the two-bone model whose lid piece cracks at half health
// and then only breaks to explosions). The player shoots the lid: it cracks, the snapshots carry
// the hit event with its stage, and the game's "CodeCallback_DestructibleEvent" hears "broken" and
// "breakafter"; more bullets change nothing; a thrown grenade's blast then breaks the lid off,
// which the snapshots show as its bone hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_destructible.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_weapon.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_fixtures.h"
#include "support/combat_game_scripts.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/game_test_weapons.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/xmodel_writer.h"
#include "xanim/dobj.h"

namespace {

using testclient::TestClient;
using gsc_fixture::AssignToLevel;
using gsc_fixture::IfResponse;
using gsc_fixture::PushParam;

constexpr char kRifle[] = "e2e_crate_rifle_mp";
constexpr char kGrenade[] = "e2e_crate_frag_mp";
constexpr int kMaxFrames = 40;
constexpr uint32_t kFire = BUTTON_ATTACK;
// The lid's bone, second of the model: its bit in the hidden-bone mask.
constexpr uint32_t kLidBoneBit = 0x40000000u;

// The crate stands before the player, its lid (z 32..48 above its origin) at the player's eye.
const std::string kCrateEntity = "{\n\"classname\" \"script_model\"\n\"model\" \"twobone\"\n"
                                 "\"destructibledef\" \"e2e_crate\"\n\"origin\" \"0 0 20\"\n}\n";

std::vector<std::pair<std::string, std::string>> CrateFiles()
{
    const std::string folder = "main_shared/";
    return {
        {folder + "xmodelparts/" + XModelFixture::kParts, XModelFixture::TwoBoneParts().Bytes()},
        {folder + "xmodel/" + XModelFixture::kModel, XModelFixture::TwoBoneModel().Bytes()},
        {folder + "destructiblepiece/e2e_crate_base", "DESTRUCTIBLEPIECE\\showBone\\tag_origin\\breakHealth\\10"},
        // Cracked at half health; the cracked lid only breaks to explosions.
        {folder + "destructiblepiece/e2e_crate_lid",
         "DESTRUCTIBLEPIECE\\showBone\\tag_upper\\breakHealth\\100\\breakNotify\\lid_cracked"
         "\\showBoneD1\\tag_upper\\breakHealthD1\\50\\explosiveDamageOnlyD1\\1\\breakNotifyD1\\lid_blown"
         "\\maxTimeD1\\5"},
        {folder + "destructibledef/e2e_crate",
         "DESTRUCTIBLEDEF\\model\\twobone\\piece0\\e2e_crate_base\\piece0Health\\1000\\parentPiece0\\-1"
         "\\bulletDamageScale0\\1\\explosiveDamageScale0\\1\\piece1\\e2e_crate_lid\\piece1Health\\100"
         "\\parentPiece1\\-1\\bulletDamageScale1\\1\\explosiveDamageScale1\\1"},
    };
}

// CodeCallback_DestructibleEvent(event, a, b, c): for "broken" (notify, attacker, weapon)
// level.broken_notify, broken_weapon and broken_attacker (whether defined); for "breakafter"
// (piece, time, damage) level.breakafter_piece, breakafter_time and breakafter_damage.
GameScriptFile DestructibleScript()
{
    const std::string name = "maps/mp/_destructible.gsc";
    GscObjWriter w(name);
    ScrAssembler &a = w.Code();
    // The event arrives where the fixtures' branch helper looks for a menu response.
    const std::vector<std::string> params = {"response", "a", "b", "c"};
    w.Export("CodeCallback_DestructibleEvent", static_cast<int>(params.size()));
    w.BindParams(params);
    const ScrAssembler::Label breakAfter = IfResponse(w, params, "broken");
    PushParam(w, params, "a");
    AssignToLevel(w, "broken_notify");
    PushParam(w, params, "c");
    AssignToLevel(w, "broken_weapon");
    PushParam(w, params, "b");
    a.Op(OP_IsDefined);
    AssignToLevel(w, "broken_attacker");
    a.Op(OP_End);
    a.Bind(breakAfter);
    PushParam(w, params, "a");
    AssignToLevel(w, "breakafter_piece");
    PushParam(w, params, "b");
    AssignToLevel(w, "breakafter_time");
    PushParam(w, params, "c");
    AssignToLevel(w, "breakafter_damage");
    a.Op(OP_End);
    return {name, w.Build()};
}

game_entity_t *Crate()
{
    for (game_entity_t &slot : g_entities) {
        if (slot.r.inuse && slot.destructible)
            return &slot;
    }
    return nullptr;
}

// What the client's snapshots showed of the crate and its hit events.
struct SeenCrate {
    bool sawCrate = false;
    uint32_t partBits = 0;
    struct HitEvent {
        int entNum;
        int event;
        int32_t stageBits; // word 0
        bool operator==(const HitEvent &) const = default;
    };
    std::vector<HitEvent> hitEvents; // each once, though it stays in several snapshots
};

void Watch(const std::vector<testclient::Snapshot> &snapshots, int crate, SeenCrate *seen)
{
    for (const testclient::Snapshot &snapshot : snapshots) {
        for (const auto &[entNum, state] : snapshot.entityStates) {
            if (entNum == crate) {
                seen->sawCrate = true;
                seen->partBits = static_cast<uint32_t>(state.partBits[0]);
            }
            const int event = state.eType - ET_EVENTS;
            if ((event == EV_DESTRUCTIBLE_BULLET_HIT || event == EV_DESTRUCTIBLE_EXPLOSION_HIT) &&
                state.otherEntityNum == crate) {
                const SeenCrate::HitEvent hit = {entNum, event, state.lerp.u.anonymous.data[0]};
                if (seen->hitEvents.empty() || !(seen->hitEvents.back() == hit))
                    seen->hitEvents.push_back(hit);
            }
        }
    }
}

TEST(DestructibleEndToEnd, BulletsCrackTheLidAndAGrenadeBreaksItOff)
{
    InChild([] {
        GameScriptTree_Override(DestructibleScript());
        FilesTestFileSystem fs;
        // As start-up does: the strings model instances share.
        StartServerWithMapAndFiles(fs, SampleMap_Build(kCrateEntity), CrateFiles(), [] { DObj_InitStrings(); }, true);
        game_entity_t *crate = Crate();
        ASSERT_NE(crate, nullptr) << "the map's crate became a destructible";
        const Destructible *record = crate->destructible;
        ASSERT_EQ(record->pieceCount, 2);
        GameTestWeapons weapons(false);
        WeaponFields rifleFields = CombatWeapon_Rifle();
        rifleFields.insert(rifleFields.end(), {{"inventoryType", "primary"},
                                               {"fireType", "Single Shot"},
                                               {"fireTime", "0.1"},
                                               {"clipSize", "30"},
                                               {"maxAmmo", "90"}});
        const int rifle = weapons.Register(kRifle, rifleFields);
        // A 1 s fuse; the blast reaches the crate wherever the grenade comes to rest before it.
        const int frag = weapons.Register(kGrenade, CombatWeapon_MainHandGrenade("1", "200", "200", "150", "50"));

        const std::unique_ptr<TestClient> player = testclient::NewPeerClient(0x2391);
        testclient::GameState state;
        JoinGame(*player, &state);
        ASSERT_EQ(0, state.clientNum);
        const vec3_t at = {-64.0f, 0.0f, 0.0f};
        SpawnPlayer(0, at);
        player_state_t *ps = &g_entities[0].client->ps;
        for (int weapon : {rifle, frag})
            ASSERT_EQ(1, G_GivePlayerWeapon(ps, BG_MakeWeapon(weapon), 0, 0));
        ps->weapon = BG_MakeWeapon(rifle);
        BG_SetAmmoInClip(ps, BG_MakeWeapon(rifle), 30);

        SeenCrate seen;
        int held = rifle;
        float pitch = 0.0f;
        const auto frame = [&](uint32_t buttons) {
            user_cmd_t cmd = {};
            cmd.serverTime = svs.time + SV_FRAME_MSEC;
            cmd.buttons[0] = buttons;
            cmd.weapon = BG_MakeWeapon(held);
            cmd.angles[0] = PeerCommandAngle(pitch);
            EXPECT_TRUE(player->SendCommands({cmd}));
            RunServerFrame();
            Watch(DrainSnapshots(*player), crate->s.number, &seen);
        };
        const auto lid = [&] { return record->pieceArray[1].health; };

        // One shot of 40 cracks the lid; the stage it falls into holds it one above its threshold.
        frame(0);
        for (int i = 0; i < kMaxFrames && lid() == 100; ++i)
            frame(i % 2 ? 0u : kFire);
        ASSERT_EQ(lid(), 51) << "a bullet hit the lid";
        for (int i = 0; i < 3; ++i)
            frame(0);
        EXPECT_EQ("lid_cracked", CombatGameScripts_LevelString("broken_notify"));
        EXPECT_EQ(kRifle, CombatGameScripts_LevelString("broken_weapon"));
        EXPECT_EQ(1, CombatGameScripts_LevelField("broken_attacker").u.intValue);
        // The cracked stage breaks by itself after its time, unless 2 more damage ends it first.
        EXPECT_EQ(1, CombatGameScripts_LevelField("breakafter_piece").u.intValue);
        EXPECT_EQ(5.0f, CombatGameScripts_LevelField("breakafter_time").u.floatValue);
        EXPECT_EQ(2, CombatGameScripts_LevelField("breakafter_damage").u.intValue);
        ASSERT_EQ(seen.hitEvents.size(), 1u) << "the snapshots carried the hit";
        EXPECT_EQ(seen.hitEvents[0].event, EV_DESTRUCTIBLE_BULLET_HIT);
        EXPECT_EQ(seen.hitEvents[0].stageBits, 1 << 3) << "the lid in stage 1";
        EXPECT_TRUE(seen.sawCrate);
        EXPECT_EQ(seen.partBits & kLidBoneBit, 0u) << "the cracked lid is shown";

        // The cracked lid only breaks to explosions: more bullets change nothing.
        const int clip = BG_GetAmmoInClip(ps, BG_MakeWeapon(rifle));
        for (int i = 0; i < 8; ++i)
            frame(i % 2 ? 0u : kFire);
        EXPECT_LT(BG_GetAmmoInClip(ps, BG_MakeWeapon(rifle)), clip) << "the rifle fired";
        EXPECT_EQ(lid(), 51);
        EXPECT_EQ(seen.hitEvents.size(), 1u);

        // A grenade at the player's feet: its blast breaks the lid off.
        held = frag;
        pitch = 60.0f;
        ps->weapon = BG_MakeWeapon(frag);
        BG_SetAmmoInClip(ps, BG_MakeWeapon(frag), 1);
        for (int i = 0; i < 10; ++i)
            frame(0);
        for (int i = 0; i < kMaxFrames && BG_GetAmmoInClip(ps, BG_MakeWeapon(frag)) == 1; ++i)
            frame(BUTTON_ATTACK);
        ASSERT_EQ(BG_GetAmmoInClip(ps, BG_MakeWeapon(frag)), 0) << "the grenade was thrown";
        for (int i = 0; i < 2 * kMaxFrames && lid() > 0; ++i)
            frame(0);
        ASSERT_EQ(lid(), -1) << "the blast broke the lid";
        for (int i = 0; i < 3; ++i)
            frame(0);
        EXPECT_EQ("lid_blown", CombatGameScripts_LevelString("broken_notify"));
        EXPECT_EQ(kGrenade, CombatGameScripts_LevelString("broken_weapon"));
        ASSERT_EQ(seen.hitEvents.size(), 2u);
        EXPECT_EQ(seen.hitEvents[1].event, EV_DESTRUCTIBLE_EXPLOSION_HIT);
        EXPECT_EQ(seen.hitEvents[1].stageBits & (7 << 3), 5 << 3) << "the lid destroyed";
        EXPECT_EQ(seen.partBits & kLidBoneBit, kLidBoneBit) << "the lid's bone is hidden";
    });
}

} // namespace
