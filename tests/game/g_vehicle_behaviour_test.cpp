// Script vehicles at work: collision damage by speed and angle, the goal approach's speed off
// the goal's direction and its arrival notifies, the seat a player gets from where he stands,
// the seat-switch order and its delay.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_csindex.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_snapshot.h"
#include "server/sv_world.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/actor.h"
#include "game/g_heli_flight.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "qcommon/cm_traceresults.h"
#include "game/g_mover.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_props.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "game/g_player_link.h"
#include "game/g_client.h"
#include "game/g_client_think.h"
#include "game/g_use.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_tagging.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_drive.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_plant.h"
#include "game/g_vehicle_player.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_test_support.h"
#include "game/g_vehicle_think.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"
#include "support/vehicle_test_model.h"
#include "support/game_test_weapons.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_path.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_colgeom_visitor.h"
#include "qcommon/com_dobj.h"
#include "support/cl_debug_capture.h"
#include "xanim/dobj.h"

namespace {

// Names of the notifies in the order they were raised. The recorder drops its first argument, so
// the list does not tell which object was notified, and a notify sent to two objects stands in it
// twice. It lives at namespace level and outlasts a test, so SetUp empties it.
std::vector<std::string> s_notifies;

// Installed as the script VM's notify callback. The id is turned into text and copied at once, so
// the list holds its own strings and does not depend on the string table keeping the id alive.
void RecordNotify(unsigned int, unsigned int stringValue)
{
    s_notifies.emplace_back(SL_ConvertToString(stringValue));
}

// Fixture with one car definition, "test_car", whose numbers many expected values below are worked
// out from. Changing a radius, rate or tag here shifts those results, so recompute them together.
class VehicleBehaviourTest : public VehicleGameTest {
protected:
    void SetUp() override
    {
        // The call is qualified, so it goes straight to GameTest. The vehicle part is started
        // below by StartVehicles, which needs this fixture's own tag list and notify recorder.
        GameTest::SetUp();
        std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
        tags.push_back({"tag_driver", 0.0f, 0.0f, 30.0f});
        tags.push_back({"tag_gunner1", -10.0f, 0.0f, 30.0f});
        tags.push_back({"tag_passenger", -20.0f, 0.0f, 30.0f});
        // These offsets decide which seat a player is offered. Seen from the vehicle's origin this
        // entry point is 150 away and the right one 100, so a player standing there has the right
        // one nearer.
        tags.push_back({"tag_enter_left", 150.0f, 0.0f, 0.0f});
        tags.push_back({"tag_enter_right", -100.0f, 0.0f, 0.0f});
        tags.push_back({"tag_enter_back", 10.0f, 5.0f, 0.0f}); // inside the model's box
        tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
        tags.push_back({"tag_turret", 0.0f, 0.0f, 40.0f});
        tags.push_back({"tag_barrel", 10.0f, 0.0f, 45.0f});
        StartVehicles(tags, RecordNotify);
        m_def.name = "test_car";
        m_def.type = VEH_TYPE_4_WHEEL;
        m_def.isDrivable = 1;
        m_def.numberOfGunners = 1;
        m_def.numberOfSeats = 3;
        m_def.driverControlledGunPos = -1;
        // Each radius must exceed the distance from the origin to its entry point for the seat
        // test to work: 160 covers the 150 to the left point and 120 covers the 100 to the right
        // one.
        m_def.enterRadiusDriver = 160.0f;
        m_def.enterRadiusGunner[0] = 120.0f;
        // With the 0.05 s frame the tests use, an acceleration of 200 adds 10 units per second
        // each frame, so a start from rest passes through 10, 20 and 30 and is far from the 400
        // limit.
        m_def.maxSpeed = 400.0f;
        m_def.accel = 200.0f;
        m_def.rotRate = 90.0f;
        m_def.rotAccel = 180.0f;
        // Damage scales from a floor of 88 units per second (five miles an hour) over the next
        // 200. The full 100 is therefore due at 288, and half of it at 188.
        m_def.collisionDamage = 100.0f;
        m_def.collisionSpeed = 200.0f;
        // Seats 0, 1 and 5 are the driver, the first gunner and the first passenger; the -1
        // entries end the run. A player asking to switch goes through the seats in this order.
        const int order[] = {0, 1, 5, -1, -1, -1, -1, -1, -1, -1, -1};
        for (int i = 0; i < 11; ++i)
            m_def.seatSwitchOrder[i] = order[i];
        // Cleared last, so that notifies raised while the game and vehicles start do not count
        // toward a test.
        s_notifies.clear();
    }
    // The definition is read while spawning, so fields that shape the spawned record, such as
    // attachments, seats or collision bounds, have to be set in m_def before this call. The name
    // has to match m_def.name.
    game_entity_t *Vehicle() { return SpawnTestVehicle("test_car"); }
    // A physics vehicle without a body, standing at its pose (40, 30, 0), on a route to a goal.
    game_entity_t *BodilessPhysicsVehicle()
    {
        game_entity_t *car = Vehicle();
        // Static because the vehicle record keeps a plain pointer to it after this function
        // returns. It is one shared object, reset on every call, so a test can have one such
        // vehicle at a time, and the tests set the pointer back to null before they end.
        static NitrousVehicle nv;
        nv = NitrousVehicle{};
        Vec3Set(nv.m_pose.origin, 40.0f, 30.0f, 0.0f);
        // The reset left the pose's axes all zero; ones on the diagonal make it an unrotated pose.
        // With zero axes every point turned by the pose would collapse onto its origin.
        for (int i = 0; i < 3; ++i)
            nv.m_pose.axis[i][i] = 1.0f;
        car->vehicle->nitrousVehicle = &nv;
        // With this flag the position update also moves pathPos.origin onto the vehicle. Tests
        // that want no route overwrite the flags after calling this helper.
        car->vehicle->flags |= VEH_FLAG_GOAL_ON_PATH;
        return car;
    }
    // Counts exact name matches over everything notified since the last clear. An event sent to
    // two objects counts as 2, which is why several tests expect pairs.
    static int Count(const char *name)
    {
        int count = 0;
        for (const std::string &n : s_notifies)
            count += n == name;
        return count;
    }
};

// Checks model counts to tell which set of attachments an instance was built with: the car's own
// model is 1, the normal set adds one, the alternate set adds two. The sets differ in size so that
// a mix-up changes the count.
TEST_F(VehicleBehaviourTest, TheDefinitionsModelsJoinTheInstanceAndTheAlternateSetReplacesThem)
{
    // Takes a reference on the string that is released at the end. The definition stores only the
    // 16-bit id, so the reference has to outlast every rebuild that attaches a model by it.
    const unsigned int tag = SL_GetString("tag_turret", 0);
    // Filled in before the spawn, because spawning builds the first instance from the definition.
    m_def.attachmentModels[0] = m_model->Get();
    m_def.attachmentTags[0] = static_cast<uint16_t>(tag);
    m_def.deathAttachmentModels[0] = m_def.deathAttachmentModels[1] = m_model->Get();
    m_def.deathAttachmentTags[0] = m_def.deathAttachmentTags[1] = static_cast<uint16_t>(tag);
    game_entity_t *car = Vehicle();
    EXPECT_EQ(2, DObjGetNumModels(Com_GetServerDObj(car->s.number))) << "its model and the definition's one";
    // Bit 25 selects the alternate set. Setting it changes nothing by itself; the instance has to
    // be rebuilt by G_UpdateEntityDObj before the new models show.
    car->s.lerp.eFlags2 |= 1 << 25;
    G_UpdateEntityDObj(car);
    EXPECT_EQ(3, DObjGetNumModels(Com_GetServerDObj(car->s.number))) << "the alternate set of two";
    G_RestoreEntityDObj(car);
    EXPECT_EQ(1, DObjGetNumModels(Com_GetServerDObj(car->s.number))) << "a restored instance leaves them off";
    G_UpdateEntityDObj(car);
    SL_RemoveRefToString(tag);
}

// A rebuilt instance, restored ones too, gives the vehicle its tag bones again: the ones found
// on the old instance may name other bones.
TEST_F(VehicleBehaviourTest, ARestoredInstanceFindsTheVehiclesTagBonesAgain)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    ASSERT_GE(veh->bodyTag, 0);
    const int body = veh->bodyTag, turret = veh->turretTag;
    // Both indices are overwritten so that the old values cannot satisfy the checks: the right
    // numbers can come back only if the rebuild looks the bones up again.
    veh->bodyTag = veh->turretTag = -1;
    G_RestoreEntityDObj(car);
    EXPECT_EQ(body, veh->bodyTag);
    EXPECT_EQ(turret, veh->turretTag);
}

// The damage follows 100 x (speed - 88) / 200, held between 0 and 100, and falls to nothing when
// the vehicle moves 45 degrees off the line to what it hits.
TEST_F(VehicleBehaviourTest, CollisionDamageGrowsWithSpeedPastFiveMilesAnHourWhenHitSquarely)
{
    game_entity_t *car = Vehicle();
    game_entity_t *mover = G_Spawn();
    m_spawned.push_back(mover);
    mover->s.eType = ET_SCRIPTMOVER;
    mover->takedamage = 1;
    struct Case {
        float speed, dirYaw;
        int damage;
    };
    // Worked through: 88 is the floor and gives 0; 188 gives 100 x 100 / 200 = 50; 288 gives
    // exactly 100; 1000 would give 456 and is held at 100. The last row has speed to spare but
    // comes in at 45 degrees.
    const Case cases[] = {
        {88.0f, 0.0f, 0}, {288.0f, 0.0f, 100}, {1000.0f, 0.0f, 100}, {188.0f, 0.0f, 50}, {1000.0f, 45.0f, 0},
    };
    const vec3_t at = {100.0f, 0.0f, 0.0f};
    // The mover stands on the +x axis and the car at the origin, so a yaw of 0 is a square hit and
    // dirYaw is directly the angle off it.
    G_SetEntityOrigin(mover, at);
    for (const Case &c : cases) {
        const float yaw = c.dirYaw * static_cast<float>(M_PI) / 180.0f;
        // The record holds velocity and speed separately, so both are set to agree: the velocity
        // supplies the direction and the speed the magnitude.
        Vec3Set(car->vehicle->phys.vel, std::cos(yaw) * c.speed, std::sin(yaw) * c.speed, 0.0f);
        car->vehicle->speed = c.speed;
        EXPECT_EQ(VEH_CollisionDamage(car, mover), c.damage) << c.speed << " at " << c.dirYaw;
    }
}

TEST_F(VehicleBehaviourTest, AGoalFortyFiveDegreesOffHalvesTheSpeed)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    // At 0.05 s this allows a change of 50,000 units per second in one frame, so the speed reaches
    // its target at once and the result shows the direction factor alone: 400 x 0.5 = 200.
    m_def.accel = 1.0e6f;
    veh->flags |= VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    // Equal x and y put the goal 45 degrees to the side of a car facing along +x. The velocity's
    // two components must then match, as the car heads straight for the goal whatever way it
    // faces.
    Vec3Set(veh->goalPosition, 1000.0f, 1000.0f, 0.0f);
    VEH_UpdateGoalMovement(car);
    EXPECT_FLOAT_EQ(veh->speed, 200.0f);
    EXPECT_NEAR(veh->phys.vel[0], veh->phys.vel[1], 1e-3f);
}

TEST_F(VehicleBehaviourTest, StoppingAtTheGoalNotifiesNearGoalThenGoal)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    // Arrival with stopAtGoal set needs both closeness and a low speed. The car stays 1.5 units
    // from the goal throughout, so the change of speed from 3 to 2 is what turns the refusal into
    // an arrival.
    veh->stopAtGoal = 1;
    veh->hover.hoverRadius = 0.0f;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    const vec3_t goal = {1.5f, 0.0f, 0.0f};
    veh->speed = 3.0f;
    EXPECT_FALSE(VEH_CheckGoalReached(goal, car)) << "still faster than 2";
    veh->speed = 2.0f;
    Vec3Set(veh->phys.vel, 2.0f, 0.0f, 0.0f);
    EXPECT_TRUE(VEH_CheckGoalReached(goal, car));
    // The whole list is compared, which proves three things at once: near_goal comes before goal,
    // each is raised once, and the refused check before it raised nothing.
    EXPECT_EQ(s_notifies, (std::vector<std::string>{"near_goal", "goal"}));
    EXPECT_EQ(veh->moveMode, VEH_MOVE_NONE);
    EXPECT_EQ(veh->phys.vel[0], 0.0f);
}

// On a route the point passed in is where the car steers to, which runs ahead of the car and is
// nearly always close. Measuring arrival against it would end the route at once, so goalPosition
// is measured instead.
TEST_F(VehicleBehaviourTest, AlongARouteTheGoalIsReachedAtTheGoalNotAtTheSteeringPoint)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    veh->stopAtGoal = 1;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    veh->flags |= VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH;
    Vec3Set(veh->goalPosition, 500.0f, 0.0f, 0.0f);
    const vec3_t lookahead = {10.0f, 0.0f, 0.0f}; // inside the hover radius of 30
    EXPECT_FALSE(VEH_CheckGoalReached(lookahead, car)) << "no route held";
    // A route to a goal counts as held once customPath names an allocated slot; until then the
    // check refuses whatever the distance. A negative index means no slot.
    veh->pathPos.customPath = VP_AllocCustomPath();
    ASSERT_GE(veh->pathPos.customPath, 0);
    EXPECT_FALSE(VEH_CheckGoalReached(lookahead, car)) << "the route's goal lies 500 away";
    // Now 20 units from the goal at 500, inside the hover radius of 30, while the look-ahead point
    // lies 470 behind. Only a check against goalPosition can succeed here.
    Vec3Set(veh->phys.origin, 480.0f, 0.0f, 0.0f);
    EXPECT_TRUE(VEH_CheckGoalReached(lookahead, car));
    EXPECT_EQ(s_notifies, (std::vector<std::string>{"near_goal", "goal"}));
    // The slot goes back to the shared pool, and the index is set to -1 with it so that the record
    // no longer names a route it does not hold.
    VP_FreeCustomPath(veh->pathPos.customPath);
    veh->pathPos.customPath = -1;
}

TEST_F(VehicleBehaviourTest, APhysicsVehicleDrivenToItsGoalTestsItsArrivalAndKeepsItsMoveMode)
{
    game_entity_t *car = BodilessPhysicsVehicle();
    m_def.isNitrous = 1; // after the spawn, which would make a physics vehicle of its own
    scr_vehicle_t *veh = car->vehicle;
    // Assigned, not added, so the route flag set by the helper is gone and the car is simply on
    // its way to a goal.
    veh->flags = VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    veh->nitrousVehicle->m_flags |= NVEH_FLAG_AI_GOAL;
    Vec3Set(veh->goalPosition, 40.0f, 30.0f, 0.0f);
    // The record, the goal and the physics pose all stand at the same place, so the first position
    // update already finds the car at its goal.
    Vec3Set(veh->phys.origin, 40.0f, 30.0f, 0.0f);
    VEH_UpdateNitrousPosition(car);
    EXPECT_EQ(Count("goal"), 1);
    EXPECT_EQ(veh->moveMode, VEH_MOVE_TO_GOAL) << "the physics model moves it on";
    // The stand-alone physics vehicle and the definition's physics mark are taken away together,
    // so that teardown finds a record and a definition that agree.
    car->vehicle->nitrousVehicle = nullptr;
    m_def.isNitrous = 0;
}

// Last surface name seen by the callback below. It is emptied before the update, so a test in
// which no collision is raised compares against an empty string and fails.
std::string s_collisionSurface;

// The fourth argument of "veh_collision": pushed last but three, so three below the top.
void RecordCollisionSurface(unsigned int, unsigned int stringValue)
{
    if (std::string(SL_ConvertToString(stringValue)) != "veh_collision")
        return;
    // Arguments can be read only while the notify is being delivered, which is why this is done in
    // the callback and not after the update.
    const VariableValue &arg = gScrVmPub[SCRIPTINSTANCE_SERVER].top[-3];
    // The union may be read as a string only when the type says so. The fallback text makes a
    // wrong argument type fail the comparison with a readable message.
    s_collisionSurface = arg.type == VAR_STRING ? SL_ConvertToString(arg.u.stringValue) : "not a string";
}

TEST_F(VehicleBehaviourTest, APhysicsCollisionNamesTheSurfaceItHit)
{
    game_entity_t *car = BodilessPhysicsVehicle();
    NitrousVehicle *nv = car->vehicle->nitrousVehicle;
    // Bit 0 marks a collision waiting to be reported. The position update turns it into the script
    // notify, taking the surface and the entity from m_collision.
    nv->m_events = 0x1;
    nv->m_collision.surfaceType = Com_SurfaceTypeFromName("metal");
    nv->m_collision.entityNum = ENTITYNUM_WORLD;
    // Swapped in just for the update and put back directly after it, so that the exit and teardown
    // notifies of this and later tests reach the usual recorder.
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordCollisionSurface;
    s_collisionSurface.clear();
    VEH_UpdateNitrousPosition(car);
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordNotify;
    EXPECT_EQ(s_collisionSurface, "metal");
    car->vehicle->nitrousVehicle = nullptr;
}

// Hiding clears what the vehicle was doing (look-at target, contents, next think) and then opens
// its client mask for the people sitting in it, whose view depends on receiving the vehicle.
TEST_F(VehicleBehaviourTest, AHiddenVehicleStopsFacingItsEntityAndOnlyItsOccupantsStillReceiveIt)
{
    game_entity_t *car = Vehicle();
    game_entity_t *driver = Player(2, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    car->vehicle->lookAtEnt = driver->s.number;
    // A set bit in clientMask hides the entity from that client. Starting from all ones, the
    // driver in client slot 2 should be the single cleared bit: 0xFFFFFFFB.
    car->s.clientMask[0] = 0xFFFFFFFFu; // the hide method hides it from every client first
    G_HideVehicle(car);
    EXPECT_EQ(car->vehicle->lookAtEnt, ENTITYNUM_NONE);
    EXPECT_EQ(car->r.contents, 0);
    EXPECT_EQ(car->thinkTime, 0);
    EXPECT_EQ(car->s.clientMask[0], ~(1u << 2));
    EXPECT_TRUE(SV_IsEntitySentToClient(2, &car->s, 0, 0)) << "the driver's snapshots still hold it";
    EXPECT_FALSE(SV_IsEntitySentToClient(3, &car->s, 0, 0));
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
}

TEST_F(VehicleBehaviourTest, APhysicsVehicleOutOfTheWorldMarksItsWheelsAndIsPausedWhereItIs)
{
    game_entity_t *car = BodilessPhysicsVehicle();
    NitrousVehicle *nv = car->vehicle->nitrousVehicle;
    // Off the centre by 100 along x and combined with a yaw of 90 degrees, so the wheel must
    // appear 100 along y. Markers that ignored the rotation would be found on the wrong axis.
    Vec3Set(nv->m_wheel_local[0].origin, 100.0f, 0.0f, 0.0f);
    car->r.currentAngles[1] = 90.0f;
    TestDebug_ClearLines();
    const vec3_t below = {0.0f, 0.0f, -70000.0f};
    // The rejected height pauses the physics and leaves the vehicle where it is; the debug lines
    // are drawn from that place, so the expected positions are taken from currentOrigin.
    EXPECT_FALSE(VEH_IsInWorld(car, below));
    EXPECT_TRUE(nv->is_physics_paused());
    // Six boxes of twelve edges at the wheel points, and the line to the rejected place.
    ASSERT_EQ(6 * 12 + 1, TestDebug_LineCount());
    vec3_t centre = {0.0f, 0.0f, 0.0f};
    // The first twelve lines are the edges of the first wheel's box. Every corner is an end of
    // three edges, so the mean of the 24 end points is the centre of the box.
    for (int i = 0; i < 12; ++i) {
        Vec3Add(centre, TestDebug_Lines()[i].start, centre);
        Vec3Add(centre, TestDebug_Lines()[i].end, centre);
    }
    Vec3Scale(centre, 1.0f / 24.0f, centre);
    EXPECT_NEAR(centre[0], car->r.currentOrigin[0], 1e-3f);
    EXPECT_NEAR(centre[1], car->r.currentOrigin[1] + 100.0f, 1e-3f) << "the wheel turned with the vehicle";
    EXPECT_NEAR(centre[2], car->r.currentOrigin[2] + 10.0f, 1e-3f);
    EXPECT_EQ(TestDebug_Lines()[6 * 12].duration, 1000);
    car->vehicle->nitrousVehicle = nullptr;
}

TEST_F(VehicleBehaviourTest, AResumedOrRoutedSpeedGoesToThePathSpeed)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    veh->pathPos.speed = 100.0f;
    // Chosen far from the definition's 200 so that the result tells which rate was used: 1000 x
    // 0.05 gives 50, 200 x 0.05 gives 10.
    veh->manualAccel = veh->manualDecel = 1000.0f;
    struct Case {
        int speedMode;
        uint32_t flags;
        float expected;
    };
    const Case cases[] = {
        {2, 0, 50.0f},                         // resumespeed: 1000 x 0.05 up toward the path's 100
        {0, VEH_FLAG_GOAL_ON_PATH, 10.0f},     // a route to a goal: the definition's 200 x 0.05
        {0, 0, 10.0f},                         // neither: the definition's top speed as target
    };
    for (const Case &c : cases) {
        // Every case starts from rest, so the returned speed is the gain of one frame.
        veh->speed = 0.0f;
        veh->speedMode = c.speedMode;
        veh->flags = c.flags;
        float accel = 0.0f;
        EXPECT_FLOAT_EQ(VEH_UpdateSpeed(veh, 0.05f, false, 1.0f, &accel), c.expected) << c.speedMode;
    }
    // One frame at the definition's rate adds 10, which brings 90 exactly to the path's 100.
    veh->speed = 90.0f;
    veh->speedMode = 0;
    veh->flags = VEH_FLAG_GOAL_ON_PATH;
    float accel = 0.0f;
    EXPECT_FLOAT_EQ(VEH_UpdateSpeed(veh, 0.05f, false, 1.0f, &accel), 100.0f) << "not past the path's speed";
    veh->speed = 90.0f;
    veh->flags = 0;
    EXPECT_FLOAT_EQ(VEH_UpdateSpeed(veh, 0.05f, false, 1.0f, &accel), 100.0f) << "on toward the definition's 400";
    // Already at the path's speed, so there is nothing left to resume and the mode falls back to
    // 0. A later frame then follows the normal choice of target again.
    veh->speed = 100.0f;
    veh->speedMode = 2;
    VEH_UpdateSpeed(veh, 0.05f, false, 1.0f, &accel);
    EXPECT_EQ(veh->speedMode, 0) << "the resumed speed is reached";
}

TEST_F(VehicleBehaviourTest, TheVehicleDebugDvarDrawsTheGroundGoal)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    const vec3_t goal = {300.0f, 0.0f, 0.0f};
    TestDebug_ClearLines();
    VEH_MoveToGoalGround(goal, car);
    EXPECT_EQ(0, TestDebug_LineCount());
    // The dvar is global state. It is switched on around the one call and off again before the
    // ASSERT, so a failure that leaves the test early cannot make later tests draw.
    Dvar_SetIntFromSource(g_vehicleDebug, 1, DVAR_SOURCE_INTERNAL);
    // The second call starts from the same origin as the first, so that the dvar is the one
    // difference between them.
    Vec3Clear(veh->phys.origin);
    VEH_MoveToGoalGround(goal, car);
    Dvar_SetIntFromSource(g_vehicleDebug, 0, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ(13, TestDebug_LineCount()) << "a line and the twelve edges of a box";
    EXPECT_FLOAT_EQ(TestDebug_Lines()[0].end[0], 300.0f);
    // Every edge of a box of half-size 4 around x = 300 starts at 296 or 304. Both are exact in
    // float, so comparing with == is sound here.
    int onGoal = 0;
    for (int i = 1; i < 13; ++i)
        onGoal += std::fabs(TestDebug_Lines()[i].start[0] - 300.0f) == 4.0f;
    EXPECT_EQ(onGoal, 12) << "a box of +-4 on the goal";
}

TEST_F(VehicleBehaviourTest, AZeroDecelerationHoldsTheAngleStill)
{
    // The function works on the physics record alone, so a zeroed one with a turn limit is enough
    // and no vehicle is spawned.
    vehicle_physic_t phys = {};
    phys.maxAngleVel[1] = 90.0f;
    phys.rotVel[1] = 10.0f;
    // The goal is 90 degrees away and the angle already turns at 10 degrees per second, yet with a
    // zero deceleration the turn is stopped and the angle does not move.
    VEH_UpdateAngleToGoal(&phys, 1, 90.0f, 180.0f, 0.0f, 0.0f);
    EXPECT_EQ(phys.rotVel[1], 0.0f);
    EXPECT_EQ(phys.angles[1], 0.0f);
    // Depends on the call before it, which left the turn rate at zero: the snap needs the angle to
    // be both close and still.
    VEH_UpdateAngleToGoal(&phys, 1, 0.005f, 180.0f, 180.0f, 0.0f);
    EXPECT_EQ(phys.angles[1], 0.005f) << "within 0.01 degree and still: snaps";
}

TEST_F(VehicleBehaviourTest, TheNearestEntryPointInItsRadiusGivesItsSeat)
{
    game_entity_t *car = Vehicle();
    game_entity_t *player = Player(0, 0.0f, 0.0f);
    ASSERT_GE(car->vehicle->enterBones[0], 0);
    // From the origin both entry points are in reach, the driver's at 150 of 160 and the gunner's
    // at 100 of 120, and the nearer one wins even though the driver's seat is free.
    EXPECT_EQ(VEH_FindSeatForPlayer(car, player, false, nullptr), VEH_POS_MIN_GUNNER);
    // Fills the seat with the reserved mark instead of a player. A reserved seat counts as taken,
    // so the search moves on to the next entry point in reach.
    VEH_SetSeatOccupantEntNum(car->vehicle, VEH_POS_MIN_GUNNER, VEH_ENTNUM_RESERVED);
    EXPECT_EQ(VEH_FindSeatForPlayer(car, player, false, nullptr), VEH_POS_DRIVER);
    EXPECT_EQ(VEH_FindSeatForPlayer(car, player, true, nullptr), VEH_POS_DRIVER);
    const vec3_t high = {0.0f, 0.0f, 200.0f};
    G_SetEntityOrigin(player, high);
    EXPECT_EQ(VEH_FindSeatForPlayer(car, player, false, nullptr), -1) << "above the vehicle's top";
}

TEST_F(VehicleBehaviourTest, SeatSwitchOrderWrapsWithinItsRun)
{
    VehicleDef def = {};
    // Two runs divided by -1: 2, 5, 0 and 7, 8. The end of a run leads back to the start of the
    // same run, so 0 gives 2 and 8 gives 7; seat 3 is in neither and gives -1.
    const int order[] = {2, 5, 0, -1, 7, 8, -1, -1, -1, -1, -1};
    for (int i = 0; i < 11; ++i)
        def.seatSwitchOrder[i] = order[i];
    EXPECT_EQ(VEH_NextSeatInSwitchOrder(&def, 0), 2);
    EXPECT_EQ(VEH_NextSeatInSwitchOrder(&def, 2), 5);
    EXPECT_EQ(VEH_NextSeatInSwitchOrder(&def, 5), 0);
    EXPECT_EQ(VEH_NextSeatInSwitchOrder(&def, 8), 7);
    EXPECT_EQ(VEH_NextSeatInSwitchOrder(&def, 3), -1);
}

TEST_F(VehicleBehaviourTest, TwoSwitchRequestsWithinTheDelaySwitchOnce)
{
    game_entity_t *car = Vehicle();
    game_entity_t *player = Player(0, 150.0f, 0.0f);
    // The time of a player's last switch is kept outside the vehicle, so a value from an earlier
    // test could otherwise hold back the first request here.
    VEH_ResetSeatSwitchTimes();
    ASSERT_TRUE(VEH_LinkPlayer(car, player, VEH_POS_DRIVER, false));
    EXPECT_EQ(Count("enter_vehicle"), 2);
    EXPECT_EQ(VEH_OwnerOf(car), player);
    EXPECT_EQ(player->client->ps.vehicleState.entity, car->s.number);
    // Follows the order 0, 1, 5 of the fixture. Leaving the driver's seat also clears the
    // vehicle's owner, since the owner is whoever sits there.
    VEH_RequestSeatSwitch(car, player);
    EXPECT_EQ(player->client->ps.vehiclePos, VEH_POS_MIN_GUNNER);
    EXPECT_FALSE(car->r.ownerNum.isDefined()) << "the driver's seat is free again";
    VEH_RequestSeatSwitch(car, player);
    EXPECT_EQ(player->client->ps.vehiclePos, VEH_POS_MIN_GUNNER) << "within 0.5 s";
    EXPECT_EQ(Count("change_seat"), 2);
    // Exactly the delay: a request 500 ms after the last accepted one is granted. The refused
    // request in between did not start the wait again.
    level.time += 500;
    VEH_RequestSeatSwitch(car, player);
    EXPECT_EQ(player->client->ps.vehiclePos, VEH_POS_MIN_PASSENGER);
    // Read before leaving because the exit flips the bit instead of setting it; a client sees a
    // teleport in the change, not in the value.
    const int teleportBit = player->client->ps.eFlags & 0x2;
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
    EXPECT_EQ(Count("exit_vehicle"), 2);
    // Leaving is a teleport: clients do not interpolate the jump out of the seat.
    EXPECT_EQ(player->client->ps.eFlags & 0x2, teleportBit ^ 0x2);
    // The networked trajectory, the entity's origin and the player state must agree on where he
    // stands after leaving. If one lagged behind, he would be shown at another height than the one
    // he moves from.
    EXPECT_EQ(player->s.lerp.pos.trBase[2], player->client->ps.origin[2]);
    EXPECT_EQ(player->r.currentOrigin[2], player->client->ps.origin[2]);
    EXPECT_FALSE(VEH_HasOccupants(car));
    EXPECT_EQ(player->client->ps.eFlags & 0x4000, 0);
}

TEST_F(VehicleBehaviourTest, InconsistentLinksAreRefusedWithTheirMessage)
{
    game_entity_t *car = Vehicle();
    game_entity_t *player = Player(0, 150.0f, 0.0f);
    game_entity_t *other = Player(1, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, player, VEH_POS_DRIVER, true));
    // A player can hold one seat at a time, so the second link fails even though the gunner's seat
    // is free. The refusals after it cover a seat somebody else has and a seat number out of
    // range.
    EXPECT_FALSE(VEH_LinkPlayer(car, player, VEH_POS_MIN_GUNNER, true)) << "already in a vehicle";
    EXPECT_FALSE(VEH_LinkPlayer(car, other, VEH_POS_DRIVER, true)) << "seat taken";
    EXPECT_FALSE(VEH_LinkPlayer(car, other, -1, true));
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
    // The second exit finds a player who is in no vehicle and must leave everything alone. The
    // seat number reads as the driver's afterwards, so it does not tell whether he is seated; the
    // vehicle bit in eFlags (0x4000) does.
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
    EXPECT_EQ(player->client->ps.vehiclePos, VEH_POS_DRIVER);
    EXPECT_FALSE(VEH_HasOccupants(car));
}

// A player left in vehicle state without a vehicle (his owner gone) is told off and let go: no
// seat names him any more and he can use a vehicle again.
TEST_F(VehicleBehaviourTest, AnExitWithoutAnOwnerLetsThePlayerGoSoThatHeCanUseAVehicleAgain)
{
    game_entity_t *car = Vehicle();
    game_entity_t *player = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, player, VEH_POS_MIN_GUNNER, true));
    // Cuts the link on the player's side alone, while the vehicle still lists him as its gunner.
    // The exit therefore has to search the seats to find and free his.
    player->r.ownerNum.setEnt(nullptr);
    // Made before the exit because it captures what is printed during its lifetime. The comparison
    // is on the exact line, the two spaces after the player number included.
    EnginePrintCapture prints;
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
    EXPECT_TRUE(prints.Saw("VEH_UnlinkPlayer: Player 0  doesn't have an owner. Seat 1. test\n")) << prints.Text();
    EXPECT_EQ(player->client->ps.eFlags & 0x4000, 0);
    EXPECT_FALSE(VEH_HasOccupants(car)) << "the seat is free again";
    // Goes through the normal use path, which would turn him away if any vehicle state were left
    // on him.
    VEH_Use(car, player, player);
    EXPECT_TRUE(player->client->ps.eFlags & 0x4000) << "in a vehicle again";
    EXPECT_EQ(VEH_OwnerOf(player), car);
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
}

TEST_F(VehicleBehaviourTest, ADeathWithTwoPassengersNamesTheLastEjectedOnce)
{
    game_entity_t *car = Vehicle();
    game_entity_t *a = Player(0, 150.0f, 0.0f);
    game_entity_t *b = Player(1, -100.0f, 0.0f);
    game_entity_t *attacker = Player(2, 500.0f, 0.0f);
    // Both are at zero health before they are linked; VEH_LinkPlayer does not ask for a living
    // player.
    a->health = b->health = 0;
    ASSERT_TRUE(VEH_LinkPlayer(car, a, VEH_POS_MIN_GUNNER, true));
    ASSERT_TRUE(VEH_LinkPlayer(car, b, VEH_POS_MIN_PASSENGER, true));
    // Drops whatever the two links raised, so that the counts below belong to the death alone.
    s_notifies.clear();
    Scr_Vehicle_Die(car, attacker, attacker, 500, 0, Weapon{}, nullptr, 0, 0);
    // The death is told twice, but destroyed_vehicle comes once although two occupants are thrown
    // out, so it must not be raised per seat.
    EXPECT_EQ(Count("vehicle_death"), 2);
    EXPECT_EQ(Count("destroyed_vehicle"), 1);
    EXPECT_FALSE(VEH_HasOccupants(car));
}

TEST_F(VehicleBehaviourTest, FullForwardGrowsTheSpeedByTheAccelerationUpToTheTopSpeed)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    vec3_t accel, angAccel;
    // Speed, stick and expected acceleration. At the top speed of 400 nothing is added. With the
    // stick released a car at 100 brakes at the full 200, but one at 5 brakes at just 5 / 0.05 =
    // 100, which stops it within the frame and does not push it backwards.
    const float steps[][3] = {{0.0f, 127, 200.0f}, {400.0f, 127, 0.0f}, {100.0f, 0, -200.0f}, {5.0f, 0, -100.0f}};
    for (const auto &step : steps) {
        veh->phys.bodyVel[0] = step[0];
        VEH_GetDriverAccel(car, static_cast<int>(step[1]), 0, 0, accel, angAccel);
        EXPECT_FLOAT_EQ(accel[0], step[2]) << step[0] << " " << step[1];
    }
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    driver->client->sess.cmd.forwardmove = 127;
    // The cases above left a body velocity of 5, which would be added to the first frame's speed.
    Vec3Clear(veh->phys.bodyVel);
    Vec3Clear(veh->phys.vel);
    // Clear of the room's crate, just above the floor.
    Vec3Set(veh->phys.origin, -80.0f, -90.0f, 1.0f);
    const float startX = veh->phys.origin[0];
    for (int frame = 1; frame <= 3; ++frame) {
        // The start-of-frame angles are copied by hand, as the drive function is called here
        // without the think around it. Stale ones would make the car appear to have turned.
        Vec3Copy(veh->phys.angles, veh->phys.prevAngles);
        VEH_DriveGroundVehicle(car);
        EXPECT_NEAR(veh->speed, 10.0f * frame, 0.01f) << frame;
    }
    EXPECT_GT(veh->phys.origin[0], startX) << "it drove forward";
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
}

TEST_F(VehicleBehaviourTest, GroundTiltIsHeldToSixtyDegreesAndConvergesAtRateSix)
{
    game_entity_t *car = Vehicle();
    vehicle_physic_t *phys = &car->vehicle->phys;
    Vec3Set(phys->origin, -80.0f, -90.0f, 10.0f);
    Vec3Copy(phys->origin, phys->prevOrigin);
    // An undriven car on the flat floor rests on it, every wheel at the same height.
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    // The height found here is the reference for the rest, so the test does not depend on where
    // exactly the room's floor lies.
    const float floor = phys->wheelZPos[0];
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(phys->wheelZPos[i], floor) << i;
    EXPECT_NEAR(phys->origin[2], floor, 0.01f);
    // Tilted far past the limit, one frame toward the flat ground stops at 60 degrees, not 62.3.
    Vec3Set(phys->prevAngles, 89.0f, 0.0f, -89.0f);
    // At rate 6 a frame of 0.05 s keeps 1 - 0.3 = 0.7 of the tilt. 89 x 0.7 = 62.3 is still over
    // the limit and is cut to 60, with the sign kept for the roll.
    Vec3Copy(phys->prevAngles, phys->angles);
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    EXPECT_FLOAT_EQ(phys->angles[0], 60.0f);
    EXPECT_FLOAT_EQ(phys->angles[2], -60.0f);
    // Planting works from the previous angles, so the result has to be carried over before the
    // next frame. From 60, inside the limit, the plain factor shows: 60 x 0.7 = 42.
    Vec3Copy(phys->angles, phys->prevAngles);
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    EXPECT_NEAR(phys->angles[0], 60.0f * 0.7f, 1e-3f);
    EXPECT_NEAR(phys->angles[2], -60.0f * 0.7f, 1e-3f);
    // The turn rate is the change over the frame divided by its length, and dividing by 0.05 is
    // multiplying by 20: (42 - 60) x 20 = -360 degrees per second.
    EXPECT_NEAR(phys->rotVel[0], (42.0f - 60.0f) * 20.0f, 0.05f);
}

TEST_F(VehicleBehaviourTest, TheVehicleDebugDvarDrawsTheWheelTracesBoxesAndQuadrilateral)
{
    game_entity_t *car = Vehicle();
    vehicle_physic_t *phys = &car->vehicle->phys;
    TestDebug_ClearLines();
    // The first call without the dvar shows that planting draws nothing by default; the same call
    // with it must add 4 x 13 + 4 = 56 lines.
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    EXPECT_EQ(0, TestDebug_LineCount());
    Dvar_SetIntFromSource(g_vehicleDebug, 1, DVAR_SOURCE_INTERNAL);
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    Dvar_SetIntFromSource(g_vehicleDebug, 0, DVAR_SOURCE_INTERNAL);
    // Per wheel a trace and a box of twelve edges, then the four sides between the wheels.
    ASSERT_EQ(4 * 13 + 4, TestDebug_LineCount());
    const TestDebugLine &trace = TestDebug_Lines()[0];
    EXPECT_FLOAT_EQ(trace.start[2] - trace.end[2], 64.0f + 256.0f) << "64 above the wheel to 256 below";
}

TEST_F(VehicleBehaviourTest, AWheelOffALedgeFallsUnderGravityAndSnapsOnReachingTheGround)
{
    game_entity_t *car = Vehicle();
    vehicle_physic_t *phys = &car->vehicle->phys;
    Vec3Set(phys->origin, -80.0f, -90.0f, 10.0f);
    Vec3Copy(phys->origin, phys->prevOrigin);
    // A snapping pass first puts the wheels on the floor and leaves them without fall speed, so
    // the numbers after it start from rest.
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    const float floor = phys->wheelZPos[0];
    // Lifting the wheels 5 units off the floor stands in for a ledge: the ground is still in reach
    // of the traces but no longer under the wheels.
    for (int i = 0; i < 4; ++i)
        phys->wheelZPos[i] = floor + 5.0f;
    VEH_GroundPlant(car, phys, VEH_WHEELS_FALL);
    // Gravity adds 40 units per second in a frame, and 40 x 0.05 is a drop of 2, from 5 to 3. The
    // next frame falls at 80, a drop of 4 that would end 1 below the floor, so the wheel is set on
    // it and its speed cleared.
    EXPECT_FLOAT_EQ(phys->wheelZVel[0], -40.0f);
    EXPECT_FLOAT_EQ(phys->wheelZPos[0], floor + 3.0f);
    // The next fall (4 units) would pass the floor: the wheel lands on it.
    VEH_GroundPlant(car, phys, VEH_WHEELS_FALL);
    EXPECT_FLOAT_EQ(phys->wheelZPos[0], floor);
    EXPECT_FLOAT_EQ(phys->wheelZVel[0], 0.0f);
}

// The wheels trace the static geometry the record gathered around them, nothing else: an entity
// under the car carries no wheel. Each trace remembers the piece it hit with its normal, and a
// piece hit again keeps the surface flags found on it first.
TEST_F(VehicleBehaviourTest, WheelsStandOnTheGatheredWorldAndKeepTheSurfaceOfThePieceTheyHit)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    const colgeom_visitor_list_t *geometry = VEH_WheelGeometry(veh);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->count, 0) << "a spawn gathers nothing";
    // An empty list has its bounds inside out, the minimum huge and the maximum hugely negative,
    // so no wheel box counts as covered and the first plant has to gather geometry.
    EXPECT_EQ(geometry->m_mins[0], 1e38f);
    EXPECT_EQ(geometry->m_maxs[0], -1e38f);
    Vec3Set(phys->origin, -80.0f, -90.0f, 10.0f);
    Vec3Copy(phys->origin, phys->prevOrigin);
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    EXPECT_GT(geometry->count, 0);
    const float floor = phys->wheelZPos[0];
    // A reference, so the checks after every later plant read the live entry and not a copy.
    const vehicle_wheel_trace_t &cache = veh->wheelTraces[0];
    ASSERT_GE(cache.hitId, 1) << "a piece of the world";
    EXPECT_FLOAT_EQ(cache.normal[2], 1.0f);
    const int floorType = phys->wheelSurfType[0];

    // A box entity under the car, standing 20 above the floor.
    game_entity_t *box = G_Spawn();
    box->r.contents = 1;
    Vec3Set(box->r.mins, -150.0f, -150.0f, 0.0f);
    Vec3Set(box->r.maxs, 150.0f, 150.0f, 20.0f);
    const vec3_t boxAt = {-80.0f, -90.0f, floor};
    G_SetEntityOrigin(box, boxAt);
    // Until it is linked an entity cannot be met by traces. Without this call the check below
    // would pass for the wrong reason.
    SV_LinkEntity(box);
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    EXPECT_FLOAT_EQ(phys->wheelZPos[0], floor) << "the entity carries no wheel";
    // Freed here because it is not on the fixture's list of spawned entities.
    G_FreeEntity(box);

    // Plants a surface type by hand; the type sits in six bits from bit 20 up. If the next trace
    // read the flags anew, the 5 would be overwritten.
    veh->wheelTraces[0].surfaceFlags = 5 << 20;
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    EXPECT_EQ(phys->wheelSurfType[0], 5) << "the same piece keeps its cached flags";
    // An id that is not the floor piece's, so the entry no longer matches what the trace hits.
    // This makes the wheel read the flags from the world again and replace the planted 5.
    veh->wheelTraces[0].hitId = 99999;
    VEH_GroundPlant(car, phys, VEH_WHEELS_SNAP);
    EXPECT_EQ(phys->wheelSurfType[0], floorType) << "another piece is read anew";
    EXPECT_EQ(veh->wheelTraces[0].surfaceFlags >> 20 & 63, floorType);
}

TEST_F(VehicleBehaviourTest, TheFrontWheelsShowTheTurnAndAJoltWithoutWavesDecaysLinearly)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    // A yaw change of 3 degrees within the frame shows as steering of 30 out of 45.
    Vec3Set(phys->prevAngles, 0.0f, 10.0f, 0.0f);
    Vec3Set(phys->angles, 0.0f, 13.0f, 0.0f);
    Vec3Set(phys->vel, 100.0f, 20.0f, 0.0f);
    VEH_UpdateSteerYaw(car);
    EXPECT_FLOAT_EQ(car->s.lerp.u.vehicle.steerYaw, 30.0f / 45.0f);
    // The same turn while moving backwards needs the wheels turned the other way, so just the sign
    // of the result changes.
    Vec3Set(phys->vel, -100.0f, -20.0f, 0.0f);
    VEH_UpdateSteerYaw(car);
    EXPECT_FLOAT_EQ(car->s.lerp.u.vehicle.steerYaw, -30.0f / 45.0f);

    m_def.joltMaxTime = 1.0f;
    m_def.joltWaves = 0.0f;
    veh->jolt.joltPitch = 10.0f;
    veh->jolt.joltRoll = 4.0f;
    veh->jolt.joltTimeLeft = 1.0f;
    // Starts above the first roll of 4, so that the strictly falling check already holds on frame
    // 0.
    float lastRoll = 5.0f;
    for (int frame = 0; frame < 20; ++frame) {
        VEH_UpdateJolt(car, &m_def);
        // The share still left of the jolt. Frame 0 is written at full size, as the values go out
        // before the time is taken off, and 20 steps of 0.05 then use up the whole second.
        const float k = 1.0f - 0.05f * static_cast<float>(frame);
        EXPECT_NEAR(car->s.lerp.u.vehicle.bodyRoll, 4.0f * k, 1e-4f) << frame;
        // The jolt's pitch travels in the throttle field as a 16-bit angle at 182.0389 steps per
        // degree: 10 degrees give 1820 on the first frame.
        EXPECT_EQ(car->s.lerp.u.vehicle.throttle, static_cast<int16_t>(std::lround(10.0f * k * 182.0389f)));
        EXPECT_LT(car->s.lerp.u.vehicle.bodyRoll, lastRoll);
        lastRoll = car->s.lerp.u.vehicle.bodyRoll;
    }
    EXPECT_LE(veh->jolt.joltTimeLeft, 1e-5f);
    // A value the jolt code would not produce. It must survive the call, because once the time is
    // gone the field belongs to other writers.
    car->s.lerp.u.vehicle.bodyRoll = 7.0f;
    VEH_UpdateJolt(car, &m_def);
    EXPECT_EQ(car->s.lerp.u.vehicle.bodyRoll, 7.0f) << "a spent jolt writes nothing";
}

} // namespace

// Every clamp is stored as a centre and a half range, while the definitions give separate spans to
// either side. Left and down are positive, so unequal spans move the centre off zero.
TEST_F(VehicleBehaviourTest, SeatsClampTheViewToTheirSpansAndArcs)
{
    // Left 40, right 30, up 20, down 10. Yaw -30..40 has its centre at 5 and half range 35; pitch
    // -20..10 has its centre at -5, stored as 355, and half range 15.
    m_def.passengerView[0] = {40.0f, 30.0f, 20.0f, 10.0f};
    m_def.turretClampPlayerView = 1;
    m_def.turretHorizSpanLeft = 60.0f;
    m_def.turretHorizSpanRight = 50.0f;
    m_def.turretVertSpanUp = 15.0f;
    m_def.turretVertSpanDown = 25.0f;
    WeaponDef *arcs = BG_GetWeaponDef(BG_MakeWeapon(0));
    // The weapon definition is shared by the whole program, so the original is kept and put back
    // once the links have taken their clamps from it.
    const WeaponDef saved = *arcs;
    // The gunner's limits come from the weapon: yaw -30..70 gives centre 20 and half range 50,
    // pitch -20..40 gives centre 10 and half range 30.
    arcs->leftArc = 70.0f;
    arcs->rightArc = 30.0f;
    arcs->topArc = 20.0f;
    arcs->bottomArc = 40.0f;
    game_entity_t *car = Vehicle();
    game_entity_t *passenger = Player(0, 0.0f, 0.0f);
    game_entity_t *gunner = Player(1, 0.0f, 0.0f);
    game_entity_t *driver = Player(2, 0.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, passenger, VEH_POS_MIN_PASSENGER, true));
    // Turned after the passenger is seated and before the gunner is, so the gunner's zero view
    // angles below cannot be the world yaw of 70 he would otherwise have taken over.
    car->r.currentAngles[1] = 70.0f; // the barrel's world angles the link starts from
    ASSERT_TRUE(VEH_LinkPlayer(car, gunner, VEH_POS_MIN_GUNNER, true));
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    *arcs = saved;
    const player_state_t &p = passenger->client->ps;
    EXPECT_FLOAT_EQ(p.viewAngleClampRange[0], 15.0f);
    EXPECT_FLOAT_EQ(p.viewAngleClampRange[1], 35.0f);
    EXPECT_FLOAT_EQ(p.viewAngleClampBase[0], 355.0f) << "pitch -20..10 around the seat";
    EXPECT_FLOAT_EQ(p.viewAngleClampBase[1], 5.0f) << "yaw -30..40 around the seat";
    EXPECT_TRUE(p.linkFlags & LINK_FLAG_DELTA) << "re-centred on the seat's tag every frame";
    const player_state_t &g = gunner->client->ps;
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(g.viewangles[i], 0.0f) << "the gunner looks along his turret's rest " << i;
    EXPECT_FLOAT_EQ(g.viewAngleClampBase[0], 10.0f);
    EXPECT_FLOAT_EQ(g.viewAngleClampBase[1], 20.0f);
    EXPECT_FLOAT_EQ(g.viewAngleClampRange[0], 30.0f);
    EXPECT_FLOAT_EQ(g.viewAngleClampRange[1], 50.0f);
    const player_state_t &d = driver->client->ps;
    // From the turret spans of the definition: (15 + 25) / 2 = 20 for pitch and (60 + 50) / 2 = 55
    // for yaw.
    EXPECT_FLOAT_EQ(d.viewAngleClampRange[0], 20.0f);
    EXPECT_FLOAT_EQ(d.viewAngleClampRange[1], 55.0f);
    EXPECT_FALSE(d.linkFlags & LINK_FLAG_DELTA);

    m_def.passengerView[0] = {10.0f, 10.0f, 10.0f, 10.0f};
    // p refers to the live player state, so the new range shows without fetching it again. The
    // call works while a driver is seated; after he leaves, the spans of 5 are not taken over and
    // the 10 stays.
    VEH_RelinkOccupantViews(car, &m_def);
    EXPECT_FLOAT_EQ(p.viewAngleClampRange[1], 10.0f) << "the changed definition reaches the seated passenger";
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
    m_def.passengerView[0] = {5.0f, 5.0f, 5.0f, 5.0f};
    VEH_RelinkOccupantViews(car, &m_def);
    EXPECT_FLOAT_EQ(p.viewAngleClampRange[1], 10.0f) << "without a driver nothing is applied again";
}

TEST_F(VehicleBehaviourTest, ALiveUpdateRewritesTheDefinitionAndItsLiveVehicles)
{
    // Angles are held as the cosine of half the angle once converted. This one is already in that
    // form, and a second conversion would change it, so the update must convert just the angles it
    // contains.
    m_def.mantleAngleBack = 0.5f;
    game_entity_t *car = Vehicle();
    game_entity_t *passenger = Player(0, 0.0f, 0.0f);
    game_entity_t *driver = Player(1, 0.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, passenger, VEH_POS_MIN_PASSENGER, true));
    // The driver is needed for the seat views to be applied again at the end of the update.
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    EXPECT_FALSE(VEH_UpdateVehicleInfo("", "rotRate\\120"));
    EXPECT_FALSE(VEH_UpdateVehicleInfo("other_car", "rotRate\\120"));
    // Pairs of key and value separated by backslashes. The name is matched without regard to case;
    // an empty or unknown name changes nothing and returns false.
    EXPECT_TRUE(VEH_UpdateVehicleInfo("TEST_CAR", "rotRate\\120\\radius\\50\\minHeight\\0\\maxHeight\\60\\"
                                                  "passenger1HorizSpanLeft\\25\\mantleAngleFront\\60"));
    EXPECT_FLOAT_EQ(m_def.rotRate, 120.0f);
    // 60 degrees is stored as cos(30), about 0.866, the half angle in radians.
    EXPECT_FLOAT_EQ(m_def.mantleAngleFront, std::cos(30.0f * static_cast<float>(M_PI) / 180.0f));
    EXPECT_FLOAT_EQ(m_def.mantleAngleBack, 0.5f) << "an angle the update leaves alone is not converted again";
    const scr_vehicle_t *veh = car->vehicle;
    EXPECT_FLOAT_EQ(veh->phys.maxAngleVel[1], 120.0f) << "the tuning is read again";
    EXPECT_TRUE(veh->flags & VEH_FLAG_WIDE_RADIUS);
    EXPECT_FLOAT_EQ(veh->phys.mins[0], -50.0f);
    EXPECT_FLOAT_EQ(veh->phys.maxs[2], 60.0f);
    // Just the left span is given and the right one is zero: (25 + 0) / 2 = 12.5.
    EXPECT_FLOAT_EQ(passenger->client->ps.viewAngleClampRange[1], 12.5f) << "the seat views are applied again";
}

TEST_F(VehicleBehaviourTest, TheControllerTurnsTurretAndBarrelAndTiltsTheBodyFromTheNetworkedState)
{
    game_entity_t *car = Vehicle();
    const scr_vehicle_t *veh = car->vehicle;
    ASSERT_GE(veh->turretTag, 0);
    ASSERT_GE(veh->barrelTag, 0);
    ASSERT_GE(veh->bodyTag, 0);
    car->s.lerp.u.vehicle.gunYaw = 16384;   // 90 degrees
    car->s.lerp.u.vehicle.gunPitch = -8192; // 45 degrees up
    car->s.lerp.u.vehicle.bodyRoll = 30.0f;
    // Bone matrices are cached, so the cache is dropped after the networked angles change;
    // otherwise a pose worked out earlier could be returned.
    SV_ResetSkelCache();
    // The rows are the bone's axes in the world, forward first and left second. A turret turned 90
    // degrees has its forward on +y, and a roll of 30 degrees gives the left axis a height of sin
    // 30 = 0.5.
    mat4x3_t m;
    G_DObjGetWorldBoneMatrix(car, veh->turretTag, m);
    EXPECT_NEAR(m[0][0], 0.0f, 1e-3f);
    EXPECT_NEAR(m[0][1], 1.0f, 1e-3f) << "the turret faces left";
    G_DObjGetWorldBoneMatrix(car, veh->barrelTag, m);
    EXPECT_NEAR(m[0][2], std::sqrt(0.5f), 1e-3f) << "the barrel points 45 degrees up";
    G_DObjGetWorldBoneMatrix(car, veh->bodyTag, m);
    EXPECT_NEAR(std::fabs(m[1][2]), 0.5f, 1e-3f) << "the body rolls by the networked roll";
}

TEST_F(VehicleBehaviourTest, ExplosiveDamageJoltsTheBodyAndBulletsDoNot)
{
    m_def.joltVehicle = 1;
    m_def.joltTime = 0.5f;
    m_def.joltMaxTime = 1.0f;
    m_def.joltIntensity = 1.0f;
    m_def.maxBodyPitch = 10.0f;
    game_entity_t *car = Vehicle();
    game_entity_t *attacker = Player(0, 500.0f, 0.0f);
    GameTestWeapons weapons(false);
    const Weapon shot = BG_MakeWeapon(weapons.Register("w_jolt", {{"weaponType", "bullet"}}));
    WeaponDef *weapon = BG_GetKnownWeaponDef(shot);
    ASSERT_NE(nullptr, weapon);
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    VEH_Pain(car, attacker, 50, point, MOD_PISTOL_BULLET, shot, dir, 0, 0);
    EXPECT_EQ(car->vehicle->jolt.joltTimeLeft, 0.0f);
    // The same registered weapon is turned into a grenade, so the weapon type and the means of
    // death are what differ between the two hits.
    weapon->weaponType = WEAPTYPE_GRENADE;
    VEH_Pain(car, attacker, 50, point, MOD_GRENADE_SPLASH, shot, dir, 0, 0);
    EXPECT_FLOAT_EQ(car->vehicle->jolt.joltTimeLeft, 0.5f);
    EXPECT_FLOAT_EQ(car->vehicle->jolt.joltPitch, 10.0f) << "pitched along the damage";
    // A jolt adds its time to what is left: 0.5 + 0.5 = 1.0, which is just joltMaxTime.
    Scr_Vehicle_Die(car, attacker, attacker, 500, 0, shot, dir, 0, 0);
    EXPECT_FLOAT_EQ(car->vehicle->jolt.joltTimeLeft, 1.0f) << "the death jolt adds up to the cap";
}

// A physics vehicle drives from its driver's command and view; once he is out its controls hold
// an empty command, so it no longer throttles.
TEST_F(VehicleBehaviourTest, APhysicsVehicleTakesItsDriversCommandAndAnEmptyOneWhenHeLeaves)
{
    game_entity_t *car = BodilessPhysicsVehicle();
    NitrousVehicle *nv = car->vehicle->nitrousVehicle;
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    driver->client->sess.cmd.forwardmove = 127;
    driver->client->sess.cmd.rightmove = -64;
    driver->client->ps.viewangles[1] = 45.0f;
    // Copies the driver's command and view into the physics controls; for a physics vehicle this
    // is all the drive call is checked for here, as there is no body to move.
    VEH_DriveGroundVehicle(car);
    EXPECT_EQ(nv->m_controls.has_cmd, 1);
    EXPECT_EQ(nv->m_controls.cmd.forwardmove, 127);
    EXPECT_EQ(nv->m_controls.cmd.rightmove, -64);
    EXPECT_FLOAT_EQ(nv->m_controls.view_angles[1], 45.0f);

    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
    // Checked straight after the exit, with no further drive call: leaving itself has to empty the
    // command, or the last throttle of 127 would stay in force.
    EXPECT_EQ(nv->m_controls.cmd.forwardmove, 0);
    EXPECT_EQ(nv->m_controls.cmd.rightmove, 0);
    EXPECT_FLOAT_EQ(nv->m_controls.view_angles[1], 45.0f) << "the view it last had";
    car->vehicle->nitrousVehicle = nullptr;
}

TEST_F(VehicleBehaviourTest, ADriverInNoclipCarriesTheVehicleAboveHimAndTheDebugDisplayMakesItUsable)
{
    game_entity_t *car = Vehicle();
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    // Made unusable first, so that the use contents found at the end must come from the debug
    // display.
    VEH_SetUsable(car, false);
    Dvar_SetIntFromSource(g_vehicleDebug, 1, DVAR_SOURCE_INTERNAL);
    driver->client->ps.pm_type = PM_NOCLIP;
    Vec3Set(driver->client->ps.origin, 300.0f, 40.0f, 8.0f);
    driver->client->ps.viewangles[1] = 90.0f;
    // The vehicle is put 70 above the driver, 8 + 70 = 78, and takes his view's yaw of 90 degrees.
    VEH_DebugAndNoclipDrive(car);
    Dvar_SetIntFromSource(g_vehicleDebug, 0, DVAR_SOURCE_INTERNAL);
    EXPECT_TRUE(car->r.contents & VEH_CONTENTS_USE);
    EXPECT_FLOAT_EQ(car->r.currentOrigin[0], 300.0f);
    EXPECT_FLOAT_EQ(car->r.currentOrigin[2], 78.0f);
    EXPECT_FLOAT_EQ(car->r.currentAngles[1], 90.0f);
}

TEST_F(VehicleBehaviourTest, ADrivenVehicleDrawsItsBoundsWithTheVehicleDebugDvar)
{
    game_entity_t *car = Vehicle();
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    // A precondition of the test: the driver's own movement must be in charge, since the think
    // takes a different road for such a vehicle and has to draw on that one too.
    ASSERT_TRUE(VEH_PlayerDrivesVehicle(driver));
    TestDebug_ClearLines();
    Scr_Vehicle_think(car);
    EXPECT_EQ(0, TestDebug_LineCount()) << "off without the dvar";
    Dvar_SetIntFromSource(g_vehicleDebug, 1, DVAR_SOURCE_INTERNAL);
    Scr_Vehicle_think(car);
    Dvar_SetIntFromSource(g_vehicleDebug, 0, DVAR_SOURCE_INTERNAL);
    // Two circles of sixteen lines, at the bottom of the bounds and their height above.
    ASSERT_EQ(32, TestDebug_LineCount());
    const vehicle_physic_t &phys = car->vehicle->phys;
    EXPECT_NEAR(phys.origin[2] + phys.mins[2], TestDebug_Lines()[0].start[2], 1e-3f);
    EXPECT_NEAR(phys.origin[2] + phys.maxs[2], TestDebug_Lines()[16].start[2], 1e-3f);
    EXPECT_TRUE(driver->client->ps.vehicleState.flags & 0x4) << "the driver's own movement moves it";
    TestDebug_ClearLines();
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
}

TEST_F(VehicleBehaviourTest, WithRidingOnAVehicleKeepingAHistoryIsAFrameMover)
{
    game_entity_t *car = Vehicle();
    car->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
    const int *movers = nullptr;
    // The mover list is global and filled by the thinks of a frame; it is emptied before the test
    // and again after it, so that no entry outlives this vehicle.
    G_ClearMovers();
    Scr_Vehicle_think(car);
    EXPECT_EQ(G_GetMovers(&movers), 0) << "riding is off";
    Dvar_SetBoolFromSource(vehicle_riding, true, DVAR_SOURCE_INTERNAL);
    // Moves on to a new frame, so the second think is not a repeat at the same time as the first.
    level.time += 50;
    Scr_Vehicle_think(car);
    Dvar_SetBoolFromSource(vehicle_riding, false, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ(G_GetMovers(&movers), 1);
    EXPECT_EQ(movers[0], car->s.number);
    G_ClearMovers();
}

TEST_F(VehicleBehaviourTest, InZombiesModeAVehicleWaitsForTheZombiesToBeEnabled)
{
    game_entity_t *car = Vehicle();
    // A velocity and an origin the entity has not yet followed: had any of the think run,
    // prevOrigin or currentOrigin would no longer be 0.
    Vec3Set(car->vehicle->phys.vel, 100.0f, 0.0f, 0.0f);
    car->vehicle->phys.origin[0] = 40.0f;
    const int32_t enabled = g_zombiesEnabled;
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    g_zombiesEnabled = 0;
    Scr_Vehicle_think(car);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    g_zombiesEnabled = enabled;
    // The waiting vehicle still sets its next think 50 ms on. Without that it would not notice
    // when the zombies are enabled.
    EXPECT_EQ(car->thinkTime, level.time + 50);
    EXPECT_FLOAT_EQ(car->vehicle->phys.prevOrigin[0], 0.0f) << "nothing of the think ran";
    EXPECT_FLOAT_EQ(car->r.currentOrigin[0], 0.0f);
}

TEST_F(VehicleBehaviourTest, AHeightLockedGroundVehicleTakesItsGoalHeightFromTheLockSurface)
{
    game_entity_t *car = Vehicle();
    const heli_height_lock_patch_t crate = {1, {0.0f, 0.0f, 0.0f}, 0, 1};
    // The patch table is global, so the count and the entries are cleared again before the last
    // check.
    heli_height_lock_patches[0] = crate;
    num_heli_height_lock_patches = 1;
    const vec3_t goal = {500.0f, 0.0f, -300.0f};
    // A marker value: it must stay untouched without the height-lock flag (0x2) and be replaced
    // with it.
    car->vehicle->phys.groundHeight = -1.0f;
    VEH_MoveToGoalGround(goal, car);
    EXPECT_EQ(car->vehicle->phys.groundHeight, -1.0f) << "no lock without the state flag";
    car->s.un2.vehicleState.flags |= 0x2;
    VEH_MoveToGoalGround(goal, car);
    num_heli_height_lock_patches = 0;
    std::memset(heli_height_lock_patches, 0, sizeof(heli_height_lock_patches));
    EXPECT_FLOAT_EQ(car->vehicle->phys.groundHeight, 32.125f) << "the crate's top under the point ahead";
}

TEST_F(VehicleBehaviourTest, APhysicsVehicleDrivingItsPathIsHandedTheLookAheadPointAndPathSpeed)
{
    game_entity_t *car = Vehicle();
    static NitrousVehicle nv;
    nv = NitrousVehicle{};
    car->vehicle->nitrousVehicle = &nv;
    VEH_SteerNitrousVehicle(car);
    EXPECT_FALSE(nv.m_flags & NVEH_FLAG_AI_GOAL) << "neither on a path nor to a goal";
    // With the path flag set, the steering writes its target into the controls instead of moving
    // the vehicle: the look-ahead point, the path's speed, the hover radius as goal radius and
    // whether to stop.
    nv.m_flags = NVEH_FLAG_AI_PATH;
    Vec3Set(car->vehicle->pathPos.lookaheadPoint, 100.0f, 20.0f, 0.0f);
    car->vehicle->pathPos.speed = 300.0f;
    car->vehicle->stopAtGoal = 1;
    VEH_SteerNitrousVehicle(car);
    EXPECT_FLOAT_EQ(nv.m_controls.goal[0], 100.0f);
    EXPECT_FLOAT_EQ(nv.m_controls.goal[1], 20.0f);
    EXPECT_FLOAT_EQ(nv.m_controls.goal_speed, 300.0f);
    EXPECT_FLOAT_EQ(nv.m_controls.goal_radius, 30.0f);
    EXPECT_EQ(nv.m_controls.stop_at_goal, 1);
    // Speed mode 1 is a speed set by script; it replaces the path's 300 although the path is still
    // being followed.
    car->vehicle->speedMode = 1;
    car->vehicle->manualSpeed = 120.0f;
    VEH_SteerNitrousVehicle(car);
    EXPECT_FLOAT_EQ(nv.m_controls.goal_speed, 120.0f) << "the script's speed wins";
    car->vehicle->nitrousVehicle = nullptr;
}

TEST_F(VehicleBehaviourTest, APlayerEnteringTheVehicleSeesItsHintWithNoEntityToUse)
{
    game_entity_t *car = Vehicle();
    const vec3_t at = {-100.0f, -100.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    VEH_Teleport(car, at, still, still); // clear of the room's crate
    VEH_SetUsable(car, true);
    car->health = 100;
    // The car stands at x -100 and its left entry point 150 further, so the player is right at
    // that point, and the yaw of 180 makes him look at the car.
    game_entity_t *player = Player(0, 50.0f, -100.0f);
    player->client->ps.groundEntityNum = ENTITYNUM_NONE;
    player->client->ps.viewHeightCurrent = 60.0f;
    player->client->ps.viewangles[1] = 180.0f;
    G_UpdateCursorHint(player);
    ASSERT_EQ(player->client->ps.cursorHintEntIndex, car->s.number);
    const int hint = player->client->ps.cursorHint;
    ASSERT_NE(hint, 0);
    // The flag of a player on his way into a vehicle. The hint he saw must stay on screen while
    // the entity behind it is withdrawn, so he cannot use it a second time.
    player->client->ps.eFlags |= 0x10000;
    G_UpdateCursorHint(player);
    EXPECT_EQ(player->client->ps.cursorHintEntIndex, ENTITYNUM_NONE);
    EXPECT_EQ(player->client->ps.cursorHint, hint);
}

TEST_F(VehicleBehaviourTest, AnAvoidedTargetPassesNearThePathOrClearOfTheWorldsVehicleBrushes)
{
    game_entity_t *car = Vehicle();
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    const vec3_t lookahead = {0.0f, 3000.0f, 0.0f};
    // About 7 units from the look-ahead point.
    const vec3_t nearPath = {5.0f, 2995.0f, 0.0f};
    const vec3_t pastWall = {5000.0f, 0.0f, 0.0f};
    EXPECT_TRUE(VEH_AvoidTracePassed(nearPath, car, 10.0f, origin, lookahead)) << "beside the look-ahead point";
    EXPECT_TRUE(VEH_AvoidTracePassed(pastWall, car, 2000.0f, origin, lookahead))
        << "the room's walls are no vehicle brushes";
}

TEST_F(VehicleBehaviourTest, AnExitPointInsideTheCollisionBoxMovesAHundredUnitsTowardItsNearestFace)
{
    game_entity_t *car = Vehicle();
    const vec3_t at = {-100.0f, -100.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    VEH_Teleport(car, at, still, still); // clear of the room's crate
    game_entity_t *player = Player(0, 0.0f, 0.0f);
    player->clipmask = 0x2810011;
    vec3_t point;
    // Entry 0 is the left point, 150 ahead of a car standing at x -100, which gives 50.
    ASSERT_TRUE(VEH_TestExitPoint(0, car, point, player));
    EXPECT_FLOAT_EQ(point[0], 50.0f) << "an entry point outside the box stays";
    // Without a collision map the box comes from the model's bounds, which enclose the back entry
    // point. The count is restored before the ASSERT, so a failure cannot leave the model changed.
    m_model->Get()->collmapCount = 0; // the box is the model's own bounds
    const bool placed = VEH_TestExitPoint(2, car, point, player);
    m_model->Get()->collmapCount = 1;
    ASSERT_TRUE(placed);
    // The back point lies at (10, 5) in the car, so at (-90, -95) in the world. Moving 100 along
    // +y gives y 5 and leaves x as it was.
    EXPECT_FLOAT_EQ(point[0], -90.0f);
    EXPECT_FLOAT_EQ(point[1], 5.0f) << "out through the nearer side face (y 16, 11 units away)";
}

TEST_F(VehicleBehaviourTest, APhysicsVehicleKnowsItsDriverFromTheSeats)
{
    game_entity_t *car = Vehicle();
    static NitrousVehicle nv;
    nv = NitrousVehicle{};
    car->vehicle->nitrousVehicle = &nv;
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    EXPECT_TRUE(nv.m_flags & NVEH_FLAG_DRIVER);
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
    EXPECT_FALSE(nv.m_flags & NVEH_FLAG_DRIVER);
    m_def.cameraMode = 4; // "horse"
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
    EXPECT_FALSE(nv.m_flags & NVEH_FLAG_DRIVER) << "a horse only loses its driver flag";
    car->vehicle->nitrousVehicle = nullptr;
}

TEST_F(VehicleBehaviourTest, APhysicsVehicleDrivingAlongItsRouteToAGoalKeepsItsPathPointOnItself)
{
    game_entity_t *car = BodilessPhysicsVehicle();
    // Takes the physics pose at (40, 30, 0) and writes it both to the entity and, because the
    // route flag is set, to the path position.
    VEH_UpdateNitrousPosition(car);
    EXPECT_FLOAT_EQ(car->vehicle->pathPos.origin[0], 40.0f);
    EXPECT_FLOAT_EQ(car->vehicle->pathPos.origin[1], 30.0f);
    EXPECT_FLOAT_EQ(car->r.currentOrigin[0], 40.0f) << "a vehicle without a body stands at its pose";
    car->vehicle->nitrousVehicle = nullptr;
}

// Backing up is a negative speed (what scripts and the spawn influencers read), and the vehicle
// still crushes what it backs into at the size of that speed.
TEST_F(VehicleBehaviourTest, AReversingPhysicsVehicleReadsBackANegativeSpeedAndCrushesWhatIsBehindIt)
{
    // The physics world has to run before a body is made in it, and the body is destroyed before
    // the world stops.
    PhysGameWorld physics;
    physics.Start();
    game_entity_t *car = BodilessPhysicsVehicle();
    // Drops the helper's route flag, so that this vehicle follows no path.
    car->vehicle->flags = 0;
    NitrousVehicle *nv = car->vehicle->nitrousVehicle;
    nv->m_phys_user_data = PhysTest_MakeBodyObject({40.0f, 30.0f, 0.0f});
    const vec3_t backward = {-288.0f, 0.0f, 0.0f};
    Phys_ObjSetVelocity(nv->m_phys_user_data, backward);
    Phys_ObjPostStepUpdate(nv->m_phys_user_data, 0.0f); // as the world's step leaves it
    // The signed speed along the vehicle's own forward axis. It is set to match the body's
    // velocity, as no physics step computes it here.
    nv->m_forward_vel = -288.0f;
    VEH_UpdateNitrousPosition(car);
    EXPECT_FLOAT_EQ(car->vehicle->speed, -288.0f);
    EXPECT_FLOAT_EQ(G_VehicleCurrentSpeed(car), -288.0f);
    EXPECT_FLOAT_EQ(car->vehicle->phys.vel[0], -288.0f);
    game_entity_t *mover = G_Spawn();
    m_spawned.push_back(mover);
    mover->s.eType = ET_SCRIPTMOVER;
    mover->takedamage = 1;
    // The car stands at (40, 30), so the mover is 100 straight behind it, on the line of its
    // velocity. Damage uses the size of the speed: (288 - 88) / 200 is 1, the full 100.
    const vec3_t behind = {-60.0f, 30.0f, 0.0f};
    G_SetEntityOrigin(mover, behind);
    EXPECT_EQ(VEH_CollisionDamage(car, mover), 100) << "squarely at 200 past five miles an hour";
    Phys_ObjDestroy(nv->m_phys_user_data);
    car->vehicle->nitrousVehicle = nullptr;
    physics.Stop();
}

TEST_F(VehicleBehaviourTest, WithoutClientSideVehiclesClientsSeeOnlyTheSteeringOfWheeledTypes)
{
    game_entity_t *car = BodilessPhysicsVehicle();
    car->vehicle->nitrousVehicle->m_steer = 0.5f;
    car->vehicle->nitrousVehicle->m_throttle = 0.25f;
    // With client-side vehicles on, any type sends steering and throttle (0.25 goes out as 8192)
    // and its path position follows it. With them off, the path position and throttle stay at 0,
    // and the tank loses its steering too.
    const struct {
        bool clientSide;
        int16_t type;
        float steer;
        int throttle;
        float pathX;
    } cases[] = {
        {true, VEH_TYPE_TANK, 0.5f, 8192, 40.0f},
        {false, VEH_TYPE_4_WHEEL, 0.5f, 0, 0.0f},
        {false, VEH_TYPE_MOTORCYCLE, 0.5f, 0, 0.0f},
        {false, VEH_TYPE_TANK, 0.0f, 0, 0.0f},
    };
    for (const auto &c : cases) {
        EngineEnv_SetBool("sv_clientSideVehicles", c.clientSide);
        m_def.type = c.type;
        car->s.lerp.u.vehicle.throttle = 0;
        // Neither 0 nor 0.5, so the tank's expected 0 proves that the field is written and not
        // just skipped.
        car->s.lerp.u.vehicle.steerYaw = 9.0f;
        Vec3Clear(car->vehicle->pathPos.origin);
        VEH_UpdateNitrousPosition(car);
        EXPECT_FLOAT_EQ(car->s.lerp.u.vehicle.steerYaw, c.steer) << c.clientSide << " " << c.type;
        EXPECT_EQ(car->s.lerp.u.vehicle.throttle, c.throttle) << c.clientSide << " " << c.type;
        EXPECT_FLOAT_EQ(car->vehicle->pathPos.origin[0], c.pathX) << c.clientSide << " " << c.type;
    }
    // The setting is shared by later tests, which count on it being on.
    EngineEnv_SetBool("sv_clientSideVehicles", true);
    car->vehicle->nitrousVehicle = nullptr;
}

TEST_F(VehicleBehaviourTest, ARemoteDriverLooksAlongTheVehicleKeepsHisYawAndStaysWhereHeStands)
{
    m_def.remoteControl = 1;
    game_entity_t *car = Vehicle();
    game_entity_t *player = Player(0, 300.0f, 40.0f);
    const vec3_t view = {0.0f, 70.0f, 0.0f};
    // A view yaw of 70 tells the two apart after linking: the view turns to the vehicle's 0, while
    // the body keeps 70.
    SetClientViewAngle(player, view);
    ASSERT_TRUE(VEH_LinkPlayer(car, player, VEH_POS_DRIVER, false));
    EXPECT_NEAR(player->client->ps.viewangles[1], 0.0f, 1e-3f) << "along the vehicle without tag_player";
    EXPECT_FLOAT_EQ(player->r.currentAngles[1], 70.0f) << "the body keeps the yaw he had";
    EXPECT_FLOAT_EQ(player->r.currentOrigin[0], 300.0f) << "not moved into the vehicle";
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
    EXPECT_FLOAT_EQ(player->r.currentOrigin[0], 300.0f);
    // Leaving a remotely controlled vehicle is reported as unlink in place of exit_vehicle, since
    // the driver was not inside it.
    EXPECT_EQ(Count("unlink"), 2);
    EXPECT_EQ(Count("exit_vehicle"), 0);
}

// One normal for every world collision raised, so its size is also the number of collisions.
std::vector<std::array<float, 3>> s_collisionNormals;

// "script_vehicle_collision" carries the hit normal as its one argument, on top of the stack.
void RecordWorldCollision(unsigned int, unsigned int stringValue)
{
    if (std::string(SL_ConvertToString(stringValue)) != "script_vehicle_collision")
        return;
    const VariableValue &arg = gScrVmPub[SCRIPTINSTANCE_SERVER].top[0];
    if (arg.type != VAR_VECTOR) {
        // A wrong argument type still adds an entry: the count stays right and the zero vector
        // fails the comparison with the wall's normal.
        s_collisionNormals.push_back({0.0f, 0.0f, 0.0f});
        return;
    }
    // The components are copied out, as the argument belongs to the script stack and is not ours
    // to keep after the notify.
    s_collisionNormals.push_back({arg.u.vectorValue[0], arg.u.vectorValue[1], arg.u.vectorValue[2]});
}

TEST_F(VehicleBehaviourTest, AFrameMoveThroughTheWorldRaisesTheCollisionWithItsNormalAndOneThroughAnEntityDoesNot)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    ASSERT_TRUE(veh->nitrousVehicle == nullptr);
    const game_entity_t *crate = nullptr;
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
            crate = &g_entities[i];
    }
    ASSERT_NE(crate, nullptr);
    // Every case is a move of one frame from one point to another. Only the one that meets the
    // world first must raise the notify; the crate is an entity and the last move has no length.
    const struct {
        const char *what;
        vec3_t from, to;
        int hitEntity; // what a trace of the vehicle's box along the move meets first
        bool raised;
    } cases[] = {
        {"through the west wall", {-60.0f, 60.0f, 10.0f}, {-150.0f, 60.0f, 10.0f}, ENTITYNUM_WORLD, true},
        {"through the crate", {-20.0f, -80.0f, 10.0f}, {-20.0f, 80.0f, 10.0f}, crate->s.number, false},
        {"in the open", {-60.0f, 60.0f, 10.0f}, {-70.0f, 60.0f, 10.0f}, ENTITYNUM_NONE, false},
        {"standing still", {-60.0f, 60.0f, 10.0f}, {-60.0f, 60.0f, 10.0f}, ENTITYNUM_NONE, false},
    };
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordWorldCollision;
    for (const auto &c : cases) {
        vec3_t maxs;
        Vec3Copy(car->r.maxs, maxs);
        // The probe's box is made as high as its wider side.
        maxs[2] = car->r.mins[2] + std::max(car->r.maxs[0] - car->r.mins[0], car->r.maxs[1] - car->r.mins[1]);
        TraceResults probe;
        IgnoreEntParams ignore;
        IgnoreEntParams_Init(&ignore);
        // Confirms the premise of the case before the check runs: if the room's layout changed,
        // this fails and names the case instead of leaving a puzzling result below.
        G_TraceCapsule(&probe, c.from, car->r.mins, maxs, c.to, car->s.number, 0x2081, &ignore);
        EXPECT_EQ(probe.fraction < 1.0f ? static_cast<int>(Trace_GetEntityHitId(&probe)) : ENTITYNUM_NONE, c.hitEntity) << c.what;
        s_collisionNormals.clear();
        // The check sweeps from the previous origin to the present one, so these two vectors are
        // the whole move and no think is needed.
        Vec3Copy(c.from, veh->phys.prevOrigin);
        Vec3Copy(c.to, veh->phys.origin);
        VEH_CheckWorldCollision(car);
        ASSERT_EQ(s_collisionNormals.size(), c.raised ? 1u : 0u) << c.what;
        if (c.raised) {
            // The west wall faces into the room, so its normal is +x.
            EXPECT_NEAR(s_collisionNormals[0][0], 1.0f, 1e-4f) << c.what;
            EXPECT_NEAR(s_collisionNormals[0][1], 0.0f, 1e-4f) << c.what;
            EXPECT_NEAR(s_collisionNormals[0][2], 0.0f, 1e-4f) << c.what;
        }
    }
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordNotify;
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
}

// A player driving the vehicle moves it with his own movement, and the vehicle's think stops before
// its world check: his moves into the west wall raise the collision with the wall's normal, the
// drive up to it and the standing at it raise none.
TEST_F(VehicleBehaviourTest, ADriverDrivingIntoTheWallRaisesTheWorldCollision)
{
    game_entity_t *car = Vehicle();
    scr_vehicle_t *veh = car->vehicle;
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    Vec3Set(veh->phys.origin, -60.0f, 60.0f, 1.0f);
    Vec3Set(veh->phys.angles, 0.0f, 180.0f, 0.0f);
    G_VehicleSetPosition(car, veh->phys.origin, veh->phys.vel, veh->phys.angles);
    ASSERT_TRUE(VEH_LinkPlayer(car, driver, VEH_POS_DRIVER, true));
    ASSERT_TRUE(VEH_PlayerDrivesVehicle(driver));
    // The command's road asks the server whether the player is a bot.
    std::vector<server_client_t> clients(MAX_CLIENTS);
    // The vector replaces the server's client array and must stay alive while it is in place; the
    // old pointer goes back before the vector is destroyed at the end of the test.
    server_client_t *savedClients = svs.clients;
    svs.clients = clients.data();
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordWorldCollision;
    s_collisionNormals.clear();
    user_cmd_t cmd = driver->client->sess.cmd;
    cmd.forwardmove = 127;
    size_t beforeTheWall = 0;
    size_t stopped = 0;
    for (int frame = 0; frame < 40; ++frame) {
        // Time and command advance together by 50 ms, which gives the movement one frame to work
        // with. A command with an unchanged time would leave the car standing.
        level.time += 50;
        cmd.serverTime = level.time;
        driver->client->sess.cmd = cmd;
        // The driver's command comes before the vehicle's think, as his movement is what carries
        // the car; the think then follows the moved vehicle.
        G_RunClientCommand(driver, &cmd);
        Scr_Vehicle_think(car);
        EXPECT_TRUE(driver->client->ps.vehicleState.flags & 0x4) << "the driver's movement moves it";
        // Keeps the number of collisions as of the last frame in which the car was still short of
        // x -100, so it covers the free part of the drive.
        if (veh->phys.origin[0] > -100.0f)
            beforeTheWall = s_collisionNormals.size();
        // By now the car has long been at the wall. Nine more frames follow at full throttle, and
        // the final count must equal this one.
        if (frame == 30)
            stopped = s_collisionNormals.size();
    }
    svs.clients = savedClients;
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordNotify;
    EXPECT_LT(veh->phys.origin[0], -120.0f) << "it drove up to the wall";
    EXPECT_EQ(beforeTheWall, 0u);
    ASSERT_GE(s_collisionNormals.size(), 1u);
    EXPECT_EQ(s_collisionNormals.size(), stopped) << "standing at the wall raises nothing more";
    // The first move that meets the wall gives its normal; the entity's box, wider than the
    // movement's, may start the later ones inside it.
    EXPECT_NEAR(s_collisionNormals[0][0], 1.0f, 1e-4f);
    EXPECT_NEAR(s_collisionNormals[0][1], 0.0f, 1e-4f);
    EXPECT_NEAR(s_collisionNormals[0][2], 0.0f, 1e-4f);
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
}

// One frame of the vehicle sliding into the west wall: the box slide's clip rule leaves it bouncing
// off the wall, the convex slide stops it at the wall.
bool SlidesConvexIntoTheWall(game_entity_t *car)
{
    vehicle_physic_t *phys = &car->vehicle->phys;
    Vec3Set(phys->origin, -90.0f, 60.0f, 20.0f);
    // 800 x 0.05 is a move of 40 toward the wall in one frame, enough to meet it from x -90; the
    // 200 along y is the part that should survive the contact.
    Vec3Set(phys->vel, -800.0f, 200.0f, 0.0f);
    // Ground found by an earlier move is kept outside the vehicle. It is cleared so that repeated
    // calls start alike and the slide is not bent by old contact.
    VEH_ClearGroundState();
    EXPECT_TRUE(VEH_SlideMove(car, true, 0.05f));
    EXPECT_GT(phys->vel[1], 150.0f) << "it slides along the wall";
    // The speed into the wall tells the slides apart: close to zero for the convex one, a clear
    // rebound for the box one.
    return std::fabs(phys->vel[0]) < 0.1f;
}

TEST_F(VehicleBehaviourTest, TheRecordsCollisionFlagsChooseTheConvexSlideWhateverItsDefinitionSays)
{
    const struct {
        const char *what;
        float radius; // wide over the height 0..60: the definition alone would slide convex
        int useCollmap;
        int flags;
        bool convex;
    } cases[] = {
        {"plain definition, plain record", 0.0f, 0, 0, false},
        {"plain definition, rounded record", 0.0f, 0, VEH_FLAG_WIDE_RADIUS, true},
        {"plain definition, collision map record", 0.0f, 0, VEH_FLAG_COLLMAP_BOUNDS, true},
        {"rounded definition, plain record", 40.0f, 0, 0, false},
        {"collision map definition, plain record", 0.0f, 1, 0, false},
        {"collision map definition, rounded record", 0.0f, 1, VEH_FLAG_WIDE_RADIUS, true},
    };
    m_def.minHeight = 0.0f;
    m_def.maxHeight = 60.0f;
    game_entity_t *car = Vehicle();
    // Made sure of at the spawn, with a radius of 0 and no collision map, so that the flags in
    // each case come from the table alone.
    ASSERT_EQ(car->vehicle->flags & (VEH_FLAG_COLLMAP_BOUNDS | VEH_FLAG_WIDE_RADIUS), 0);
    for (const auto &c : cases) {
        // The definition is changed after the spawn, and the record's flags are not worked out
        // again from it, so the two can be made to disagree on purpose.
        m_def.radius = c.radius;
        m_def.useCollmap = c.useCollmap;
        // Replaces just the two collision flags and keeps the record's others.
        car->vehicle->flags = (car->vehicle->flags & ~(VEH_FLAG_COLLMAP_BOUNDS | VEH_FLAG_WIDE_RADIUS)) | c.flags;
        EXPECT_EQ(SlidesConvexIntoTheWall(car), c.convex) << c.what;
    }
}

TEST_F(VehicleBehaviourTest, ALiveUpdateThatNarrowsACollisionMapVehicleLeavesItToTheBoxSlide)
{
    // Set before the spawn, which is when the record takes the collision map flag from the
    // definition.
    m_def.useCollmap = 1;
    game_entity_t *car = Vehicle();
    ASSERT_TRUE(car->vehicle->flags & VEH_FLAG_COLLMAP_BOUNDS);
    EXPECT_TRUE(SlidesConvexIntoTheWall(car));
    // A radius narrower than the height: the record's collision map flag goes, the definition's stays.
    ASSERT_TRUE(VEH_UpdateVehicleInfo("test_car", "radius\\20\\minHeight\\0\\maxHeight\\60"));
    ASSERT_EQ(m_def.useCollmap, 1);
    ASSERT_FALSE(car->vehicle->flags & (VEH_FLAG_COLLMAP_BOUNDS | VEH_FLAG_WIDE_RADIUS));
    // The definition still asks for its collision map, so a slide that consulted it would come out
    // convex. The box slide shows that the record's flags decide after an update as well.
    EXPECT_FALSE(SlidesConvexIntoTheWall(car));
}
