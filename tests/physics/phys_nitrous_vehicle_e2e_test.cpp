// End to end on the sample map: a four-wheeled physics vehicle made from a vehicle definition
// under the physics lock as game code makes it, with full throttle, drops onto the
// floor, stands on its wheels and drives forward over the main loop's frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "bgame/bg_vehicle_defs.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/common.h"
#include "server/sv_main.h"
#include "server/sv_thread_test_support.h"
#include "physics/phys_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/processors_test_support.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_test_model.h"
#include "support/wide_floor_map.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "win32/win_workers.h"

namespace {


void *VehicleDefAlloc(int size)
{
    return Hunk_Alloc(size, "PhysVehicleE2E", 0);
}

void RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame) {
        EngineEnv_SetNow(EngineEnv_Now() + 50);
        Com_Frame();
        SV_WaitServer();
    }
}

// The car's vehicle entity, made between the server thread's frames (model lookups are the main
// thread's), and its physics vehicle under the physics lock as game code makes it.
NitrousVehicle *SpawnCar(VehicleDef *def, scr_vehicle_t *record, const vec3_t origin)
{
    game_entity_t *ent = G_Spawn();
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(ent, origin);
    G_SetEntityAngles(ent, angles);
    ent->s.eType = ET_VEHICLE;
    level.initializing = 1;
    G_EntitySetModelIndex(ent, VehicleTestModel::kName);
    level.initializing = 0;
    G_UpdateEntityDObj(ent);
    ent->vehicle = record;
    Phys_Lock();
    NitrousVehicle *vehicle = NitrousVehicle::add_vehicle(ent->s.number);
    if (vehicle)
        vehicle->setup(ent, &def->nitrousVehParams);
    Phys_Unlock();
    return vehicle;
}

} // namespace

TEST(PhysNitrousVehicleEndToEnd, AFourWheeledVehicleWithFullThrottleLandsOnItsWheelsAndDrivesForward)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);
        // The model instances' empty duplicate-parts string (the client's start-up makes it).
        DObj_InitStrings();
        VehicleTestModel model(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
        const std::string text = VehicleFileText(VehicleFileNitrousCar());
        VehicleDef *def = BG_ParseVehicleFileBuffer("test_car", text.data(), static_cast<int>(text.size()), VehicleDefAlloc);
        ASSERT_NE(def, nullptr);
        ASSERT_TRUE(def->isNitrous);
        static scr_vehicle_t record = {};
        record.defIndex = static_cast<int16_t>(BG_AddVehicleDef(def));

        // The entity made between the server thread's frames (model lookups are the main
        // thread's); the vehicle under the physics lock as game code makes it.
        NitrousVehicle *vehicle = nullptr;
        {
            game_entity_t *ent = G_Spawn();
            const vec3_t origin = {-80.0f, -90.0f, 4.0f};
            const vec3_t angles = {0.0f, 0.0f, 0.0f};
            G_SetEntityOrigin(ent, origin);
            G_SetEntityAngles(ent, angles);
            ent->s.eType = ET_VEHICLE;
            level.initializing = 1;
            G_EntitySetModelIndex(ent, VehicleTestModel::kName);
            level.initializing = 0;
            G_UpdateEntityDObj(ent);
            ent->vehicle = &record;
            Phys_Lock();
            vehicle = NitrousVehicle::add_vehicle(ent->s.number);
            if (vehicle)
                vehicle->setup(ent, &def->nitrousVehParams);
            Phys_Unlock();
        }
        ASSERT_NE(vehicle, nullptr);
        EXPECT_TRUE(vehicle->is_physics_paused());

        // The first step makes the body; the vehicle drops onto its wheels with full gas from
        // the driver's command (the record's seats are not emptied: it has a driver).
        int dropFrames = 0;
        for (; dropFrames < 4 && vehicle->is_physics_paused(); ++dropFrames)
            RunFrames(1);
        ASSERT_FALSE(vehicle->is_physics_paused());
        Phys_Lock();
        vehicle->m_controls.cmd.buttons[0] = 0x1000 | 0x800 | 0x400;
        Phys_Unlock();
        RunFrames(4 - dropFrames);
        ASSERT_NE(vehicle->m_phys_user_data, nullptr);
        int wheels = 0;
        for (const rbc_wheel *wheel : vehicle->m_wheel_constraint)
            wheels += wheel != nullptr;
        EXPECT_EQ(wheels, 4);
        vec3_t start, axis[3];
        Phys_ObjGetTransform(vehicle->m_phys_user_data, start, axis);

        // Frames until it has crossed a third of the room (short of the far wall), at most 40.
        int mostInContact = vehicle->m_wheels_in_contact;
        const int serverStart = SV_GetServerTime();
        int frames = 0;
        // A loaded machine can run several physics steps in one frame, so the last frame may
        // carry the car on to the far wall: the pose is checked one frame before it crossed.
        vec3_t at, before;
        Vec3Copy(start, at);
        Vec3Copy(start, before);
        float fastest = vehicle->m_forward_vel;
        for (; frames < 40 && at[0] - start[0] < 80.0f; ++frames) {
            Vec3Copy(at, before);
            RunFrames(1);
            mostInContact = std::max(mostInContact, vehicle->m_wheels_in_contact);
            fastest = std::max(fastest, vehicle->m_forward_vel);
            Phys_ObjGetTransform(vehicle->m_phys_user_data, at, axis);
        }
        EXPECT_EQ(mostInContact, 4);
        EXPECT_GE(at[0] - start[0], 80.0f) << start[0] << " -> " << at[0];
        EXPECT_NEAR(before[1], start[1], 5.0f);
        // On its wheels: not below the floor, and not thrown higher than its own height (a loaded
        // machine steps the physics several times in a frame and the body may hop a little).
        EXPECT_GT(before[2], -5.0f);
        EXPECT_LT(before[2], 2.0f * VehicleTestModel::kBoxCentre[2]);
        EXPECT_GT(fastest, 50.0f);
        // The server's 50 ms ticks kept pace with the frames.
        EXPECT_GE(SV_GetServerTime() - serverStart, 50 * frames - 100);

        Phys_Lock();
        NitrousVehicle::remove_vehicle(vehicle);
        Phys_Unlock();
        EXPECT_EQ(NitrousVehicle::live_count(), 0);
    });
}

// Ten seconds of full throttle from rest on a floor wide enough for the whole run, three cars side
// by side. The drive's push at the ground contact pitches the nose up by its arm below the centre
// of mass (26 units for the test car: wheel tags 16 below it, 10 of suspension adjustment, 6 of
// radius); the pitch stability moves the push's arm up by its value. At the contact's depth, or
// well past it, the car keeps its wheels down (up axis above 0.9, about 25 degrees) and the push
// still drives it. (The test car's 14 leaves an arm of 12, and it goes over onto its roof.)
TEST(PhysNitrousVehicleEndToEnd, TenSecondsOfFullThrottleKeepTheCarOnItsWheelsAndDriving)
{
    InChild([] {
        FilesTestFileSystem fs;
        ProcessorsTest_Use(8);
        StartServerWithMap(fs, WideFloorMap_Build());
        Sys_InitWorkerThreads();
        CL_Init();
        EngineEnv_SetInt("com_maxfps", 20);
        EngineEnv_InstallFreshClock();
        Com_InitFrameTiming();
        DObj_InitStrings();
        VehicleTestModel model(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
        struct Row {
            const char *rollStability;
            const char *pitchStability;
        };
        // A pitch stability of 0 takes the roll stability's value.
        const Row rows[] = {{"14", "26"}, {"14", "50"}, {"26", "0"}};
        constexpr int kRows = sizeof(rows) / sizeof(rows[0]);
        static scr_vehicle_t records[kRows] = {};
        NitrousVehicle *cars[kRows] = {};
        for (int i = 0; i < kRows; ++i) {
            const std::string text = VehicleFileText(
                VehicleFileWith(VehicleFileNitrousCar(), {{"nitrous_roll_stability", rows[i].rollStability},
                                                          {"nitrous_pitch_stability", rows[i].pitchStability}}));
            const std::string name = "test_car" + std::to_string(i);
            VehicleDef *def = BG_ParseVehicleFileBuffer(name.c_str(), text.data(), static_cast<int>(text.size()),
                                                        VehicleDefAlloc);
            ASSERT_NE(def, nullptr);
            records[i].defIndex = static_cast<int16_t>(BG_AddVehicleDef(def));
            const vec3_t origin = {-kWideFloorHalf + 200.0f, 800.0f * static_cast<float>(i - 1), 4.0f};
            cars[i] = SpawnCar(def, &records[i], origin);
            ASSERT_NE(cars[i], nullptr);
        }
        for (int frame = 0; frame < 4; ++frame)
            RunFrames(1);
        vec3_t start[kRows], at, axis[3];
        float leastUp[kRows];
        Phys_Lock();
        for (int i = 0; i < kRows; ++i) {
            ASSERT_FALSE(cars[i]->is_physics_paused()) << i;
            ASSERT_NE(cars[i]->m_phys_user_data, nullptr) << i;
            cars[i]->m_controls.cmd.buttons[0] = 0x1000 | 0x800 | 0x400;
            Phys_ObjGetTransform(cars[i]->m_phys_user_data, start[i], axis);
            leastUp[i] = axis[2][2];
        }
        Phys_Unlock();
        for (int frame = 0; frame < 200; ++frame) {
            RunFrames(1);
            for (int i = 0; i < kRows; ++i) {
                Phys_ObjGetTransform(cars[i]->m_phys_user_data, at, axis);
                leastUp[i] = std::min(leastUp[i], axis[2][2]);
            }
        }
        for (int i = 0; i < kRows; ++i) {
            SCOPED_TRACE(std::string("roll, pitch stability ") + rows[i].rollStability + ", " + rows[i].pitchStability);
            Phys_ObjGetTransform(cars[i]->m_phys_user_data, at, axis);
            EXPECT_GT(leastUp[i], 0.9f);
            EXPECT_GT(axis[2][2], 0.99f);
            EXPECT_EQ(cars[i]->m_wheels_in_contact, 4);
            // About 175 inches a second for ten seconds, straight on.
            EXPECT_GT(at[0] - start[i][0], 1500.0f) << start[i][0] << " -> " << at[0];
            EXPECT_NEAR(at[1], start[i][1], 20.0f);
            EXPECT_GT(at[2], -5.0f);
            EXPECT_LT(at[2], 2.0f * VehicleTestModel::kBoxCentre[2]);
        }

        Phys_Lock();
        for (NitrousVehicle *car : cars)
            NitrousVehicle::remove_vehicle(car);
        Phys_Unlock();
    });
}
