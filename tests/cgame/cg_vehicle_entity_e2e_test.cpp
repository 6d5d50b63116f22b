// A driven vehicle through the client game's entity path on the local-client harness: its model
// instance is built from the vehicle model fixture, its wheels spin with its speed, its engine loop
// reaches the sound sink, its driver sits at the seat tag and the driver camera follows the player
// tag on "tag_body".
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera_vehicle.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_ents_vehicle.h"
#include "cgame/cg_player_highlight.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_view.h"
#include "cgame/cg_weapon_minigun.h"
#include "clientscript/scr_stringlist.h"
#include "cgame/cg_vehicle_pose.h"
#include "cgame/cg_vehicle_sound.h"
#include "cgame_mp/cg_compass_icons.h"
#include "client/cl_skel.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_dvars.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "bgame/bg_trajectory.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/engine_env.h"
#include "support/scene_adds.h"
#include "turret/turret_placement.h"
#include "client/client.h"
#include "bgame/bg_dvars.h"
#include "qcommon/cm_trace.h"
#include "sound/snd_running_fixture.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// The vehicle's state is written by hand instead of coming from snapshots, and three frames run
// through CG_AddEntityByType. The later checks build on what those frames left behind: the client
// record, the model instance and the wheel spin.
TEST(CgVehicleEntityEndToEnd, ADrivenVehicleSpinsItsWheelsPlaysItsEngineAndCarriesItsDriver)
{
    CgHarness harness;
    SoundRunningScope sound;
    // The bank's alias and the definition's engine sound below are matched by the hash of the same
    // name, so the two strings must stay equal.
    sound.AddBank({{"car_engine", {{"car_engine.wav", SND_STORAGE_LOADED}}}});
    XAnim_InitStrings();
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
    // The player tag and the driver tag differ only in x, 0 against 5. That lets the seat check
    // and the camera check below tell which of the two tags was used.
    tags.push_back({"tag_player", 0.0f, 0.0f, 30.0f});
    tags.push_back({"tag_driver", 5.0f, 0.0f, 30.0f});
    tags.push_back({"tag_antenna1", -20.0f, 0.0f, 20.0f});
    tags.push_back({"tag_gunner_barrel1", 0.0f, 0.0f, 40.0f});
    VehicleTestModel model(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgameGlob && cgs);
    cgs->gameModels[5] = model.Get();

    VehicleDef def{};
    def.name = "car";
    def.type = VEH_TYPE_4_WHEEL;
    def.cameraMode = 1;
    def.wheelRotRate = 1.0f;
    def.engine.onload[0].alias = SND_HashName("car_engine");
    BG_AddVehicleDef(&def);

    centity_t *vehicle = CG_GetEntity(0, 300);
    vehicle->nextState.number = 300;
    vehicle->nextState.eType = ET_VEHICLE;
    // This is the index into gameModels, so it must match the slot filled above.
    vehicle->nextState.un3 = 5;
    // The speed that the wheels turn by. The origin is set by hand below and is still expected at
    // 100, 200 after the frames.
    vehicle->nextState.lerp.pos.trDelta[0] = 100.0f;
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    Vec3Set(vehicle->pose.origin, 100.0f, 200.0f, 0.0f);

    centity_t *player = CG_GetEntity(0, 0);
    player->nextState.number = 0;
    player->nextState.eType = ET_PLAYER;
    player->nextState.clientNum = 0;
    player->nextState.lerp.eFlags = 1 << 14;
    cg_client_info_t &ci = cgameGlob->clientinfo[0];
    ci.infoValid = 1;
    // The vehicle does not name its driver. The link is kept in the client info, as the vehicle's
    // entity number and a seat, where seat 0 is the driver's.
    ci.attachedVehEntNum = 300;
    ci.attachedVehSeat = 0;

    // At 100 units a second a frame of 50 ms covers 5 units, which at a rotation rate of 1 is 5
    // degrees of wheel spin.
    cgameGlob->frametime = 50;
    for (int frame = 0; frame < 3; ++frame) {
        CL_StartSkelFrame(0);
        CG_AddEntityByType(0, vehicle);
    }
    // The loops (bundles kept going) queued for the sound worker.
    std::vector<SndPlayCommand> loops;
    for (const SndPlayCommand &play : sound.QueuedPlays()) {
        if (play.bundle)
            loops.push_back(play);
    }

    ASSERT_NE(vehicle->vehicle, nullptr) << "the first frame made the client record";
    EXPECT_NEAR(vehicle->vehicle->antennaBase[0][0], -20.0f, 1e-3f) << "the antenna's base in the vehicle's frame";
    {
        // Each skeleton worked out leaves the antenna bone's place in the vehicle's frame.
        const uint8_t antenna = vehicle->pose.u.vehicle.bones[CG_VB_ANTENNA0];
        // 254 stands for no bone, so the index is checked before a matrix is asked for with it.
        ASSERT_LT(antenna, 254);
        vehicle->pose.eType = ET_VEHICLE; // as the snapshot pass keeps it
        // Values the skeleton cannot produce here, so the checks below pass only if the base is
        // written again and not left over from the first frames.
        Vec3Set(vehicle->vehicle->antennaBase[0], 7.0f, 7.0f, 7.0f);
        CL_StartSkelFrame(0);
        vec3_t axis[3], world;
        ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&vehicle->pose, CG_GetEntityDObj(0, 300), antenna, axis, world));
        // The base is relative to the vehicle: the antenna's x stays -20, although in the world it
        // stands at 100 - 20 = 80.
        EXPECT_NEAR(vehicle->vehicle->antennaBase[0][0], -20.0f, 1e-3f);
        EXPECT_NEAR(vehicle->vehicle->antennaBase[0][1], 0.0f, 1e-3f);
        EXPECT_NEAR(vehicle->vehicle->antennaBase[0][2], 20.0f, 1e-3f);
    }
    // 3 frames of 50 ms at 100 units a second and a rotation rate of 1: 15 degrees.
    EXPECT_NEAR(CG_ShortToAngle(vehicle->pose.u.vehicle.wheelSpin), 15.0f, 0.02f);
    // This has to stop the test on failure, because loops[0] is read next.
    ASSERT_EQ(loops.size(), 3u) << "the engine loop every frame";
    EXPECT_EQ(CG_SoundEntIndex(loops[0].entHandle), 300);
    EXPECT_EQ(loops[0].aliasId, SND_HashName("car_engine"));
    EXPECT_EQ(loops[0].position[2], 5.0f) << "5 units above the origin";

    CL_StartSkelFrame(0);
    EXPECT_TRUE(CG_IsPlayerInVehicle(0, 0));
    vec3_t seat, seatAngles;
    ASSERT_TRUE(CG_GetPlayerVehicleSeatTagForEnt(0, 0, seat, seatAngles));
    // The vehicle's 100 plus the driver tag's 5.
    EXPECT_NEAR(seat[0], 105.0f, 1e-3f);
    EXPECT_NEAR(seat[1], 200.0f, 1e-3f);
    EXPECT_NEAR(seat[2], 30.0f, 1e-3f);

    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.eFlags = 1 << 14;
    // The view finds the vehicle through this number, since vehicleState is set to name no entity.
    ps.viewlocked_entNum = 300;
    ps.vehiclePos = 0;
    ps.viewHeightCurrent = 20.0f;
    ps.vehicleState.entity = ENTITYNUM_NONE;
    // Set so that the check at the end can see the view calculation take the request down again.
    cgameGlob->cameraData.vehicleCameraReset = 1;
    CG_CalcVehicleDriverView(0);
    // x is 100 and not 105, so the camera follows the player tag and not the seat the driver is
    // drawn at. The height is the tag's 30 plus the view height of 20.
    EXPECT_NEAR(cgameGlob->refdef.vieworg[0], 100.0f, 1e-3f);
    EXPECT_NEAR(cgameGlob->refdef.vieworg[1], 200.0f, 1e-3f);
    EXPECT_NEAR(cgameGlob->refdef.vieworg[2], 50.0f, 1e-3f) << "the player tag raised by the view height";
    EXPECT_EQ(cgameGlob->cameraData.vehicleCameraReset, 0);

    // What the shared game and the client scripts read of the model's base pose.
    int bone = -1;
    ASSERT_TRUE(CG_GetVehicleWheelBoneIndex(0, vehicle, 0, &bone));
    vec3_t base;
    ASSERT_TRUE(CG_GetVehicleBoneBasePosition(0, vehicle, bone, base));
    // Base positions are in the model's own frame, so the vehicle's place at 100, 200 does not
    // enter and the values can be compared exactly.
    EXPECT_EQ(base[0], 20.0f);
    EXPECT_EQ(base[1], 12.0f);
    EXPECT_FALSE(CG_GetVehicleWheelBoneIndex(0, vehicle, 4, &bone)) << "no middle wheels";
    EXPECT_FALSE(CG_GetVehicleWheelBoneIndex(0, vehicle, 6, &bone));
    EXPECT_FALSE(CG_GetVehicleBoneBasePosition(0, vehicle, 254, base));
    // Filled with nines so that the zeros expected below must have been written by the call.
    vec3_t barrel = {9.0f, 9.0f, 9.0f};
    EXPECT_TRUE(CG_GetGunnerBarrelAngles(0, vehicle, 0, barrel));
    EXPECT_NEAR(barrel[0], 0.0f, 1e-4f);
    EXPECT_NEAR(barrel[1], 0.0f, 1e-4f);
    // The model has only "tag_gunner_barrel1", which belongs to gunner 0.
    EXPECT_FALSE(CG_GetGunnerBarrelAngles(0, vehicle, 1, barrel)) << "no second gunner barrel";
    EXPECT_FALSE(CG_GetGunnerBarrelAngles(0, vehicle, 7, barrel));

    CG_FreeClientVehicle(vehicle);
    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
    cgs->gameModels[5] = nullptr;
}

// The first frame of a new helicopter takes the target rotor speed at once, while later frames
// move towards a changed target at a limited rate. The test runs one frame for the first rule and
// three for the second.
TEST(CgVehicleEntityEndToEnd, AHelicopterWithoutARotorBlurPartHidesOnlyItsStaticRotorAtSpeed)
{
    CgHarness harness;
    XAnim_InitStrings();
    // There is a spinning part and a static part for the main rotor but no blurred one. Hiding the
    // spinning part as well would leave nothing to draw for it.
    std::vector<VehicleTestWheel> tags = {{"tag_main_rotor", 0.0f, 0.0f, 60.0f},
                                          {"tag_main_rotor_static", 0.0f, 0.0f, 61.0f},
                                          {"tag_tail_rotor", -80.0f, 0.0f, 40.0f}};
    VehicleTestModel model(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgameGlob && cgs);
    cgs->gameModels[6] = model.Get();
    VehicleDef def{};
    def.name = "heli";
    def.type = VEH_TYPE_HELICOPTER;
    BG_AddVehicleDef(&def);

    centity_t *heli = CG_GetEntity(0, 310);
    heli->nextState.number = 310;
    heli->nextState.eType = ET_HELICOPTER;
    heli->nextState.un3 = 6;
    // 255 asks for the top speed, 4000 here. The static part goes away above 55% of that, which is
    // 2200.
    heli->nextState.lerp.u.vehicle.targetRotorSpeed = 255;
    heli->flags |= CENT_FLAG_NEXT_VALID;
    cgameGlob->frametime = 50;
    CL_StartSkelFrame(0);
    CG_AddEntityByType(0, heli);
    // A reference into the entity and not a copy, so the checks after the later frames read the
    // new speed through it.
    const ClientEntityPoseVehicle &pose = heli->pose.u.vehicle;
    EXPECT_FLOAT_EQ(pose.rotors[0].speed, 4000.0f) << "the first frame starts at the target";
    const uint8_t rotor = pose.rotors[0].bone;
    ASSERT_NE(rotor, CG_BONE_NONE);
    // The hidden parts are a bit mask spread over several words, so the bits are added up across
    // them.
    int hidden = 0;
    for (const uint32_t word : pose.hidden)
        hidden += __builtin_popcount(word);
    EXPECT_EQ(hidden, 1) << "only the static part, above 55% of the top speed";
    // A model without wheel tags must leave the wheel slots marked as having no bone, not at 0,
    // which could be taken for a real bone index.
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
        EXPECT_EQ(pose.bones[CG_VB_WHEEL0 + i], CG_BONE_NONE);

    // With the target at 0, a frame of 50 ms takes off 200 * 0.05 = 10, so three frames bring 4000
    // down to 3970 and not straight to 0.
    heli->nextState.lerp.u.vehicle.targetRotorSpeed = 0;
    for (int frame = 0; frame < 3; ++frame) {
        CL_StartSkelFrame(0);
        CG_AddEntityByType(0, heli);
    }
    EXPECT_FLOAT_EQ(pose.rotors[0].speed, 4000.0f - 3 * 200.0f * 0.05f) << "slowing at 200 a second";

    CG_FreeClientVehicle(heli);
    CG_FreeEntityDObj(0, 310);
    BG_ClearVehicleDefs();
    cgs->gameModels[6] = nullptr;
}

// A helicopter of the snapshots is on the compass only while it is drawn: one the game hides, or
// one without a model, is not.
TEST(CgVehicleEntityEndToEnd, OnlyADrawnHelicopterIsOnTheCompass)
{
    CgHarness harness;
    XAnim_InitStrings();
    VehicleTestModel model({{"tag_main_rotor", 0.0f, 0.0f, 60.0f}}, VehicleTestModel::kBoxCentre,
                           VehicleTestModel::kBoxHalf);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    cgs->gameModels[6] = model.Get();
    VehicleDef def{};
    def.name = "heli";
    def.type = VEH_TYPE_HELICOPTER;
    BG_AddVehicleDef(&def);

    CgSnapshotFeed feed;
    struct Case {
        const char *what;
        int eFlags;
        uint16_t model;
        bool onCompass;
    } cases[] = {{"hidden", EF_NODRAW, 6, false}, {"without a model", 0, 0, false}, {"drawn", 0, 6, true}};
    int time = 100;
    for (const Case &c : cases) {
        // Cleared before the frame, so an icon found afterwards was put there by this frame.
        CG_CompassClearIcons();
        entity_state_t &es = feed.AddEntity(feed.Add(time), 310, ET_HELICOPTER);
        es.lerp.eFlags = c.eFlags;
        es.un3 = c.model;
        ASSERT_EQ(CG_DrawActiveFrame(0, time, 0, 0, 0, 1), 1) << c.what;
        const CompassHelicopter *helicopters = CG_CompassGetHelicopters(0);
        bool found = false;
        // The whole table is searched, because the test does not rely on which slot the helicopter
        // gets.
        for (int i = 0; i < CG_COMPASS_HELICOPTERS; ++i)
            found |= helicopters[i].entityNum == 310;
        EXPECT_EQ(found, c.onCompass) << c.what;
        time += 50;
    }
    // The last case leaves the helicopter on the compass, and the icons would otherwise outlast
    // the test.
    CG_CompassClearIcons();
    CG_FreeClientVehicle(CG_GetEntity(0, 310));
    CG_FreeEntityDObj(0, 310);
    BG_ClearVehicleDefs();
    cgs->gameModels[6] = nullptr;
}

// The position comes from blending two snapshots and the wheel spin from the speed and the frame's
// time. The two are checked side by side on the same frames.
TEST(CgVehicleEntityEndToEnd, AVehicleOfTheSnapshotsIsPlacedBetweenThemWithItsWheelsTurning)
{
    CgHarness harness;
    XAnim_InitStrings();
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
    VehicleTestModel model(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    cgs->gameModels[5] = model.Get();
    VehicleDef def{};
    def.name = "car";
    def.type = VEH_TYPE_4_WHEEL;
    def.wheelRotRate = 1.0f;
    BG_AddVehicleDef(&def);

    CgSnapshotFeed feed;
    const auto addVehicle = [&](CgFedSnapshot &s, float x) {
        entity_state_t &es = feed.AddEntity(s, 300, ET_VEHICLE, x);
        es.lerp.pos.trType = TR_INTERPOLATE;
        // The speed agrees with the positions fed below: 50 units in the 50 ms between the
        // snapshots is 1000 units a second.
        es.lerp.pos.trDelta[0] = 1000.0f;
        es.un3 = 5;
    };
    // The first frame is drawn with only this snapshot there. The second is added afterwards, so
    // the frames that follow have one on either side of them.
    addVehicle(feed.Add(100), 0.0f);
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    addVehicle(feed.Add(150), 50.0f);
    const centity_t *vehicle = CG_GetEntity(0, 300);
    // The spin is measured from here, so whatever the first frame added does not count.
    const float firstSpin = CG_ShortToAngle(vehicle->pose.u.vehicle.wheelSpin);
    float lastSpin = firstSpin;
    for (const int time : {110, 125, 140}) {
        ASSERT_EQ(CG_DrawActiveFrame(0, time, 0, 0, 0, 1), 1);
        // At 125 the frame is halfway from 100 to 150, so the car is halfway from 0 to 50, at 25.
        EXPECT_NEAR(vehicle->pose.origin[0], static_cast<float>(time - 100), 0.01f) << "between the snapshots";
        ASSERT_NE(vehicle->vehicle, nullptr);
        const float spin = CG_ShortToAngle(vehicle->pose.u.vehicle.wheelSpin);
        EXPECT_GT(spin, lastSpin) << time;
        lastSpin = spin;
    }
    // 1000 units a second over the 40 ms since the first frame, at a rotation rate of 1.
    EXPECT_NEAR(lastSpin - firstSpin, 40.0f, 0.05f);

    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
    cgs->gameModels[5] = nullptr;
}

// Another player in the driver's seat of a moving car, listed before the car in the snapshots: the
// pass seats him once the car is placed, on the car as drawn in that frame (the car's model is
// not posed where it stood the frame before), with his lean between the snapshots'. A rider of the
// car the local player rides is seated after the prediction places it. The rider of a
// remote-controlled car, or of a car missing from the snapshots, is placed by his own motion.
TEST(CgVehicleEntityEndToEnd, ARiderIsSeatedOnHisVehicleAsItIsDrawnInTheSameFrame)
{
    struct Case {
        const char *name;
        bool remoteControl;
        bool vehicleInSnapshots;
        bool localPlayersVehicle;
        bool seated;
    };
    const Case cases[] = {
        {"seated", false, true, false, true},
        {"on the local player's vehicle", false, true, true, true},
        {"remote-controlled", true, true, false, false},
        {"vehicle missing", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgHarness harness;
        XAnim_InitStrings();
        std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
        tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
        tags.push_back({"tag_driver", 5.0f, 0.0f, 30.0f});
        VehicleTestModel model(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        CgameStatic *cgs = CG_GetLocalClientStatics(0);
        ASSERT_TRUE(cgameGlob && cgs);
        cgs->gameModels[5] = model.Get();
        VehicleDef def{};
        def.name = "car";
        def.type = VEH_TYPE_4_WHEEL;
        def.remoteControl = c.remoteControl;
        // Index 0 shows that the table was empty, which holds only because each pass clears the
        // definitions at its end.
        ASSERT_EQ(BG_AddVehicleDef(&def), 0);

        CgSnapshotFeed feed;
        // Builds one snapshot. The rider is added before the car on purpose, and his own x of 1000
        // is far from the car's 0 to 50, so a seated rider cannot be mistaken for one left at his
        // own position.
        const auto addSnapshot = [&](int time, float carX, float lean) {
            CgFedSnapshot &s = feed.Add(time);
            // This makes the car the local player's, which puts off its placing until after the
            // prediction.
            if (c.localPlayersVehicle)
                s.ps.vehicleState.entity = 300;
            entity_state_t &rider = feed.AddEntity(s, 1, ET_PLAYER, 1000.0f);
            rider.lerp.eFlags = 1 << 14;
            rider.lerp.u.player.leanf = lean;
            if (c.vehicleInSnapshots) {
                entity_state_t &car = feed.AddEntity(s, 300, ET_VEHICLE, carX);
                car.lerp.pos.trType = TR_INTERPOLATE;
                car.un3 = 5;
            }
            client_state_t &cs = feed.AddClient(s, 1, 1, 1);
            // The rider claims his seat in all the cases, including the one where the car is not
            // in the snapshot. That claim without a car is what brings up the message checked
            // below.
            cs.attachedVehEntNum = 300;
            cs.attachedVehSeat = 0;
        };
        // Both captures live inside the loop, so their counts start from zero for each case.
        EngineAssertCapture asserts;
        EnginePrintCapture prints;
        addSnapshot(100, 0.0f, 0.2f);
        ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
        addSnapshot(150, 50.0f, 0.6f);
        const centity_t *rider = CG_GetEntity(0, 1);
        const centity_t *car = CG_GetEntity(0, 300);
        for (const int time : {110, 125, 140}) {
            SCOPED_TRACE(time);
            ASSERT_EQ(CG_DrawActiveFrame(0, time, 0, 0, 0, 1), 1);
            if (c.vehicleInSnapshots) {
                // Only the local player's car may be left for the later pass. Another car is
                // placed together with the rest of the entities.
                EXPECT_EQ(CG_IsPostPlayerStateEntity(car, 0), c.localPlayersVehicle);
            }
            if (!c.seated) {
                // Both snapshots give him the same place, so the blend is exactly 1000 and needs
                // no tolerance.
                EXPECT_EQ(rider->pose.origin[0], 1000.0f) << "his own position";
                EXPECT_EQ(rider->pose.origin[2], 0.0f);
                continue;
            }
            const float carX = static_cast<float>(time - 100);
            ASSERT_NEAR(car->pose.origin[0], carX, 1e-3f) << "the car between the snapshots";
            // At 125 the car is at 25, so the rider is at 25 + 5 = 30. A car posed where it stood
            // in the frame before, at 10, would put him at 15.
            EXPECT_NEAR(rider->pose.origin[0], carX + 5.0f, 1e-3f) << "at the seat tag on the car as drawn";
            EXPECT_NEAR(rider->pose.origin[1], 0.0f, 1e-3f);
            EXPECT_NEAR(rider->pose.origin[2], 30.0f, 1e-3f);
            vec3_t seat;
            // Asked again after the frame to show that the skeleton kept for it agrees with the
            // place the rider was drawn at.
            ASSERT_TRUE(CG_GetPlayerVehicleSeatTagForEnt(0, 1, seat, nullptr));
            EXPECT_NEAR(seat[0], carX + 5.0f, 1e-3f) << "the car's model posed where it is drawn";
            // The lean goes from 0.2 to 0.6 along with the car: at 125 it is 0.2 + 0.4 * 0.5 =
            // 0.4.
            const float lean = 0.2f + 0.4f * (carX / 50.0f);
            // The client game and the shared game each hold a record of the client, and both must
            // get the blended lean.
            EXPECT_NEAR(cgameGlob->clientinfo[1].lerpLean, lean, 1e-5f);
            EXPECT_NEAR(cgameGlob->bgs.clientinfo[1].lerpLean, lean, 1e-5f);
        }
        EXPECT_EQ(asserts.Count(), 0);
        // The message must come exactly when the car is missing. The remote-controlled case also
        // leaves the rider unseated, but without a message.
        EXPECT_EQ(prints.Count("Vehicle being used by a player was not included in latest snapshot.\n") > 0,
                  !c.vehicleInSnapshots);

        CG_FreeEntityDObj(0, 300);
        BG_ClearVehicleDefs();
        cgs->gameModels[5] = nullptr;
    }
}

// The frame's copy of the constants an add drew with holds the entity's own values.
void ExpectDrawnWithConstantsOf(const SceneDObjAdd &add, const centity_t *cent)
{
    const GfxShaderConstantSet &own = cent->scriptLooks.shaderConstants;
    ASSERT_NE(add.constants, nullptr) << add.entnum;
    EXPECT_EQ(std::memcmp(add.constants, &own, sizeof(own)), 0) << add.entnum;
}

// The adds of five frames, three shown and two hidden, are gathered in one list and checked
// together at the end. An add from a hidden frame therefore shows up as a wrong count.
TEST(CgVehicleEntityEndToEnd, EachFrameAddsTheVehicleToTheSceneWithItsMaterialTime)
{
    CgHarness harness;
    XAnim_InitStrings();
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
    VehicleTestModel model(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    cgs->gameModels[5] = model.Get();
    VehicleDef def{};
    def.name = "car";
    def.type = VEH_TYPE_4_WHEEL;
    BG_AddVehicleDef(&def);
    // A value of the vehicle's own constants, as its looks would write one.
    GfxShaderConstantSet *constants = &CG_GetEntity(0, 300)->scriptLooks.shaderConstants;
    // Adding the constant by name returns its place in the set, and the four values are then
    // written to that place.
    const auto writeConstant = [constants] {
        R_ShaderConstantSetSetFloat4(constants, R_ShaderConstantSetAddConstant(constants, "scriptVector7"), 1, 2, 3, 4);
    };
    // Left from before the vehicle came: its start clears it.
    writeConstant();

    CgSnapshotFeed feed;
    const auto addVehicle = [&](CgFedSnapshot &s, bool hidden) {
        entity_state_t &es = feed.AddEntity(s, 300, ET_VEHICLE, 0.0f);
        es.un3 = 5;
        if (hidden)
            es.lerp.eFlags |= 1 << 5;
    };
    // The gathered adds are read after the last frame and point to the frame's copies of the
    // constants, so this scope has to stay open until the checks are done.
    RendererFrameScope frame;
    std::vector<SceneDObjAdd> vehicleAdds;
    const auto drawFrame = [&](int time) {
        // Emptied before each draw, so the adds read afterwards belong to this frame alone.
        Scene_Clear();
        ASSERT_EQ(CG_DrawActiveFrame(0, time, 0, 0, 0, 1), 1);
        for (const SceneDObjAdd &add : Scene_DObjAddsOf(300))
            vehicleAdds.push_back(add);
        EXPECT_EQ(scene.sceneBrushCount.load(), 0u) << "no brush model at " << time;
    };
    addVehicle(feed.Add(100), false);
    addVehicle(feed.Add(150), false);
    // This frame starts the vehicle, so the constant written earlier is gone from its add. Writing
    // it again only after this frame gives the next two adds something to carry.
    drawFrame(100);
    writeConstant();
    for (const int time : {120, 140})
        drawFrame(time);
    addVehicle(feed.Add(200), true);
    addVehicle(feed.Add(250), true);
    // Both frames lie past the first hidden snapshot at 200, so neither blends with a snapshot in
    // which the car is shown.
    for (const int time : {210, 260})
        drawFrame(time);

    ASSERT_EQ(vehicleAdds.size(), 3u) << "once a frame while shown, never while hidden";
    // The frame times 100, 120 and 140 in seconds. The add carries the value as the bits of a
    // float inside an integer, hence the bit_cast below.
    const float times[] = {0.1f, 0.12f, 0.14f};
    for (size_t i = 0; i < vehicleAdds.size(); ++i) {
        EXPECT_EQ(vehicleAdds[i].renderFlags, 4u);
        EXPECT_NEAR(std::bit_cast<float>(vehicleAdds[i].param), times[i], 1e-5f)
            << "the seconds since the record's time base";
        EXPECT_EQ(vehicleAdds[i].obj, CG_GetEntityDObj(0, 300));
        EXPECT_EQ(vehicleAdds[i].secondaryModelIndex, 5) << "the tread model";
        // Only the first add was drawn before the constant was written again, so it alone has no
        // set.
        if (i == 0)
            EXPECT_EQ(vehicleAdds[i].constants, nullptr) << "the new vehicle's constants start empty";
        else
            ExpectDrawnWithConstantsOf(vehicleAdds[i], CG_GetEntity(0, 300));
    }

    *constants = GfxShaderConstantSet{};
    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
    cgs->gameModels[5] = nullptr;
}

// The infrared flags need two things together: the view being on in the player state and bit 29 in
// the entity's eFlags2. The test draws with one missing, with both, and with the other missing,
// then goes on to the turret's own user.
TEST(CgVehicleEntityEndToEnd, InTheInfraredViewTurretsAndVehiclesThatAskForItDrawWithItsFlags)
{
    CgHarness harness;
    XAnim_InitStrings();
    VehicleTestModel model({{"tag_body", 0.0f, 0.0f, 10.0f}}, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    cgs->gameModels[5] = model.Get();
    VehicleDef def{};
    def.name = "car";
    def.type = VEH_TYPE_4_WHEEL;
    BG_AddVehicleDef(&def);
    // Remembered so that the end of the test can take out just the weapons registered from here
    // on.
    const int firstWeapon = BG_GetNumWeapons();
    WeaponDef gunDef{};
    WeaponVariantDef gun{};
    gun.szInternalName = "cgt_turret_gun";
    gun.weapDef = &gunDef;
    const Weapon weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&gun));

    // Gives an entity the least it needs to count as present. CG_Turret and CG_Vehicle are then
    // called directly, without drawing a whole frame.
    const auto place = [](int number, int eType) {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->flags |= CENT_FLAG_NEXT_VALID;
        return cent;
    };
    centity_t *turret = place(80, ET_TURRET);
    // A turret takes its model index from this field and a vehicle from un3. Both point to the
    // same model here.
    turret->nextState.index = 5;
    turret->nextState.weapon = weapon;
    centity_t *vehicle = place(300, ET_VEHICLE);
    vehicle->nextState.un3 = 5;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.otherFlags |= 1 << 12; // the infrared view is on
    // With no entity locked, the local player is not the turret's user, and the turret is not
    // hidden from him in this part.
    ps.viewlocked_entNum = ENTITYNUM_NONE;

    RendererFrameScope frame;
    struct Drawn {
        std::vector<SceneDObjAdd> turret;
        std::vector<SceneDObjAdd> vehicle;
    };
    // Draws both entities with the same flags into an empty scene and returns their adds apart by
    // entity number, so one call tests the rule for both kinds.
    const auto drawBoth = [&](uint32_t eFlags2) {
        Scene_Clear();
        turret->nextState.lerp.eFlags2 = static_cast<int32_t>(eFlags2);
        vehicle->nextState.lerp.eFlags2 = static_cast<int32_t>(eFlags2);
        CG_Turret(0, turret);
        CG_Vehicle(0, vehicle);
        return Drawn{Scene_DObjAddsOf(80), Scene_DObjAddsOf(300)};
    };
    // Asked from the game instead of written as a number. The expected flags are these bits added
    // to the 4 that a plain draw already has.
    const uint32_t infrared = CG_GetInfraredMaterialFlags();
    Drawn drawn = drawBoth(0);
    ASSERT_EQ(drawn.turret.size(), 1u);
    ASSERT_EQ(drawn.vehicle.size(), 1u);
    EXPECT_EQ(drawn.turret[0].renderFlags, 4u) << "not asked for";
    EXPECT_EQ(drawn.vehicle[0].renderFlags, 4u);
    drawn = drawBoth(1u << 29);
    ASSERT_EQ(drawn.turret.size(), 1u);
    ASSERT_EQ(drawn.vehicle.size(), 1u);
    EXPECT_EQ(drawn.turret[0].renderFlags, 4u | infrared);
    EXPECT_EQ(drawn.turret[0].secondaryModelIndex, -1);
    // The heat it glows with.
    ExpectDrawnWithConstantsOf(drawn.turret[0], turret);
    EXPECT_EQ(drawn.vehicle[0].renderFlags, 4u | infrared);
    ps.otherFlags = 0;
    drawn = drawBoth(1u << 29);
    ASSERT_EQ(drawn.turret.size(), 1u);
    EXPECT_EQ(drawn.turret[0].renderFlags, 4u) << "infrared view off";

    // The turret's user who looks through its sight in first person does not see the turret.
    Material sight{};
    gun.adsOverlayShader = &sight;
    ps.eFlags = 1 << 8;
    ps.viewlocked = 1;
    ps.viewlocked_entNum = 80;
    const struct {
        bool sight;
        int thirdPerson;
        int lockedTo;
        bool drawn;
    } cases[] = {{true, 0, 80, false}, {true, 1, 80, true}, {false, 0, 80, true}, {true, 0, 81, true}};
    for (const auto &c : cases) {
        gun.adsOverlayShader = c.sight ? &sight : nullptr;
        cgameGlob->renderingThirdPerson = c.thirdPerson;
        ps.viewlocked_entNum = c.lockedTo;
        Scene_Clear();
        CG_Turret(0, turret);
        // Counts the adds of the whole scene, which works because the turret is the only thing
        // drawn since it was emptied.
        EXPECT_EQ(Scene_DObjAdds().size(), c.drawn ? 1u : 0u) << c.sight << " " << c.thirdPerson << " " << c.lockedTo;
    }

    CG_FreeEntityDObj(0, 80);
    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
    // The slots are emptied before the last index is set back, since the loop takes its end from
    // the number of weapons. They point to gun, which is a local of this test.
    for (int index = firstWeapon; index < BG_GetNumWeapons(); ++index)
        bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = firstWeapon - 1;
    cgs->gameModels[5] = nullptr;
}

// The same vehicle is drawn again for each case with a new team, owner or driver, and the model of
// its instance shows which side it was taken for. A driver's team counts before the vehicle's own.
TEST(CgVehicleEntityEndToEnd, AVehicleTakesTheEnemyModelUnlessTheLocalTeamDrivesOrOwnsIt)
{
    CgHarness harness;
    XAnim_InitStrings();
    VehicleTestModel own({{"tag_body", 0.0f, 0.0f, 10.0f}}, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    // The two models have the same shape, so the check compares their addresses.
    VehicleTestModel enemy({{"tag_body", 0.0f, 0.0f, 10.0f}}, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    cgs->gameModels[5] = own.Get();
    cgs->gameModels[6] = enemy.Get();
    VehicleDef def{};
    def.name = "car";
    def.type = VEH_TYPE_4_WHEEL;
    BG_AddVehicleDef(&def);
    // The driver is looked for among the match's clients.
    const dvar_t *savedMaxClients = com_maxclients;
    // The driver sits in client slot 4, so the limit must be above that for the search to reach
    // him. The earlier dvar is put back at the end.
    com_maxclients = EngineEnv_SetInt("com_maxclients", 18);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // The local player is client 1 on team 1. An owner of 1 in the cases therefore means him.
    cgameGlob->clientNum = 1;
    cgameGlob->clientinfo[1].infoValid = 1;
    cgameGlob->clientinfo[1].team = 1;
    cg_client_info_t &driver = cgameGlob->clientinfo[4];
    centity_t *vehicle = CG_GetEntity(0, 300);
    vehicle->nextState.number = 300;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    vehicle->nextState.un3 = 5;
    vehicle->nextState.enemyModel = 6;
    struct Case {
        int vehicleTeam;
        int owner;
        int driverTeam; // -1: nobody drives
        const XModel *model;
    } cases[] = {
        {1, 0, -1, own.Get()},  // the local team's
        {2, 0, -1, enemy.Get()}, // the other team's
        {0, 0, -1, enemy.Get()}, // no team at all
        {0, 1, -1, own.Get()},  // the local player owns it
        {2, 0, 1, own.Get()},   // driven by the local team
        {1, 0, 2, enemy.Get()}, // driven by the other team
    };
    for (const Case &c : cases) {
        // The team is in the low four bits and the owner in the high four: team 0 with owner 1 is
        // 0x10, team 2 with owner 0 is 0x02.
        vehicle->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint8_t>(c.vehicleTeam | c.owner << 4);
        // Emptied first, so a driver from the case before does not stay in the seat when this case
        // has none.
        driver = cg_client_info_t{};
        if (c.driverTeam >= 0) {
            driver.infoValid = 1;
            driver.team = c.driverTeam;
            driver.attachedVehEntNum = 300;
            driver.attachedVehSeat = 0;
        }
        CG_Vehicle(0, vehicle);
        // Looked up again after each draw instead of being kept, because the vehicle's model
        // changes between cases.
        const DObj *obj = Com_GetClientDObj(300, 0);
        ASSERT_TRUE(obj);
        EXPECT_EQ(DObjGetModel(obj, 0), c.model) << c.vehicleTeam << " " << c.owner << " " << c.driverTeam;
    }
    driver = cg_client_info_t{};
    com_maxclients = savedMaxClients;
    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
    cgs->gameModels[5] = nullptr;
    cgs->gameModels[6] = nullptr;
}

// Calls CG_Vehicle_PreControllers directly and reads the gunner angles from the pose. It first
// checks which seats may turn a turret, then how the angle is worked out, and last the barrel
// angle of a minigun.
TEST(CgVehicleEntityEndToEnd, ALocalGunnerTurnsOnlyTheTurretOfASeatTheVehicleHas)
{
    CgHarness harness;
    XAnim_InitStrings();
    VehicleTestModel model({{"tag_body", 0.0f, 0.0f, 10.0f},
                            {"tag_gunner_turret1", 0.0f, 0.0f, 20.0f},
                            {"tag_gunner_turret2", 0.0f, 0.0f, 20.0f},
                            {"tag_gunner_turret3", 0.0f, 0.0f, 20.0f},
                            {"tag_gunner_turret4", 0.0f, 0.0f, 20.0f}},
                           VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    VehicleDef def{};
    def.name = "car";
    def.type = VEH_TYPE_4_WHEEL;
    // The model has bones for four gunner turrets but the definition allows two, so the
    // definition's limit decides and not the bones.
    def.numberOfGunners = 2;
    BG_AddVehicleDef(&def);
    centity_t *vehicle = CG_GetEntity(0, 300);
    vehicle->nextState.number = 300;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    DObj *obj = CG_UpdateEntityDObj(0, 300, ET_VEHICLE, model.Get(), nullptr);
    ASSERT_TRUE(obj);
    player_state_t &ps = CG_GetLocalClientGlobals(0)->predictedPlayerState;
    ps.eFlags = 0x4000;
    ps.viewlocked_entNum = 300;
    ps.viewangles[1] = 30.0f;
    // Seat n belongs to gunner n - 1. Seat 2 is valid, 3 has a bone but is over the limit of two,
    // 5, -1 and 1000 are outside the range, and 0 is the driver. Seat 2 comes first, so the
    // following seats also show that its 30 degrees do not stay behind.
    const int seats[] = {2, 3, 5, -1, 1000, 0};
    for (const int seat : seats) {
        ps.vehiclePos = seat;
        CG_Vehicle_PreControllers(0, obj, vehicle);
        const ClientEntityPoseVehicle &pose = vehicle->pose.u.vehicle;
        for (int gunner = 0; gunner < 4; ++gunner) {
            const float yaw = CG_ShortToAngle(pose.gunnerAngles[gunner][1]);
            const float expected = seat == 2 && gunner == 1 ? 30.0f : 0.0f;
            EXPECT_NEAR(yaw, expected, 0.01f) << "seat " << seat << " gunner " << gunner;
        }
    }

    // The seat's view is the gunner's own: a turned vehicle changes nothing, the turret bone's
    // own turn in the model (10 degrees for the second) adds to it.
    CG_FreeEntityDObj(0, 300);
    uint8_t turret2 = 254;
    {
        // This instance exists only to find the bone's index. It is freed before the model's base
        // pose is changed, and a new one is then made from the changed model.
        DObj *probe = CG_UpdateEntityDObj(0, 300, ET_VEHICLE, model.Get(), nullptr);
        ASSERT_TRUE(probe && DObjGetBoneIndex(probe, SL_FindString("tag_gunner_turret2"), &turret2));
        CG_FreeEntityDObj(0, 300);
    }
    DObjAnimMat &rest = model.Get()->basePose[turret2];
    const vec3_t turned = {0.0f, 10.0f, 0.0f};
    float quat[4];
    AnglesToQuat(turned, quat);
    for (int k = 0; k < 4; ++k)
        rest.quat[k] = quat[k];
    obj = CG_UpdateEntityDObj(0, 300, ET_VEHICLE, model.Get(), nullptr);
    ASSERT_TRUE(obj);
    // The view yaw of 30 plus the bone's own 10 gives 40. If the vehicle's 90 counted as well, the
    // result would be far from that.
    Vec3Set(vehicle->pose.angles, 0.0f, 90.0f, 0.0f);
    ps.vehiclePos = 2;
    ps.viewangles[0] = -5.0f;
    CG_Vehicle_PreControllers(0, obj, vehicle);
    EXPECT_NEAR(CG_ShortToAngle(vehicle->pose.u.vehicle.gunnerAngles[1][1]), 40.0f, 0.01f);
    EXPECT_NEAR(CG_ShortToAngle(vehicle->pose.u.vehicle.gunnerAngles[1][0]), -5.0f, 0.01f);
    // The previous angle is set along with the current one, so a blend between the two gives the
    // same direction.
    EXPECT_EQ(vehicle->pose.u.vehicle.prevGunnerAngles[1][1], vehicle->pose.u.vehicle.gunnerAngles[1][1]);

    // A gunner of a minigun seat gives the pose his barrel's angle.
    WeaponDef minigunDef{};
    minigunDef.fireType = 7;
    WeaponVariantDef minigun{};
    minigun.szInternalName = "cgv_minigun";
    minigun.weapDef = &minigunDef;
    const int firstWeapon = BG_GetNumWeapons();
    const int minigunIndex = BG_RegisterWeaponVariantDef(&minigun);
    // Written to the definition the vehicle itself looks up. Gunner weapon 0 belongs to seat 1.
    const_cast<VehicleDef *>(CG_GetVehicleDef(vehicle))->gunnerWeaponIndex[0] = static_cast<int16_t>(minigunIndex);
    cg_client_info_t &gunner = CG_GetLocalClientGlobals(0)->clientinfo[6];
    gunner.infoValid = 1;
    gunner.attachedVehEntNum = 300;
    // The local player is still in seat 2, so the barrel angle must be looked up from the client
    // who sits in seat 1.
    gunner.attachedVehSeat = 1;
    CG_GetWeaponSpin(0, 6)->barrelAngle = 45.0f;
    CG_Vehicle_PreControllers(0, obj, vehicle);
    EXPECT_NEAR(CG_ShortToAngle(vehicle->pose.u.vehicle.minigunAngle), 45.0f, 0.01f);
    gunner = cg_client_info_t{};
    CG_ResetWeaponSpins(0);
    bg_weaponVariantDefs[minigunIndex] = nullptr;
    bg_lastParsedWeaponIndex = firstWeapon - 1;
    ps = player_state_t{};
    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
}

// Takes the place of the client's placement trace. It reports that the box starts in solid and
// never leaves it, whatever is asked, so the placement refuses any spot without a map being
// loaded.
void SolidEverywhere(TraceResults *results, const vec3_t, const vec3_t, const vec3_t, const vec3_t, int, int)
{
    *results = TraceResults{};
    results->allsolid = 1;
    results->startsolid = 1;
}

// The hint needs a refused spot, the place button and the local player as the carrier. The trace
// refuses throughout, and the test changes the button and then the carrier.
TEST(CgVehicleEntityEndToEnd, PressingPlaceOnARefusedSpotHintsThatTheTurretCannotBePlaced)
{
    CgHarness harness;
    XAnim_InitStrings();
    BG_RegisterDvars();
    VehicleTestModel model({{"tag_aim", 0.0f, 0.0f, 10.0f}}, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    cgs->gameModels[5] = model.Get();
    const int firstWeapon = BG_GetNumWeapons();
    WeaponDef gunDef{};
    WeaponVariantDef gun{};
    gun.szInternalName = "cgt_sentry";
    gun.weapDef = &gunDef;
    const Weapon weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&gun));
    // The trace table is shared by the whole program, so the entry is kept here and put back at
    // the end.
    const TurretPlacementTraceFn savedTrace = turretPlacementTraces[TURRET_HANDLER_CLIENT];
    turretPlacementTraces[TURRET_HANDLER_CLIENT] = SolidEverywhere;

    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientNum = 1;
    cgameGlob->time = 5000;
    centity_t *turret = CG_GetEntity(0, 80);
    turret->nextState.number = 80;
    turret->nextState.eType = ET_TURRET;
    turret->flags |= CENT_FLAG_NEXT_VALID;
    turret->nextState.index = 5;
    turret->nextState.weapon = weapon;
    // Matches clientNum above, which makes the local player the one who carries the turret.
    turret->nextState.otherEntityNum = 1;
    turret->nextState.lerp.u.turret.flags = TURRET_FLAG_CARRIED;
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_TRUE(cl);
    // Makes command 10 the newest one. Commands are kept in a ring, and masking with the size less
    // one finds the slot, which needs a size that is a power of two.
    const auto press = [&](uint32_t buttons) {
        cl->cmdNumber = 10;
        user_cmd_t &cmd = cl->cmds[10 & (CLIENT_CMD_BACKUP - 1)];
        cmd = user_cmd_t{};
        cmd.serverTime = cgameGlob->time;
        cmd.buttons[0] = buttons;
    };
    press(0);
    CG_Turret(0, turret);
    EXPECT_NE(cgameGlob->invalidCmdHintType, 12) << "refused, but not asked to place";
    press(1u << 31);
    CG_Turret(0, turret);
    EXPECT_EQ(cgameGlob->invalidCmdHintType, 12);
    EXPECT_EQ(cgameGlob->invalidCmdHintTime, 5000);
    cgameGlob->time = 5100;
    // The command is not written again, so the button still counts as pressed. The hint keeps 5000
    // although the time is now 5100.
    CG_Turret(0, turret);
    EXPECT_EQ(cgameGlob->invalidCmdHintTime, 5000) << "a hint already showing keeps its time";
    turret->nextState.otherEntityNum = 2;
    // Cleared so that a hint raised for another player's turret would show. The button is still
    // down, so only the carrier differs.
    cgameGlob->invalidCmdHintType = 0;
    CG_Turret(0, turret);
    EXPECT_EQ(cgameGlob->invalidCmdHintType, 0) << "another player places it";

    turretPlacementTraces[TURRET_HANDLER_CLIENT] = savedTrace;
    CG_FreeEntityDObj(0, 80);
    for (int index = firstWeapon; index < BG_GetNumWeapons(); ++index)
        bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = firstWeapon - 1;
    cgs->gameModels[5] = nullptr;
}

} // namespace
