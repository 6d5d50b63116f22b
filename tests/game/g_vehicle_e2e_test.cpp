// End to end on the sample map with one loopback client: the level script precaches a drivable
// four-wheeled car ("vehicles/e2e_car", its model served under its name) and spawns it with
// spawnvehicle; the player presses use beside it, the car's cursor hint lets the use reach it and
// he takes the driver seat (his "vehicle_driver" reaches a script thread), drives it across the
// floor with forward commands as the snapshots show, and a second use puts him out at the
// driver's entry tag beside it. A drivable helicopter spawned the same way in the air flies
// forward and pitches its nose down under a full forward stick.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "bgame/bg_user_cmd.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_weapon_register.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_level_script.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_record.h"
#include "xanim/xanim.h"

namespace {

using testclient::TestClient;

constexpr char kLevelScript[] = "maps/mp/mp_room";
constexpr char kCar[] = "e2e_car";
constexpr char kHeli[] = "e2e_heli";
constexpr uint32_t kUseButton = 1u << 26;
// The player state's flag of a rider.
constexpr int kInVehicle = 0x4000;
constexpr float kCarAt[3] = {-80.0f, -90.0f, 4.0f};
constexpr float kHeliAt[3] = {-80.0f, -80.0f, 60.0f};

// The four wheels and, by the left flank, where the driver gets in and out.
std::vector<VehicleTestWheel> CarTags()
{
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_enter_driver", 0.0f, 48.0f, 0.0f});
    return tags;
}

// The movement tests' car with a driver seat, one passenger's and room to reach the driver's.
std::string CarFile()
{
    VehicleFileFields fields = VehicleFileWheeled();
    fields.push_back({"isDrivable", "1"});
    fields.push_back({"numberOfSeats", "2"});
    fields.push_back({"enterRadiusDriver", "100"});
    return VehicleFileText(fields);
}

// The movement tests' helicopter with a driver seat and room to reach it from the floor.
std::string HeliFile()
{
    VehicleFileFields fields = VehicleFileHelicopter();
    fields.push_back({"isDrivable", "1"});
    fields.push_back({"numberOfSeats", "1"});
    fields.push_back({"enterRadiusDriver", "120"});
    return VehicleFileText(fields);
}

// main(): precachevehicle, precachemodel; level.car = spawnvehicle(model, "car", type, at, (0, 0, 0)).
// watch(): self waittill("vehicle_driver"); level.driver_notified = 1;
GameScriptFile LevelScript(const char *type = kCar, const float (&at)[3] = kCarAt)
{
    GscObjWriter w(std::string(kLevelScript) + ".gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    VehicleLevelScript_SpawnCar(w, type, at);
    a.Op(OP_End);

    w.Export("watch");
    a.Op(OP_CheckParams);
    w.PushString("vehicle_driver");
    a.Op(OP_PushSelf);
    a.Op(OP_WaitTill);
    a.Op(OP_ClearParams);
    VehicleLevelScript_SetLevelFlag(w, "driver_notified");
    a.Op(OP_End);
    return {std::string(kLevelScript) + ".gsc", w.Build()};
}

float Distance2D(const float *a, const float *b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// The sample map's server with the definition file served and the test model made at start-up.
void StartWithVehicleFile(FilesTestFileSystem &fs, std::optional<VehicleTestModel> &model, const char *definition,
                          const std::string &file)
{
    StartServerWithMapAndFiles(fs, SampleMap_Build(), {{std::string("main_shared/vehicles/") + definition, file}},
                               [&] {
                                   // What the engine start sets up for model instances.
                                   XAnim_InitStrings();
                                   model.emplace(CarTags(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf,
                                                 true);
                               },
                               true);
}

// One server frame after the client's command (buttons, forward stick, view yaw); the
// snapshots it got are kept.
struct CommandFrames {
    TestClient &client;
    float yaw = 0.0f;
    std::vector<testclient::Snapshot> snapshots;

    void operator()(uint32_t buttons, int forward)
    {
        user_cmd_t cmd = {};
        cmd.serverTime = svs.time + SV_FRAME_MSEC;
        cmd.buttons[0] = buttons;
        cmd.forwardmove = static_cast<int8_t>(forward);
        cmd.angles[1] = static_cast<int32_t>(std::lround(yaw * 65536.0f / 360.0f)) & 0xffff;
        EXPECT_TRUE(client.SendCommands({cmd}));
        RunServerFrame();
        for (testclient::Snapshot &snapshot : DrainSnapshots(client))
            snapshots.push_back(snapshot);
    }
};

TEST(VehicleEndToEnd, APlayerEntersDrivesAndLeavesAScriptSpawnedCar)
{
    InChild([] {
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        std::optional<VehicleTestModel> model;
        StartWithVehicleFile(fs, model, kCar, CarFile());
        game_entity_t *car = VehicleLevelScript_FirstVehicle();
        ASSERT_NE(car, nullptr) << "spawnvehicle made the car";
        ASSERT_TRUE(CombatGameScripts_LevelField("car").type == VAR_POINTER);
        // The game type's script gives a spawned vehicle its health.
        car->health = 1000;

        const std::unique_ptr<TestClient> driver = testclient::NewPeerClient(0x2391);
        testclient::GameState state;
        JoinGame(*driver, &state);
        ASSERT_EQ(0, state.clientNum);
        game_entity_t *player = &g_entities[0];
        // Beside the car's left flank, facing it.
        const vec3_t stand = {kCarAt[0], kCarAt[1] + 50.0f, 0.0f};
        SpawnPlayer(0, stand);
        player->health = 100;
        Scr_FreeThread(SCRIPTINSTANCE_SERVER,
                       GScr_ExecEntThread(player, Scr_GetFunctionHandle(SCRIPTINSTANCE_SERVER, kLevelScript, "watch",
                                                                        nullptr, true),
                                          0));

        CommandFrames frame{*driver, -90.0f, {}};
        std::vector<testclient::Snapshot> &snapshots = frame.snapshots;
        // Past the spawn's use delay; the car settles on its wheels meanwhile.
        for (int i = 0; i < 12; ++i)
            frame(0, 0);
        const player_state_t *ps = &player->client->ps;
        // Beside the car he sees its hint for the driver seat.
        EXPECT_EQ(car->s.number, ps->cursorHintEntIndex);
        EXPECT_EQ(1, ps->cursorHint);
        char hint[64] = {};
        SV_GetConfigstring(CS_HINTSTRINGS + ps->cursorHintString, hint, sizeof(hint));
        EXPECT_STREQ("PLATFORM_USEVEHICLE", hint);
        for (int i = 0; i < 8 && !(ps->eFlags & kInVehicle); ++i)
            frame(kUseButton, 0);
        ASSERT_NE(0, ps->eFlags & kInVehicle) << "use beside the car put him in";
        EXPECT_EQ(0, ps->vehiclePos) << "the driver seat";
        EXPECT_EQ(player->s.number, car->vehicle->seats[0]._occupantEntNum);
        frame(0, 0);
        EXPECT_EQ(1, CombatGameScripts_LevelField("driver_notified").u.intValue) << "\"vehicle_driver\" reached the script";

        // Forward commands drive it across the floor, as the snapshots carry it.
        snapshots.clear();
        const vec3_t start = {car->r.currentOrigin[0], car->r.currentOrigin[1], car->r.currentOrigin[2]};
        for (int i = 0; i < 40 && Distance2D(car->r.currentOrigin, start) < 60.0f; ++i)
            frame(0, 127);
        EXPECT_GE(Distance2D(car->r.currentOrigin, start), 60.0f);
        float seenFarthest = 0.0f;
        for (const testclient::Snapshot &snapshot : snapshots) {
            const auto found = snapshot.entityStates.find(car->s.number);
            if (found != snapshot.entityStates.end())
                seenFarthest = std::fmax(seenFarthest, Distance2D(found->second.lerp.pos.trBase, start));
        }
        EXPECT_GE(seenFarthest, 40.0f) << "the snapshots show the car moving";
        EXPECT_GT(car->r.currentOrigin[2], -5.0f) << "on the floor";

        // Let it roll to a stop, then use again puts him out beside it.
        for (int i = 0; i < 40; ++i)
            frame(0, 0);
        frame(0, 0);
        for (int i = 0; i < 8 && (ps->eFlags & kInVehicle); ++i)
            frame(kUseButton, 0);
        EXPECT_EQ(0, ps->eFlags & kInVehicle) << "use again put him out";
        EXPECT_NE(player->s.number, car->vehicle->seats[0]._occupantEntNum);
        EXPECT_LT(Distance2D(player->r.currentOrigin, car->r.currentOrigin), 120.0f) << "beside it";
        EXPECT_GT(Distance2D(player->r.currentOrigin, car->r.currentOrigin), 10.0f) << "not inside it";
    });
}

TEST(VehicleEndToEnd, AFullForwardStickFliesADrivableHelicopterForwardAndPitchesItOverTenFrames)
{
    InChild([] {
        GameScriptTree_Override(LevelScript(kHeli, kHeliAt));
        FilesTestFileSystem fs;
        std::optional<VehicleTestModel> model;
        StartWithVehicleFile(fs, model, kHeli, HeliFile());
        game_entity_t *heli = VehicleLevelScript_FirstVehicle();
        ASSERT_NE(heli, nullptr) << "spawnvehicle made the helicopter";
        heli->health = 1000;
        const std::unique_ptr<TestClient> pilot = testclient::NewPeerClient(0x2392);
        testclient::GameState state;
        JoinGame(*pilot, &state);
        game_entity_t *player = &g_entities[0];
        const vec3_t stand = {kHeliAt[0], kHeliAt[1] + 50.0f, 0.0f};
        SpawnPlayer(0, stand);
        player->health = 100;

        CommandFrames frame{*pilot, 0.0f, {}};
        std::vector<testclient::Snapshot> &snapshots = frame.snapshots;
        for (int i = 0; i < 12; ++i)
            frame(0, 0);
        const player_state_t *ps = &player->client->ps;
        for (int i = 0; i < 8 && !(ps->eFlags & kInVehicle); ++i)
            frame(kUseButton, 0);
        ASSERT_NE(0, ps->eFlags & kInVehicle) << "use beside the helicopter put him in";
        ASSERT_EQ(player->s.number, heli->vehicle->seats[0]._occupantEntNum);
        frame(0, 0);
        const vec3_t start = {heli->r.currentOrigin[0], heli->r.currentOrigin[1], heli->r.currentOrigin[2]};
        EXPECT_NEAR(kHeliAt[2], start[2], 1.0f) << "it hovered where it was spawned";

        snapshots.clear();
        for (int i = 0; i < 10; ++i)
            frame(0, 127);
        EXPECT_GT(heli->r.currentOrigin[0] - start[0], 20.0f) << "flown forward";
        EXPECT_GT(heli->r.currentAngles[0], 1.0f) << "nose down";
        EXPECT_GT(heli->s.lerp.apos.trBase[0], 1.0f) << "in its entity state too";
        float seenFarthest = 0.0f;
        for (const testclient::Snapshot &snapshot : snapshots) {
            const auto found = snapshot.entityStates.find(heli->s.number);
            if (found == snapshot.entityStates.end())
                continue;
            seenFarthest = std::fmax(seenFarthest, found->second.lerp.pos.trBase[0] - start[0]);
        }
        EXPECT_GT(seenFarthest, 10.0f) << "the snapshots show it moving";
    });
}

} // namespace
