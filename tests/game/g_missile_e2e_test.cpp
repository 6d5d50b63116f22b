// End to end on the server thread with the missile fixture map and two loopback clients: the
// level script moves the lift ("script_brushmodel") with moveto and waits for "movedone"; one
// player throws a grenade from its main hand at the wall, it bounces back onto the moving lift,
// rests there and rides it until its fuse runs out, and the explosion's radius damage reaches the
// other player's CodeCallback_PlayerDamage. The lift then finishes its move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_tagging.h"
#include "game/g_weapon.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_fixtures.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/game_test_weapons.h"
#include "support/missile_test_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

constexpr char kGrenade[] = "e2e_lift_frag_mp";
// Where the level script moves the lift, and over how long.
constexpr float kLiftEndY = 48.0f;
constexpr float kLiftMoveTime = 6.0f;

// getent("lift", "targetname")
void PushLift(GscObjWriter &w)
{
    w.Code().Op(OP_PushCallMarker);
    w.PushString("targetname");
    w.PushString("lift");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "getent", "", 2);
}

// main(): lift moveto((0, kLiftEndY, 0), kLiftMoveTime); lift waittill("movedone"); level.lift_done = 1;
GameScriptFile LevelScript()
{
    GscObjWriter w("maps/mp/mp_room.gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    a.PushFloat(kLiftMoveTime);
    a.Op(OP_PushZero);
    a.PushFloat(kLiftEndY);
    a.Op(OP_PushZero);
    a.Op(OP_MakeVector);
    PushLift(w);
    w.Import(GSC_IMPORT_METHOD_CALL, "moveto", "", 2);
    a.Op(OP_Pop);
    w.PushString("movedone");
    PushLift(w);
    a.Op(OP_WaitTill);
    a.Op(OP_ClearParams);
    a.PushInt(1);
    a.Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, "lift_done", GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
    a.Op(OP_End);
    return {"maps/mp/mp_room.gsc", w.Build()};
}

// A field of level as the scripts left it (its reference dropped).
VariableValue LevelField(const char *name)
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                         Scr_GetCanonicalStringIndex(name, true));
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return value;
}

game_entity_t *Lift()
{
    for (game_entity_t &slot : g_entities) {
        if (slot.r.inuse && slot.classname == scr_const.script_brushmodel)
            return &slot;
    }
    return nullptr;
}

game_entity_t *Grenade(int weaponIndex)
{
    for (game_entity_t &slot : g_entities) {
        if (slot.r.inuse && slot.s.eType == ET_MISSILE && BG_GetWeaponIndex(slot.s.weapon) == weaponIndex)
            return &slot;
    }
    return nullptr;
}

TEST(MissileEndToEnd, AThrownGrenadeBouncesOffTheWallRidesTheLiftAndItsBlastReachesTheOtherPlayer)
{
    InChild([] {
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, MissileTestMap_Build(), {}, {}, true);
        GameTestWeapons weapons(false);
        // A main-hand grenade with a 3 s fuse that bounces off walls and sticks to what it lands on;
        // a blast's damage has no hit location ("locNone").
        WeaponFields fragFields = CombatWeapon_MainHandGrenade("3", "450", "80", "50", "20");
        fragFields.insert(fragFields.end(), {{"parallelDefaultBounce", "0.8"}, {"perpendicularDefaultBounce", "0.8"}});
        const int frag = weapons.Register(kGrenade, fragFields);
        game_entity_t *lift = Lift();
        ASSERT_NE(lift, nullptr);

        const std::unique_ptr<TestClient> thrower = testclient::NewPeerClient(0x2361);
        const std::unique_ptr<TestClient> victim = testclient::NewPeerClient(0x2362);
        testclient::GameState state;
        JoinGame(*thrower, &state);
        ASSERT_EQ(0, state.clientNum);
        JoinGame(*victim, &state);
        ASSERT_EQ(1, state.clientNum);
        // The thrower stands south-east of where it aims at the west wall, out of the grenade's way back;
        // the victim west of the lift, within the blast's radius where the lift carries the grenade.
        const vec3_t throwerAt = {-72.0f, -60.0f, 0.0f};
        const vec3_t victimAt = {-50.0f, 20.0f, 0.0f};
        SpawnPlayer(0, throwerAt);
        SpawnPlayer(1, victimAt);
        for (int clientNum : {0, 1})
            g_entities[clientNum].health = 100;
        const Weapon grenade = BG_MakeWeapon(frag);
        player_state_t *ps = &g_entities[0].client->ps;
        ASSERT_EQ(1, G_GivePlayerWeapon(ps, grenade, 0, 0));
        ps->weapon = grenade;
        ps->ammoInClip[0] = 1;

        // Facing the west wall at a slant, aimed 20 degrees up.
        const auto command = [&](uint32_t buttons) {
            user_cmd_t cmd = {};
            cmd.serverTime = svs.time + SV_FRAME_MSEC;
            cmd.buttons[0] = buttons;
            cmd.weapon = grenade;
            cmd.angles[0] = PeerCommandAngle(-20.0f);
            cmd.angles[1] = PeerCommandAngle(160.0f);
            return cmd;
        };
        const auto frame = [&](uint32_t buttons) {
            EXPECT_TRUE(thrower->SendCommands({command(buttons)}));
            EXPECT_TRUE(victim->SendMoves({svs.time + SV_FRAME_MSEC}));
            RunServerFrame();
            DrainSnapshots(*thrower);
            DrainSnapshots(*victim);
        };
        // A spawned player fires only after a command with the trigger up.
        frame(0);
        game_entity_t *missile = nullptr;
        for (int i = 0; i < 20 && !missile; ++i) {
            frame(BUTTON_ATTACK);
            missile = Grenade(frag);
        }
        ASSERT_NE(missile, nullptr) << "the attack threw the grenade";
        frame(0);

        // It flies west, comes back off the wall and settles on the moving lift.
        float westmost = missile->r.currentOrigin[0];
        for (int i = 0; i < 40 && missile->r.inuse && !missile->tagInfo; ++i) {
            frame(0);
            westmost = std::fmin(westmost, missile->r.currentOrigin[0]);
        }
        ASSERT_TRUE(missile->r.inuse);
        EXPECT_LT(westmost, -100.0f) << "it reached the wall";
        ASSERT_NE(missile->tagInfo, nullptr) << "it rests on the lift";
        EXPECT_EQ(lift, missile->tagInfo->parent);
        EXPECT_EQ(lift->s.number, missile->s.groundEntityNum);
        EXPECT_LT(lift->r.currentOrigin[1], kLiftEndY) << "the lift is still moving";

        // It rides the lift until the fuse runs out.
        const float offset = missile->r.currentOrigin[1] - lift->r.currentOrigin[1];
        const float restY = lift->r.currentOrigin[1];
        float riddenY = restY;
        for (int i = 0; i < 80 && missile->r.inuse; ++i) {
            EXPECT_NEAR(lift->r.currentOrigin[1] + offset, missile->r.currentOrigin[1], 0.01f);
            riddenY = lift->r.currentOrigin[1];
            frame(0);
        }
        EXPECT_FALSE(missile->r.inuse) << "it exploded";
        EXPECT_GT(riddenY - restY, 15.0f) << "carried along";
        EXPECT_EQ(VAR_UNDEFINED, LevelField("lift_done").type) << "it exploded before the lift stopped";
        // Only the victim stands within the blast's radius: 50.3 units away it takes
        // 20 + (50 - 20) x (1 - 50.3 / 80).
        EXPECT_EQ(31, LevelField("damage_amount").u.intValue) << "the blast reached the victim's callback";
        EXPECT_EQ(1, LevelField("damage_attacker").u.intValue) << "with the thrower as its attacker";
        const VariableValue mod = LevelField("damage_mod");
        ASSERT_EQ(VAR_STRING, mod.type);
        EXPECT_STREQ("MOD_GRENADE_SPLASH", SL_ConvertToString(mod.u.stringValue));
        const VariableValue weapon = LevelField("damage_weapon");
        ASSERT_EQ(VAR_STRING, weapon.type);
        EXPECT_STREQ(kGrenade, SL_ConvertToString(weapon.u.stringValue));

        // The lift finishes its move and the level script sees "movedone".
        for (int i = 0; i < 120 && LevelField("lift_done").type == VAR_UNDEFINED; ++i)
            frame(0);
        EXPECT_EQ(1, LevelField("lift_done").u.intValue);
        EXPECT_NEAR(kLiftEndY, lift->r.currentOrigin[1], 0.01f);
    });
}

} // namespace
