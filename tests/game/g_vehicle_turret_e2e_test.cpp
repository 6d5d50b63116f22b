// End to end on the sample map with one loopback client: the level script spawns a car with a
// turret ("tag_turret_base", "tag_barrel", "tag_flash") and a bullet gun of its own; a script
// thread gives it setturrettargetent on the player, and the turret turns toward him frame by
// frame as the snapshots show; then fireweapon shoots and "weapon_fired" reaches a waiting thread.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_turret.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/game_test_weapons.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_level_script.h"
#include "support/vehicle_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"
#include "xanim/xanim.h"

namespace {

using testclient::TestClient;

// Builds a level script in bytecode, a vehicle file and a turret model, starts a server on them
// and steps it frame by frame with one client. The script's main spawns the car during the start;
// the test launches the other three functions itself through RunThread. Their order matters: aim
// gives the car its gun before fire uses it, and watch must already be waiting when the shot
// comes, since a notify wakes only threads that wait at that moment. The shared names tie the
// parts together: kCar links the vehicle file to the spawn, kGun the registered weapon to
// setvehweapon.
constexpr char kLevelScript[] = "maps/mp/mp_room";
constexpr char kCar[] = "e2e_turret_car";
constexpr char kGun[] = "e2e_vehicle_gun_mp";
constexpr float kCarAt[3] = {-80.0f, -90.0f, 4.0f};

std::vector<VehicleTestWheel> TurretTags()
{
    // All three tags lie on the car's centre line at one height, the flash 30 ahead of the barrel,
    // so the untouched gun points straight ahead.
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_turret_base", 0.0f, 0.0f, 30.0f});
    tags.push_back({"tag_barrel", 10.0f, 0.0f, 30.0f});
    tags.push_back({"tag_flash", 40.0f, 0.0f, 30.0f});
    return tags;
}

// A car whose turret turns 360 degrees a second all the way round.
std::string CarFile()
{
    VehicleFileFields fields = VehicleFileWheeled();
    // At 360 degrees a second a 50 ms frame turns the turret 18 degrees. The spans of 180 to
    // either side keep a target beside or behind the car from being clamped.
    fields.push_back({"turretRotRate", "360"});
    fields.push_back({"turretHorizSpanLeft", "180"});
    fields.push_back({"turretHorizSpanRight", "180"});
    fields.push_back({"turretVertSpanUp", "60"});
    fields.push_back({"turretVertSpanDown", "60"});
    return VehicleFileText(fields);
}

// level.car <method>(args...) with the arguments already pushed after the call marker.
void CallOnCar(GscObjWriter &w, const char *method, int argc)
{
    // The object goes on the stack last, above the marker and the arguments. argc must equal the
    // number of arguments the caller pushed.
    VehicleLevelScript_PushCar(w);
    w.Import(GSC_IMPORT_METHOD_CALL, method, "", argc);
    // A method call leaves a result on the stack even when the script has no use for it, so it is
    // dropped here.
    w.Code().Op(OP_Pop);
}

// main(): spawns level.car.
// aim(): level.car setvehweapon(kGun); level.car setturrettargetent(self);
// fire(): level.car fireweapon();
// watch(): level.car waittill("weapon_fired"); level.fired = 1;
GameScriptFile LevelScript()
{
    GscObjWriter w(std::string(kLevelScript) + ".gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    VehicleLevelScript_SpawnCar(w, kCar, kCarAt);
    a.Op(OP_End);

    w.Export("aim");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    w.PushString(kGun);
    CallOnCar(w, "setvehweapon", 1);
    a.Op(OP_PushCallMarker);
    // Self is whichever entity the thread runs on, so aim has to be started on the player. The
    // other functions reach the car through level and do not depend on self.
    a.Op(OP_PushSelf);
    CallOnCar(w, "setturrettargetent", 1);
    a.Op(OP_End);

    w.Export("fire");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    CallOnCar(w, "fireweapon", 0);
    a.Op(OP_End);

    w.Export("watch");
    a.Op(OP_CheckParams);
    // The notify name is pushed first and the object it is awaited on second, the order
    // OP_WaitTill takes them in.
    w.PushString("weapon_fired");
    VehicleLevelScript_PushCar(w);
    a.Op(OP_WaitTill);
    // Ends the waittill's parameter list; nothing sent along with the notify is kept.
    a.Op(OP_ClearParams);
    VehicleLevelScript_SetLevelFlag(w, "fired");
    a.Op(OP_End);
    return {std::string(kLevelScript) + ".gsc", w.Build()};
}

void RunThread(game_entity_t *self, const char *function)
{
    // Freeing gives up the caller's hold on the thread, it does not end it: watch is still waiting
    // when this returns and sets its flag later.
    Scr_FreeThread(SCRIPTINSTANCE_SERVER,
                   GScr_ExecEntThread(self, Scr_GetFunctionHandle(SCRIPTINSTANCE_SERVER, kLevelScript, function,
                                                                  nullptr, true),
                                      0));
}

TEST(VehicleTurretEndToEnd, AScriptVehicleTurnsItsTurretOntoThePlayerAndFireWeaponSendsWeaponFired)
{
    InChild([] {
        // Has to come before the server start, which loads the level script and runs its main.
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        std::optional<VehicleTestModel> model;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), {{std::string("main_shared/vehicles/") + kCar, CarFile()}},
                                   [&] {
                                       // What the engine start sets up for model instances.
                                       XAnim_InitStrings();
                                       // The model can be made only after the strings above are
                                       // set up, yet must exist before main spawns the car. The
                                       // optional outside the callback lets it be built here and
                                       // live until the test body ends.
                                       model.emplace(TurretTags(), VehicleTestModel::kBoxCentre,
                                                     VehicleTestModel::kBoxHalf, true);
                                   },
                                   true);
        GameTestWeapons weapons(false);
        // Registering after the start is early enough, because main only spawns the car and the
        // gun is first named by aim.
        weapons.Register(kGun, {{"weaponType", "bullet"}, {"fireTime", "0.1"}});
        game_entity_t *car = VehicleLevelScript_FirstVehicle();
        ASSERT_NE(car, nullptr) << "spawnvehicle made the car";
        car->health = 1000;

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2393);
        testclient::GameState state;
        JoinGame(*client, &state);
        game_entity_t *player = &g_entities[0];
        // Beside the car's left flank: a quarter turn of the turret.
        const vec3_t stand = {kCarAt[0], kCarAt[1] + 120.0f, 0.0f};
        SpawnPlayer(0, stand);
        player->health = 100;
        RunThread(car, "watch");
        RunThread(player, "aim");
        // The thread runs at once inside RunThread, so the target is set before any server frame.
        ASSERT_EQ(player->s.number, car->vehicle->turretTargetEnt);

        std::vector<float> seenYaws;
        for (int i = 0; i < 10; ++i) {
            // The move carries the time the next server frame will have. Ten rounds at 18 degrees
            // a frame allow 180 degrees, well over the quarter turn needed.
            EXPECT_TRUE(client->SendMoves({svs.time + SV_FRAME_MSEC}));
            RunServerFrame();
            for (const testclient::Snapshot &snapshot : DrainSnapshots(*client)) {
                // A snapshot need not list the car, so those without it are skipped; the check
                // after the loop makes sure that some did.
                const auto found = snapshot.entityStates.find(car->s.number);
                if (found != snapshot.entityStates.end())
                    seenYaws.push_back(VEH_ShortToAngle(found->second.lerp.u.vehicle.gunYaw));
            }
        }
        // From the barrel, 10 units ahead of the car's origin.
        const float towardPlayer = std::atan2(player->r.currentOrigin[1] - car->r.currentOrigin[1],
                                              player->r.currentOrigin[0] - car->r.currentOrigin[0] - 10.0f) *
                                   180.0f / static_cast<float>(M_PI);
        // With both still where they were placed, the player is 10 behind the barrel and 120 to
        // its left: atan2(120, -10) is about 94.8 degrees.
        EXPECT_NEAR(towardPlayer, VEH_ShortToAngle(car->s.lerp.u.vehicle.gunYaw), 0.5f) << "turned onto the player";
        ASSERT_FALSE(seenYaws.empty());
        EXPECT_GT(seenYaws.back(), 60.0f) << "the snapshots show the turret turned";
        // Steps of 18 degrees pass through 18, 36 and 54, all inside the window from 5 to 60. A
        // turret that snapped to its target would show no yaw there.
        bool sawStep = false;
        for (float yaw : seenYaws)
            sawStep = sawStep || (yaw > 5.0f && yaw < 60.0f);
        EXPECT_TRUE(sawStep) << "turning at its rate, not at once";

        RunThread(car, "fire");
        EXPECT_TRUE(client->SendMoves({svs.time + SV_FRAME_MSEC}));
        RunServerFrame();
        // The shot, the notify and the woken thread all fall within the steps just run, so the
        // flag is set without a further frame.
        EXPECT_EQ(1, CombatGameScripts_LevelField("fired").u.intValue) << "\"weapon_fired\" reached the script";
        // 0.1 s becomes 100 ms, and 100 - 50 leaves 50.
        EXPECT_EQ(50, car->vehicle->turret.fireTime) << "its 100 ms fire time, one frame counted down";
    });
}

} // namespace
