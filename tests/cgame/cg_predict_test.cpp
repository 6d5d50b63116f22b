// Local player prediction on the local-client harness: the replay's error check and decay, the
// command window, and the interpolation used when prediction is off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_slidemove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_vehicle_move.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_main.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_predict_vehicle.h"
#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cg_harness.h"
#include "support/cl_debug_capture.h"
#include "support/phys_memory_scope.h"
#include "support/print_mark.h"
#include "support/vehicle_file_writer.h"

namespace {

constexpr int kSnapTime = 1000;

class CgPredictTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.Init(0);
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_NE(cgameGlob, nullptr);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        for (snapshot_t *snapshot : {cgameGlob->snap, cgameGlob->nextSnap}) {
            snapshot->ps.clientNum = 0;
            snapshot->ps.groundEntityNum = 1023;
            snapshot->ps.origin[2] = 100.0f;
        }
        cgameGlob->snap->serverTime = kSnapTime - 50;
        cgameGlob->nextSnap->serverTime = kSnapTime;
        cgameGlob->nextSnap->ps.commandTime = kSnapTime;
        cgameGlob->time = kSnapTime + 40;
        cgameGlob->oldTime = kSnapTime + 24;
        // Commands every 16 ms up to the client time.
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        ASSERT_NE(cl, nullptr);
        cl->cmdNumber = 200;
        for (int i = 0; i < CLIENT_CMD_BACKUP; ++i) {
            const int number = cl->cmdNumber - i;
            cl->cmds[number & (CLIENT_CMD_BACKUP - 1)] = user_cmd_t{};
            cl->cmds[number & (CLIENT_CMD_BACKUP - 1)].serverTime = kSnapTime + 40 - 16 * i;
        }
        SetDvar("cg_showmiss", "1");
        SetDvar("cg_errorDecay", "100");
        // The box sweep through the client game's side, as the movement tests run it.
        SetDvar("phys_player_collision_mode", "0");
        bgs = &cgameGlob->bgs;
    }
    void TearDown() override
    {
        bgs = nullptr;
        SetDvar("cg_showmiss", "0");
        SetDvar("cg_errorDecay", "0");
        if (const dvar_t *mode = Dvar_FindByName("phys_player_collision_mode"))
            Dvar_Reset(mode, DVAR_SOURCE_INTERNAL);
        if (cgameGlob)
            cgameGlob->snap = cgameGlob->nextSnap = nullptr;
        harness.Shutdown();
    }
    static void SetDvar(const char *name, const char *value)
    {
        Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_INTERNAL, 0);
    }
    // The last prediction ended at the snapshot, off by the offset on x.
    void LastPredictedOff(float dx)
    {
        cgameGlob->lastPredicted.commandTime = kSnapTime;
        for (int i = 0; i < 3; ++i)
            cgameGlob->lastPredicted.origin[i] = cgameGlob->nextSnap->ps.origin[i];
        cgameGlob->lastPredicted.origin[0] += dx;
    }
    std::string Predict()
    {
        PrintMark_Set();
        CG_PredictPlayerState(0);
        return PrintMark_TextSince();
    }
    // Registers the weapon and lets the active client interpolate between its snapshots, which
    // hold it; the weapon's index.
    int InterpolateHolding(WeaponVariantDef *variant)
    {
        const int index = BG_GetNumWeapons();
        EXPECT_EQ(index, BG_RegisterWeaponVariantDef(variant));
        LocalClientState *state = CL_GetLocalClientState(0);
        savedConnectionState = state->connectionState;
        state->connectionState = CA_ACTIVE;
        SetDvar("cg_nopredict", "1");
        for (snapshot_t *snapshot : {cgameGlob->snap, cgameGlob->nextSnap})
            snapshot->ps.weapon = BG_MakeWeapon(index);
        return index;
    }
    void EndInterpolation(int index)
    {
        for (snapshot_t *snapshot : {cgameGlob->snap, cgameGlob->nextSnap})
            snapshot->ps.weapon = Weapon{};
        CL_GetLocalClientState(0)->connectionState = savedConnectionState;
        SetDvar("cg_nopredict", "0");
        bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = index - 1;
    }

    // The movement's collision queries take physics slots.
    PhysMemoryScope physMemory;
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    int32_t savedConnectionState = 0;
};

TEST_F(CgPredictTest, AReplayWithinATenthOfTheLastPredictionKeepsTheError)
{
    cgameGlob->predictedError[0] = 1.0f;
    cgameGlob->predictedError[1] = 2.0f;
    cgameGlob->predictedErrorTime = 7;
    LastPredictedOff(0.05f);
    const std::string text = Predict();
    EXPECT_EQ(cgameGlob->predictedError[0], 1.0f);
    EXPECT_EQ(cgameGlob->predictedError[1], 2.0f);
    EXPECT_EQ(cgameGlob->predictedErrorTime, 7);
    // The origins differ, though within the tolerance.
    EXPECT_NE(text.find("prediction error\n"), std::string::npos);
    EXPECT_EQ(text.find("Prediction miss"), std::string::npos);
    // The replay ran the commands past the snapshot.
    EXPECT_EQ(cgameGlob->predictedPlayerState.commandTime, kSnapTime + 40);
}

// A map restart starts the movement of the new round without the old round's context.
TEST_F(CgPredictTest, AMapRestartFreesThePredictionsCollisionContext)
{
    Predict();
    ASSERT_GE(GjkCollision_GetContextCount(0), 1);
    CG_MapRestart(0, true);
    EXPECT_EQ(0, GjkCollision_GetContextCount(0));
}

// The replay's collision context lives for the client game's session.
TEST_F(CgPredictTest, TheClientGamesShutdownFreesThePredictionsCollisionContext)
{
    Predict();
    EXPECT_GE(GjkCollision_GetContextCount(0), 1);
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
    harness.Shutdown();
    cgameGlob = nullptr;
    EXPECT_EQ(0, GjkCollision_GetContextCount(0));
}

TEST_F(CgPredictTest, AMissScalesTheOlderErrorByWhatIsLeftOfTheDecay)
{
    struct Case {
        const char *decay;
        float sinceLastMiss;
        float expectedX;
    };
    // 25 ms into a 100 ms decay three quarters of the old 4 are left; at 0 the old error goes.
    const Case cases[] = {{"100", 25.0f, 4.0f * 0.75f + 2.0f}, {"100", 150.0f, 2.0f}, {"0", 25.0f, 2.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decay);
        SetDvar("cg_errorDecay", c.decay);
        cgameGlob->lastPredictedSnapTime = -1;
        cgameGlob->predictedError[0] = 4.0f;
        cgameGlob->predictedErrorTime = cgameGlob->time - static_cast<int>(c.sinceLastMiss);
        LastPredictedOff(2.0f);
        const std::string text = Predict();
        EXPECT_FLOAT_EQ(cgameGlob->predictedError[0], c.expectedX);
        EXPECT_EQ(cgameGlob->predictedErrorTime, cgameGlob->oldTime);
        EXPECT_NE(text.find("Prediction miss: 2.000000\n"), std::string::npos);
    }
}

TEST_F(CgPredictTest, BeforeAnyPredictionASnapshotAtCommandTimeZeroIsNoMiss)
{
    // A first snapshot whose player has not moved yet, with nothing predicted before it.
    cgameGlob->nextSnap->ps.commandTime = 0;
    cgameGlob->lastPredicted = cg_last_predicted_t{};
    const std::string text = Predict();
    EXPECT_EQ(text.find("Prediction miss"), std::string::npos) << text;
    EXPECT_EQ(cgameGlob->predictedError[0], 0.0f);
    EXPECT_EQ(cgameGlob->predictedError[2], 0.0f);
}

TEST_F(CgPredictTest, AWindowWithoutTheCommandsSinceTheSnapshotSkipsTheFrame)
{
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    const int oldest = (cl->cmdNumber - 127) & (CLIENT_CMD_BACKUP - 1);
    cl->cmds[oldest].serverTime = kSnapTime + 1;
    cgameGlob->predictedPlayerState.commandTime = 5;
    EXPECT_EQ(Predict(), "exceeded MAX_PACKET_BACKUP on commands\n");
    EXPECT_EQ(cgameGlob->predictedPlayerState.commandTime, 5);
    SetDvar("cg_showmiss", "0");
    EXPECT_EQ(Predict(), "");
}

TEST_F(CgPredictTest, InterpolationRunsTheBobCycleForwardThroughTheWrap)
{
    SetDvar("cg_nopredict", "1");
    cgameGlob->snap->ps.bobCycle = 250;
    cgameGlob->nextSnap->ps.bobCycle = 4;
    cgameGlob->snap->ps.origin[0] = 0.0f;
    cgameGlob->nextSnap->ps.origin[0] = 10.0f;
    cgameGlob->frameInterpolation = 0.5f;
    Predict();
    EXPECT_EQ(cgameGlob->predictedPlayerState.bobCycle, 255);
    EXPECT_FLOAT_EQ(cgameGlob->predictedPlayerState.origin[0], 5.0f);
    cgameGlob->frameInterpolation = 0.75f;
    Predict();
    EXPECT_EQ(cgameGlob->predictedPlayerState.bobCycle & 255, 1);
    SetDvar("cg_nopredict", "0");
}

TEST_F(CgPredictTest, InterpolatedViewAnglesTakeTheShorterWay)
{
    cgameGlob->demoType = 1;
    cgameGlob->snap->ps.viewangles[1] = 350.0f;
    cgameGlob->nextSnap->ps.viewangles[1] = 10.0f;
    cgameGlob->frameInterpolation = 0.25f;
    Predict();
    EXPECT_FLOAT_EQ(cgameGlob->predictedPlayerState.viewangles[1], 355.0f);
    cgameGlob->demoType = 0;
}

// The vehicle movement of a predicted driver asks the client's row which vehicle it drives,
// where its wheels are and which physics record it has: the driven client entity's answers.
TEST_F(CgPredictTest, TheClientVehicleRowAnswersForTheDrivenEntity)
{
    VehicleDef def{};
    VehicleDef other{};
    BG_AddVehicleDef(&def);
    const int otherIndex = BG_AddVehicleDef(&other);
    centity_t *vehicle = CG_GetEntity(0, 300);
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(otherIndex);
    int marker = 0;
    vehicle->nitrousVeh = reinterpret_cast<NitrousVehicle *>(&marker);
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    const bgVehicleHandler_t &row = bgVehicleHanders[PMOVE_HANDLER_CLIENT];
    player_state_t ps{};
    ps.vehicleState.entity = 300;
    EXPECT_EQ(row.vehicle(0, &ps), &other);
    EXPECT_EQ(row.physics(0, &ps), &marker);
    // No model instance: no wheel position and no collision map.
    vehicle_move_t move{};
    move.entityNum = 300;
    vec3_t pos = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(row.wheel(0, &move, 0, pos));
    EXPECT_EQ(row.collisionMap(0, 300), nullptr);
    // Numbers from the snapshot that name no client entity, and wheels past the six.
    for (int number : {-1, 1024, 100000}) {
        ps.vehicleState.entity = number;
        move.entityNum = number;
        EXPECT_EQ(row.vehicle(0, &ps), nullptr) << number;
        EXPECT_EQ(row.physics(0, &ps), nullptr) << number;
        EXPECT_FALSE(row.wheel(0, &move, 0, pos)) << number;
        EXPECT_EQ(row.collisionMap(0, number), nullptr) << number;
    }
    move.entityNum = 300;
    EXPECT_FALSE(row.wheel(0, &move, -1, pos));
    EXPECT_FALSE(row.wheel(0, &move, 6, pos));
    // A vehicle that left the snapshot has no physics record to predict with.
    ps.vehicleState.entity = 300;
    vehicle->flags &= ~CENT_FLAG_NEXT_VALID;
    EXPECT_EQ(row.physics(0, &ps), nullptr);
    vehicle->nitrousVeh = nullptr;
    // Shutdown gives the row back; the next start installs it again.
    CG_ShutdownVehicleMoveHandlers();
    EXPECT_EQ(row.vehicle(0, &ps), nullptr);
    CG_InitVehicleMoveHandlers();
    EXPECT_EQ(row.vehicle(0, &ps), &other);
    BG_ClearVehicleDefs();
}

// The driven vehicle entity takes the predicted vehicle state when the state is predicted, the
// player is not following another and the vehicle is in the snapshot; else it is left alone.
TEST_F(CgPredictTest, ThePredictedVehicleStateMovesTheDrivenEntity)
{
    struct Case {
        int flags;
        int otherFlags;
        bool nextValid;
        bool moved;
    };
    const Case cases[] = {
        {4, 0, true, true},
        {0, 0, true, false},
        {4, 2, true, false},
        {4, 0, false, false},
    };
    SetDvar("cg_nopredict", "1");
    cgameGlob->frameInterpolation = 0.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags * 100 + c.otherFlags * 10 + c.nextValid);
        for (snapshot_t *snapshot : {cgameGlob->snap, cgameGlob->nextSnap}) {
            PlayerVehicleState &state = snapshot->ps.vehicleState;
            state = PlayerVehicleState{};
            state.entity = 300;
            state.flags = c.flags;
            state.origin[0] = 10.0f, state.origin[1] = 20.0f, state.origin[2] = 30.0f;
            state.velocity[0] = 1.0f, state.velocity[1] = 2.0f, state.velocity[2] = 3.0f;
            state.angles[1] = 90.0f;
            snapshot->ps.otherFlags = c.otherFlags;
        }
        centity_t *vehicle = CG_GetEntity(0, 300);
        vehicle->nextState = entity_state_t{};
        vehicle->prevState = LerpEntityState{};
        vehicle->nextState.eType = ET_VEHICLE;
        vehicle->pose.origin[0] = 10.0f, vehicle->pose.origin[1] = 20.0f, vehicle->pose.origin[2] = 30.0f;
        vehicle->pose.eType = 0;
        if (c.nextValid)
            vehicle->flags |= CENT_FLAG_NEXT_VALID;
        else
            vehicle->flags &= ~CENT_FLAG_NEXT_VALID;
        CG_UpdatePredictedPlayer(0);
        const trajectory_t &pos = vehicle->nextState.lerp.pos;
        if (!c.moved) {
            EXPECT_EQ(pos.trBase[0], 0.0f);
            EXPECT_EQ(vehicle->pose.eType, 0);
            continue;
        }
        EXPECT_EQ(pos.trType, TR_INTERPOLATE);
        EXPECT_EQ(pos.trBase[0], 10.0f);
        EXPECT_EQ(pos.trBase[2], 30.0f);
        EXPECT_EQ(pos.trDelta[1], 2.0f);
        EXPECT_EQ(vehicle->nextState.lerp.apos.trBase[1], 90.0f);
        EXPECT_EQ(vehicle->nextState.un2.vehicleState.flags, 4);
        EXPECT_EQ(vehicle->prevState.pos.trBase[1], 20.0f);
        EXPECT_EQ(vehicle->pose.eType, ET_VEHICLE);
    }
    CG_GetEntity(0, 300)->flags &= ~CENT_FLAG_NEXT_VALID;
    SetDvar("cg_nopredict", "0");
}

// What was just predicted goes to the server in the same frame, as often as the packet rate lets
// it: every frame to a local server, not again within the rate's interval to a remote one.
TEST_F(CgPredictTest, ThePredictedCommandsLeaveAtThePacketRate)
{
    SetDvar("cg_nopredict", "1");
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    ASSERT_NE(clc, nullptr);
    const netadr_t saved = clc->serverAddress;
    clc->serverAddress.type = NA_LOOPBACK;
    int sequence = clc->netchan.outgoingSequence;
    CG_UpdatePredictedPlayer(0);
    EXPECT_EQ(clc->netchan.outgoingSequence, sequence + 1);
    CG_UpdatePredictedPlayer(0);
    EXPECT_EQ(clc->netchan.outgoingSequence, sequence + 2);
    // A remote server a packet just went to waits for the rate's interval.
    clc->serverAddress.type = NA_IP;
    cl->outPackets[(clc->netchan.outgoingSequence - 1) & cl->snapshotMask].p_realtime = cls.realtime;
    sequence = clc->netchan.outgoingSequence;
    CG_UpdatePredictedPlayer(0);
    EXPECT_EQ(clc->netchan.outgoingSequence, sequence);
    clc->serverAddress = saved;
    SetDvar("cg_nopredict", "0");
}

// A driver whose vehicle's definition clamps his view has the clamp interpolated like a linked
// player's; any other vehicle, or a number naming none in the snapshot, leaves it alone.
TEST_F(CgPredictTest, AVehicleThatClampsTheViewInterpolatesTheClamp)
{
    VehicleDef clamping{};
    clamping.turretClampPlayerView = 1;
    VehicleDef free{};
    const int clampingIndex = BG_AddVehicleDef(&clamping);
    const int freeIndex = BG_AddVehicleDef(&free);
    struct Case {
        int locked;
        int eType;
        int defIndex;
        bool nextValid;
        bool clamped;
    };
    const Case cases[] = {
        {300, ET_VEHICLE, clampingIndex, true, true},   {300, ET_HELICOPTER, clampingIndex, true, true},
        {300, ET_VEHICLE, freeIndex, true, false},      {300, ET_VEHICLE, clampingIndex, false, false},
        {300, ET_GENERAL, clampingIndex, true, false},  {300, ET_VEHICLE, 31, true, false},
        {-1, ET_VEHICLE, clampingIndex, true, false},   {5000, ET_VEHICLE, clampingIndex, true, false},
    };
    cgameGlob->frameInterpolation = 0.5f;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.locked << " " << c.eType << " " << c.defIndex << " " << c.nextValid);
        centity_t *vehicle = CG_GetEntity(0, 300);
        vehicle->nextState.eType = c.eType;
        vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(c.defIndex);
        if (c.nextValid)
            vehicle->flags |= CENT_FLAG_NEXT_VALID;
        else
            vehicle->flags &= ~CENT_FLAG_NEXT_VALID;
        cgameGlob->snap->ps.eFlags = EF_VEHICLE;
        cgameGlob->snap->ps.viewlocked_entNum = static_cast<int16_t>(c.locked);
        cgameGlob->snap->ps.viewAngleClampBase[1] = 350.0f;
        cgameGlob->nextSnap->ps.viewAngleClampBase[1] = 10.0f;
        cgameGlob->snap->ps.viewAngleClampRange[0] = 20.0f;
        cgameGlob->nextSnap->ps.viewAngleClampRange[0] = 40.0f;
        EXPECT_EQ(CG_UsesViewAngleClamp(cgameGlob->snap), c.clamped);
        player_state_t ps{};
        CG_InterpolateViewAngleClamp(0, &ps);
        EXPECT_FLOAT_EQ(ps.viewAngleClampRange[0], c.clamped ? 30.0f : 0.0f);
        EXPECT_FLOAT_EQ(AngleNormalize360(ps.viewAngleClampBase[1]), 0.0f);
    }
    CG_GetEntity(0, 300)->flags &= ~CENT_FLAG_NEXT_VALID;
    BG_ClearVehicleDefs();
}

// A sight whose overlay is up starts off its aim once, by an error between the weapon's bounds;
// it is picked again only after the overlay went down.
TEST_F(CgPredictTest, TheSightsOverlayOffsetsTheAimOnceEachTimeItComesUp)
{
    WeaponVariantDef variant{};
    WeaponDef def{};
    Material overlay{};
    overlay.info.name = "predict_scope_overlay";
    variant.szInternalName = "predict_scope_rifle_mp";
    variant.weapDef = &def;
    variant.adsOverlayShader = &overlay;
    variant.adsZoomInFrac = 0.5f;
    variant.adsZoomOutFrac = 0.5f;
    def.adsViewErrorMin = 2.0f;
    def.adsViewErrorMax = 3.0f;
    const int first = InterpolateHolding(&variant);
    cgameGlob->zoomingIn = 1;
    for (snapshot_t *snapshot : {cgameGlob->snap, cgameGlob->nextSnap}) {
        snapshot->ps.fWeaponPosFrac = 1.0f;
        snapshot->ps.otherFlags = 4;
        snapshot->ps.viewlocked_entNum = 1023;
    }
    float *error = cgameGlob->adsViewErrorAngles;
    error[0] = error[1] = 0.0f;
    cgameGlob->adsViewErrorApplied = 0;
    CG_UpdatePredictedPlayer(0);
    EXPECT_EQ(cgameGlob->adsViewErrorApplied, 1);
    const float pitch = AngleNormalize180(error[0]);
    const float yaw = AngleNormalize180(error[1]);
    const float size = std::sqrt(pitch * pitch + yaw * yaw);
    EXPECT_GE(size, 2.0f - 1e-4f);
    EXPECT_LE(size, 3.0f + 1e-4f);
    // Held up: no second error.
    CG_UpdatePredictedPlayer(0);
    EXPECT_FLOAT_EQ(AngleNormalize180(error[0]), pitch);
    EXPECT_FLOAT_EQ(AngleNormalize180(error[1]), yaw);
    // Down (out of the sights): the next time up picks again.
    for (snapshot_t *snapshot : {cgameGlob->snap, cgameGlob->nextSnap})
        snapshot->ps.fWeaponPosFrac = 0.0f;
    CG_UpdatePredictedPlayer(0);
    EXPECT_EQ(cgameGlob->adsViewErrorApplied, 0);
    EndInterpolation(first);
}

// The prediction tells the field of view which way the aim moves: into the sight the fov narrows
// by the weapon's in fraction, back out by its out fraction, and a still aim keeps the last way.
TEST_F(CgPredictTest, TheAimsDirectionPicksTheZoomFractionOfTheFov)
{
    WeaponVariantDef variant{};
    WeaponDef def{};
    variant.szInternalName = "predict_zoom_rifle_mp";
    variant.weapDef = &def;
    variant.adsZoomFov1 = variant.adsZoomFov2 = variant.adsZoomFov3 = 20.0f;
    variant.adsZoomInFrac = 0.4f;
    variant.adsZoomOutFrac = 0.8f;
    def.aimDownSight = 1;
    const int first = InterpolateHolding(&variant);
    struct Step {
        float posFrac;
        float fov; // of a 65 degree hip view zooming to 20
    };
    const Step steps[] = {
        {0.8f, 42.5f},    // moving in: (0.8 - 0.6) / 0.4 of the way
        {0.8f, 42.5f},    // held: still the in fraction
        {0.5f, 48.125f},  // moving out: (0.5 - 0.2) / 0.8 of the way
        {0.5f, 48.125f},
        {0.7f, 53.75f},   // in again: (0.7 - 0.6) / 0.4
    };
    cgameGlob->predictedPlayerState.fWeaponPosFrac = 0.0f;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.posFrac);
        for (snapshot_t *snapshot : {cgameGlob->snap, cgameGlob->nextSnap}) {
            snapshot->ps.fWeaponPosFrac = step.posFrac;
            snapshot->ps.viewlocked_entNum = 1023;
        }
        CG_UpdatePredictedPlayer(0);
        const player_state_t &ps = cgameGlob->predictedPlayerState;
        ASSERT_FLOAT_EQ(ps.fWeaponPosFrac, step.posFrac);
        EXPECT_NEAR(CG_GetAdsFov(&ps, 0, BG_MakeWeapon(first), 65.0f, false), step.fov, 1e-3f);
    }
    EndInterpolation(first);
}

// With render_player_collision the replay ends by drawing the player's collision shape: twelve
// sides of five lines each, and nothing without it.
TEST_F(CgPredictTest, TheReplayDrawsThePlayersCollisionOnlyWhenAskedTo)
{
    const int32_t rendererStarted = cls.rendererStarted;
    cls.rendererStarted = 1;
    for (const bool drawn : {true, false}) {
        TestDebug_ClearLines();
        Dvar_SetBoolFromSource(render_player_collision, drawn, DVAR_SOURCE_INTERNAL);
        Predict();
        EXPECT_EQ(TestDebug_LineCount(), drawn ? 60 : 0) << drawn;
    }
    Dvar_SetBoolFromSource(render_player_collision, false, DVAR_SOURCE_INTERNAL);
    TestDebug_ClearLines();
    cls.rendererStarted = rendererStarted;
}

// The replay moves the vehicle the predicted player drives: a helicopter coasting at 400 units a
// second goes on and slows, as the shared vehicle movement moves it for the client's row.
TEST_F(CgPredictTest, TheReplayMovesTheDrivenVehicle)
{
    std::vector<std::vector<uint8_t>> memory;
    static std::vector<std::vector<uint8_t>> *s_memory;
    s_memory = &memory;
    const std::string text = VehicleFileText(VehicleFileHelicopter());
    VehicleDef *def = BG_ParseVehicleFileBuffer("predict_heli", text.data(), static_cast<int>(text.size()),
                                                [](int size) -> void * {
                                                    s_memory->emplace_back(size);
                                                    return s_memory->back().data();
                                                });
    ASSERT_NE(def, nullptr);
    const int defIndex = BG_AddVehicleDef(def);
    centity_t *vehicle = CG_GetEntity(0, 300);
    vehicle->nextState.eType = ET_HELICOPTER;
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    PlayerVehicleState &state = cgameGlob->nextSnap->ps.vehicleState;
    state = PlayerVehicleState{};
    state.entity = 300;
    state.flags = VEH_STATE_PLAYER_MOVED;
    state.origin[2] = 500.0f;
    state.velocity[0] = 400.0f;
    cgameGlob->lastPredicted.commandTime = 0;
    Predict();
    const PlayerVehicleState &moved = cgameGlob->predictedPlayerState.vehicleState;
    EXPECT_GT(moved.origin[0], 0.0f);
    EXPECT_LT(moved.velocity[0], 400.0f);
    EXPECT_GT(moved.velocity[0], 0.0f);
    vehicle->flags &= ~CENT_FLAG_NEXT_VALID;
    state = PlayerVehicleState{};
    state.entity = 1023;
    BG_ClearVehicleDefs();
}

} // namespace
