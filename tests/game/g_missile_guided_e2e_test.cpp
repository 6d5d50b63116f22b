// End to end on the server thread with the missile range map and one loopback client: on the
// level's "fire" the level script fires a javelin with magicbullet at the target box; it climbs,
// dives and explodes on the box, and the blast reaches the player standing beside it. On "throw"
// the script has the player throw a "Stick to all" grenade with magicgrenade at the wall and keeps
// predictgrenade's answer, which lies where the grenade then sticks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/game_test_weapons.h"
#include "support/guided_weapons.h"
#include "support/missile_range_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

// The script bytecode, the weapon registration and the final damage_weapon check share this name,
// so all three have to change together.
constexpr char kJavelin[] = "e2e_javelin_mp";
constexpr char kSticky[] = "e2e_sticky_mp";

// <value on the stack> -> level.<field>
void AssignToLevel(GscObjWriter &w, const char *field)
{
    // The value must already lie on the script stack, so callers put this right after a call's
    // import: the ops select level, refer to the field and store what the call left.
    w.Code().Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, field, GSC_STRING_CANONICAL);
    w.Code().Op(OP_Assign);
}

// (x, y, z): the components go on the stack last to first.
void PushVector(ScrAssembler &a, float x, float y, float z)
{
    a.PushFloat(z);
    a.PushFloat(y);
    a.PushFloat(x);
    a.Op(OP_MakeVector);
}

void WaitForLevel(GscObjWriter &w, const char *notify)
{
    w.PushString(notify);
    w.Code().Op(OP_PushLevel);
    w.Code().Op(OP_WaitTill);
    w.Code().Op(OP_ClearParams);
}

// level.javelin = magicbullet(kJavelin, (0, 0, 64), (200, 0, 264), undefined,
//                             getent("target", "targetname"), (0, 0, 32));
void FireJavelin(GscObjWriter &w)
{
    // Arguments go on last to first, and the count 6 given to the magicbullet import must match
    // what is pushed after the first marker: offset, target, undefined, end, start and weapon.
    ScrAssembler &a = w.Code();
    a.Op(OP_PushCallMarker);
    PushVector(a, 0.0f, 0.0f, 32.0f);
    // The getent call is nested in the argument list. It opens its own marker, and its result
    // stays on the stack as magicbullet's fifth argument.
    a.Op(OP_PushCallMarker);
    w.PushString("targetname");
    w.PushString("target");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "getent", "", 2);
    a.Op(OP_PushUndefined);
    PushVector(a, 200.0f, 0.0f, 264.0f);
    PushVector(a, 0.0f, 0.0f, 64.0f);
    w.PushString(kJavelin);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "magicbullet", "", 6);
    AssignToLevel(w, "javelin");
}

// level.grenade = getentarray("player", "classname")[0] magicgrenade(kSticky, (300, -300, 100), (600, 0, 100));
// level.predicted = level.grenade predictgrenade();
void ThrowGrenade(GscObjWriter &w)
{
    // In a method call the object goes on after the arguments and is left out of the count: 3 for
    // the weapon and the two vectors here, 0 for predictgrenade, which has its grenade alone.
    ScrAssembler &a = w.Code();
    a.Op(OP_PushCallMarker);
    PushVector(a, 600.0f, 0.0f, 100.0f);
    PushVector(a, kRangeWallX - 300.0f, -300.0f, 100.0f);
    w.PushString(kSticky);
    // The index goes on before the array: EvalArray finds getentarray's result on top and the 0
    // under it, which picks the first player as the thrower.
    a.Op(OP_PushZero);
    a.Op(OP_PushCallMarker);
    w.PushString("classname");
    w.PushString("player");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "getentarray", "", 2);
    a.Op(OP_EvalArray);
    w.Import(GSC_IMPORT_METHOD_CALL, "magicgrenade", "", 3);
    AssignToLevel(w, "grenade");
    // No wait stands between the throw and this call, so the prediction is made before a later
    // server frame has moved the grenade.
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushLevel);
    a.Op(OP_SelectObject);
    w.StringOperand(OP_PushField, "grenade", GSC_STRING_CANONICAL);
    w.Import(GSC_IMPORT_METHOD_CALL, "predictgrenade", "", 0);
    AssignToLevel(w, "predicted");
}

// The main thread waits twice in a fixed order. It listens for "throw" only after it has handled
// "fire", so a "throw" notified earlier would be lost.
GameScriptFile LevelScript()
{
    GscObjWriter w("maps/mp/mp_room.gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    a.Op(OP_ClearParams);
    WaitForLevel(w, "fire");
    FireJavelin(w);
    WaitForLevel(w, "throw");
    ThrowGrenade(w);
    a.Op(OP_End);
    return {"maps/mp/mp_room.gsc", w.Build()};
}

// The reference that comes with the value is dropped before the return, so a string or vector
// result lives only as long as the level field holds it. Read or copy it before the script can
// assign the field again.
VariableValue LevelField(const char *name)
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                         Scr_GetCanonicalStringIndex(name, true));
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return value;
}

// Gives the first match or null. The type check matters because an exploded missile can keep its
// slot for a while as another kind of entity.
game_entity_t *MissileOf(int weaponIndex)
{
    for (game_entity_t &slot : g_entities) {
        if (slot.r.inuse && slot.s.eType == ET_MISSILE && BG_GetWeaponIndex(slot.s.weapon) == weaponIndex)
            return &slot;
    }
    return nullptr;
}

void NotifyLevel(const char *name)
{
    Scr_NotifyLevel(SL_GetString(name, 0));
}

TEST(GuidedMissileEndToEnd, AScriptedJavelinClimbsDivesAndHitsItsTargetAndAPredictedGrenadeSticksWherePredicted)
{
    InChild([] {
        // The built script has to be in place before the server starts the map.
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, MissileRangeMap_Build(), {}, {}, true);
        GameTestWeapons weapons(false);
        // The script knows the weapons by name alone, so registering them here is early enough:
        // its calls run after the notifies below.
        const int javelin = weapons.Register(kJavelin, GuidedWeapon_Rocket("Javelin"));
        const int sticky = weapons.Register(kSticky, GuidedWeapon_StickyGrenade());

        const std::unique_ptr<TestClient> player = testclient::NewPeerClient(0x2371);
        testclient::GameState state;
        JoinGame(*player, &state);
        // Beside the target box on the side the javelin comes from, within the blast's reach.
        const vec3_t besideTarget = {kRangeTargetX - 100.0f, kRangeTargetY, 0.0f};
        SpawnPlayer(0, besideTarget);
        g_entities[0].health = 100;
        // One step of both ends: the client sends a move stamped one frame ahead of the server's
        // time, the server runs, and the client takes in the snapshots.
        const auto frame = [&] {
            EXPECT_TRUE(player->SendMoves({svs.time + SV_FRAME_MSEC}));
            RunServerFrame();
            DrainSnapshots(*player);
        };
        frame();

        NotifyLevel("fire");
        frame();
        game_entity_t *missile = MissileOf(javelin);
        ASSERT_NE(missile, nullptr) << "magicbullet fired the javelin";
        float highest = missile->r.currentOrigin[2];
        vec3_t last;
        Vec3Copy(missile->r.currentOrigin, last);
        // The pointer is to a slot of g_entities and stays readable after the missile is gone, so
        // the loop tests the slot's use and type. The position is copied before each frame, which
        // leaves in last the place seen just before the explosion.
        for (int i = 0; i < 200 && missile->r.inuse && missile->s.eType == ET_MISSILE; ++i) {
            Vec3Copy(missile->r.currentOrigin, last);
            highest = std::fmax(highest, last[2]);
            frame();
        }
        EXPECT_FALSE(missile->r.inuse && missile->s.eType == ET_MISSILE) << "it exploded";
        EXPECT_GT(highest, 150.0f) << "it climbed";
        // Both heights together prove the path: it started at 64, passed 150 and was below 120
        // again at the end.
        EXPECT_LT(last[2], 120.0f) << "and dived";
        // The margin is wide because last was taken a frame before the impact, not at it.
        EXPECT_LT(std::hypot(last[0] - kRangeTargetX, last[1] - kRangeTargetY), 80.0f) << "onto the target";
        EXPECT_GT(LevelField("damage_amount").u.intValue, 0) << "the blast reached the player";
        const VariableValue weapon = LevelField("damage_weapon");
        // The type is asserted before the union is read, since stringValue means nothing for
        // another type.
        ASSERT_EQ(VAR_STRING, weapon.type);
        EXPECT_STREQ(kJavelin, SL_ConvertToString(weapon.u.stringValue));

        NotifyLevel("throw");
        frame();
        game_entity_t *grenade = MissileOf(sticky);
        ASSERT_NE(grenade, nullptr) << "magicgrenade threw the grenade";
        const VariableValue predicted = LevelField("predicted");
        ASSERT_EQ(VAR_VECTOR, predicted.type);
        vec3_t at;
        // Copied at once, as LevelField no longer holds a reference to the vector.
        Vec3Copy(predicted.u.vectorValue, at);
        EXPECT_NEAR(kRangeWallX - 1.5f, at[0], 0.5f) << "on the wall";
        for (int i = 0; i < 40 && grenade->s.lerp.pos.trType != TR_STATIONARY; ++i)
            frame();
        ASSERT_EQ(TR_STATIONARY, grenade->s.lerp.pos.trType) << "it stuck";
        EXPECT_LT(Vec3Distance(at, grenade->r.currentOrigin), 2.0f);
    });
}

} // namespace
