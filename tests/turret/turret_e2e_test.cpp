// End to end on the server thread with the turret fixture map: the game start spawns the map's
// turrets; the level script precaches a turret weapon before its first wait, spawns a turret and
// sets a use trigger's hint string; a loopback client holds use behind the map turret and mounts it, fires it
// with attack, and on a second use is put back one unit behind where it stood.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_user_cmd.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/g_use.h"
#include "game/g_weapon_register.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/turret_test_map.h"
#include "support/turret_test_model.h"
#include "support/weapon_def_writer.h"
#include "turret/turret.h"
#include "xanim/xanim.h"

namespace {

using testclient::TestClient;

// Bit 26 of the first button word: command() stores it in buttons[0], the same word that carries
// BUTTON_ATTACK.
constexpr uint32_t kUseButton = 1u << 26;
constexpr char kHint[] = "Press use to man the gun";

// main(): precacheturret(weapon); spawnturret("misc_turret", (0, 200, 0), weapon);
// spawn("trigger_radius", (0, 200, 0), 0, 64, 64) sethintstring(hint); wait 0.05;
GameScriptFile LevelScript()
{
    // Builds the compiled script by hand. Each call is a marker, its arguments pushed last to
    // first, then the import with the argument count; the OP_Pop after it drops the result. So
    // spawnturret gets weapon, origin and class name in that order, with a count of 3.
    GscObjWriter w("maps/mp/mp_room.gsc");
    ScrAssembler &a = w.Code();
    // Leaves the vector (0, 200, 0) on the stack. Its x and z are both zero, so the push order of
    // the components makes no difference here.
    const auto pushOrigin = [&] {
        a.Op(OP_PushZero);
        a.PushInt(200);
        a.Op(OP_PushZero);
        a.Op(OP_MakeVector);
    };
    w.Export("main");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    w.PushString(kTurretMapWeapon);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "precacheturret", "", 1);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    w.PushString(kTurretMapWeapon);
    pushOrigin();
    w.PushString("misc_turret");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "spawnturret", "", 3);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    // The hint and the outer marker go down before spawn's own marker, so the entity spawn returns
    // ends up on top of the stack as the object of the method call. The count of 1 for
    // sethintstring covers the hint alone, not that object.
    w.PushString(kHint);
    a.Op(OP_PushCallMarker);
    a.PushInt(64);
    a.PushInt(64);
    a.Op(OP_PushZero);
    pushOrigin();
    w.PushString("trigger_radius");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "spawn", "", 5);
    w.Import(GSC_IMPORT_METHOD_CALL, "sethintstring", "", 1);
    a.Op(OP_Pop);
    a.PushFloat(0.05f);
    // Everything above runs before the script first waits, which is what puts the precache call
    // inside the start of the level.
    a.Op(OP_Wait);
    a.Op(OP_End);
    return {"maps/mp/mp_room.gsc", w.Build()};
}

std::string TurretWeaponFile()
{
    return WeaponDef_WeaponFile({{"weaponType", "bullet"},
                                 {"weaponClass", "turret"},
                                 {"fireTime", "0.1"},
                                 {"rightArc", "45"},
                                 {"leftArc", "45"},
                                 {"topArc", "30"},
                                 {"bottomArc", "30"}});
}

// The script's turret has the same class name as the map's but stands at y 200, so the test for y
// exactly 0 keeps it out. The class name is checked for zero before it is looked up as a string.
// Null when no slot matches.
game_entity_t *TurretWithClass(const char *classname)
{
    for (game_entity_t &slot : g_entities) {
        game_entity_t *ent = &slot;
        if (ent->r.inuse && ent->pTurretInfo && ent->classname &&
            !std::strcmp(SL_ConvertToString(ent->classname), classname) && ent->r.currentOrigin[1] == 0.0f)
            return ent;
    }
    return nullptr;
}

// One matching event in one snapshot is enough. A snapshot that doesn't carry the turret is
// skipped rather than counted as a failure, and every event slot of the entity is searched because
// the shot may share the list with other events.
bool SawTurretShot(const std::vector<testclient::Snapshot> &snapshots, int turretNum)
{
    for (const testclient::Snapshot &snapshot : snapshots) {
        const auto found = snapshot.entityStates.find(turretNum);
        if (found == snapshot.entityStates.end())
            continue;
        for (uint8_t event : found->second.events) {
            if (event == EV_FIRE_WEAPON_MOUNTED_TURRET)
                return true;
        }
    }
    return false;
}

TEST(TurretEndToEnd, AMapTurretIsMountedFiredAndLeftByALoopbackClient)
{
    // A failed ASSERT inside the lambda returns from the lambda only, so the steps below it are
    // skipped.
    InChild([] {
        // The script has to be replaced before the server starts, because its main() runs as part
        // of the map's start.
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        // Empty at first, since the model may only be built once the callback below has set up the
        // animation strings. It is declared out here so that it outlives the callback and lasts as
        // long as the server uses it.
        std::optional<TurretTestModel> model;
        StartServerWithMapAndFiles(fs, TurretTestMap_Build(true),
                                   {{std::string("main_shared/weapons/mp/") + kTurretMapWeapon, TurretWeaponFile()}},
                                   [&] {
                                       // What the engine start sets up for model instances.
                                       XAnim_InitStrings();
                                       model.emplace();
                                   },
                                   true);

        // The map's turrets came through the game start; the level script added its own.
        game_entity_t *turret = TurretWithClass("misc_turret");
        // The pointer is read all the way to the end, so a missing turret has to stop the test
        // here.
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(ET_TURRET, turret->s.eType);
        EXPECT_NE(0, turret->model);
        int turrets = 0;
        const game_entity_t *trigger = nullptr;
        for (const game_entity_t &slot : g_entities) {
            turrets += slot.r.inuse && slot.pTurretInfo ? 1 : 0;
            if (slot.r.inuse && slot.classname && !std::strcmp(SL_ConvertToString(slot.classname), "trigger_radius"))
                trigger = &slot;
        }
        EXPECT_EQ(3, turrets) << "two of the map and the script's";
        ASSERT_NE(trigger, nullptr);
        // The trigger keeps its hint as an offset from CS_HINTSTRINGS. The "none" value is ruled
        // out first, as it would make the lookup below read an unrelated string.
        ASSERT_NE(HINTSTRING_NONE, trigger->s.un1);
        char hint[128];
        SV_GetConfigstring(CS_HINTSTRINGS + trigger->s.un1, hint, sizeof(hint));
        EXPECT_NE(nullptr, std::strstr(hint, kHint)) << hint;

        const std::unique_ptr<TestClient> gunner = testclient::NewPeerClient(0x2349);
        testclient::GameState state;
        JoinGame(*gunner, &state);
        // The code below addresses the player as entity 0 and spawns client 0, so another slot
        // would break every later check.
        ASSERT_EQ(0, state.clientNum);
        // 30 units from the turret along -x, level with it in y, which is the side its gunner
        // stands on.
        const vec3_t stand = {kTurretMapTurretOrigin[0] - 30.0f, 0.0f, 0.0f};
        SpawnPlayer(0, stand);
        // The game type's spawn would give the player its health.
        g_entities[0].health = 100;
        // The time is one frame past the server's clock at the moment of the call, so a command is
        // built afresh for each frame instead of being reused.
        const auto command = [&](uint32_t buttons) {
            user_cmd_t cmd = {};
            cmd.serverTime = svs.time + SV_FRAME_MSEC;
            cmd.buttons[0] = buttons;
            return cmd;
        };
        // Past the spawn's use delay, then use held for longer than the hold time.
        for (int frame = 0; frame < 12; ++frame) {
            ASSERT_TRUE(gunner->SendCommands({command(0)}));
            RunServerFrame();
        }
        const player_state_t *ps = &g_entities[0].client->ps;
        // Taken after the idle frames and before the mount, because leaving the turret is measured
        // from this spot and not from where the gunner sits.
        const float stoodX = g_entities[0].r.currentOrigin[0];
        // Use is let go as soon as the turret is active, so the hold that mounts him doesn't run
        // on towards leaving. The limit of 8 frames turns a mount that never comes into a failed
        // check instead of an endless loop.
        for (int frame = 0; frame < 8 && !turret->active; ++frame) {
            ASSERT_TRUE(gunner->SendCommands({command(kUseButton)}));
            RunServerFrame();
        }
        ASSERT_EQ(1, turret->active) << "mounted";
        // The link is kept on both sides: the turret is active, and the player's state names the
        // turret's entity number.
        EXPECT_EQ(turret->s.number, ps->viewlocked_entNum);
        EXPECT_NE(0, ps->eFlags & EF_TURRET);
        // One frame without buttons ends the first press, so the later use counts as a new one.
        // Draining then throws away the snapshots from before the firing, and the search below
        // sees only what came with attack held.
        ASSERT_TRUE(gunner->SendCommands({command(0)}));
        RunServerFrame();
        DrainSnapshots(*gunner);

        std::vector<testclient::Snapshot> snapshots;
        for (int frame = 0; frame < 6; ++frame) {
            ASSERT_TRUE(gunner->SendCommands({command(BUTTON_ATTACK)}));
            RunServerFrame();
            // Collected after each frame, so an event that shows in only one of the six frames'
            // snapshots is still found.
            for (testclient::Snapshot &snapshot : DrainSnapshots(*gunner))
                snapshots.push_back(snapshot);
        }
        EXPECT_TRUE(SawTurretShot(snapshots, turret->s.number)) << "the shot's event reached the client";

        // Attack is released for a frame before use is pressed again, keeping the shot and the
        // dismount apart.
        ASSERT_TRUE(gunner->SendCommands({command(0)}));
        RunServerFrame();
        // A loopback datagram can reach the router a frame late: use stays held until it counts.
        for (int frame = 0; frame < 8 && turret->active; ++frame) {
            ASSERT_TRUE(gunner->SendCommands({command(kUseButton)}));
            RunServerFrame();
        }
        EXPECT_EQ(0, turret->active) << "left";
        // ps still points into the same client, so this reads the state after the dismount.
        EXPECT_EQ(ENTITYNUM_NONE, ps->viewlocked_entNum);
        // If he stood at turret x - 30, he has to come back at turret x - 31.
        EXPECT_NEAR(stoodX - 1.0f, g_entities[0].r.currentOrigin[0], 0.01f) << "one unit behind where it stood";
    });
}

} // namespace
