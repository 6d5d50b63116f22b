// Client vehicles: the definitions named by config strings, the client record and its accessors,
// and the riders' seats.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle.h"
#include "client/client.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/gamestate_strings.h"
#include "support/vehicle_file_writer.h"
#include "vehicle/vehicle_def.h"

namespace {

// A name with a subfolder is accepted, so a slash by itself is no ground for refusal. What gets a
// name refused is being empty, a ".." part at the start or further in, a leading slash or
// backslash, or a colon, as in "a:" with nothing after it.
TEST(CgVehicle, DefinitionNamesThatLeaveTheVehicleFolderAreRefused)
{
    const std::pair<const char *, bool> cases[] = {
        {"car", true},           {"tank_mp", true},   {"sub/car", true},     {"", false},
        {"../car", false},       {"sub/../../x", false}, {"/etc/car", false}, {"\\car", false},
        {"c:car", false},        {"C:\\car", false},  {"a:", false},
    };
    for (const auto &[name, safe] : cases)
        EXPECT_EQ(CG_IsVehicleDefNameSafe(name), safe) << name;
    EXPECT_FALSE(CG_IsVehicleDefNameSafe(nullptr));
}

class CgVehicleDefsTest : public testing::Test {
protected:
    // The only vehicle file on disk is "car". Any other name that passes the name check still
    // finds no file, which is how "missing" fails in the test below.
    void SetUp() override
    {
        EngineEnv_InitCore();
        m_fs.Begin({.looseFiles = true});
        m_fs.Write("main_shared/vehicles/car", VehicleFileText(VehicleFileWheeled()));
    }
    void TearDown() override
    {
        // The definition table and cls.gameState are globals, so they must be emptied here or the
        // next test would start with this one's definitions and config strings.
        BG_ClearVehicleDefs();
        cls.gameState = {};
        m_fs.Stop();
    }
    FilesTestFileSystem m_fs;
};

TEST_F(CgVehicleDefsTest, ConfigStringsWithGapsAndBadNamesLoadOnlyTheGoodOnesUpToTheLast)
{
    // 2691 empty, then four names refused like a missing file; 2722 lies past the range.
    TestGameState_SetConfigString(CG_CS_VEHICLE_DEFS, "car");
    const char *refused[] = {"../car", "/car", "c:car", "missing"};
    for (int i = 0; i < 4; ++i)
        TestGameState_SetConfigString(CG_CS_VEHICLE_DEFS + 2 + i, refused[i]);
    // Offsets 6 to 31 give 26 more strings, all naming the same "car". With offset 0 that makes
    // the 27 definitions expected below, so a repeated name takes a slot of its own each time.
    for (int i = 6; i < 32; ++i)
        TestGameState_SetConfigString(CG_CS_VEHICLE_DEFS + i, "car");
    TestGameState_SetConfigString(CG_CS_VEHICLE_DEFS + 32, "car");
    EnginePrintCapture prints;
    CG_RegisterVehicleDefs();
    EXPECT_EQ(bg_numVehicleDefs, 1 + 26);
    // The first good name has index 0, and the total of 27 shows that the empty and refused
    // strings take up no slots.
    ASSERT_NE(BG_GetVehicleDef(0), nullptr);
    EXPECT_STREQ(BG_GetVehicleDef(0)->name, "car");
    // The three badly formed names and the absent file each print the same message. The empty
    // string at offset 1 prints nothing, otherwise the count would be 5.
    EXPECT_EQ(prints.Count("not found"), 4) << prints.Text();
}

TEST_F(CgVehicleDefsTest, AllThirtyTwoLoadAndARestartCountsFromZero)
{
    // The loop runs to 32 inclusive and so sets 33 strings, one more than the range holds. The
    // extra one must not be counted.
    for (int i = 0; i <= 32; ++i)
        TestGameState_SetConfigString(CG_CS_VEHICLE_DEFS + i, "car");
    CG_RegisterVehicleDefs();
    EXPECT_EQ(bg_numVehicleDefs, 32);
    // A second registration gives 32 again, not 64, because it starts the table over instead of
    // adding to it.
    CG_RegisterVehicleDefs();
    EXPECT_EQ(bg_numVehicleDefs, 32);
}

// Works on client records without any vehicle file: the definition is the fixture's own m_def, put
// straight into the table. The table refers to that object, so a test can change m_def afterwards
// and the code under test sees the change. TearDown has to empty the table before m_def goes away.
class CgVehicleRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        m_def.type = VEH_TYPE_TANK;
        m_def.texureScrollScale = 2.0f;
        BG_AddVehicleDef(&m_def);
    }
    void TearDown() override
    {
        CG_FreeLocalClientRecords();
        BG_ClearVehicleDefs();
    }
    // Places an entity in the next snapshot. CENT_FLAG_NEXT_VALID is what makes it count as
    // present; no client vehicle record is made here.
    centity_t *Vehicle(int entnum, int eType)
    {
        centity_t *cent = CG_GetEntity(0, entnum);
        cent->nextState.number = entnum;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->flags |= CENT_FLAG_NEXT_VALID;
        return cent;
    }
    // Seats a client through two separate sources: bit 14 of the entity's eFlags and the vehicle
    // number in the client info. Each can be set without the other, which the rider tests use. The
    // seat is 2 throughout.
    centity_t *Player(int entnum, int clientNum, int vehicle, bool inVehicleFlag)
    {
        centity_t *cent = CG_GetEntity(0, entnum);
        cent->nextState.number = entnum;
        cent->nextState.eType = ET_PLAYER;
        cent->nextState.clientNum = static_cast<uint8_t>(clientNum);
        cent->nextState.lerp.eFlags = inVehicleFlag ? 1 << 14 : 0;
        cg_client_info_t &ci = CG_GetLocalClientGlobals(0)->clientinfo[clientNum];
        ci.attachedVehEntNum = vehicle;
        ci.attachedVehSeat = 2;
        return cent;
    }
    VehicleDef m_def{};
};

TEST_F(CgVehicleRecordTest, ANewRecordHasNothingPendingAndNoAntennaWithoutItsTag)
{
    centity_t *cent = Vehicle(200, ET_VEHICLE);
    ClientVehicle *veh = CG_AllocClientVehicle(0, cent, nullptr);
    ASSERT_EQ(cent->vehicle, veh);
    // -1 stands for nothing pending, since 0 could be a real value.
    EXPECT_EQ(veh->driveBy[0].pending, -1);
    EXPECT_EQ(veh->driveBy[1].pending, -1);
    EXPECT_TRUE(veh->flags & CG_VEH_FLAG_READ_TAGS);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(veh->antennaBase[0][i], 0.0f);
    EXPECT_EQ(veh->engine.gear, 0);
    EXPECT_EQ(veh->vehicle_cache, nullptr);
    // With false no collision cache is made, and with true one is created whose surface entries
    // start at -1.
    CG_VehicleInitCollisionCache(cent, false);
    EXPECT_EQ(veh->vehicle_cache, nullptr);
    CG_VehicleInitCollisionCache(cent, true);
    ASSERT_NE(veh->vehicle_cache, nullptr);
    EXPECT_EQ(veh->vehicle_cache->surface[5], -1);
    CG_FreeClientVehicle(cent);
    EXPECT_EQ(cent->vehicle, nullptr);
}

TEST_F(CgVehicleRecordTest, OnlyATankMovesItsTreads)
{
    centity_t *cent = Vehicle(201, ET_VEHICLE);
    CG_AllocClientVehicle(0, cent, nullptr);
    CG_VehicleUpdateTreadDistance(cent, 50, 100.0f);
    // The distance is the product of both arguments, the definition's texureScrollScale of 2 and
    // two constants: 100 * 0.0056818184 * 50 * 2 * 0.001, about 0.0568. Both treads get the same
    // value.
    EXPECT_FLOAT_EQ(cent->vehicle->treadDistance[0], 100.0f * 0.0056818184f * 50.0f * 2.0f * 0.001f);
    EXPECT_EQ(cent->vehicle->treadDistance[0], cent->vehicle->treadDistance[1]);
    // Changing the type in place sets the distance back to 0; the tank's last value is not kept.
    m_def.type = VEH_TYPE_4_WHEEL;
    CG_VehicleUpdateTreadDistance(cent, 50, 100.0f);
    EXPECT_EQ(cent->vehicle->treadDistance[0], 0.0f);
}

TEST_F(CgVehicleRecordTest, SeatsFireByTheirOwnBitsAndSeatsPastTheGunnersNever)
{
    centity_t *cent = Vehicle(202, ET_VEHICLE);
    // Seat 0 fires by bit 6 of eFlags, while seat 2 fires by bit 4 + 2 = 6 of the vehicle's own
    // flags. The bit number is the same but the words differ, so each seat must read the right
    // one.
    cent->nextState.lerp.eFlags = 1 << 6;
    cent->nextState.un2.vehicleState.flags = static_cast<int16_t>(1 << (4 + 2));
    const std::pair<int, bool> cases[] = {{0, true}, {1, false}, {2, true}, {4, false}, {5, false}, {-1, false}};
    for (const auto &[seat, firing] : cases)
        EXPECT_EQ(CG_VehicleSeatIsFiring(cent, seat), firing) << seat;
}

TEST_F(CgVehicleRecordTest, ARiderCountsOnlyInAVehicleEntityAboveThePlayersAndCorpses)
{
    struct Case {
        int vehicle;
        int vehicleType;
        bool flag;
        bool inVehicle;
    };
    const Case cases[] = {
        {111, ET_VEHICLE, true, true},     {110, ET_VEHICLE, true, false},   {1023, ET_VEHICLE, true, false},
        {111, ET_VEHICLE, false, false},   {111, ET_HELICOPTER, true, false}, {5000, ET_VEHICLE, true, false},
        {-3, ET_VEHICLE, true, false},
    };
    for (const Case &c : cases) {
        // The numbers 5000 and -3 have no entity to fill in, so they go only into the client info,
        // where the range check of the tested function must turn them down.
        if (c.vehicle >= 0 && c.vehicle < CG_MAX_SNAPSHOT_ENTITIES)
            Vehicle(c.vehicle, c.vehicleType);
        Player(3, 3, c.vehicle, c.flag);
        EXPECT_EQ(CG_IsPlayerInVehicle(0, 3), c.inVehicle) << c.vehicle << " type " << c.vehicleType;
    }
    EXPECT_FALSE(CG_IsPlayerInVehicle(0, 1500)) << "a client-only entity is no player";
    // The seat is read from the client info alone: it is still 2 although the last case, vehicle
    // -3, did not count as riding.
    EXPECT_EQ(CG_GetPlayerVehicleSeat(0, 3), 2);
}

// The server keeps its vehicles in fixed slots among the low numbers: a rider of one of those is in
// a vehicle, while the other low numbers (players, corpses, turrets) never count as one.
TEST_F(CgVehicleRecordTest, ARiderOfAVehicleInTheServersFixedVehicleSlotsIsInAVehicle)
{
    // The pairs sit on both sides of each limit: 62 to 77 are the fixed slots, and 111 is the
    // first number that counts after the gap. 1023 does not count.
    const std::pair<int, bool> cases[] = {{0, false},  {17, false}, {61, false}, {62, true},   {77, true},
                                          {78, false}, {110, false}, {111, true}, {1023, false}};
    for (const auto &[vehicle, inVehicle] : cases) {
        Vehicle(vehicle, ET_VEHICLE);
        Player(3, 3, vehicle, true);
        EXPECT_EQ(CG_IsPlayerInVehicle(0, 3), inVehicle) << vehicle;
        EXPECT_EQ(CG_IsRiddenVehicleNumber(vehicle), inVehicle) << vehicle;
        // Takes this case's vehicle out of the snapshot again, so that it cannot affect the next
        // one.
        CG_GetEntity(0, vehicle)->flags &= ~CENT_FLAG_NEXT_VALID;
    }
}

TEST_F(CgVehicleRecordTest, ASeatTagOfAVehicleMissingFromTheSnapshotIsTheIdentityAtZero)
{
    Player(4, 4, 300, true);
    EnginePrintCapture prints;
    // The outputs start at 5 and 9 so that the zeros below must have been written by the call,
    // which reports success even though vehicle 300 is absent.
    vec3_t origin = {5.0f, 5.0f, 5.0f}, angles = {9.0f, 9.0f, 9.0f};
    ASSERT_TRUE(CG_GetPlayerVehicleSeatTagForEnt(0, 4, origin, angles));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(origin[i], 0.0f);
        EXPECT_EQ(angles[i], 0.0f);
    }
    EXPECT_EQ(prints.Count("Vehicle being used by a player was not included in latest snapshot.\n"), 1);
    // Present, but without a model instance.
    Vehicle(300, ET_VEHICLE);
    vec3_t axis[3];
    GetTagMatrix(300, origin, 0, 0, axis);
    EXPECT_TRUE(prints.Saw("GetTagMatrix() unable to get vehicle DObj.\n"));
    EXPECT_EQ(axis[0][0], 1.0f);
    EXPECT_EQ(axis[1][1], 1.0f);
    EXPECT_EQ(axis[0][1], 0.0f);
}

} // namespace
