// Turret and vehicle entities: barrel recoil, minigun spin, the turret's aim between snapshots,
// placing a turret and the vehicle's "hidden" notify, through the entity pass's type dispatch.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_dvars.h"
#include "cg_weapon_sound_fixture.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_vehicle.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose_vehicle.h"
#include "cgame/cg_turret_sound.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_sound.h"
#include "qcommon/dvar.h"
#include "support/engine_test_env.h"
#include "turret/turret_placement.h"
#include "vehicle/vehicle_def.h"

namespace {

// Covers the motion, state flags and sounds of turrets and vehicles. The first two tests feed
// plain numbers to the recoil and spin functions. The fixture tests write snapshot fields into an
// entity of local client 0, call one update or query, and read the result from the pose, the
// entity's flags or the return value. The sound tests run several frames in a row and count the
// aliases recorded, because a cue that must play once shows its fault only over time. Client
// records, vehicle definitions and dvars outlive a single call, so the tests put them back.
TEST(CgEntsVehicle, AFiringTurretsBarrelCyclesEveryPointOneFiveSeconds)
{
    // One cycle is 150 ms: 0 at rest, -1 at the half, 0 again. 225 is 150 + 75 and 1425 is 9 * 150
    // + 75, so both fall on the half.
    const std::pair<int, float> cases[] = {{0, 0.0f}, {75, -1.0f}, {150, 0.0f}, {225, -1.0f}, {1350, 0.0f}, {1425, -1.0f}};
    for (const auto &[time, offset] : cases)
        EXPECT_NEAR(CG_TurretBarrelOffset(time), offset, 1e-4f) << time;
    // 7 and 150 share no factor, so the first 150 steps (up to 1043 ms) land on every millisecond
    // of the cycle once, and the range and the period are checked at each of them.
    for (int time = 0; time < 2000; time += 7) {
        const float offset = CG_TurretBarrelOffset(time);
        ASSERT_LE(offset, 0.0f);
        ASSERT_GE(offset, -1.0f);
        ASSERT_NEAR(offset, CG_TurretBarrelOffset(time + 150), 1e-4f) << time;
    }
}

TEST(CgEntsVehicle, AMinigunReleasedAtFullSpinStopsAfterItsSpinDownTime)
{
    float fraction = 1.0f;
    int ms = 0;
    // The time limit ends the loop when the fraction never reaches 0; the check on ms then fails
    // instead of the test hanging.
    while (fraction > 0.0f && ms < 10000) {
        // Released, a 50 ms frame takes 50 / 500 = 0.1 off the fraction, so ten frames bring 1.0
        // to 0. A remainder above 0 after the tenth would cost another frame and give 550.
        fraction = CG_MinigunSpinStep(fraction, false, 50, 300, 500);
        ms += 50;
    }
    EXPECT_EQ(ms, 500);
    // Held, a frame adds 50 / 300. Five frames give 250 / 300, about 0.833, and the sixth reaches
    // exactly 1.0.
    fraction = 0.0f;
    for (int i = 0; i < 5; ++i)
        fraction = CG_MinigunSpinStep(fraction, true, 50, 300, 500);
    EXPECT_NEAR(fraction, 250.0f / 300.0f, 1e-5f);
    EXPECT_EQ(CG_MinigunSpinStep(fraction, true, 50, 300, 500), 1.0f) << "held at full spin";
    // Spin times a weapon file leaves at 0 or below switch at once instead of dividing by them.
    EXPECT_EQ(CG_MinigunSpinStep(0.3f, true, 50, 0, 0), 1.0f);
    EXPECT_EQ(CG_MinigunSpinStep(0.3f, false, 50, 0, -4), 0.0f);
}

// Gives each test fresh client records with a local player numbered 2 who is locked to no entity.
// Tests derive their entities from Entity() and fill in the fields they are about.
class CgEntsVehicleTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->clientNum = 2;
        // Entity numbers start at 0, so "locked to nothing" needs its own value; a test that wants
        // the player on a turret or vehicle writes that entity's number here.
        cgameGlob->predictedPlayerState.viewlocked_entNum = ENTITYNUM_NONE;
    }
    void TearDown() override
    {
        CG_FreeLocalClientRecords();
        // Vehicle definitions are not part of the client records. Left in place they would shift
        // the next test's definition away from index 0, which the tests write into their entities.
        BG_ClearVehicleDefs();
    }
    // Fills the next snapshot's number and type and marks it valid. The previous state is left
    // alone, so a test about the change between two snapshots sets prevState itself.
    centity_t *Entity(int entnum, int eType)
    {
        centity_t *cent = CG_GetEntity(0, entnum);
        cent->nextState.number = entnum;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->flags |= CENT_FLAG_NEXT_VALID;
        return cent;
    }
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgEntsVehicleTest, ATurretAimsBetweenSnapshotsUnlessTheLocalPlayerUsesIt)
{
    centity_t *cent = Entity(300, ET_TURRET);
    cent->prevState.u.turret.gunAngles[0] = 10.0f;
    cent->prevState.u.turret.gunAngles[1] = 350.0f;
    cent->nextState.lerp.u.turret.gunAngles[0] = 20.0f;
    cent->nextState.lerp.u.turret.gunAngles[1] = 10.0f;
    cent->nextState.lerp.u.turret.pivotOffset = 3.5f;
    // Halfway between the snapshots: pitch 10 to 20 gives 15, and yaw 350 to 10 goes 20 degrees
    // forward through 0. A plain average of the yaws would point backwards at 180.
    cgameGlob->frameInterpolation = 0.5f;
    CG_UpdateTurretPose(nullptr, cent);
    // A reference, not a copy, so the checks after the second update read the new pose.
    const ClientEntityPoseTurret &turret = cent->pose.u.turret;
    EXPECT_FALSE(turret.playerUsing);
    EXPECT_FLOAT_EQ(turret.aimPitch, 15.0f);
    // The yaw may come out as 360 as well as 0; adding 360 and taking the remainder makes both 0.
    EXPECT_NEAR(std::fmod(turret.aimYaw + 360.0f, 360.0f), 0.0f, 1e-3f) << "along the shorter arc";
    EXPECT_EQ(turret.pivotOffset, 3.5f);
    EXPECT_EQ(turret.barrelOffset, 0.0f) << "not firing";

    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.eFlags = 1 << 8;
    // The player counts as the user when his view is locked to this very entity, here together
    // with the flag set above. The turret then takes his predicted view angles as they are, and
    // the half-frame interpolation no longer matters.
    ps.viewlocked_entNum = 300;
    ps.viewangles[0] = -5.0f;
    ps.viewangles[1] = 90.0f;
    cent->nextState.lerp.eFlags = 1 << 6;
    // 75 ms is the half of the recoil cycle, so a firing turret has its barrel fully back at -1.
    cgameGlob->time = 75;
    CG_UpdateTurretPose(nullptr, cent);
    EXPECT_TRUE(turret.playerUsing);
    EXPECT_EQ(turret.aimPitch, -5.0f);
    EXPECT_EQ(turret.aimYaw, 90.0f);
    EXPECT_NEAR(turret.barrelOffset, -1.0f, 1e-4f);
}

TEST_F(CgEntsVehicleTest, OnlyTheLocalPlayersCarriedTurretIsBeingPlaced)
{
    centity_t *cent = Entity(301, ET_TURRET);
    // The carrier is number 2, the local player, yet the turret is not flagged as carried. Both
    // conditions are needed: the next steps add the flag, then keep the flag and change the
    // carrier.
    cent->nextState.otherEntityNum = 2;
    EXPECT_FALSE(CG_IsLocalPlayerPlacingTurret(0, cent));
    cent->nextState.lerp.u.turret.flags = TURRET_FLAG_CARRIED;
    EXPECT_TRUE(CG_IsLocalPlayerPlacingTurret(0, cent));
    cent->nextState.otherEntityNum = 3;
    EXPECT_FALSE(CG_IsLocalPlayerPlacingTurret(0, cent));
}

TEST_F(CgEntsVehicleTest, AnOverheatedTurretCuesOnceUntilItCools)
{
    centity_t *cent = Entity(302, ET_TURRET);
    cent->nextState.lerp.u.turret.overheating = 1;
    CG_TurretOverheat(0, nullptr, cent);
    // The entity flag is the memory of the cue: set when overheating is first seen and cleared
    // once the turret has cooled, which lets the next overheating cue again.
    EXPECT_TRUE(cent->flags & CENT_FLAG_TURRET_OVERHEAT);
    cent->nextState.lerp.u.turret.overheating = 0;
    CG_TurretOverheat(0, nullptr, cent);
    EXPECT_FALSE(cent->flags & CENT_FLAG_TURRET_OVERHEAT);
}

TEST_F(CgEntsVehicleTest, HidingAVehicleNotifiesOnlyOnTheFirstHiddenSnapshot)
{
    centity_t *cent = Entity(400, ET_VEHICLE);
    // The notify is due on the change, hidden in the next state and not in the previous one. No
    // extra flag is stored, so the result depends on prevState moving on with each snapshot.
    cent->nextState.lerp.eFlags = 1 << 5;
    cent->prevState.eFlags = 0;
    EXPECT_TRUE(CG_VehicleHiddenNotifyDue(cent));
    // The next snapshot is hidden as well: its motion becomes the current one.
    cent->prevState = cent->nextState.lerp;
    EXPECT_FALSE(CG_VehicleHiddenNotifyDue(cent));
}

TEST_F(CgEntsVehicleTest, TheEntityPassHandsTurretsAndVehiclesWithoutModelsOverQuietly)
{
    static VehicleDef def{};
    def.type = VEH_TYPE_HELICOPTER;
    BG_AddVehicleDef(&def);
    const int types[] = {ET_TURRET, ET_VEHICLE, ET_HELICOPTER, ET_VEHICLE_CORPSE};
    int entnum = 500;
    // Each type gets an entity number of its own, 500 to 503, so nothing one type leaves behind
    // can affect the next.
    for (const int eType : types) {
        centity_t *cent = Entity(entnum++, eType);
        cent->nextState.weapon = Weapon{200};
        cent->nextState.un3 = 4000;       // a model index past the game models
        cent->nextState.enemyModel = -7;
        // The definition at index 0 exists, which leaves the unusable model as the reason that no
        // vehicle record is made.
        cent->nextState.un2.vehicleState.vehicleDefIndex = 0;
        CG_AddEntityByType(0, cent);
        EXPECT_EQ(cent->vehicle, nullptr) << "no model instance, no record: type " << eType;
    }
}

TEST_F(CgEntsVehicleTest, ARiderWhoseWeaponsTheVehicleDisablesGetsASecondTouchPass)
{
    // The test uses the dvar through its pointer, which has to be registered before it is set.
    BG_RegisterDvars();
    Dvar_SetBool(player_disableWeaponsOnVehicle, true);
    centity_t *cent = Entity(410, ET_VEHICLE);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    struct Case {
        int viewlocked;
        int eFlags;
        int vehiclePos;
        int passes;
    } cases[] = {
        {ENTITYNUM_NONE, 0, 0, 1}, // not riding
        {410, 0x4000, 0, 2},          // driving, weapons disabled in vehicles
        {410, 0x4000, 1, 2},          // first passenger seat
        {410, 0x4000, 5, 1},          // a seat that keeps its weapons
        {411, 0x4000, 0, 1},          // riding another vehicle
        {410, 0, 0, 1},               // locked to it but not in it
    };
    // A second pass needs three things at once: the view locked to this vehicle, the riding flag,
    // and seat 0 or 1. The failing rows break one or more of them.
    for (const Case &c : cases) {
        ps.viewlocked_entNum = c.viewlocked;
        ps.eFlags = c.eFlags;
        ps.vehiclePos = c.vehiclePos;
        EXPECT_EQ(CG_VehicleTouchTriggerPasses(0, cent), c.passes)
            << c.viewlocked << " " << c.eFlags << " " << c.vehiclePos;
    }
    Dvar_SetBool(player_disableWeaponsOnVehicle, false);
    // The same driver who got two passes above gets one with the dvar off, so the seat alone is
    // not enough.
    ps.viewlocked_entNum = 410;
    ps.eFlags = 0x4000;
    ps.vehiclePos = 0;
    EXPECT_EQ(CG_VehicleTouchTriggerPasses(0, cent), 1) << "weapons kept in vehicles";
    Dvar_Reset(player_disableWeaponsOnVehicle, DVAR_SOURCE_INTERNAL);
}

using CgTurretMinigunSounds = CgWeaponSoundTest;

TEST_F(CgTurretMinigunSounds, AMinigunTurretSoundsItsSpinStartAndStopOnce)
{
    WeaponDef def = Rifle(100, 7);
    def.spinUpTime = 100;
    def.spinDownTime = 100;
    def.spinRate = 10.0f;
    def.startSpinSound = "cgt_turret_spin_start";
    def.stopSpinSound = "cgt_turret_spin_stop";
    const Weapon minigun = AddWeapon(def);
    centity_t *turret = Shooter(300, minigun, true, ET_TURRET);
    cgameGlob->frametime = 50;
    // Drops whatever the setup played, so the counts and the first entry belong to the spin.
    sounds.Clear();
    // With 50 ms frames and a spin-up of 100 ms the second frame reaches full spin. The two
    // further frames would expose a start sound that repeats.
    for (int frame = 0; frame < 4; ++frame)
        CG_UpdateMinigunSpin(turret, 0);
    EXPECT_EQ(turret->pose.u.turret.spinFraction, 1.0f);
    EXPECT_EQ(sounds.Count("cgt_turret_spin_start"), 1);
    EXPECT_EQ(sounds.Count("cgt_turret_spin_stop"), 0);
    // Ends the firing; the spin falls back to 0 in two frames and the last two stay silent.
    turret->nextState.lerp.eFlags = 0;
    for (int frame = 0; frame < 4; ++frame)
        CG_UpdateMinigunSpin(turret, 0);
    EXPECT_EQ(turret->pose.u.turret.spinFraction, 0.0f);
    EXPECT_EQ(sounds.Count("cgt_turret_spin_start"), 1);
    EXPECT_EQ(sounds.Count("cgt_turret_spin_stop"), 1) << "once, as it leaves full spin";
    // Stops the test before the first entry is read from an empty list.
    ASSERT_FALSE(sounds.Entries().empty());
    EXPECT_EQ(sounds.Entries()[0].entHandle, CG_MakeSoundEntHandle(0, 300)) << "from the turret";
}

TEST_F(CgTurretMinigunSounds, ATurningTurretLoopsItsRotateSoundInTheVariantOfItsView)
{
    WeaponDef def = Rifle();
    def.rotateLoopSound = "cgt_turret_rotate";
    def.rotateLoopSoundPlayer = "cgt_turret_rotate_plr";
    const Weapon gun = AddWeapon(def);
    centity_t *turret = Shooter(300, gun, false, ET_TURRET);
    const WeaponDef *weapDef = BG_GetWeaponDef(gun);
    // A null alias stands for no loop. The player variant is chosen when the predicted player is
    // locked to the turret, or when the next snapshot's player number is the turret's own, 300.
    struct Case {
        bool turning;
        int lockedTo;
        int snapshotPlayer;
        const char *alias;
    } cases[] = {
        {false, ENTITYNUM_NONE, kSelf, nullptr},
        {true, ENTITYNUM_NONE, kSelf, "cgt_turret_rotate"},
        {true, 300, kSelf, "cgt_turret_rotate_plr"},  // the local player uses it
        {true, ENTITYNUM_NONE, 300, "cgt_turret_rotate_plr"},
        {true, 301, kSelf, "cgt_turret_rotate"},
    };
    for (const Case &c : cases) {
        turret->nextState.lerp.u.turret.flags = c.turning ? static_cast<int>(CG_TURRET_FLAG_ROTATING) : 0;
        cgameGlob->predictedPlayerState.viewlocked_entNum = c.lockedTo;
        cgameGlob->nextSnap->ps.clientNum = c.snapshotPlayer;
        const char *alias = CG_TurretRotateLoopSound(0, turret, weapDef);
        EXPECT_STREQ(alias, c.alias) << c.turning << " " << c.lockedTo << " " << c.snapshotPlayer;
    }
    cgameGlob->nextSnap->ps.clientNum = kSelf;
    cgameGlob->predictedPlayerState.viewlocked_entNum = ENTITYNUM_NONE;
}

// Adds the clearing of vehicle definitions to the weapon sound fixture. Overriding TearDown
// replaces the base version, so it is called by hand at the end.
class CgVehicleTurretSounds : public CgWeaponSoundTest {
protected:
    void TearDown() override
    {
        BG_ClearVehicleDefs();
        CgWeaponSoundTest::TearDown();
    }
};

TEST_F(CgVehicleTurretSounds, OnlyTheDriverWhoTurnsTheTurretHearsItsPlayerVariants)
{
    static VehicleDef tank{};
    tank.type = VEH_TYPE_TANK;
    BG_AddVehicleDef(&tank);
    WeaponDef def = Rifle();
    def.rotateLoopSound = "cgt_veh_rotate";
    def.rotateLoopSoundPlayer = "cgt_veh_rotate_plr";
    def.rotateStopSound = "cgt_veh_rotate_stop";
    def.rotateStopSoundPlayer = "cgt_veh_rotate_stop_plr";
    const Weapon gun = AddWeapon(def);
    centity_t *vehicle = Shooter(400, gun, false, ET_VEHICLE);
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = 0;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    struct Case {
        int eFlags;
        int viewlocked;
        int vehiclePos;
        bool player;
    } cases[] = {
        {EF_VEHICLE, 400, 0, true},              // driving: the turret is his
        {EF_VEHICLE, 400, 1, false},             // a gunner hears the turret as anyone does
        {EF_VEHICLE, 401, 0, false},             // driving another vehicle
        {0, ENTITYNUM_NONE, 0, false},           // on foot
    };
    for (const Case &c : cases) {
        ps.eFlags = c.eFlags;
        ps.viewlocked_entNum = c.viewlocked;
        ps.vehiclePos = c.vehiclePos;
        CG_AllocClientVehicle(0, vehicle, nullptr);
        sounds.Clear();
        // Two frames turning 5 degrees each start the loop, two still frames end it.
        for (int frame = 1; frame <= 4; ++frame) {
            // The yaw runs 5, 10, 10, 10 degrees over the four frames, stored as a 16-bit angle: 5
            // degrees is about 910 of 65536 units.
            vehicle->pose.u.vehicle.turretYaw = CG_AngleToShort(frame <= 2 ? 5.0f * static_cast<float>(frame) : 10.0f);
            CG_VehicleTurretSounds(vehicle, 0);
        }
        const char *loop = c.player ? "cgt_veh_rotate_plr" : "cgt_veh_rotate";
        const char *otherLoop = c.player ? "cgt_veh_rotate" : "cgt_veh_rotate_plr";
        const char *stop = c.player ? "cgt_veh_rotate_stop_plr" : "cgt_veh_rotate_stop";
        EXPECT_EQ(sounds.Count(loop), 2) << "turning, then once more as it stops: " << c.vehiclePos;
        EXPECT_EQ(sounds.Count(otherLoop), 0) << c.vehiclePos;
        // Two still frames but one stop: the fourth frame must not play it again.
        EXPECT_EQ(sounds.Count(stop), 1) << c.vehiclePos;
    }
    CG_FreeClientVehicle(vehicle);
    ps.eFlags = 0;
    ps.viewlocked_entNum = ENTITYNUM_NONE;
    ps.vehiclePos = 0;
}

} // namespace
