// Script vehicles as the game makes them: the seats a definition gives, a seat held by script,
// the definition table's limit, the record pool's limit and reuse, and the bounds of a helicopter
// whose model has no wheel tags.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "game/g_helicopter.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "support/engine_env.h"
#include "vehicle/vehicle_def.h"

namespace {

// Runs the vehicle spawning code against a definition table whose single entry points at the
// fixture's own m_def. Because the table holds a pointer, a test can change m_def before a spawn,
// or afterwards to alter what a live vehicle reports. Helicopter() spawns and lists the entity in
// m_spawned; TearDown frees that list while the definitions are still in place, then clears the
// table before m_def goes away. An entity freed inside a test must therefore be replaced in the
// list or never enter it.
class VehicleTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_def.name = "heli_test";
        m_def.type = VEH_TYPE_HELICOPTER;
        m_def.heliCollisionScalar = 2.0f;
        bg_vehicleDefs[0] = &m_def;
        bg_numVehicleDefs = 1;
    }
    void TearDown() override
    {
        for (game_entity_t *ent : m_spawned)
            G_FreeEntity(ent);
        BG_ClearVehicleDefs();
        GameTest::TearDown();
    }
    game_entity_t *Helicopter(game_entity_t *ent = nullptr)
    {
        if (!ent)
            ent = G_SpawnVehicleEntity();
        // Listed before the spawn call, so TearDown still frees the entity if spawning stops with
        // an error.
        m_spawned.push_back(ent);
        G_SpawnHelicopter(ent, nullptr, "heli_test", "");
        return ent;
    }

    VehicleDef m_def = {};
    std::vector<game_entity_t *> m_spawned;
};

TEST_F(VehicleTest, SeatPositionsFollowTheDefinition)
{
    struct Case {
        int isDrivable, remoteControl, gunners, driverGun, seats;
        std::vector<int> valid;
    };
    // Gunners take positions from 1 and passengers from 5. Row one: 5 seats less 2 gunners leaves
    // 3 passengers, 5 to 7. A driver-controlled gun 0 removes position 1 without adding a
    // passenger. Being drivable or remote-controlled opens position 0, and in row three the driver
    // uses up one of the 3 seats. With 20 seats the passengers still stop at 10.
    const Case cases[] = {
        {0, 0, 2, -1, 5, {1, 2, 5, 6, 7}},
        {0, 0, 2, 0, 5, {2, 5, 6, 7}},
        {1, 0, 0, -1, 3, {0, 5, 6}},
        {0, 1, 1, -1, 1, {0, 1}},
        {0, 0, 2, -1, 20, {1, 2, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case &c : cases) {
        VehicleDef def = {};
        def.isDrivable = c.isDrivable;
        def.remoteControl = c.remoteControl;
        def.numberOfGunners = c.gunners;
        def.driverControlledGunPos = c.driverGun;
        def.numberOfSeats = c.seats;
        std::vector<int> valid;
        // Runs one position past the last passenger, so a limit that is one too high would show
        // up.
        for (int seat = 0; seat <= VEH_POS_MAX_PASSENGER + 1; ++seat) {
            if (VEH_IsSeatValid(nullptr, seat, &def))
                valid.push_back(seat);
        }
        EXPECT_EQ(valid, c.valid) << c.isDrivable << c.remoteControl << c.gunners << c.driverGun << c.seats;
    }
}

TEST_F(VehicleTest, ASeatHeldByScriptHasNoOccupantYetIsTaken)
{
    // Two gunners and no driver-controlled gun make positions 1 and 2 valid and 3 invalid, which
    // the error check at the end relies on.
    m_def.numberOfGunners = 2;
    m_def.driverControlledGunPos = -1;
    game_entity_t *heli = Helicopter();
    ASSERT_TRUE(heli->vehicle);
    EXPECT_EQ(VEH_SetSeatOccupantEntNum(heli->vehicle, 1, VEH_ENTNUM_RESERVED), ENTITYNUM_NONE);
    EXPECT_EQ(VEH_GetOccupant(heli->vehicle, 1), nullptr);
    EXPECT_TRUE(VEH_IsSeatOccupied(heli, 1));
    EXPECT_FALSE(VEH_IsSeatOccupied(heli, 2));
    EXPECT_TRUE(VEH_HasOccupants(heli));
    EXPECT_EQ(VEH_GetOccupantsTeam(heli), 0);
    // An invalid position raises a drop error; it is not reported as an empty seat.
    EXPECT_EQ(DropErrorOf([&] { VEH_IsSeatOccupied(heli, 3); }),
              "\x15VEH_IsSeatOccupied() called on invalid seat position\n");
}

TEST_F(VehicleTest, SixteenVehiclesAtOnceAndAFreedRecordIsTakenNext)
{
    // An empty pool hands out records in index order, so m_spawned[i] owns g_vehicles[i]. The
    // steps on index 4 depend on this.
    for (int i = 0; i < MAX_VEHICLES; ++i)
        ASSERT_EQ(Helicopter()->vehicle, &g_vehicles[i]);
    EXPECT_EQ(G_GetNumVehicles(), MAX_VEHICLES);
    // Made without Helicopter(), since this spawn must fail; the test frees the entity itself and
    // keeps it out of m_spawned.
    game_entity_t *extra = G_Spawn();
    EXPECT_EQ(DropErrorOf([&] { G_SpawnHelicopter(extra, nullptr, "heli_test", ""); }),
              "\x15Hit max vehicle count [16]\n");
    EXPECT_FALSE(extra->vehicle);
    G_FreeEntity(extra);
    G_FreeEntity(m_spawned[4]);
    EXPECT_EQ(g_vehicles[4].entNum, ENTITYNUM_NONE);
    game_entity_t *again = G_Spawn();
    // Overwrites the pointer freed above, so TearDown frees the new entity and not the old one a
    // second time.
    m_spawned[4] = again;
    G_SpawnHelicopter(again, nullptr, "heli_test", "");
    EXPECT_EQ(again->vehicle, &g_vehicles[4]);
    EXPECT_EQ(g_vehicles[4].entNum, again->s.number);
}

TEST_F(VehicleTest, ASpawnerGivesItsRecordBackAndStaysAsAWreckTypedTemplate)
{
    game_entity_t *ent = G_SpawnVehicleEntity();
    m_spawned.push_back(ent);
    // Set before G_SpawnVehicle, whose result depends on it.
    ent->spawnflags = VEH_SPAWNFLAG_SPAWNER;
    G_SpawnVehicle(ent, "heli_test", true);
    EXPECT_EQ(ent->s.eType, ET_VEHICLE_CORPSE);
    EXPECT_FALSE(ent->vehicle);
    EXPECT_EQ(G_GetNumVehicles(), 0);
    EXPECT_TRUE(ent->r.inuse);
}

TEST_F(VehicleTest, ShutdownGivesBackTheRoutesTheRecordsHold)
{
    const int custom = VP_AllocCustomPath();
    const int ai = VP_AllocAIPath(7);
    ASSERT_GE(custom, 0);
    ASSERT_GE(ai, 0);
    // Record 3 was never spawned here, so shutdown has to release routes by going through the
    // records, not the live vehicles.
    g_vehicles[3].pathPos.customPath = custom;
    g_vehicles[3].pathPos.aiPath = ai;
    G_ShutdownVehicles();
    EXPECT_EQ(g_vehicles[3].entNum, ENTITYNUM_NONE);
    EXPECT_EQ(VP_AllocCustomPath(), custom) << "the slot is free again";
    EXPECT_EQ(VP_AllocAIPath(7), ai);
    // The checks above allocated both slots again, so they are returned here.
    VP_FreeCustomPath(custom);
    VP_FreeAIPath(ai);
}

TEST_F(VehicleTest, TheHorseCameraAndTheAnimationSetComeFromTheVehiclesDefinition)
{
    m_def.animSet = "heli_riders";
    game_entity_t *heli = Helicopter();
    EXPECT_FALSE(G_IsHorseCameraVehicle(nullptr));
    EXPECT_FALSE(G_IsHorseCameraVehicle(heli));
    // Changed after the spawn: the camera mode is read from the definition at call time, not fixed
    // when the vehicle is made.
    m_def.cameraMode = VEH_CAMERA_MODE_HORSE;
    EXPECT_TRUE(G_IsHorseCameraVehicle(heli));
    const VehicleDef *def = nullptr;
    const unsigned int set = G_GetVehicleAnimSet(nullptr, heli->s.number, &def);
    EXPECT_EQ(def, &m_def);
    ASSERT_NE(set, 0u);
    EXPECT_STREQ(SL_ConvertToString(set), "heli_riders");
    EXPECT_EQ(G_GetVehicleAnimSet(nullptr, heli->s.number, &def), set) << "the interned string again";
    SL_RemoveRefToString(set);
    // Cleared so the last check proves that failed lookups leave the output pointer untouched.
    def = nullptr;
    game_entity_t *other = G_Spawn();
    m_spawned.push_back(other);
    EXPECT_EQ(G_GetVehicleAnimSet(nullptr, other->s.number, &def), 0u);
    EXPECT_EQ(G_GetVehicleAnimSet(nullptr, -1, &def), 0u);
    EXPECT_EQ(def, nullptr);
}

TEST_F(VehicleTest, AHelicopterWithoutWheelTagsIsSizedByItsHub)
{
    game_entity_t *heli = Helicopter();
    const vehicle_physic_t &phys = heli->vehicle->phys;
    // The factor 2 matches heliCollisionScalar from SetUp, giving g of about 8.32. The box reaches
    // g to each side but is only g high, from about -1.66 to 6.66.
    const float g = (std::sqrt(10.0f) + 1.0f) * 2.0f;
    EXPECT_FLOAT_EQ(phys.maxs[0], g);
    EXPECT_FLOAT_EQ(phys.mins[1], -g);
    EXPECT_FLOAT_EQ(phys.maxs[2] - phys.mins[2], g);
    EXPECT_FLOAT_EQ(phys.mins[2], -(g - 5.0f) * 0.5f);
    EXPECT_EQ(heli->vehicle->seats[0]._occupantEntNum, ENTITYNUM_NONE);
    EXPECT_FLOAT_EQ(heli->vehicle->hover.hoverSpeed, 176.0f);
    EXPECT_EQ(heli->vehicle->lastDesiredYaw, -1.0f);
}

TEST_F(VehicleTest, ThirtyThreeDefinitionsGiveTheDefaultToTheLast)
{
    std::vector<VehicleDef> defs(MAX_VEHICLE_DEFS);
    std::vector<std::string> names;
    // All names are stored before any c_str() is taken, because a growing vector moves its strings
    // and would leave the definitions with dangling pointers.
    for (int i = 0; i < MAX_VEHICLE_DEFS; ++i)
        names.push_back(i == 7 ? "defaultvehicle_mp" : "def_" + std::to_string(i));
    for (int i = 0; i < MAX_VEHICLE_DEFS; ++i) {
        defs[i].name = names[i].c_str();
        bg_vehicleDefs[i] = &defs[i];
    }
    bg_numVehicleDefs = MAX_VEHICLE_DEFS;
    level.initializing = 1;
    // Upper case finds "def_3", so the name comparison ignores case.
    EXPECT_EQ(G_GetVehicleInfoIndex("DEF_3"), 3);
    EnginePrintCapture prints;
    EXPECT_EQ(G_GetVehicleInfoIndex("one_too_many"), 7);
    level.initializing = 0;
    EXPECT_TRUE(prints.Saw("Too many vehicle definitions")) << prints.Text();
    EXPECT_EQ(bg_numVehicleDefs, MAX_VEHICLE_DEFS);
    // An empty name gives -1 and does not fall back to the default at index 7.
    EXPECT_EQ(G_GetVehicleInfoIndex(""), -1);
}

TEST_F(VehicleTest, HeightsBeyondTheIntRangeAreOutOfTheWorld)
{
    game_entity_t ent = {};
    // The first three cannot be converted to int with a defined result, and NaN also fails
    // ordinary comparisons. 70000 fits an int, so it tests the world limit itself.
    const float heights[] = {3e38f, -3e38f, std::nanf(""), 70000.0f};
    for (float z : heights) {
        const vec3_t position = {0.0f, 0.0f, z};
        EXPECT_FALSE(VEH_IsInWorld(&ent, position)) << z;
    }
    const vec3_t inside = {0.0f, 0.0f, 100.0f};
    EXPECT_TRUE(VEH_IsInWorld(&ent, inside));
}

} // namespace
