// Player-driven vehicles: the dispatch, the wheeled and tank control models on flat ground, a
// slope and against a step, the support triangle of ground alignment, helicopter input and tilt,
// and the vehicle state's copy into the entity state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_vehicle_move.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/g_vehicle_player.h"
#include "server/sv_init.h"
#include "server/server.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/bsp_writer.h"
#include "support/pmove_fake_world.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_spawn.h"
#include "support/vehicle_file_writer.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_path.h"

namespace {

// The driver's vehicleState.entity and the slot used in g_entities must be this same number.
constexpr int kVehicleEntity = 100;
// Seconds in one step, equal to the 50 ms set in the fixture and to the spacing of the commands in
// the end-to-end test.
constexpr float kDt = 0.05f;

// Each definition has its own zero-filled buffer. When the outer vector grows, the inner ones are
// moved and their data stays in place, so definitions handed out earlier remain valid until the
// list is cleared.
std::vector<std::vector<uint8_t>> s_defMemory;
void *TestDefAlloc(int size)
{
    s_defMemory.emplace_back(size);
    return s_defMemory.back().data();
}

// The test side's vehicle: one definition and the wheels that exist.
const VehicleDef *s_def;
// Numbers of the wheels that report a position. SetUp restores all four, so a test may shorten the
// list freely.
std::vector<int> s_wheels;

// Ignores the entity and the player: whichever definition was loaded last is the vehicle. A null
// s_def plays the side that has no definition.
VehicleDef *TestVehicle(int, const player_state_t *)
{
    return const_cast<VehicleDef *>(s_def);
}

// Wheels 0 and 1 share x = 3, at the front when yaw is 0, and wheels 0 and 3 are diagonal. For a
// wheel not in s_wheels the result is false and out is left untouched.
bool TestWheel(int, const vehicle_move_t *, int wheel, vec3_t out)
{
    static const float corners[NUM_VEHICLE_WHEELS][3] = {
        {3.0f, 3.0f, 0.0f}, {3.0f, -3.0f, 0.0f}, {-3.0f, 3.0f, 0.0f}, {-3.0f, -3.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}};
    for (int w : s_wheels) {
        if (w == wheel) {
            Vec3Copy(corners[wheel], out);
            return true;
        }
    }
    return false;
}

void *NoPhysics(int, const player_state_t *)
{
    return nullptr;
}

void *NoCollisionMap(int, int)
{
    return nullptr;
}

// Calls BG_VehicleMove directly, without the rest of player movement. It therefore fills in by
// hand what the vehicle code reads: the server's handler row, the player's vehicle state and the
// frame's times.
class VehicleMoveTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        // The handler table is global, so the row is saved before it is replaced and put back in
        // TearDown.
        m_savedRow = bgVehicleHanders[PMOVE_HANDLER_SERVER];
        bgVehicleHanders[PMOVE_HANDLER_SERVER] = {TestVehicle, TestWheel, NoPhysics, NoCollisionMap};
        s_wheels = {0, 1, 2, 3};
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        PmoveFakeWorld::InitPlayer(&m_pm, &m_ps, PMOVE_HANDLER_SERVER, origin, 1000);
        m_ps.vehicleState.entity = kVehicleEntity;
        // Without this flag BG_VehicleMove leaves the vehicle alone.
        m_ps.vehicleState.flags = VEH_STATE_PLAYER_MOVED;
        m_ps.eFlags |= 1 << 5; // the driver rides inside: no clearance from him
        std::memset(&m_pml, 0, sizeof(m_pml));
        // The same duration in two units, seconds and milliseconds; they have to agree.
        m_pml.frametime = kDt;
        m_pml.msec = 50;
    }
    void TearDown() override
    {
        bgVehicleHanders[PMOVE_HANDLER_SERVER] = m_savedRow;
        // The pointer is dropped before the memory it points into is freed.
        s_def = nullptr;
        s_defMemory.clear();
        BgTest::TearDown();
    }
    // Parses from memory, so no file system is needed, and makes the result the vehicle that
    // TestVehicle returns. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    VehicleDef *Load(const VehicleFileFields &fields)
    {
        const std::string text = VehicleFileText(fields);
        VehicleDef *def = BG_ParseVehicleFileBuffer("test", text.data(), static_cast<int>(text.size()), TestDefAlloc);
        EXPECT_NE(def, nullptr);
        s_def = def;
        return def;
    }
    // A small box so that it can stand on a slope.
    static VehicleFileFields Small(VehicleFileFields fields)
    {
        // The vehicle's box comes from the third-person camera values. With a range of 4 its front
        // is 4 units ahead of the origin, so a wall at 60 stops the origin at 56. Only keys
        // already in the list are changed.
        for (auto &[key, value] : fields) {
            if (key == "thirdPersonCameraRange")
                value = "4";
            else if (key == "thirdPersonCameraHeight")
                value = "8";
        }
        return fields;
    }
    // Velocity and flags are left as they are, so a test that reuses the vehicle has to reset them
    // itself.
    void PlaceVehicle(float x, float z, float yaw)
    {
        Vec3Set(m_ps.vehicleState.origin, x, 0.0f, z);
        Vec3Set(m_ps.vehicleState.angles, 0.0f, yaw, 0.0f);
    }
    void Steps(int count)
    {
        // Every call advances the same 0.05 s, whatever the command's time says: 20 steps are one
        // second.
        for (int i = 0; i < count; ++i)
            BG_VehicleMove(&m_pm, &m_pml);
    }
    // Horizontal speed only; what the vehicle gains by falling or climbing is left out.
    float Speed2D() const
    {
        return std::sqrt(m_ps.vehicleState.velocity[0] * m_ps.vehicleState.velocity[0] +
                         m_ps.vehicleState.velocity[1] * m_ps.vehicleState.velocity[1]);
    }

    PmoveFakeWorld m_world;
    bgVehicleHandler_t m_savedRow;
    pmove_t m_pm;
    player_state_t m_ps;
    pml_t m_pml;
};

} // namespace

TEST_F(VehicleMoveTest, OnlyVehiclesThatPlayerMovementOwnsMove)
{
    VehicleFileFields nitrous = Small(VehicleFileWheeled());
    nitrous.push_back({"isNitrous", "1"});
    m_world.AddFloor(0.0f);
    for (const auto &fields : {nitrous, Small(VehicleFileWheeled())}) {
        Load(fields);
        PlaceVehicle(0.0f, 0.0f, 0.0f);
        Vec3Set(m_ps.vehicleState.velocity, 100.0f, 0.0f, 0.0f);
        // Each pass breaks one condition only: the nitrous vehicle keeps the flag that lets player
        // movement own it, and the ordinary one loses it.
        m_ps.vehicleState.flags = s_def->isNitrous ? VEH_STATE_PLAYER_MOVED : 0;
        // Comparing the bytes covers the whole state. With a speed of 100, even one step of plain
        // coasting would show up in the origin.
        const PlayerVehicleState before = m_ps.vehicleState;
        Steps(3);
        EXPECT_EQ(std::memcmp(&before, &m_ps.vehicleState, sizeof(before)), 0);
    }
    // No definition on the side: nothing moves.
    s_def = nullptr;
    // The flag is set again so that the missing definition is the only reason left for the vehicle
    // to stay.
    m_ps.vehicleState.flags = VEH_STATE_PLAYER_MOVED;
    const PlayerVehicleState before = m_ps.vehicleState;
    Steps(1);
    EXPECT_EQ(std::memcmp(&before, &m_ps.vehicleState, sizeof(before)), 0);
}

TEST_F(VehicleMoveTest, AWheeledVehicleBrakesToExactlyZeroOnFlatGround)
{
    m_world.AddFloor(0.0f);
    const VehicleDef *def = Load(Small(VehicleFileWheeled()));
    PlaceVehicle(0.0f, 0.0f, 0.0f);
    Vec3Set(m_ps.vehicleState.velocity, 30.0f, 0.0f, 0.0f);
    // Braking takes a fixed amount off the speed in each step: brake friction times acceleration
    // times the step's time.
    const float brakePerStep = def->nitrousVehParams.tireFricBrake * def->accel * kDt;
    Steps(1);
    EXPECT_NEAR(m_ps.vehicleState.velocity[0], 30.0f - brakePerStep, 0.001f);
    EXPECT_GT(m_ps.vehicleState.origin[0], 0.0f);
    Steps(3);
    // An exact comparison, because the last braking step has to end at zero and neither swing into
    // reverse nor leave a small creep.
    EXPECT_EQ(m_ps.vehicleState.velocity[0], 0.0f);
    EXPECT_EQ(m_ps.vehicleState.velocity[1], 0.0f);
    EXPECT_FALSE(m_ps.vehicleState.flags & VEH_STATE_AIRBORNE);

    // Full throttle reaches the top speed of 10 mph.
    m_pm.cmd.forwardmove = 127;
    // Three seconds at full throttle, long enough to reach 10 * 17.6 = 176 and to show that the
    // speed is held there.
    Steps(60);
    EXPECT_NEAR(m_ps.vehicleState.velocity[0], 176.0f, 0.01f);
}

TEST_F(VehicleMoveTest, OnASteepSlopeTheWheeledVehicleSlidesOnAndTheTankHolds)
{
    // The wheeled vehicle gathers speed downhill; the tank cancels what the last step gave it.
    m_world.AddSlope(45.0f);
    // Speeds after half a second and after a full second, at index 0 for the wheeled vehicle and 1
    // for the tank. Two readings are needed to tell a growing speed from a steady one.
    float early[2], late[2];
    int i = 0;
    for (const auto &fields : {Small(VehicleFileWheeled()), Small(VehicleFileTank())}) {
        Load(fields);
        // On a 45 degree slope the ground under the box's uphill edge, 4 units ahead, is 4 units
        // high, so 4.1 starts the box just clear of it.
        PlaceVehicle(0.0f, 4.1f, 0.0f);
        Vec3Clear(m_ps.vehicleState.velocity);
        m_ps.vehicleState.flags = VEH_STATE_PLAYER_MOVED;
        Steps(10);
        early[i] = Speed2D();
        Steps(10);
        late[i] = Speed2D();
        // Downhill is toward negative x. The tank gives way a little as well; what sets it apart
        // is that its speed does not grow.
        EXPECT_LT(m_ps.vehicleState.origin[0], 0.0f);
        ++i;
    }
    EXPECT_GT(late[0], early[0] + 50.0f);
    EXPECT_NEAR(late[1], early[1], 1.0f);
}

TEST_F(VehicleMoveTest, ATankWhoseDriverLooksBackReverses)
{
    m_world.AddFloor(0.0f);
    Load(Small(VehicleFileTank()));
    PlaceVehicle(0.0f, 0.0f, 0.0f);
    // The view is opposite to the hull's yaw of 0, so forward on the stick means backward for the
    // tank. It must reverse as it stands, with its yaw unchanged, and not turn round to face the
    // view.
    m_ps.viewangles[1] = 180.0f;
    m_pm.cmd.forwardmove = 127;
    Steps(5);
    EXPECT_LT(m_ps.vehicleState.velocity[0], 0.0f);
    EXPECT_LT(m_ps.vehicleState.origin[0], 0.0f);
    EXPECT_NEAR(m_ps.vehicleState.angles[1], 0.0f, 0.001f);
}

TEST_F(VehicleMoveTest, DiagonalWheelsAndTheCentreAreNoSupportTriangle)
{
    m_world.AddSlope(20.0f);
    Load(Small(VehicleFileWheeled()));
    // Wheels on one side with the centre follow the slope; the diagonal pair keeps the angles.
    for (const auto &wheels : {std::vector<int>{0, 1}, std::vector<int>{0, 3}}) {
        // Three points give a plane only if they are not in line. Wheels 0 and 1 at x = 3 form a
        // triangle with the centre, while wheels 0 and 3 at (3, 3) and (-3, -3) have the centre on
        // the line between them.
        s_wheels = wheels;
        // The uphill edge of the box stands over ground 4 * tan(20 degrees) = 1.46 high, so 1.6
        // clears it.
        PlaceVehicle(0.0f, 1.6f, 0.0f);
        // Angles other than 0 tell "kept" apart from "levelled out".
        m_ps.vehicleState.angles[0] = 3.0f;
        m_ps.vehicleState.angles[2] = -2.0f;
        Vec3Clear(m_ps.vehicleState.velocity);
        Steps(1);
        if (wheels[1] == 1) {
            // Facing uphill is a negative pitch, so following the slope takes the angle below its
            // starting 3.
            EXPECT_LT(m_ps.vehicleState.angles[0], 3.0f);
        } else {
            EXPECT_EQ(m_ps.vehicleState.angles[0], 3.0f);
            EXPECT_EQ(m_ps.vehicleState.angles[2], -2.0f);
        }
    }
}

TEST_F(VehicleMoveTest, HelicopterStickAndTilt)
{
    // Full stick both ways is scaled to 1 and 1, then shortened to length 1, or 0.7071 each, so a
    // diagonal is no faster than straight ahead. A deflection of 20 is inside the dead zone and
    // counts as 0, as the vertical input does in each case.
    const struct {
        float forward, right, wantForward, wantRight;
    } sticks[] = {
        {127, 127, 0.70710677f, 0.70710677f},
        {127, 0, 1.0f, 0.0f},
        {0, 20, 0.0f, 0.0f},
    };
    for (const auto &s : sticks) {
        float f = s.forward, r = s.right, u = 20.0f;
        BG_HelicopterScaleInput(&f, &r, &u);
        EXPECT_NEAR(f, s.wantForward, 0.0001f);
        EXPECT_NEAR(r, s.wantRight, 0.0001f);
        EXPECT_EQ(u, 0.0f);
    }
    // At a rate of 2 a step of 0.05 s covers about 0.1, which would carry the tilt from 0.99 past
    // 1. It has to stop exactly on 1 with its rate cleared, or it would go on swinging.
    float tilt = 0.99f, rate = 2.0f;
    BG_HelicopterTiltSpring(&tilt, &rate, 1.0f, 4.0f, 0.5f, 0.05f);
    EXPECT_EQ(tilt, 1.0f);
    EXPECT_EQ(rate, 0.0f);
}

TEST_F(VehicleMoveTest, AHelicopterLookingStraightDownDescendsOnFullForward)
{
    VehicleFileFields fields = VehicleFileHelicopter();
    fields.push_back({"vehHelicopterAccelTwardsView", "1"});
    Load(fields);
    Vec3Set(m_ps.vehicleState.origin, 0.0f, 0.0f, 500.0f);
    // A pitch of 90 looks straight down, so the view's forward direction has no horizontal part
    // and all the thrust goes into descent.
    m_ps.viewangles[0] = 90.0f;
    m_pm.cmd.forwardmove = 127;
    Steps(4);
    EXPECT_LT(m_ps.vehicleState.velocity[2], -1.0f);
    EXPECT_NEAR(m_ps.vehicleState.velocity[0], 0.0f, 0.01f);
    EXPECT_NEAR(m_ps.vehicleState.velocity[1], 0.0f, 0.01f);
}

// The ground a hugging helicopter follows is the map's height mesh, not the world below it.
TEST_F(VehicleMoveTest, GroundHuggingStrength)
{
    // A decoy far below: if the height were measured to this floor, even the lowest case would be
    // more than 100 units up and could not ask for 0.
    m_world.AddFloor(-100.0f);
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    // The room's crate (model 1, top at 32) lowered so that its surface lies at 0.125.
    heli_height_lock_patches[0] = {1, {0.0f, 0.0f, -32.0f}, 0, 1};
    // The patch is used only once the count includes it.
    num_heli_height_lock_patches = 1;
    const VehicleDef *def = Load(VehicleFileHelicopter());
    m_ps.vehicleState.flags = VEH_STATE_PLAYER_MOVED | VEH_STATE_HOVER_GROUND;
    // The wanted input pushes down harder the higher the box's underside is: nothing at 10, part
    // of the stick at 30, and the full -127 at 60.
    const struct {
        float bottom;
        int input;
    } cases[] = {{10.0f, 0}, {30.0f, -76}, {60.0f, -127}};
    for (const auto &c : cases) {
        vehicle_move_t move;
        BG_VehicleLoadMove(&m_ps, &move, VEHICLE_CONTENTS_HELICOPTER);
        BG_GetVehicleBounds(&m_pm, def, move.mins, move.maxs);
        // mins[2] is taken off so that the underside of the box, not its origin, lies at the
        // height being tested.
        Vec3Set(move.origin, 0.0f, 0.0f, c.bottom - move.mins[2]);
        EXPECT_EQ(BG_HelicopterVerticalInput(&m_pm, def, &move), c.input) << c.bottom;
    }
    // The patches are global and belong to the map this test loaded, so both the count and the
    // entry are cleared for later tests.
    num_heli_height_lock_patches = 0;
    std::memset(heli_height_lock_patches, 0, sizeof(heli_height_lock_patches));
}

TEST_F(VehicleMoveTest, AnUnflyableHelicopterStays)
{
    // One value is zeroed at a time, so each of these keys has to ground the helicopter on its
    // own.
    for (const char *key : {"maxSpeed", "accel", "rotRate", "vehHelicopterTiltMomentum",
                            "vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt"}) {
        VehicleFileFields fields = VehicleFileHelicopter();
        // Only a key already present in the helicopter's fields can be zeroed here; one missing
        // from them would leave the vehicle flyable.
        for (auto &field : fields) {
            if (field.first == key)
                field.second = "0";
        }
        Load(fields);
        Vec3Set(m_ps.vehicleState.origin, 0.0f, 0.0f, 500.0f);
        Vec3Set(m_ps.vehicleState.velocity, 10.0f, 0.0f, 0.0f);
        m_pm.cmd.forwardmove = 127;
        // The speed of 10 must survive untouched too: the whole move is skipped, coasting and
        // braking included.
        const PlayerVehicleState before = m_ps.vehicleState;
        Steps(2);
        EXPECT_EQ(std::memcmp(&before, &m_ps.vehicleState, sizeof(before)), 0) << key;
    }
}

TEST_F(VehicleMoveTest, TheVehicleStateReachesTheEntityState)
{
    VehicleFileFields fields = Small(VehicleFileWheeled());
    fields.push_back({"fakeBodyStabilizer", "1"});
    Load(fields);
    Vec3Set(m_ps.vehicleState.origin, 1.0f, 2.0f, 3.0f);
    Vec3Set(m_ps.vehicleState.angles, 4.0f, 5.0f, 6.0f);
    Vec3Set(m_ps.vehicleState.velocity, 7.0f, 8.0f, 9.0f);
    // The first tilt travels as the whole number throttle and loses its fraction toward zero, so
    // -3.7 arrives as -3 and not -4. The second travels as a float and stays 2.5.
    m_ps.vehicleState.tilt[0] = -3.7f;
    m_ps.vehicleState.tilt[1] = 2.5f;
    // The bit at 0x10000 does not reach the entity state; only 0x14 is expected there.
    m_ps.vehicleState.flags = 0x10014;
    entity_state_t es{};
    es.eType = ET_VEHICLE;
    BG_VehicleStateToEntityState(0, &m_ps, &es, PMOVE_HANDLER_SERVER);
    EXPECT_EQ(es.lerp.pos.trType, TR_INTERPOLATE);
    EXPECT_EQ(es.lerp.pos.trBase[1], 2.0f);
    EXPECT_EQ(es.lerp.pos.trDelta[2], 9.0f);
    EXPECT_EQ(es.lerp.apos.trType, TR_INTERPOLATE);
    EXPECT_EQ(es.lerp.apos.trBase[2], 6.0f);
    // Angles are sent without a turning rate, unlike the position, which carries the velocity with
    // it.
    EXPECT_EQ(es.lerp.apos.trDelta[0], 0.0f);
    EXPECT_EQ(es.lerp.u.vehicle.throttle, -3);
    EXPECT_EQ(es.lerp.u.vehicle.bodyRoll, 2.5f);
    EXPECT_EQ(es.un2.vehicleState.flags, 0x14);
}

TEST_F(VehicleMoveTest, AWheeledVehicleClimbsAStepAndStopsAtAWall)
{
    m_world.AddFloor(0.0f);
    // A ledge 6 units high that begins at x = 10.
    m_world.AddStep(10.0f, 200.0f, 0.0f, 6.0f);
    Load(Small(VehicleFileWheeled()));
    PlaceVehicle(0.0f, 0.0f, 0.0f);
    m_pm.cmd.forwardmove = 127;
    Steps(20);
    // The box reaches 4 units behind the origin, so past 14 the whole vehicle is beyond the edge
    // at 10 and stands on the ledge.
    EXPECT_GT(m_ps.vehicleState.origin[0], 14.0f);
    EXPECT_NEAR(m_ps.vehicleState.origin[2], 6.0f, 0.5f);

    // Added only now, so that the climb is tested without it. The front is 4 units ahead, which
    // puts the limit for the origin at 60 - 4 = 56.
    m_world.AddWallAtX(60.0f);
    Steps(40);
    EXPECT_LE(m_ps.vehicleState.origin[0], 56.01f);
}

TEST_F(VehicleMoveTest, AStepRefusedAtAHighWallStillKeepsTheVehicleOnTheGround)
{
    m_world.AddFloor(0.0f);
    m_world.AddWallAtX(10.0f);
    Load(Small(VehicleFileWheeled()));
    // Within the ground trace's reach above the floor, its front against the wall.
    PlaceVehicle(5.99f, 0.2f, 0.0f);
    // The front starts at 5.99 + 4 = 9.99, a hundredth short of the wall, so the very first step
    // is blocked and the attempt to climb cannot succeed.
    m_pm.cmd.forwardmove = 127;
    Steps(1);
    EXPECT_LE(m_ps.vehicleState.origin[0], 6.0f);
    // Down onto the floor, where a trace leaves a box.
    EXPECT_NEAR(m_ps.vehicleState.origin[2], 0.125f, 0.001f);
}

TEST_F(VehicleMoveTest, TheBodyStabilizerLeansAgainstTheGroundsSlope)
{
    m_world.AddSlope(10.0f);
    VehicleFileFields fields = Small(VehicleFileWheeled());
    fields.push_back({"fakeBodyStabilizer", "1"});
    Load(fields);
    PlaceVehicle(0.0f, 0.85f, 0.0f);
    Steps(1);
    // The slope pitches the ground by -10: the vehicle's pitch and the body's tilt both move a
    // tenth of the way (track rate 2 over 0.05 s) from 0, the tilt toward +10.
    EXPECT_NEAR(m_ps.vehicleState.angles[0], -1.0f, 0.05f);
    EXPECT_NEAR(m_ps.vehicleState.tilt[0], 1.0f, 0.05f);
}

namespace {

// A definition from a vehicle file, registered through the server's vehicle registration and
// driven through BG_PlayerMove on the server's side.
class VehicleDriveE2ETest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_fs.Begin({.looseFiles = true});
        SV_InitConfigstrings();
        // Vehicles can be registered only while the level is starting up; these two values stand
        // for that phase, and the fallback test switches them off to get a late request.
        level.precacheAllowed = 1;
        level.initializing = 1;
        // The map load takes the hunk back: the world is complete before definitions load.
        m_world.AddFloor(0.0f);
        m_world.LoadCollision();
    }
    void TearDown() override
    {
        // The entity points into the vehicle records, so both are reset and no later test finds a
        // pointer to a used record.
        G_InitVehicles();
        std::memset(&g_entities[kVehicleEntity], 0, sizeof(g_entities[kVehicleEntity]));
        level.precacheAllowed = 0;
        level.initializing = 0;
        m_world.UnloadCollision();
        BG_ClearVehicleDefs();
        SV_ClearServer();
        m_fs.Stop();
        BgTest::TearDown();
    }

    FilesTestFileSystem m_fs;
    PmoveFakeWorld m_world;
};

} // namespace

TEST_F(VehicleDriveE2ETest, AFileVehicleIsRegisteredDrivenAndSent)
{
    m_fs.Write("main_shared/vehicles/test_car", VehicleFileText(VehicleFileWheeled()));
    const int index = G_GetVehicleInfoIndex("test_car");
    ASSERT_EQ(index, 0);
    // Names are compared without regard to case, and the second request gives the existing index
    // instead of loading the file again.
    EXPECT_EQ(G_GetVehicleInfoIndex("TEST_CAR"), 0);
    // The configstring holds a string number, not the text, so it is converted before it is
    // compared. Other definitions follow CS_VEHICLE_DEFS by index.
    EXPECT_STREQ(SL_ConvertToString(sv.configstrings[CS_VEHICLE_DEFS]), "test_car");

    game_entity_t *vehicle = &g_entities[kVehicleEntity];
    vehicle->s.eType = ET_VEHICLE;
    // Player movement reads only the record's definition and wheel bones (a model has none here).
    scr_vehicle_t *record = &g_vehicles[0];
    record->entNum = kVehicleEntity;
    record->defIndex = static_cast<int16_t>(index);
    for (int &bone : record->wheelBones)
        bone = -1;
    vehicle->vehicle = record;
    // The definition's index is kept in the record and also in the entity state, where it has to
    // fit in a byte.
    vehicle->s.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(index);

    pmove_t pm;
    player_state_t ps;
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    PmoveFakeWorld::InitPlayer(&pm, &ps, PMOVE_HANDLER_SERVER, origin, 1000);
    ps.vehicleState.entity = kVehicleEntity;
    ps.vehicleState.flags = VEH_STATE_PLAYER_MOVED;
    ps.eFlags |= 1 << 5;
    Vec3Set(ps.vehicleState.origin, 0.0f, 0.0f, 0.0f);
    pm.cmd.forwardmove = 127;
    // Player movement takes its frame time from the gap between the command and the player's last
    // time. Starting from 1000, these are ten commands of 50 ms, half a second of driving.
    for (int time = 1050; time <= 1500; time += 50) {
        pm.cmd.serverTime = time;
        BG_PlayerMove(&pm);
    }
    EXPECT_GT(ps.vehicleState.velocity[0], 0.0f);
    EXPECT_GT(ps.vehicleState.origin[0], 1.0f);

    BG_VehicleStateToEntityState(0, &ps, &vehicle->s, PMOVE_HANDLER_SERVER);
    EXPECT_EQ(vehicle->s.lerp.pos.trType, TR_INTERPOLATE);
    // Compared exactly: position and velocity are copied without rounding.
    EXPECT_EQ(vehicle->s.lerp.pos.trBase[0], ps.vehicleState.origin[0]);
    EXPECT_EQ(vehicle->s.lerp.pos.trDelta[0], ps.vehicleState.velocity[0]);
    EXPECT_EQ(vehicle->s.lerp.apos.trType, TR_INTERPOLATE);
}

TEST_F(VehicleDriveE2ETest, UnknownAndLateVehiclesFallBackToTheDefault)
{
    // The fallback's file carries the _mp ending, although the warning below prints the name
    // without it.
    m_fs.Write("main_shared/vehicles/defaultvehicle_mp", VehicleFileText(VehicleFileTank()));
    {
        EnginePrintCapture prints;
        EXPECT_EQ(G_GetVehicleInfoIndex("no_such_car"), 0);
        EXPECT_TRUE(prints.Saw("ERROR: vehicle file 'no_such_car' not found\n")) << prints.Text();
        EXPECT_TRUE(prints.Saw("WARNING: couldn't find vehicle info for 'no_such_car', attempting to use "
                               "'defaultvehicle'.\n"));
    }
    EXPECT_STREQ(BG_GetVehicleDef(0)->name, "defaultvehicle_mp");
    // From here on the level counts as running, which closes registration.
    level.precacheAllowed = 0;
    level.initializing = 0;
    // The file does exist, so the refusal can only come from asking too late.
    m_fs.Write("main_shared/vehicles/late_car", VehicleFileText(VehicleFileWheeled()));
    EnginePrintCapture prints;
    // Index 0 is the default vehicle registered by the first request. The late one reuses it, and
    // the count stays at 1.
    EXPECT_EQ(G_GetVehicleInfoIndex("late_car"), 0);
    EXPECT_TRUE(prints.Saw("ERROR: Trying to load vehicle late_car inside the game. The vehicle needs to be "
                           "precached.\n"));
    EXPECT_EQ(bg_numVehicleDefs, 1);
}

TEST_F(VehicleMoveTest, AHelicopterWithoutInputBrakesAndTurnsToTheView)
{
    Load(VehicleFileHelicopter());
    Vec3Set(m_ps.vehicleState.origin, 0.0f, 0.0f, 500.0f);
    Vec3Set(m_ps.vehicleState.velocity, 400.0f, 0.0f, 0.0f);
    // The view is turned away from the hull's yaw of 0, so the helicopter has something to turn
    // toward without any stick input.
    m_ps.viewangles[1] = 30.0f;
    Steps(20);
    EXPECT_LT(Speed2D(), 300.0f);
    EXPECT_GT(m_ps.vehicleState.angles[1], 5.0f);
    // After one second it is on its way to the view's 30 degrees and must not have swung past
    // them.
    EXPECT_LE(m_ps.vehicleState.angles[1], 30.0f);
    // Braking tilts the body.
    EXPECT_NE(m_ps.vehicleState.tilt[0], 0.0f);
    EXPECT_GT(m_ps.vehicleState.origin[0], 0.0f);
}

// A vehicle with sphere bounds slides as a convex cylinder from its bounds, in a context of its own
// (apart from its driver's, keyed by the pmove record, which keeps the player's box): it stops with
// its round side the contact skin off the wall, far closer than a 15-unit player box would.
TEST_F(VehicleMoveTest, ASphereBoundsVehicleSlidesAsTheCylinderOfItsBounds)
{
    m_world.AddFloor(0.0f);
    m_world.AddWallAtX(60.0f);
    m_world.LoadCollision();
    // A height of 10 is below the diameter of 12, so the vehicle gets sphere bounds, and these
    // alone select GJK collision without a collision map.
    VehicleDef *def = Load(VehicleFileWith(Small(VehicleFileWheeled()), {{"radius", "6"}, {"maxHeight", "10"}}));
    ASSERT_TRUE(BG_VehicleUsesGjkCollision(def));
    // The driver's own context exists already and holds the player's box.
    gjk_collision_client_t driver;
    // Opening and closing the driver's context first makes a mix-up visible: a vehicle that picked
    // it up would slide with the player's box and stop much farther from the wall.
    BG_InitPmoveTraceContext(&m_pm, &driver);
    GjkCollision_Begin(&driver, m_ps.origin);
    GjkCollision_End(&driver, m_ps.origin);
    PlaceVehicle(0.0f, 0.0f, 0.0f);
    m_pm.cmd.forwardmove = 127;
    // Three seconds, enough to reach the wall and press against it; the vehicle should rest at 60
    // - 6.25 = 53.75.
    Steps(60);
    // Radius 6 less the 0.375 the margin's builder takes, then the 0.5 margin and the 0.125 skin.
    EXPECT_NEAR(m_ps.vehicleState.origin[0], 60.0f - (6.0f - 0.375f + 0.5f + 0.125f), 0.01f);
    // Meeting the wall head on must not push the round shape sideways.
    EXPECT_NEAR(m_ps.vehicleState.origin[1], 0.0f, 0.001f);
    m_world.UnloadCollision();
}
