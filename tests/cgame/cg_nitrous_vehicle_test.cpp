// A vehicle entity whose definition uses the physics model gets its client physics vehicle once
// from the entity pass; the local driver's vehicle is placed from its body, another follows its
// snapshots and pulls its body toward them, a launch pushes the body, and a definition without
// the physics model or an index no definition holds makes none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bgame/bg_trajectory.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_ents_vehicle.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_predict_vehicle.h"
#include "game/g_local.h"
#include "cgame/cg_camera_vehicle.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_pose.h"
#include "cgame/cg_vehicle_sound.h"
#include "sound/snd_banks.h"
#include "sound/snd_running_fixture.h"
#include "universal/com_surfacetypes.h"
#include "client/cl_local_memory.h"
#include "client/client.h"
#include "clientscript/scr_vm_threads.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/skel_memory_scope.h"
#include "physics/phys_nitrous_client.h"
#include "physics/phys_nitrous_test_support.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"
#include "universal/com_quat.h"
#include "client/cl_skel.h"
#include "physics/phys_nitrous_vehicle.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"
#include "clientscript/scr_stringlist.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj.h"
#include "cgame/cg_pose.h"

namespace {

// Drives the client's entity pass over one vehicle entity and checks what its physics record
// changes in pose, prediction, wheels, sound, engine and camera. A test typically fills the entity
// with Entity() or PhysicsEntity(), runs CG_CalcEntityLerpPositions to attach a NitrousVehicle,
// and calls unpause() when it needs a body. It then writes vehicle or snapshot fields by hand and
// reads the result through the cgame call under test. The entity slot is the same in every case of
// a loop, so a case releases its physics vehicle before the next one builds on the slot.
constexpr int kVehicle = 300;
constexpr int kModelIndex = 5;
// Bit 14, value 16384. Drive() assigns it as the whole of the predicted eFlags, so it also clears
// the other bits there.
constexpr uint32_t kEFlagsInVehicle = 1u << 14;

// Holds one pair of snapshots per test, 50 ms apart, with the client halfway between them. An
// entity moving from x 0 to 100 is therefore interpolated to 50, the number many tests use to tell
// a pose taken from snapshots from one taken from the body.
class CgNitrousVehicle : public PhysNitrousVehicle {
protected:
    // The client records are allocated before anything is written to the statics or globals. The
    // times have to agree with each other: cg.time 1025 lies midway between server times 1000 and
    // 1050, which is the frameInterpolation of 0.5, and the physics times are the same 50 ms
    // apart.
    void SetUp() override
    {
        PhysNitrousVehicle::SetUp();
        CG_AllocLocalClientRecords();
        XAnim_InitStrings();
        m_model.emplace(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
        CG_GetLocalClientStatics(0)->gameModels[kModelIndex] = m_model->Get();
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        cg.snap = &cg.activeSnapshots[0];
        cg.nextSnap = &cg.activeSnapshots[1];
        cg.snap->serverTime = 1000;
        cg.nextSnap->serverTime = 1050;
        cg.snap->physicsTime = Phys_GetTime() - 50;
        cg.nextSnap->physicsTime = Phys_GetTime();
        cg.time = 1025;
        cg.frameInterpolation = 0.5f;
        // No vehicle is the local player's until a test says so, so a new entity takes the path of
        // somebody else's vehicle.
        cg.predictedPlayerState.viewlocked_entNum = ENTITYNUM_NONE;
    }
    // Takes things down roughly in reverse. The physics vehicles are found through the client
    // entities, so they go before the client records are freed, and the base class comes last
    // because SetUp started it first.
    void TearDown() override
    {
        // Walks the whole entity range instead of kVehicle alone, so a vehicle attached to another
        // slot is let go too. Each pointer is nulled after the removal so that nothing later
        // reaches the removed record.
        for (int i = 0; i < CG_MAX_SNAPSHOT_ENTITIES; ++i) {
            centity_t *cent = CG_GetEntity(0, i);
            if (cent->nitrousVeh)
                NitrousVehicle::remove_vehicle(cent->nitrousVeh);
            cent->nitrousVeh = nullptr;
        }
        CG_FreeEntityDObj(0, kVehicle);
        CG_GetLocalClientStatics(0)->gameModels[kModelIndex] = nullptr;
        CG_FreeLocalClientRecords();
        BG_ClearVehicleDefs();
        PhysNitrousVehicle::TearDown();
    }
    // A vehicle entity between two snapshots: x 0 in the current one, 100 in the next.
    centity_t *Entity(const VehicleFileFields &changes)
    {
        // Every call registers a further definition, so a loop over three cases leaves three in
        // the table until TearDown clears it. The entity refers to its definition by an index
        // narrowed to 8 bits, which holds only while the table's indices stay at or below 255.
        VehicleDef *def = Def(VehicleFileWheeled(), changes);
        def->name = "car";
        centity_t *cent = CG_GetEntity(0, kVehicle);
        cent->nextState.number = kVehicle;
        cent->nextState.eType = ET_VEHICLE;
        cent->nextState.un3 = kModelIndex;
        cent->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(BG_AddVehicleDef(def));
        // Marks the next state as usable. CG_VehiclePathTarget finds no target without this flag,
        // as the path test shows by clearing it.
        cent->flags |= CENT_FLAG_NEXT_VALID;
        cent->prevState.pos.trType = TR_INTERPOLATE;
        cent->nextState.lerp.pos.trType = TR_INTERPOLATE;
        // The slot keeps its values between cases, so positions and the next state's speed are
        // written again here. With base 0 now and 100 next, the pose comes out at 0 + 0.5 * (100 -
        // 0) = 50.
        Vec3Set(cent->prevState.pos.trBase, 0.0f, 0.0f, 0.0f);
        Vec3Set(cent->nextState.lerp.pos.trDelta, 0.0f, 0.0f, 0.0f);
        Vec3Set(cent->pose.origin, 0.0f, 0.0f, 0.0f);
        Vec3Set(cent->nextState.lerp.pos.trBase, 100.0f, 0.0f, 0.0f);
        return cent;
    }
    // The isNitrous field is what asks for the physics model; Entity({}) gives the same wheeled
    // vehicle without it.
    centity_t *PhysicsEntity() { return Entity({{"isNitrous", "1"}}); }
    // A physics entity (or, without physicsVehicle, one whose physics vehicle was let go) with an
    // engine of 1000 .. 6000 rpm and its client record; null when no physics vehicle was made.
    centity_t *EngineEntity(bool physicsVehicle)
    {
        // The entity pass runs in both variants, so both have a placed entity. For the variant
        // without physics the vehicle is released afterwards, and callers don't run the pass
        // again, as that would attach a new one.
        centity_t *cent = PhysicsEntity();
        CG_CalcEntityLerpPositions(0, cent);
        if (!cent->nitrousVeh)
            return nullptr;
        if (!physicsVehicle)
            CG_ReleaseNitrousVehicle(cent);
        VehicleDef *def = BG_GetVehicleDef(cent->nextState.un2.vehicleState.vehicleDefIndex);
        // Zeroes the whole engine block before setting the range, so a test's rpm and load depend
        // on these two numbers and on what the test itself adds, not on values from the
        // definition's fields.
        def->engine = {};
        def->engine.maxRpms = 6000.0f;
        def->engine.idleRpms = 1000.0f;
        CG_AllocClientVehicle(0, cent, CG_GetEntityDObj(0, kVehicle));
        return cent;
    }
    // Makes the local player the driver. Both the flag and the locked entity number are set; the
    // entity pass has to be run again before the vehicle shows the change.
    static void Drive(int entnum)
    {
        player_state_t &ps = CG_GetLocalClientGlobals(0)->predictedPlayerState;
        ps.eFlags = static_cast<int32_t>(kEFlagsInVehicle);
        ps.viewlocked_entNum = static_cast<int16_t>(entnum);
    }
    // Reads the position from the physics object, not from the entity's pose. The vehicle must
    // have its body by then, so callers unpause it first. The axis is required by the call and
    // dropped.
    static void BodyOrigin(const NitrousVehicle *v, vec3_t origin)
    {
        vec3_t axis[3];
        Phys_ObjGetTransform(v->m_phys_user_data, origin, axis);
    }
};

// Runs the pass twice while the vehicle is paused to show that the second run reuses the record,
// then gives it a body and a driver. The place must switch from the interpolated 50 to wherever
// the body is put.
TEST_F(CgNitrousVehicle, ThePhysicsVehicleIsMadeOnceAndTheDriversIsPlacedFromItsBody)
{
    centity_t *cent = PhysicsEntity();
    CG_CalcEntityLerpPositions(0, cent);
    NitrousVehicle *v = cent->nitrousVeh;
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(kVehicle, v->m_ent_num);
    EXPECT_EQ(nullptr, v->m_ent) << "a client vehicle has no server entity";
    EXPECT_TRUE(v->m_flags & NVEH_FLAG_POSE_CHANGED);
    CG_CalcEntityLerpPositions(0, cent);
    EXPECT_EQ(v, cent->nitrousVeh);
    EXPECT_EQ(1, NitrousVehicle::live_count()) << "the entity keeps its one vehicle";
    EXPECT_NEAR(50.0f, cent->pose.origin[0], 0.01f) << "placed between its snapshots until it has a body";

    v->unpause(); // the first physics step
    ASSERT_TRUE(NitrousVehicle_IsActive(v));
    Drive(kVehicle);
    // The next snapshot has the car where its body is; the body then drives on by itself.
    Vec3Set(cent->nextState.lerp.pos.trBase, 40.0f, -30.0f, 8.0f);
    v->m_time_ms = CG_GetLocalClientGlobals(0)->time;
    // With the next snapshot at x 40 the interpolated place would be (0 + 40) / 2 = 20, so none of
    // 40, 45 and 48 can come from the snapshots. The later two also differ from the snapshot
    // itself, which shows that the body isn't drawn back to it.
    for (const float x : {40.0f, 45.0f, 48.0f}) {
        const vec3_t at = {x, -30.0f, 8.0f}, angles = {0.0f, 90.0f, 0.0f};
        Phys_ObjSetTransform(v->m_phys_user_data, at, angles);
        CG_CalcEntityLerpPositions(0, cent);
        EXPECT_NEAR(x, cent->pose.origin[0], 0.01f) << "placed from the body, not between the snapshots";
        EXPECT_NEAR(-30.0f, cent->pose.origin[1], 0.01f);
        EXPECT_NEAR(90.0f, cent->pose.angles[1], 0.1f);
    }
    EXPECT_TRUE(v->m_flags & NVEH_FLAG_DRIVER) << "marked as driven by the player";
    // 1050 is the serverTime of nextSnap, not the client's own time of 1025.
    EXPECT_EQ(1050, v->m_client_snap_time) << "the next snapshot was handed to it";
}

// Separates two decisions of the pass: the entity is interpolated in all three cases, but the body
// is pulled only when both position and speed are of a sane size.
TEST_F(CgNitrousVehicle, AnotherVehicleFollowsItsSnapshotsAndItsBodyIsPulledToThem)
{
    // The snapshot pipeline drops trajectories that are not numbers; sizes are checked here.
    struct Case {
        const char *what;
        float nextX;
        float nextSpeed;
        bool pulled;
    };
    const Case cases[] = {
        {"a sane snapshot", 100.0f, 0.0f, true},
        {"a position past the world", 1.0e7f, 0.0f, false},
        {"a speed past the world", 100.0f, 1.0e7f, false},
    };
    // The first pass only makes the vehicle. After unpause() it has a body, whose place is noted
    // before the second pass, the one that may pull it.
    for (const Case &c : cases) {
        centity_t *cent = PhysicsEntity();
        cent->nextState.lerp.pos.trBase[0] = c.nextX;
        cent->nextState.lerp.pos.trDelta[0] = c.nextSpeed;
        CG_CalcEntityLerpPositions(0, cent);
        NitrousVehicle *v = cent->nitrousVeh;
        ASSERT_NE(nullptr, v) << c.what;
        v->unpause();
        vec3_t before, body;
        BodyOrigin(v, before);
        CG_CalcEntityLerpPositions(0, cent);
        // For the far position this expects 1.0e7 * 0.5 = 5000000. Floats of that size are 0.5
        // apart, so the 0.01 tolerance asks for the exact value; both numbers are whole and fit a
        // float exactly.
        EXPECT_NEAR(c.nextX * 0.5f, cent->pose.origin[0], 0.01f) << c.what << ": placed between the snapshots";
        BodyOrigin(v, body);
        // A pulled body must arrive within one unit of the interpolated 50. In the refused cases
        // it must stay where it was, even in the third one, where the position alone would be fine
        // and only the speed is too large.
        EXPECT_NEAR(c.pulled ? 50.0f : before[0], body[0], 1.0f) << c.what;
        CG_ReleaseNitrousVehicle(cent);
    }
}

// Runs the pass three times: to make the vehicle, as a bystander, and as the driver. The input may
// be copied into the vehicle's controls only in the last.
TEST_F(CgNitrousVehicle, TheLocalDriversNewestCommandDrivesHisPhysicsVehicle)
{
    // The client's records, whose command ring the driver's commands fill.
    ASSERT_EQ(nullptr, CL_GetLocalClientGlobals(0));
    // The command ring belongs to the client's records, which this fixture doesn't allocate. The
    // check before it makes sure that none are left from elsewhere, and the test frees them itself
    // at its end.
    CL_AllocLocalClientMemory(1, 18, 0);
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_NE(nullptr, cl);
    cl->cmdNumber = 10;
    // The ring is indexed by masking, which works for a size that is a power of two. Since
    // cmdNumber is 10, the slot for 10 is the newest command and the one the pass has to pick.
    user_cmd_t &cmd = cl->cmds[10 & (CLIENT_CMD_BACKUP - 1)];
    cmd.forwardmove = 100;
    cmd.rightmove = -64;
    CG_GetLocalClientGlobals(0)->predictedPlayerState.viewangles[1] = 30.0f;

    centity_t *cent = PhysicsEntity();
    CG_CalcEntityLerpPositions(0, cent);
    NitrousVehicle *v = cent->nitrousVeh;
    ASSERT_NE(nullptr, v);
    v->unpause();
    // Cleared by hand so that the 0 checked after the next pass, and the 1 after Drive(), both say
    // something about the pass that ran in between.
    v->m_controls.has_cmd = 0;
    CG_CalcEntityLerpPositions(0, cent);
    EXPECT_EQ(0, v->m_controls.has_cmd) << "another player's vehicle follows its snapshots' input";
    Drive(kVehicle);
    CG_CalcEntityLerpPositions(0, cent);
    EXPECT_EQ(1, v->m_controls.has_cmd);
    EXPECT_EQ(100, v->m_controls.cmd.forwardmove);
    EXPECT_EQ(-64, v->m_controls.cmd.rightmove);
    EXPECT_EQ(30.0f, v->m_controls.view_angles[1]);
    // One step of 50 ms turns the stored command into steering. A rightmove of -64 must give a
    // positive m_steer; only the sign is checked, not the amount.
    v->step(0.05f);
    EXPECT_GT(v->m_steer, 0.0f) << "the command's stick steers the body";

    CL_FreeLocalClientMemory();
}

// Starts each case with a paused vehicle, so being active afterwards proves that the impulse was
// accepted. Refused impulses must leave it asleep, not merely unmoved.
TEST_F(CgNitrousVehicle, ALaunchPushesTheBodyAndABadImpulseIsRefused)
{
    struct Case {
        const char *what;
        float up;
        bool pushed;
    };
    const Case cases[] = {
        {"an upward launch", 5000.0f, true},
        {"a NaN impulse", std::numeric_limits<float>::quiet_NaN(), false},
        {"an impulse past the physics' limit", 1.0e6f, false},
    };
    for (const Case &c : cases) {
        centity_t *cent = PhysicsEntity();
        CG_CalcEntityLerpPositions(0, cent);
        NitrousVehicle *v = cent->nitrousVeh;
        ASSERT_NE(nullptr, v);
        ASSERT_TRUE(v->is_physics_paused());
        const vec3_t atCentre = {0.0f, 0.0f, 0.0f}, impulse = {0.0f, 0.0f, c.up};
        CG_LaunchVehicle(0, cent, atCentre, impulse, false);
        EXPECT_EQ(c.pushed, NitrousVehicle_IsActive(v)) << c.what << ": a launch wakes the vehicle";
        if (c.pushed) {
            // The force is read before any physics step has run, while the launch still sits in
            // the accumulator. It is read only in the accepted case, because a vehicle that stayed
            // paused has not had its body built.
            const phys_vec3 force = v->m_phys_user_data->body->m_force_accum;
            EXPECT_GT(force.z, 0.0f) << c.what;
        }
        CG_ReleaseNitrousVehicle(cent);
    }
}

// A vehicle held to its path is pulled to where the snapshots put it.
TEST_F(CgNitrousVehicle, ThePathTargetIsThePhysicsVehiclesPlaceBetweenItsSnapshots)
{
    struct Case {
        const char *what;
        bool physics;
        bool inNextSnapshot;
        float nextX;
        bool found;
    };
    const Case cases[] = {
        {"a physics vehicle", true, true, 100.0f, true},
        {"no physics vehicle", false, true, 100.0f, false},
        {"not in the next snapshot", true, false, 100.0f, false},
        {"a position past the world", true, true, 1.0e7f, false},
    };
    for (const Case &c : cases) {
        // The yaw goes from 0 to 90 between the snapshots, so the target's yaw is 45, while its x
        // is 50 as usual.
        centity_t *cent = c.physics ? PhysicsEntity() : Entity({});
        Vec3Set(cent->prevState.apos.trBase, 0.0f, 0.0f, 0.0f);
        Vec3Set(cent->nextState.lerp.apos.trBase, 0.0f, 90.0f, 0.0f);
        CG_CalcEntityLerpPositions(0, cent);
        // Written after the pass, so the vehicle is made from a sane snapshot and the far position
        // is seen by CG_VehiclePathTarget alone.
        cent->nextState.lerp.pos.trBase[0] = c.nextX;
        if (!c.inNextSnapshot)
            cent->flags &= ~CENT_FLAG_NEXT_VALID;
        // Overwrites the yaw the pass left. With 30 here and 45 as the target, the check can tell
        // the entity's present yaw from the interpolated one.
        cent->pose.angles[1] = 30.0f;
        vec3_t origin = {-1.0f, -1.0f, -1.0f}, angles = {};
        float yaw = 0.0f;
        EXPECT_EQ(c.found, CG_VehiclePathTarget(kVehicle, origin, angles, &yaw)) << c.what;
        if (c.found) {
            EXPECT_NEAR(50.0f, origin[0], 0.01f) << c.what;
            EXPECT_NEAR(45.0f, angles[1], 0.01f) << c.what;
            EXPECT_EQ(30.0f, yaw) << "the entity's yaw now";
        }
        CG_ReleaseNitrousVehicle(cent);
        cent->flags |= CENT_FLAG_NEXT_VALID;
    }
    vec3_t origin, angles;
    float yaw;
    // One below the first entity index and one past the last. Both have to be turned down before
    // an entity is looked up; the outputs are uninitialised here and aren't read.
    EXPECT_FALSE(CG_VehiclePathTarget(-1, origin, angles, &yaw));
    EXPECT_FALSE(CG_VehiclePathTarget(CG_MAX_SNAPSHOT_ENTITIES, origin, angles, &yaw));
}

// Each case takes away one of the three things a physics vehicle needs and keeps the others. The
// entity must still be placed at 50, so a missing vehicle doesn't stop the interpolation.
TEST_F(CgNitrousVehicle, NoPhysicsVehicleWithoutThePhysicsModelAModelOrADefinition)
{
    struct Case {
        const char *what;
        VehicleFileFields changes;
        int modelIndex;
        int defIndexOffset;
    };
    const Case cases[] = {
        {"a definition without the physics model", {}, kModelIndex, 0},
        {"no model", {{"isNitrous", "1"}}, 0, 0},
        {"an index no definition holds", {{"isNitrous", "1"}}, kModelIndex, 7},
    };
    for (const Case &c : cases) {
        centity_t *cent = Entity(c.changes);
        cent->nextState.un3 = c.modelIndex;
        // Moves the index 7 past the definition just added, farther than the three this loop
        // registers in all. The other cases add 0 and keep their own definition.
        cent->nextState.un2.vehicleState.vehicleDefIndex += static_cast<uint8_t>(c.defIndexOffset);
        CG_CalcEntityLerpPositions(0, cent);
        EXPECT_EQ(nullptr, cent->nitrousVeh) << c.what;
        EXPECT_NEAR(50.0f, cent->pose.origin[0], 0.01f) << c.what << ": placed between its snapshots";
    }
    // Counts the records themselves, so a vehicle that was made and then not attached to the
    // entity would be noticed as well.
    EXPECT_EQ(0, NitrousVehicle::live_count());
}

// Two separate ways out: the entity's release, and the vehicle's own per-frame function when the
// entity is hidden. Both must clear the entity's pointer and also give up the record, which is why
// the live count is checked too.
TEST_F(CgNitrousVehicle, AReleasedOrHiddenVehicleLetsGoOfItsPhysicsVehicle)
{
    struct Case {
        const char *what;
        void (*letGo)(centity_t *);
    };
    const Case cases[] = {
        {"released as it leaves the snapshot", [](centity_t *cent) { CG_ReleaseEntity(0, cent, true); }},
        {"hidden", [](centity_t *cent) {
             cent->nextState.lerp.eFlags |= 1 << 5;
             CG_Vehicle(0, cent);
         }},
    };
    for (const Case &c : cases) {
        centity_t *cent = PhysicsEntity();
        // The slot keeps its flags between cases, so the hiding bit (1 << 5, value 32) is cleared
        // here; the order of the cases then doesn't matter.
        cent->nextState.lerp.eFlags = 0;
        CG_CalcEntityLerpPositions(0, cent);
        ASSERT_NE(nullptr, cent->nitrousVeh) << c.what;
        c.letGo(cent);
        EXPECT_EQ(nullptr, cent->nitrousVeh) << c.what;
        EXPECT_EQ(0, NitrousVehicle::live_count()) << c.what;
    }
}

} // namespace

namespace {

// The body is moved away from the snapshots' place so that the source of each value can be told
// apart. Without a body the zeroed state must keep its 0, and not take the 50 the entity was
// interpolated to.
TEST_F(CgNitrousVehicle, TheDriversVehicleStateIsReadFromThePhysicsBodyWhileItHasOne)
{
    struct Case {
        const char *what;
        bool body;
        bool physicsDriven;
    };
    const Case cases[] = {
        {"a vehicle with a body", true, true},
        {"a vehicle still without one", false, false},
    };
    for (const Case &c : cases) {
        centity_t *cent = PhysicsEntity();
        CG_CalcEntityLerpPositions(0, cent);
        NitrousVehicle *v = cent->nitrousVeh;
        ASSERT_NE(nullptr, v) << c.what;
        if (c.body)
            v->unpause();
        const vec3_t at = {40.0f, -30.0f, 8.0f}, angles = {0.0f, 90.0f, 0.0f}, velocity = {0.0f, 120.0f, 0.0f};
        if (c.body) {
            Phys_ObjSetTransform(v->m_phys_user_data, at, angles);
            // What the step publishes of the body's motion.
            v->m_phys_user_data->t_vel = phys_vec3(velocity[0], velocity[1], velocity[2]);
        }
        player_state_t &ps = CG_GetLocalClientGlobals(0)->predictedPlayerState;
        // The locked entity and the vehicle state's entity both have to name the vehicle. The
        // state is zeroed first so that values from the case before can't satisfy the checks.
        ps.viewlocked_entNum = kVehicle;
        ps.vehicleState = {};
        ps.vehicleState.entity = kVehicle;
        CG_PredictPlayerVehicle(0, &ps);
        EXPECT_EQ(c.physicsDriven, CG_PredictedVehicleIsPhysicsDriven(0)) << c.what;
        EXPECT_NEAR(c.body ? 40.0f : 0.0f, ps.vehicleState.origin[0], 0.01f) << c.what;
        EXPECT_NEAR(c.body ? 90.0f : 0.0f, ps.vehicleState.angles[1], 0.1f) << c.what;
        EXPECT_NEAR(c.body ? 120.0f : 0.0f, ps.vehicleState.velocity[1], 0.01f) << c.what;
        CG_ReleaseNitrousVehicle(cent);
    }
}

} // namespace

namespace {

// The vehicle's physics events reach the client scripts once, as the entity's notifies.
class CgNitrousVehicleEvents : public PhysGameWorldTest {};

// Uses the full client harness because notifies need a running client script system. The vehicle
// is made and attached by hand, without the entity pass, so the test also removes it and clears
// the pointer before the harness shuts down.
TEST_F(CgNitrousVehicleEvents, EachEventIsNotifiedOnceOnTheVehicleEntity)
{
    CgHarness harness;
    harness.Init(0);
    ASSERT_TRUE(Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT));
    centity_t *cent = CG_GetEntity(0, kVehicle);
    cent->nextState.number = kVehicle;
    NitrousVehicle *v = NitrousVehicle::add_vehicle(-1);
    ASSERT_NE(nullptr, v);
    cent->nitrousVeh = v;
    // Three events are raised at once. Each has its own notify name; NVEH_EVENT_ERRATIC_PICK is
    // the one that arrives as veh_engine_stutter. The two names checked as absent belong to events
    // that weren't raised.
    v->m_events = NVEH_EVENT_COLLISION | NVEH_EVENT_LANDED | NVEH_EVENT_ERRATIC_PICK;
    v->m_collision.entityNum = 1022;
    EngineEnv_SetInt("bg_debugNotifies", 1);
    {
        EnginePrintCapture prints;
        // The first call sends the notifies and clears the event bits, so the second finds
        // nothing. A count of exactly 1 per name covers both calls, and bg_debugNotifies makes the
        // notifies visible as prints.
        CG_VehicleNotifyPhysicsEvents(0, cent);
        CG_VehicleNotifyPhysicsEvents(0, cent);
        for (const char *name : {"veh_collision", "veh_landed", "veh_engine_stutter"})
            EXPECT_EQ(1, prints.Count(std::string("Client Notify Ent 300: ") + name)) << name;
        EXPECT_FALSE(prints.Saw("veh_inair"));
        EXPECT_FALSE(prints.Saw("veh_suspension_limit_activated"));
    }
    EXPECT_EQ(0u, v->m_events) << "read once";
    EngineEnv_SetInt("bg_debugNotifies", -1);
    NitrousVehicle::remove_vehicle(v);
    cent->nitrousVeh = nullptr;
    harness.Shutdown();
}

} // namespace

namespace {

// The entity is a tank with a scroll scale so that its treads have something to move by. The
// client record isn't allocated beforehand: CG_Vehicle_PreControllers has to make it, and the test
// frees it at the end.
TEST_F(CgNitrousVehicle, TheLooksAndTheEngineReadThePhysicsVehicle)
{
    centity_t *cent = Entity({{"isNitrous", "1"}, {"type", "tank"}, {"texureScrollScale", "1"}});
    CG_CalcEntityLerpPositions(0, cent);
    NitrousVehicle *v = cent->nitrousVeh;
    ASSERT_NE(nullptr, v);
    EXPECT_FALSE(CG_NitrousVehicleMayShiftUp(cent)) << "nobody drives it";
    DObj *obj = CG_GetEntityDObj(0, kVehicle);
    ASSERT_NE(nullptr, obj);
    CG_GetLocalClientGlobals(0)->frametime = 50;
    v->m_forward_vel = 200.0f; // the snapshots say it stands
    // Every wheel gets a different surface, so a copy that mixes up two wheels fails. The loop
    // covers all slots, also those without a wheel on this four-wheeled model.
    const int surfaces[NITROUS_WHEEL_COUNT] = {3, 4, 5, 6, 7, 8};
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i)
        v->m_wheel_surface[i] = surfaces[i];
    cent->pose.skinRequest = 2;
    // Cleared so that finding the flag set afterwards can only be the work of the call below.
    v->m_flags &= ~NVEH_FLAG_POSE_CHANGED;
    CG_Vehicle_PreControllers(0, obj, cent);
    ASSERT_NE(nullptr, cent->vehicle);
    EXPECT_TRUE(v->m_flags & NVEH_FLAG_POSE_CHANGED) << "a new client record marks the body as moved";
    EXPECT_GT(cent->vehicle->treadDistance[0], 0.0f) << "the treads run with the body's speed";
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i)
        EXPECT_EQ(surfaces[i], cent->vehicle->wheels.surfaceType[i]) << i;

    v->m_flags |= NVEH_FLAG_DRIVER;
    EXPECT_TRUE(CG_NitrousVehicleMayShiftUp(cent));
    v->m_throttle = 1.0f;
    v->m_forward_vel = 0.0f;
    // Compares with the vehicle's own answer at full throttle and no speed, so the test holds the
    // two functions together without fixing what counts as peeling out.
    EXPECT_EQ(v->is_peeling_out(), CG_NitrousVehicleWheelSpin(cent));
    CG_FreeClientVehicle(cent);
}

} // namespace

namespace {

// The client record's contact bit of each wheel is its wheel constraint's ground contact,
// taken where the wheel surfaces are.
TEST_F(CgNitrousVehicle, TheWheelContactsAreThoseOfTheWheelConstraints)
{
    centity_t *cent = PhysicsEntity();
    CG_CalcEntityLerpPositions(0, cent);
    NitrousVehicle *v = cent->nitrousVeh;
    ASSERT_NE(nullptr, v);
    v->unpause(); // the first physics step builds the body and its wheels
    // There are more wheel slots than wheels, and unused ones hold null. Even wheels get the
    // contact bit and odd ones lose it, with their other flags kept. The count of 4 makes sure
    // that the loop really found the wheels.
    int constraints = 0;
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        if (rbc_wheel *wheel = v->m_wheel_constraint[i]) {
            ++constraints;
            wheel->m_flags = i % 2 ? wheel->m_flags & ~rbc_wheel::FLAG_GROUND_CONTACT
                                   : wheel->m_flags | rbc_wheel::FLAG_GROUND_CONTACT;
        }
    }
    ASSERT_EQ(constraints, 4);
    cent->pose.skinRequest = 2;
    CG_Vehicle_PreControllers(0, CG_GetEntityDObj(0, kVehicle), cent);
    ASSERT_NE(nullptr, cent->vehicle);
    // Expects 1 only for a slot that has a constraint and an even index: wheel 0 gives 1, wheel 1
    // gives 0, and an empty slot gives 0.
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
        EXPECT_EQ(cent->vehicle->wheels.contactFlags[i], v->m_wheel_constraint[i] && i % 2 == 0 ? 1 : 0) << i;
    CG_FreeClientVehicle(cent);
}

// A physics vehicle's wheel bones follow its physics wheels: the height its suspension, eased in
// unless the vehicle is driven here, its steering and (front wheels) its spin; the bone
// controllers raise each wheel bone by its height and turn it so.
TEST_F(CgNitrousVehicle, APhysicsVehiclesWheelBonesFollowItsPhysicsWheels)
{
    centity_t *cent = PhysicsEntity();
    CG_CalcEntityLerpPositions(0, cent);
    NitrousVehicle *v = cent->nitrousVeh;
    ASSERT_NE(nullptr, v);
    v->unpause(); // the first physics step makes its body and wheels
    DObj *obj = CG_GetEntityDObj(0, kVehicle);
    ASSERT_NE(nullptr, obj);
    ASSERT_TRUE(v->m_wheel_constraint[0] && v->m_wheel_constraint[2]);
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    cg.frametime = 50; // a blend of 1.5, held at 1
    cent->pose.skinRequest = 2;
    // Wheel 0 is a front wheel and wheel 2 a back one. The spin is kept in radians and comes out
    // in degrees, pi / 2 as 90. The back wheel's spin is set to something other than 0 so that its
    // 0 later shows it was left out.
    v->m_wheel_constraint[0]->m_compression = 6.0f;
    v->m_wheel_constraint[0]->m_spin_angle = 3.14159265f / 2.0f;
    v->m_wheel_yaw[0] = 20.0f;
    v->m_wheel_constraint[2]->m_compression = 3.0f;
    v->m_wheel_constraint[2]->m_spin_angle = 1.0f;
    CG_Vehicle_PreControllers(0, obj, cent);
    // A reference into the entity, so the later checks see what each further
    // CG_Vehicle_PreControllers call writes.
    const ClientEntityPoseVehicle &pose = cent->pose.u.vehicle;
    uint8_t front = 254;
    ASSERT_TRUE(DObjGetBoneIndex(obj, SL_FindString("tag_wheel_front_left"), &front));
    EXPECT_EQ(pose.bones[CG_VB_WHEEL0], front);
    EXPECT_FLOAT_EQ(pose.wheelHeight[0], 6.0f);
    EXPECT_FLOAT_EQ(pose.wheelHeight[2], 3.0f);
    ASSERT_NE(nullptr, cent->vehicle);
    EXPECT_FLOAT_EQ(cent->vehicle->physicsWheelSteer[0], 20.0f);
    EXPECT_NEAR(cent->vehicle->physicsWheelSpin[0], 90.0f, 1e-3f);
    EXPECT_EQ(cent->vehicle->physicsWheelSpin[2], 0.0f) << "a back wheel takes no spin";

    // Another frame of 10 ms: a vehicle nobody drives here eases toward its suspension.
    cg.frametime = 10;
    v->m_wheel_constraint[0]->m_compression = 0.0f;
    CG_Vehicle_PreControllers(0, obj, cent);
    // If 50 ms is a blend of 1.5, then 10 ms is 0.3. From 6 toward 0 that gives 6 - 0.3 * 6 = 4.2.
    EXPECT_NEAR(pose.wheelHeight[0], 6.0f * 0.7f, 1e-4f);
    // The definition's minimum holds the wheel up.
    const_cast<VehicleDef *>(CG_GetVehicleDef(cent))->nitrousVehParams.suspMinHeight = 5.0f;
    // One more step of 0.3 would bring 4.2 down to 2.94, and the minimum lifts that to 5. The
    // minimum applies to the eased height: easing toward 5 instead would give 4.44.
    CG_Vehicle_PreControllers(0, obj, cent);
    EXPECT_FLOAT_EQ(pose.wheelHeight[0], 5.0f);

    // The controllers: the front-left wheel bone raised by its height, turned by its spin and steering.
    SkelMemoryScope skelMemory;
    cent->pose.eType = ET_VEHICLE; // as the entity pass keeps it
    uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
    // Bone bits count from the top of each 32-bit word. Bone 5 is word 0, 0x04000000; bone 33 is
    // word 1, 0x40000000. Only the front-left wheel bone is asked for.
    bits[front >> 5] |= 0x80000000u >> (front & 31);
    DObjAnimMat *mat = nullptr;
    ASSERT_EQ(CL_GetDObjSkeleton(obj, bits, &mat), 0);
    CG_DoControllers(&cent->pose, obj, bits);
    EXPECT_FLOAT_EQ(mat[front].trans[2], 5.0f);
    float expected[4];
    // Spin goes in as pitch and steering as yaw, the 90 and 20 checked above.
    const float angles[3] = {90.0f, 20.0f, 0.0f};
    AnglesToQuat(angles, expected);
    // A quaternion and its negative are the same rotation, so the expected one is flipped when the
    // signs of the last component differ, before comparing part by part.
    const float sign = expected[3] * mat[front].quat[3] < 0.0f ? -1.0f : 1.0f;
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(mat[front].quat[k], sign * expected[k], 1e-4f) << k;
    CG_FreeClientVehicle(cent);
}

// Sets up a server vehicle by hand under the client entity's number, then runs the client pass.
// The pass must take a second reference to that record and leave its definition and body alone.
TEST_F(CgNitrousVehicle, AVehicleTheServerHereSimulatesIsSharedAndLeftToTheServer)
{
    VehicleDef *serverDef = Def(VehicleFileWheeled());
    NitrousVehicle *server = NitrousVehicle::add_vehicle(kVehicle);
    ASSERT_NE(nullptr, server);
    server->m_ent = &g_entities[kVehicle];
    server->m_ent_num = kVehicle;
    server->m_def = serverDef;
    server->m_xmodel = m_model->Get();
    server->m_params = &serverDef->nitrousVehParams;
    for (int i = 0; i < 3; ++i)
        server->m_pose.axis[i][i] = 1.0f;
    // The record needs its definition, model, parameters and an upright pose before this, and the
    // wheels before unpause(), which builds the body and the wheel constraints from them.
    server->setup_wheels(0);
    server->unpause();
    ASSERT_TRUE(NitrousVehicle_IsActive(server));

    centity_t *cent = PhysicsEntity();
    CG_CalcEntityLerpPositions(0, cent);
    ASSERT_EQ(server, cent->nitrousVeh) << "the client holds the server's record";
    EXPECT_EQ(2, server->refcount);
    EXPECT_EQ(serverDef, server->m_def) << "not set up again from the client entity";
    EXPECT_TRUE(NitrousVehicle_IsLocallySimulated(server));
    CG_CalcEntityLerpPositions(0, cent);
    vec3_t body;
    BodyOrigin(server, body);
    // A client-owned body would have been pulled to about 50 here, as in the snapshot test. The
    // second pass must leave this one at 0.
    EXPECT_NEAR(0.0f, body[0], 0.01f) << "the server's body is not pulled toward the snapshots";
    EXPECT_NEAR(50.0f, cent->pose.origin[0], 0.01f) << "without a running server the entity is interpolated";

    CG_ReleaseEntity(0, cent, true);
    EXPECT_EQ(1, NitrousVehicle::live_count()) << "the server keeps its vehicle";
    EXPECT_EQ(1, server->refcount);
}

} // namespace

namespace {

// Queues the vehicle's sounds frame by frame and looks at the loops each update asked for. The
// updates build on each other, because the fade depends on the surface heard in the update before.
TEST_F(CgNitrousVehicle, TheTyresPlayTheirSurfacesLoopsAtThePhysicsVehiclesSpeedAndSlide)
{
    constexpr int kGravel = 5;
    constexpr int kMud = kGravel + 2;
    SoundRunningScope sound;
    std::vector<SndTestAliasList> lists;
    for (const char *tyre : {"road", "slide", "peel"}) {
        // An alias exists for surfaces the vehicle should not pick as well, type 0 and the
        // skidding wheel's. A wrong choice then shows up as a loop instead of passing as silence.
        for (const int surface : {0, kGravel, kGravel + 1, kMud}) {
            const std::string alias = std::string(tyre) + "_" + Com_SurfaceTypeToName(surface);
            lists.push_back({alias, {{alias + ".wav", SND_STORAGE_LOADED}}});
        }
    }
    sound.AddBank(lists);
    // The loops (bundles kept going) queued for the sound worker since the last look.
    size_t seen = 0;
    std::vector<SndPlayCommand> heard;
    // Remembers how many plays it has already looked at and keeps only the newer ones, so it must
    // be called after every update; otherwise two frames would be mixed in heard.
    const auto listen = [&] {
        const std::vector<SndPlayCommand> plays = sound.QueuedPlays();
        heard.clear();
        for (size_t i = seen; i < plays.size(); ++i) {
            if (plays[i].bundle)
                heard.push_back(plays[i]);
        }
        seen = plays.size();
    };
    centity_t *cent = PhysicsEntity();
    CG_CalcEntityLerpPositions(0, cent);
    NitrousVehicle *v = cent->nitrousVeh;
    ASSERT_NE(nullptr, v);
    VehicleDef *def = BG_GetVehicleDef(cent->nextState.un2.vehicleState.vehicleDefIndex);
    def->wheelRoadNoiseSnd = "road";
    def->wheelSlidingSnd = "slide";
    def->wheelPeelingOutSnd = "peel";
    CG_AllocClientVehicle(0, cent, CG_GetEntityDObj(0, kVehicle));
    cent->prevState.pos.trDelta[0] = 100.0f; // moving
    const float top = v->get_max_speed();
    ASSERT_GT(top, 0.0f);
    v->m_forward_vel = top * 0.5f;
    // All wheels start in the air, then two are put down. Wheel 1 is the first on the ground, so
    // its gravel names the surface for the skid loop too, although it is wheel 3, on another
    // surface, that skids.
    for (nitrous_wheel_sound_t &wheel : v->m_wheel_sound)
        wheel = {NVEH_WHEEL_IN_AIR, NVEH_WHEEL_IN_AIR, 0.0f, 0.0f};
    v->m_wheel_sound[1] = {NVEH_WHEEL_ROLLING, NVEH_WHEEL_ROLLING, 0.0f, 0.0f};
    v->m_wheel_surface[1] = kGravel;
    v->m_wheel_sound[3] = {NVEH_WHEEL_SKIDDING, NVEH_WHEEL_SKIDDING, 0.0f, 1.0f};
    v->m_wheel_surface[3] = kGravel + 1;
    const auto find = [&](const char *tyre, int surface) -> const SndPlayCommand * {
        const std::string alias = std::string(tyre) + "_" + Com_SurfaceTypeToName(surface);
        for (const SndPlayCommand &loop : heard) {
            if (loop.aliasId == SND_GetAliasId(alias.c_str()))
                return &loop;
        }
        return nullptr;
    };
    // Gives -1 when the loop wasn't queued, so an expected -1 means no sound at all, unlike a loop
    // at volume 0.
    const auto volume = [&](const char *tyre) -> float {
        const SndPlayCommand *loop = find(tyre, kGravel);
        return loop ? loop->attenuation : -1.0f;
    };
    struct Case {
        const char *what;
        bool localDriver;
        float road, slide;
    };
    // At half the top speed the road volume is sin(0.5 * pi / 2), about 0.707. The slide loop is
    // expected only for the local player's vehicle, at the wheel's full slide of 1.
    const Case cases[] = {
        {"a passing vehicle", false, std::sin(static_cast<float>(M_PI) * 0.25f), -1.0f},
        {"the local player's vehicle", true, std::sin(static_cast<float>(M_PI) * 0.25f), 1.0f},
    };
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    for (const Case &c : cases) {
        cg.clientinfo[cg.clientNum % CG_MAX_CLIENTS].attachedVehEntNum = c.localDriver ? kVehicle : ENTITYNUM_NONE;
        CG_UpdateVehicleSounds(0, cent);
        listen();
        EXPECT_NEAR(c.road, volume("road"), 1e-4f) << c.what << ": the first wheel on the ground gives the surface";
        EXPECT_NEAR(c.slide, volume("slide"), 1e-4f) << c.what;
        EXPECT_EQ(-1.0f, volume("peel")) << c.what << ": not peeling out";
        ASSERT_NE(nullptr, find("road", kGravel));
        EXPECT_EQ(0, find("road", kGravel)->fadeTime) << c.what << ": the same surface as last frame";
    }

    // The tyre reaches another surface: its loop fades in while the gravel's plays out.
    v->m_wheel_surface[1] = kMud;
    CG_UpdateVehicleSounds(0, cent);
    listen();
    ASSERT_NE(nullptr, find("road", kMud));
    ASSERT_NE(nullptr, find("road", kGravel));
    // The sign tells the direction: 500 fades the new surface in, -500 fades the old one out, and
    // 0 means no fade.
    EXPECT_EQ(500, find("road", kMud)->fadeTime);
    EXPECT_EQ(-500, find("road", kGravel)->fadeTime);
    CG_UpdateVehicleSounds(0, cent);
    listen();
    EXPECT_EQ(nullptr, find("road", kGravel)) << "played out once";
    ASSERT_NE(nullptr, find("road", kMud));
    EXPECT_EQ(0, find("road", kMud)->fadeTime);

    // Standing still asks for no tyre loop; the next one starts without a fade.
    cent->prevState.pos.trDelta[0] = 0.0f;
    // Standing also makes the vehicle forget its last surface. That is why the gravel loop
    // afterwards starts with no fade and the mud isn't faded out.
    CG_UpdateVehicleSounds(0, cent);
    listen();
    EXPECT_EQ(nullptr, find("road", kMud));
    cent->prevState.pos.trDelta[0] = 100.0f;
    v->m_wheel_surface[1] = kGravel;
    CG_UpdateVehicleSounds(0, cent);
    listen();
    EXPECT_EQ(nullptr, find("road", kMud)) << "nothing left to play out";
    ASSERT_NE(nullptr, find("road", kGravel));
    EXPECT_EQ(0, find("road", kGravel)->fadeTime);

    // In the air no tyre sounds.
    for (nitrous_wheel_sound_t &wheel : v->m_wheel_sound)
        wheel = {NVEH_WHEEL_IN_AIR, NVEH_WHEEL_IN_AIR, 0.0f, 0.0f};
    CG_UpdateVehicleSounds(0, cent);
    listen();
    EXPECT_EQ(nullptr, find("road", kGravel)) << "airborne";
    ASSERT_NE(nullptr, Com_SurfaceTypeToName(0));
    // Type 0 has an alias too, so an airborne vehicle that fell back to surface 0 would be heard
    // here.
    EXPECT_EQ(nullptr, find("road", 0)) << "not on the first surface type either";
    cg.clientinfo[cg.clientNum % CG_MAX_CLIENTS].attachedVehEntNum = 0;
    CG_FreeClientVehicle(cent);
}

} // namespace

namespace {

TEST_F(CgNitrousVehicle, TheCameraSpringStretchesWithThePhysicsVehiclesSpeed)
{
    centity_t *cent = PhysicsEntity();
    CG_CalcEntityLerpPositions(0, cent);
    NitrousVehicle *v = cent->nitrousVeh;
    ASSERT_NE(nullptr, v);
    VehicleDef *def = BG_GetVehicleDef(cent->nextState.un2.vehicleState.vehicleDefIndex);
    def->thirdPersonCameraSpringDistance = 10.0f;
    def->thirdPersonCameraSpringTime = 0.1f;
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    cg.frametime = 50;
    cg.cameraData.vehicleCameraSpring = 0.0f;
    v->m_forward_vel = v->get_max_speed(); // the snapshots say it stands
    // The base distance of 100 plus the whole spring distance of 10. The snapshots have no speed,
    // so the stretch can only come from m_forward_vel.
    EXPECT_NEAR(110.0f, CG_VehicleCameraSpringDistance(cent, &cg, def, 100.0f), 1e-3f) << "stretched all the way";
    // A horse sways with the view once its heading has caught up.
    v->m_controls.horse_state = 2;
    // The answer is read straight from horse_state, with no entity pass in between: 2 gives false
    // and 0 gives true.
    EXPECT_FALSE(CG_NitrousVehicleFollowsView(cent));
    v->m_controls.horse_state = 0;
    EXPECT_TRUE(CG_NitrousVehicleFollowsView(cent));
}

} // namespace

namespace {

// The same networked throttle and a standing vehicle give two results. With a physics vehicle the
// engine follows the throttle to its maximum of 6000; without one it follows the speed and stays
// at the idle 1000.
TEST_F(CgNitrousVehicle, AnOccupiedVehiclesEngineRunsAtItsNetworkedThrottle)
{
    struct Case {
        const char *what;
        bool physicsVehicle;
        float rpm;
    };
    const Case cases[] = {
        {"with a physics vehicle: full throttle while standing", true, 6000.0f},
        {"without one: the standing vehicle idles", false, 1000.0f},
    };
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    for (const Case &c : cases) {
        centity_t *cent = EngineEntity(c.physicsVehicle);
        ASSERT_NE(nullptr, cent) << c.what;
        // The largest signed 16-bit value, which stands for full throttle.
        cent->nextState.lerp.u.vehicle.throttle = 32767;
        // A valid client attached to the vehicle makes it occupied. The slot is made invalid again
        // after the check, so each case starts with nobody aboard.
        cg.clientinfo[3].infoValid = 1;
        cg.clientinfo[3].attachedVehEntNum = kVehicle;
        CG_UpdateVehicleSounds(0, cent);
        EXPECT_NEAR(c.rpm, cent->vehicle->engine.rpm, 0.5f) << c.what;
        cg.clientinfo[3].infoValid = 0;
        CG_FreeClientVehicle(cent);
        // In the second case the physics vehicle is already gone, so this call must also accept an
        // entity that has none.
        CG_ReleaseNitrousVehicle(cent);
    }
}

// Nobody is attached, and both cases expect the engine to stay at 1000 rpm; only the load tells
// them apart.
TEST_F(CgNitrousVehicle, AStandingTanksEngineLoadFollowsItsThrottleOnlyWithAPhysicsVehicle)
{
    struct Case {
        const char *what;
        bool physicsVehicle;
        float load;
    };
    // Idling at 1000 of 1000 .. 6000 rpm the sound model's rpm is 1833: without a physics vehicle
    // the load is that lead over the engine's rpm (833 / 6000); with one it is the throttle's
    // change, none.
    const Case cases[] = {
        {"with a physics vehicle", true, 0.0f},
        {"without one", false, 833.3333f / 6000.0f},
    };
    for (const Case &c : cases) {
        centity_t *cent = EngineEntity(c.physicsVehicle);
        ASSERT_NE(nullptr, cent) << c.what;
        VehicleDef *def = BG_GetVehicleDef(cent->nextState.un2.vehicleState.vehicleDefIndex);
        // Set after EngineEntity(), which has cleared the engine block. The load smoothing would
        // otherwise be 0 in the update below.
        def->type = VEH_TYPE_TANK;
        def->engine.loadSmooting = 1.0f;
        // Nobody rides it: the tank's engine runs passive.
        CG_UpdateVehicleSounds(0, cent);
        EXPECT_NEAR(c.load, cent->vehicle->engine.load, 1e-4f) << c.what;
        EXPECT_NEAR(1000.0f, cent->vehicle->engine.rpm, 0.5f) << c.what;
        CG_FreeClientVehicle(cent);
        CG_ReleaseNitrousVehicle(cent);
    }
}

} // namespace
