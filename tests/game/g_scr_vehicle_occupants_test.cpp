// The occupant and control methods of script vehicles as scripts call them: seats reserved by
// script, seat arguments outside the vehicle's positions, freeing to a wreck, the look-at entity's
// refusals in their order, view limits, control, and the turrets' heat by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "game/g_player_link.h"
#include "game/g_scr_const.h"
#include "game/g_scr_native_support.h"
#include "game/g_scr_vehicle_occupants.h"
#include "game/g_tagging.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_test_support.h"

namespace {

// Names of the notifies heard since SetUp last emptied the list, repeats included, so a test can
// count how often one was raised.
std::vector<std::string> s_notifies;

void RecordNotify(unsigned int, unsigned int stringValue)
{
    s_notifies.emplace_back(SL_ConvertToString(stringValue));
}

// Calls the seat, view and turret methods on a car with a driver and one gunner. Method returns
// the script error's text, or an empty string when the call succeeds, and leaves any returned
// value in m_result.
class VehicleOccupantMethodTest : public VehicleGameTestOf<ScrNativeGameTest> {
protected:
    void SetUp() override
    {
        ScrNativeGameTest::SetUp();
        std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
        tags.push_back({"tag_driver", 0.0f, 0.0f, 30.0f});
        tags.push_back({"tag_gunner1", -10.0f, 0.0f, 30.0f});
        // Players in these tests stand at (150, 0), on this tag and within the 160 units allowed
        // below, so a refused seat is not a matter of distance.
        tags.push_back({"tag_enter_left", 150.0f, 0.0f, 0.0f});
        StartVehicles(tags, RecordNotify);
        // The definition is complete before the spawn, which looks for this name.
        m_def.name = "test_car";
        m_def.type = VEH_TYPE_4_WHEEL;
        m_def.isDrivable = 1;
        m_def.numberOfGunners = 1;
        m_def.numberOfSeats = 2;
        m_def.driverControlledGunPos = -1;
        m_def.enterRadiusDriver = 160.0f;
        m_def.enterRadiusGunner[0] = 160.0f;
        m_car = SpawnTestVehicle("test_car");
        SetClass(m_car, "script_vehicle");
        m_car->health = 100;
        s_notifies.clear();
    }
    // Reads the seat record itself, because getseatoccupant returns undefined for a reserved seat
    // and so hides the reserved marker.
    int Seat(int seat) const { return m_car->vehicle->seats[seat]._occupantEntNum; }

    game_entity_t *m_car = nullptr;
};

TEST_F(VehicleOccupantMethodTest, ReservedSeatLooksEmptyAndCannotBeReservedTwice)
{
    EXPECT_EQ("", Method(m_car, "setseatoccupied", {I(1)}));
    EXPECT_EQ(VEH_ENTNUM_RESERVED, Seat(1));
    EXPECT_EQ("", Method(m_car, "getseatoccupant", {I(1)}));
    EXPECT_EQ(VAR_UNDEFINED, m_result.type) << "a reserved seat holds nobody";
    EXPECT_FALSE(VEH_LinkPlayer(m_car, Player(0, 150.0f, 0.0f), 1, true)) << "players can no longer take it";
    EXPECT_EQ("SetSeatOccupied already has an occupant so you can't call set occupied.",
              Method(m_car, "setseatoccupied", {I(1)}));
    // A second argument of 0 gives the reservation up again. It works only on a seat that the
    // script reserved, so repeating it on the now empty seat is an error.
    EXPECT_EQ("", Method(m_car, "setseatoccupied", {I(1), I(0)}));
    EXPECT_EQ(ENTITYNUM_NONE, Seat(1));
    EXPECT_EQ("SetSeatOccupied is either occupied by a player or not set occupied by the script.",
              Method(m_car, "setseatoccupied", {I(1), I(0)}));
}

TEST_F(VehicleOccupantMethodTest, OccupantsInSeatOrderSkipEmptyAndReservedSeats)
{
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(m_car, driver, VEH_POS_DRIVER, true));
    // Seat 0 holds the driver and seat 1 only a reservation, so the array must have one element,
    // not two.
    EXPECT_EQ("", Method(m_car, "setseatoccupied", {I(1)}));
    EXPECT_EQ("", Method(m_car, "getvehoccupants", {}));
    ASSERT_EQ(VAR_POINTER, m_result.type);
    EXPECT_EQ(1u, GetArraySize(kInst, m_result.u.pointerValue));
    EXPECT_EQ("", Method(m_car, "getoccupantseat", {E(driver)}));
    EXPECT_EQ(0, ResultInt());
    EXPECT_EQ("", Method(m_car, "getvehicleowner", {}));
    EXPECT_EQ(driver, ResultEntity());
    // Both refusals depend on the driver sitting in the car, so they are checked before anything
    // is done to his control.
    EXPECT_EQ("Can't free vehicle that a player is using", Method(m_car, "freevehicle", {}));
    EXPECT_EQ("Can't set target on player's vehicle", Method(m_car, "setlookatent", {E(driver)}));

    EXPECT_EQ("", Method(m_car, "takeplayercontrol", {}));
    // The player's state no longer names the car.
    EXPECT_EQ(ENTITYNUM_NONE, driver->client->ps.vehicleState.entity);
    // Sets the flags of a vehicle under way by hand, so that handing control back has something to
    // clear.
    m_car->vehicle->flags |= VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH | VEH_FLAG_MOVING_TO_GOAL;
    EXPECT_EQ("", Method(m_car, "returnplayercontrol", {}));
    EXPECT_EQ(0u, m_car->vehicle->flags & (VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH | VEH_FLAG_MOVING_TO_GOAL));
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");
}

// Seat numbers from outside never index the eleven seat records.
TEST_F(VehicleOccupantMethodTest, SeatArgumentsOutsideThePositionsAreScriptErrors)
{
    game_entity_t *player = Player(0, 150.0f, 0.0f);
    // 11 is the first number past the last seat. It is tried along with -1 and 99 so that both
    // ends of the range are covered.
    const std::string common = "Invalid vehicle seat 11 (seats are 0 to 10)\n";
    EXPECT_EQ(common, Method(m_car, "getseatoccupant", {I(11)}));
    EXPECT_EQ("Invalid vehicle seat -1 (seats are 0 to 10)\n", Method(m_car, "getseatoccupant", {I(-1)}));
    EXPECT_EQ("Invalid vehicle seat 99 (seats are 0 to 10)\n", Method(m_car, "usevehicle", {E(player), I(99)}));
    // The refused call must leave the player on foot. The same player is accepted for seat 0
    // below, so it was the number that stopped him.
    EXPECT_FALSE(player->client->ps.eFlags & EF_VEHICLE);
    EXPECT_EQ("Invalid seat specified for vehicle in SetSeatOccupied.", Method(m_car, "setseatoccupied", {I(4096)}));
    EXPECT_EQ("", Method(m_car, "usevehicle", {E(player), I(0)}));
    EXPECT_EQ(player->s.number, Seat(0));
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
}

TEST_F(VehicleOccupantMethodTest, FreedVehicleIsAWreckThatHearsDeath)
{
    // The second text is pushed as a localized string by its own function, while S pushes a plain
    // one. The vehicle keeps both as string numbers, hence the conversion back to text.
    EXPECT_EQ("", Method(m_car, "setvehiclelookattext", {S("car"), [] { Scr_AddIString(kInst, "CAR_HINT"); }}));
    EXPECT_EQ(std::string("car"), SL_ConvertToString(m_car->vehicle->lookAtText[0]));
    EXPECT_EQ(std::string("CAR_HINT"), SL_ConvertToString(m_car->vehicle->lookAtText[1]));
    EXPECT_EQ("", Method(m_car, "freevehicle", {}));
    // The vehicle record is gone from here on, so only the entity's own fields may be read.
    EXPECT_EQ(nullptr, m_car->vehicle);
    EXPECT_EQ(ET_VEHICLE_CORPSE, m_car->s.eType);
    EXPECT_EQ(scr_const.script_vehicle_corpse, m_car->classname);
    EXPECT_TRUE(m_car->flags & FL_VEHICLE_FREED);
    EXPECT_EQ(1, std::count(s_notifies.begin(), s_notifies.end(), "death"));
    // The wreck keeps its entity number but is no longer a script vehicle, so a second call ends
    // in an error and not in a second death.
    EXPECT_EQ("entity " + std::to_string(m_car->s.number) + " is not a script_vehicle\n",
              Method(m_car, "freevehicle", {}));
}

TEST_F(VehicleOccupantMethodTest, LookAtEntityRefusalsAndTurretHeatByIndex)
{
    game_entity_t *target = Player(0, 150.0f, 0.0f);
    EXPECT_EQ("Invalid entity", Method(m_car, "setlookatent", {[] { Scr_AddUndefined(kInst); }}));
    EXPECT_EQ("", Method(m_car, "setlookatent", {E(target)}));
    EXPECT_EQ(target->s.number, m_car->vehicle->lookAtEnt);
    EXPECT_EQ("", Method(m_car, "clearlookatent", {}));
    EXPECT_EQ(ENTITYNUM_NONE, m_car->vehicle->lookAtEnt);
    // The target is one that was accepted a moment ago, so the refusal comes from the car's health
    // alone.
    m_car->health = 0;
    EXPECT_EQ("Vehicle must have health to control", Method(m_car, "setlookatent", {E(target)}));
    m_car->health = 100;

    // Scripts count gunners from 1, so script index 4 reads record 3. Index 5 would be record 4
    // and is refused.
    m_car->vehicle->gunners[3].heat = 0.25f;
    m_car->vehicle->gunners[3].overheated = 1;
    EXPECT_EQ("", Method(m_car, "getturretheatvalue", {I(4)}));
    EXPECT_EQ(VAR_FLOAT, m_result.type);
    EXPECT_FLOAT_EQ(0.25f, m_result.u.floatValue);
    EXPECT_EQ("", Method(m_car, "isvehicleturretoverheating", {I(4)}));
    EXPECT_EQ(1, ResultInt());
    EXPECT_EQ("Invalid gunner index set in GetTurretHeatValue", Method(m_car, "getturretheatvalue", {I(5)}));
}

TEST_F(VehicleOccupantMethodTest, ViewClampArcsAreHeldToHalfATurnAndOmittedOnesKept)
{
    game_entity_t *player = Player(0, 150.0f, 0.0f);
    // Row 0 of goal holds the lower limits and row 1 the upper; column 0 is up and down, column 1
    // is sideways. The script gives right, left, top and bottom as arcs, and right and top are
    // stored negated.
    const playerLinkViewClamp_t &clamp = player->client->linkViewClamp;
    EXPECT_EQ("", Method(m_car, "setviewclamp", {E(player), F(200), F(30), F(10), F(20)}));
    EXPECT_FLOAT_EQ(-180.0f, clamp.goal[0][1]);
    EXPECT_FLOAT_EQ(30.0f, clamp.goal[1][1]);
    EXPECT_FLOAT_EQ(-10.0f, clamp.goal[0][0]);
    EXPECT_FLOAT_EQ(20.0f, clamp.goal[1][0]);
    // Only right and left are given. The -7 is held to 0, since an arc can't be negative, just as
    // the 200 above was held to 180.
    EXPECT_EQ("", Method(m_car, "setviewclamp", {E(player), F(5), F(-7)}));
    EXPECT_FLOAT_EQ(-5.0f, clamp.goal[0][1]);
    EXPECT_FLOAT_EQ(0.0f, clamp.goal[1][1]);
    EXPECT_FLOAT_EQ(-10.0f, clamp.goal[0][0]) << "top kept";
    EXPECT_FLOAT_EQ(20.0f, clamp.goal[1][0]) << "bottom kept";
    EXPECT_FLOAT_EQ(-5.0f, clamp.current[0][1]) << "at once";
}

// The driver's limits come back to the turret's spans when the turret clamps his view.
TEST_F(VehicleOccupantMethodTest, ResetViewClampGivesTheSeatsLimitsBack)
{
    game_entity_t *player = Player(0, 150.0f, 0.0f);
    EXPECT_EQ("ResetViewClamp: Player not on vehicle.", Method(m_car, "resetviewclamp", {E(player)}));
    m_def.turretClampPlayerView = 1;
    // Four different spans, so that limits stored in the wrong place would show.
    m_def.turretVertSpanUp = 10.0f;
    m_def.turretVertSpanDown = 20.0f;
    m_def.turretHorizSpanRight = 30.0f;
    m_def.turretHorizSpanLeft = 40.0f;
    ASSERT_TRUE(VEH_LinkPlayer(m_car, player, VEH_POS_DRIVER, true));
    // Moves the four limits away from the turret's spans; otherwise the reset would have nothing
    // to undo.
    EXPECT_EQ("", Method(m_car, "setviewclamp", {E(player), F(5), F(5), F(5), F(5)}));
    EXPECT_EQ("", Method(m_car, "resetviewclamp", {E(player)}));
    const playerLinkViewClamp_t &clamp = player->client->linkViewClamp;
    // Up and right come back negated and down and left as they are: 10, 20, 30 and 40 become -10,
    // 20, -30 and 40.
    EXPECT_FLOAT_EQ(-10.0f, clamp.goal[0][0]);
    EXPECT_FLOAT_EQ(20.0f, clamp.goal[1][0]);
    EXPECT_FLOAT_EQ(-30.0f, clamp.goal[0][1]);
    EXPECT_FLOAT_EQ(40.0f, clamp.goal[1][1]);
    VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "test");
}

} // namespace
