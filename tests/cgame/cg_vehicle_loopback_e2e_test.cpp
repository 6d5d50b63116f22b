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

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "bgame/bg_user_cmd.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_sound.h"
#include "cgame/cg_view.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "sound/snd_banks.h"
#include "sound/snd_running_fixture.h"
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
constexpr char kEngine[] = "e2e_car_engine";
constexpr uint32_t kUseButton = 1u << 26;
// The player state's flag of a rider.
constexpr int kInVehicle = 0x4000;
// The flag of a player who is not drawn (the movement's driver clearance leaves him out).
constexpr int kHidden = 0x20;
constexpr float kCarAt[3] = {-80.0f, -90.0f, 4.0f};
// The driver's seat tag on the car's model.
constexpr float kSeatAhead = 5.0f;
constexpr float kSeatUp = 30.0f;
// How far the client's newest command runs ahead of the time it draws (past the next snapshot's).
constexpr int kCommandLead = 3 * SV_FRAME_MSEC;
// Snapshots come every other server frame.
constexpr int kSnapshotMsec = 2 * SV_FRAME_MSEC;

struct Recorded {
    testclient::GameState state;
    int car = -1;
    std::vector<user_cmd_t> commands;
    std::vector<snapshot_t> snapshots;
    // Commands the server ran with its rider not yet seated where the command before left the car.
    std::vector<int> staleRiderCommands;
    // The driver was hidden once he was in.
    bool hiddenDriver = false;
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
    tags.push_back({"tag_driver", kSeatAhead, 0.0f, kSeatUp});
    return tags;
}

std::string CarFile()
{
    VehicleFileFields fields = VehicleFileWheeled();
    fields.push_back({"isDrivable", "1"});
    fields.push_back({"numberOfSeats", "2"});
    fields.push_back({"enterRadiusDriver", "100"});
    fields.push_back({"wheelRotRate", "1"});
    // One engine loop and no gears: the engine plays that alias.
    fields.push_back({"on_engsnd_name0", kEngine});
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
        // The server seats the rider at the end of a frame. A command whose packet came in after
        // the frame read its packets runs later, after that seating, and so the command after it
        // finds the rider where the car stood before it.
        const player_state_t &state = player->client->ps;
        const bool ran = state.commandTime >= cmd.serverTime;
        const bool seated = std::fabs(state.origin[0] - state.vehicleState.origin[0] - kSeatAhead) < 1e-3f &&
                            std::fabs(state.origin[2] - state.vehicleState.origin[2] - kSeatUp) < 1e-3f;
        if ((state.eFlags & kInVehicle) && (!ran || !seated))
            out->staleRiderCommands.push_back(cmd.serverTime + SV_FRAME_MSEC);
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
    out->hiddenDriver = hideDriver;
    if (hideDriver) {
        player->client->ps.eFlags |= kHidden;
        player->s.lerp.eFlags |= kHidden;
    }
    frame(0, 0);
    for (int i = 0; i < 24; ++i)
        frame(0, 127);
}

// The server's car along x at that command time, between the snapshots that carry it.
float ServerCarX(const Recorded &recorded, int time)
{
    float lastX = kCarAt[0];
    int lastTime = 0;
    for (const snapshot_t &snapshot : recorded.snapshots) {
        for (int i = 0; i < snapshot.numEntities; ++i) {
            if (snapshot.entities[i].number != recorded.car)
                continue;
            // The driven car stands where the driver's last command run left it.
            const float x = snapshot.entities[i].lerp.pos.trBase[0];
            const int at = snapshot.ps.commandTime;
            if (at >= time) {
                if (at == lastTime || lastTime == 0)
                    return x;
                const float f = static_cast<float>(time - lastTime) / static_cast<float>(at - lastTime);
                return lastX + (x - lastX) * f;
            }
            lastX = x;
            lastTime = at;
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
    // The server ran one of the step's commands with its rider left behind (a packet came late).
    bool serverBatched;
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
        bool batched = false;
        for (const int stale : recorded.staleRiderCommands)
            batched = batched || (stale > from.ps.commandTime && stale <= to.ps.commandTime);
        // The client predicts from the older snapshot's flags: a step from the snapshot of the
        // frame he got in, sent before he was hidden, runs his clearance where the server no
        // longer did (which frame that is depends on which frame the use took).
        const bool riderAsServer = !recorded.hiddenDriver || (from.ps.eFlags & kHidden);
        if ((from.ps.eFlags & kInVehicle) && riderAsServer && ps.commandTime == to.ps.commandTime)
            out.push_back({ps.commandTime, ps.vehicleState, to.ps.vehicleState, {ps.origin[0], ps.origin[1], ps.origin[2]},
                           {to.ps.origin[0], to.ps.origin[1], to.ps.origin[2]}, batched});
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
    // For a step in which the server ran a command with its rider left behind.
    float batchedOrigin;
    float batchedVelocity;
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
        SoundRunningScope sound;
        sound.AddBank({{kEngine, {{"e2e_car_engine.wav", SND_STORAGE_LOADED}}}});

        // Frame by frame the car stands where the server's was between the drawn time and the
        // client's newest command (the prediction places the driven car), and its wheels turn.
        CG_ClearLastPredicted(0);
        CgSnapshotFeed feed;
        for (const snapshot_t &snapshot : recorded.snapshots)
            feed.Add(snapshot.serverTime) = snapshot;
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        const int self = recorded.state.clientNum;
        int framesInCar = 0;
        bool wasInCar = false;
        int turning = 0;
        int lastSpin = 0;
        float lastX = 0.0f;
        // While the client has a command newer than the next snapshot (the recording's end has
        // none) and the server's car at that command is known.
        const int lastTime = recorded.snapshots.back().ps.commandTime - kCommandLead;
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
            // From the second frame in the car on, the car is placed after the prediction (on
            // the first its number is not yet the predicted vehicle's, so it stands where the
            // snapshots put it).
            const bool inCar = cgameGlob->predictedPlayerState.eFlags & kInVehicle;
            const bool placedAfterPrediction = inCar && wasInCar;
            wasInCar = inCar;
            if (!placedAfterPrediction)
                continue;
            ++framesInCar;
            // The driver sits at his seat's tag on the car as it is drawn.
            vec3_t seat;
            ASSERT_TRUE(CG_IsPlayerInVehicle(0, self)) << time;
            ASSERT_TRUE(CG_GetPlayerVehicleSeatTagForEnt(0, self, seat, nullptr));
            // The car's model is posed where the car is drawn this frame (its seat 5 ahead of and
            // 30 above its origin), not where it stood before the prediction moved it.
            vec3_t carAxis[3];
            AnglesToAxis(car->pose.angles, carAxis);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(CG_GetEntity(0, self)->pose.origin[i], seat[i], 1e-3f) << time << " " << i;
                const float posed = car->pose.origin[i] + carAxis[0][i] * kSeatAhead + carAxis[2][i] * kSeatUp;
                EXPECT_NEAR(seat[i], posed, 1e-3f) << time << " " << i;
            }
            // The driver camera takes the car's turn from "tag_body" and puts the eye at the
            // player tag, the view height above it.
            EXPECT_EQ(cgameGlob->cameraData.cameraType, CG_CAMERA_VEHICLE_DRIVER) << time;
            vec3_t body[3], bodyOrigin, eye[3], eyeOrigin;
            GetTagMatrix(recorded.car, bodyOrigin, 0, SL_FindString("tag_body"), body);
            GetTagMatrix(recorded.car, eyeOrigin, 0, SL_FindString("tag_player"), eye);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    EXPECT_EQ(cgameGlob->cameraData.vehicleCameraPrevAxis[i][j], body[j][i]) << time;
                const float height = cgameGlob->predictedPlayerState.viewHeightCurrent;
                EXPECT_NEAR(cgameGlob->refdef.vieworg[i], eyeOrigin[i] + eye[2][i] * height, 1e-3f) << time << " " << i;
            }
        }
        EXPECT_GE(framesInCar, 20);
        // The car's engine loop plays on it every frame it is drawn, from its first.
        const uint32_t engine = SND_GetAliasId(kEngine);
        int engineFrames = 0;
        for (const SndPlayCommand &loop : sound.QueuedPlays())
            engineFrames += loop.bundle && CG_SoundEntIndex(loop.entHandle) == recorded.car && loop.aliasId == engine;
        EXPECT_GE(engineFrames, framesInCar) << "the engine alias on the car";
        EXPECT_GT(lastX, kCarAt[0] + 30.0f);
        EXPECT_GE(turning, 5) << "the wheels turn with the car's speed";

        // The client's prediction of the driver runs the car's movement from his commands: the car
        // it predicts for each snapshot's command time stands and moves as the server's did (the
        // client knows the car's model and its rider from the snapshots drawn above).
        const std::vector<PredictedDrive> drive = PredictTheDrive(recorded);
        ASSERT_GE(drive.size(), 8u);
        int batched = 0;
        for (const PredictedDrive &step : drive) {
            SCOPED_TRACE(step.commandTime);
            EXPECT_EQ(step.predicted.entity, recorded.car);
            batched += step.serverBatched;
            const float origin = step.serverBatched ? margins.batchedOrigin : margins.origin;
            const float velocity = step.serverBatched ? margins.batchedVelocity : margins.velocity;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(step.predicted.origin[i], step.server.origin[i], origin) << i;
                EXPECT_NEAR(step.predicted.velocity[i], step.server.velocity[i], velocity) << i;
                EXPECT_NEAR(step.predictedRider[i], step.serverRider[i], origin) << i;
            }
        }
        // How many steps a late packet touches depends on the machine's load (on a busy machine
        // nearly all of them); each step above is held to the margin its own case allows.
        ::testing::Test::RecordProperty("serverBatchedSteps", batched);
        EXPECT_GT(drive.back().server.origin[0] - drive.front().server.origin[0], 30.0f) << "the car drove forward";
        harness.Shutdown();
    });
}

} // namespace

// The seated driver: his clearance runs on both sides, against the seat where the car stands at
// each command, so the client's car is the server's, exactly.
// When a late packet makes the server run a command after the frame seated its rider, the next
// command finds the rider where the car stood before, while the client seats him after each: that
// step may differ by a little (seen up to 0.08 units and 1.6 units a second).
TEST(CgVehicleLoopbackEndToEnd, TheDrivenCarIsPredictedFromTheCommandsAndPlacedWithItsWheelsTurning)
{
    DriveAndPredict(false, {.origin = 0.0f, .velocity = 0.0f, .ahead = 0.5f, .batchedOrigin = 0.25f,
                            .batchedVelocity = 2.5f});
}

// Without the driver clearance the client's movement is the server's: the same definition, wheels,
// ground, frame time and steps per command give the same car at every snapshot.
TEST(CgVehicleLoopbackEndToEnd, AHiddenDriversCarIsPredictedExactlyAsTheServerMovedIt)
{
    DriveAndPredict(true, {.origin = 0.0f, .velocity = 0.0f, .ahead = 0.5f, .batchedOrigin = 0.0f,
                           .batchedVelocity = 0.0f});
}
