// End to end over the loopback road: on the sample map the level script spawns a drivable car; a
// peer client of the in-process server stands beside it, uses it and drives it forward, recording
// the commands it sends and the snapshots it gets. Played to the client game with those commands,
// the client's prediction of the driver moves the car where the server's movement did, and frame
// by frame the car moves on without a jump, its wheels turning.
//
// Both sides run the same vehicle movement from the same commands. The movement's driver clearance
// reads the driver's own origin: the server's rider follows his seat after every frame, and the
// client's replay seats him on the car as each command left it, so the two sides agree exactly,
// for a seated driver as for a hidden one (who has no clearance).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "bgame/bg_user_cmd.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_view.h"
#include "clientscript/scr_opcodes.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_command_ring.h"
#include "support/cg_harness.h"
#include "support/cg_peer_snapshot.h"
#include "support/cg_snapshot_feed.h"
#include "support/child_process.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_level_script.h"
#include "support/vehicle_test_model.h"
#include "xanim/xanim.h"

namespace {

constexpr char kLevelScript[] = "maps/mp/mp_room";
constexpr char kCar[] = "e2e_car";
constexpr uint32_t kUseButton = 1u << 26;
// The player state's flag of a rider.
constexpr int kInVehicle = 0x4000;
// The flag of a player who is not drawn (the movement's driver clearance leaves him out).
constexpr int kHidden = 0x20;
constexpr float kCarAt[3] = {-80.0f, -90.0f, 4.0f};
// How far the client's newest command runs ahead of the time it draws (past the next snapshot's).
constexpr int kCommandLead = 3 * SV_FRAME_MSEC;
// Snapshots come every other server frame.
constexpr int kSnapshotMsec = 2 * SV_FRAME_MSEC;

struct Recorded {
    testclient::GameState state;
    int car = -1;
    std::vector<user_cmd_t> commands;
    std::vector<snapshot_t> snapshots;
};

// main(): precachevehicle, precachemodel; level.car = spawnvehicle(model, "car", type, at, (0, 0, 0)).
GameScriptFile LevelScript()
{
    GscObjWriter w(std::string(kLevelScript) + ".gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    VehicleLevelScript_SpawnCar(w, kCar, kCarAt);
    a.Op(OP_End);
    return {std::string(kLevelScript) + ".gsc", w.Build()};
}

std::vector<VehicleTestWheel> CarTags()
{
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_enter_driver", 0.0f, 48.0f, 0.0f});
    tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
    tags.push_back({"tag_player", 0.0f, 0.0f, 30.0f});
    tags.push_back({"tag_driver", 5.0f, 0.0f, 30.0f});
    return tags;
}

std::string CarFile()
{
    VehicleFileFields fields = VehicleFileWheeled();
    fields.push_back({"isDrivable", "1"});
    fields.push_back({"numberOfSeats", "2"});
    fields.push_back({"enterRadiusDriver", "100"});
    fields.push_back({"wheelRotRate", "1"});
    return VehicleFileText(fields);
}

// Beside the car's left flank, facing it: idle frames past the spawn's use delay, use until he is
// in, then full forward (hidden from then on when asked).
void Record(Recorded *out, bool hideDriver)
{
    game_entity_t *car = VehicleLevelScript_FirstVehicle();
    ASSERT_NE(car, nullptr) << "spawnvehicle made the car";
    car->health = 1000;
    out->car = car->s.number;
    const std::unique_ptr<testclient::TestClient> driver = testclient::NewPeerClient(0x2392);
    JoinGame(*driver, &out->state);
    game_entity_t *player = &g_entities[out->state.clientNum];
    const vec3_t stand = {kCarAt[0], kCarAt[1] + 50.0f, 0.0f};
    SpawnPlayer(out->state.clientNum, stand);
    player->health = 100;
    DrainSnapshots(*driver);
    const auto frame = [&](uint32_t buttons, int forward) {
        user_cmd_t cmd = PeerCommand(buttons);
        cmd.forwardmove = static_cast<int8_t>(forward);
        cmd.angles[1] = PeerCommandAngle(-90.0f);
        out->commands.push_back(cmd);
        EXPECT_TRUE(driver->SendCommands({cmd}));
        RunServerFrame();
        for (const testclient::Snapshot &snapshot : DrainSnapshots(*driver)) {
            if (!snapshot.hasSnapshot)
                continue;
            out->snapshots.emplace_back();
            CgPeerSnapshot_Convert(snapshot, out->snapshots.back());
            CgPeerSnapshot_AddServerClients(out->snapshots.back());
        }
    };
    for (int i = 0; i < 12; ++i)
        frame(0, 0);
    const player_state_t *ps = &player->client->ps;
    for (int i = 0; i < 8 && !(ps->eFlags & kInVehicle); ++i)
        frame(kUseButton, 0);
    ASSERT_NE(0, ps->eFlags & kInVehicle) << "use beside the car put him in";
    if (hideDriver) {
        player->client->ps.eFlags |= kHidden;
        player->s.lerp.eFlags |= kHidden;
    }
    frame(0, 0);
    for (int i = 0; i < 24; ++i)
        frame(0, 127);
}

// The server's car along x at that time, between the snapshots that carry it.
float ServerCarX(const Recorded &recorded, int time)
{
    float lastX = kCarAt[0];
    int lastTime = 0;
    for (const snapshot_t &snapshot : recorded.snapshots) {
        for (int i = 0; i < snapshot.numEntities; ++i) {
            if (snapshot.entities[i].number != recorded.car)
                continue;
            const float x = snapshot.entities[i].lerp.pos.trBase[0];
            if (snapshot.serverTime >= time) {
                if (snapshot.serverTime == lastTime || lastTime == 0)
                    return x;
                const float f = static_cast<float>(time - lastTime) / static_cast<float>(snapshot.serverTime - lastTime);
                return lastX + (x - lastX) * f;
            }
            lastX = x;
            lastTime = snapshot.serverTime;
        }
    }
    return lastX;
}

// The state the client predicts for each snapshot from the one before and the commands between:
// the driven car's state against the server's.
struct PredictedDrive {
    int commandTime;
    PlayerVehicleState predicted;
    PlayerVehicleState server;
    // The driver's own origin: at his seat on the car.
    vec3_t predictedRider;
    vec3_t serverRider;
};

std::vector<PredictedDrive> PredictTheDrive(const Recorded &recorded)
{
    std::vector<PredictedDrive> out;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    snapshot_t from{};
    snapshot_t next{};
    cgameGlob->snap = &from;
    cgameGlob->nextSnap = &next;
    for (size_t i = 1; i < recorded.snapshots.size(); ++i) {
        const snapshot_t &to = recorded.snapshots[i];
        from = recorded.snapshots[i - 1];
        next = from;
        cgameGlob->time = to.serverTime;
        cgameGlob->oldTime = from.serverTime;
        CgCommandRing_Fill(recorded.commands, to.ps.commandTime);
        CG_UpdatePredictedPlayer(0);
        const player_state_t &ps = cgameGlob->predictedPlayerState;
        if ((from.ps.eFlags & kInVehicle) && ps.commandTime == to.ps.commandTime)
            out.push_back({ps.commandTime, ps.vehicleState, to.ps.vehicleState, {ps.origin[0], ps.origin[1], ps.origin[2]},
                           {to.ps.origin[0], to.ps.origin[1], to.ps.origin[2]}});
        CG_SaveLastPredicted(0);
    }
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
    return out;
}

// How closely the client's car follows the server's: its predicted position and velocity at each
// snapshot, and how far the drawn car may run past the server's at the newest command.
struct DriveMargins {
    float origin;
    float velocity;
    float ahead;
};

void DriveAndPredict(bool hideDriver, DriveMargins margins)
{
    InChild([&] {
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        std::optional<VehicleTestModel> model;
        std::vector<std::pair<std::string, std::string>> files = CgHarness_Files();
        files.emplace_back(std::string("main_shared/vehicles/") + kCar, CarFile());
        StartServerWithMapAndFiles(fs, SampleMap_Build(), files, [&] {
            // What the engine start sets up for model instances.
            XAnim_InitStrings();
            model.emplace(CarTags(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
        }, true);
        Recorded recorded;
        Record(&recorded, hideDriver);
        ASSERT_GE(recorded.snapshots.size(), 20u);

        CgHarness harness({.attachToServer = true});
        harness.SetConfigStrings(recorded.state.configStrings);
        harness.Init(recorded.state.clientNum);

        // Frame by frame the car stands where the server's was between the drawn time and the
        // client's newest command (the prediction places the driven car), and its wheels turn.
        CG_ClearLastPredicted(0);
        CgSnapshotFeed feed;
        for (const snapshot_t &snapshot : recorded.snapshots)
            feed.Add(snapshot.serverTime) = snapshot;
        int turning = 0;
        int lastSpin = 0;
        float lastX = 0.0f;
        // While the client has a command newer than the next snapshot (the recording's end has none).
        const int lastTime = recorded.commands.back().serverTime - kCommandLead;
        for (int time = recorded.snapshots.front().serverTime; time <= lastTime; time += SV_FRAME_MSEC) {
            CgCommandRing_Fill(recorded.commands, time + kCommandLead);
            CG_DrawActiveFrame(0, time, 0, 0, 0, 1);
            const centity_t *car = CG_GetEntity(0, recorded.car);
            ASSERT_TRUE(car->flags & CENT_FLAG_NEXT_VALID);
            // Between the server's car a snapshot before the drawn time and at the newest command,
            // with room for the prediction's error.
            EXPECT_GE(car->pose.origin[0], ServerCarX(recorded, time - kSnapshotMsec) - 1.0f) << time;
            EXPECT_LE(car->pose.origin[0], ServerCarX(recorded, time + kCommandLead) + margins.ahead) << time;
            EXPECT_NEAR(car->pose.origin[1], kCarAt[1], 0.5f) << time;
            lastX = car->pose.origin[0];
            turning += car->pose.u.vehicle.wheelSpin != lastSpin;
            lastSpin = car->pose.u.vehicle.wheelSpin;
        }
        EXPECT_GT(lastX, kCarAt[0] + 30.0f);
        EXPECT_GE(turning, 5) << "the wheels turn with the car's speed";

        // The client's prediction of the driver runs the car's movement from his commands: the car
        // it predicts for each snapshot's command time stands and moves as the server's did (the
        // client knows the car's model and its rider from the snapshots drawn above).
        const std::vector<PredictedDrive> drive = PredictTheDrive(recorded);
        ASSERT_GE(drive.size(), 8u);
        for (const PredictedDrive &step : drive) {
            SCOPED_TRACE(step.commandTime);
            EXPECT_EQ(step.predicted.entity, recorded.car);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(step.predicted.origin[i], step.server.origin[i], margins.origin) << i;
                EXPECT_NEAR(step.predicted.velocity[i], step.server.velocity[i], margins.velocity) << i;
                EXPECT_NEAR(step.predictedRider[i], step.serverRider[i], margins.origin) << i;
            }
        }
        EXPECT_GT(drive.back().server.origin[0] - drive.front().server.origin[0], 30.0f) << "the car drove forward";
        harness.Shutdown();
    });
}

} // namespace

// The seated driver: his clearance runs on both sides, against the seat where the car stands at
// each command, so the client's car is the server's, exactly.
TEST(CgVehicleLoopbackEndToEnd, TheDrivenCarIsPredictedFromTheCommandsAndPlacedWithItsWheelsTurning)
{
    DriveAndPredict(false, {.origin = 0.0f, .velocity = 0.0f, .ahead = 0.5f});
}

// Without the driver clearance the client's movement is the server's: the same definition, wheels,
// ground, frame time and steps per command give the same car at every snapshot.
TEST(CgVehicleLoopbackEndToEnd, AHiddenDriversCarIsPredictedExactlyAsTheServerMovedIt)
{
    DriveAndPredict(true, {.origin = 0.0f, .velocity = 0.0f, .ahead = 0.5f});
}
