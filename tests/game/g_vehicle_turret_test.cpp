// Vehicle turrets and gunners frame by frame: gunner cadence, minigun spin-up, overheat and its
// notifies, the main turret stopping at its yaw arc and seeing its target, burst rules, the
// driver's main weapon, and a driven tank without its flash tag.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_player_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "game/g_client_view.h"
#include "game/g_heli_flight.h"
#include "game/g_scr_native_support.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_turret.h"
#include "game/g_vehicle_weapon.h"
#include "game/g_vehicle_turret_test_support.h"
#include "qcommon/dvar_table.h"
#include "server/sv_fx_visblocker.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "vehicle/vehicle_def.h"

namespace {

// Steps the vehicle update functions one 50 ms frame at a time and compares what they leave
// behind: networked angles and flags, heat and fire timers, and the script notifies recorded by
// the base fixture. A test fills the shared definition m_def, spawns a vehicle with Car(), seats
// players with Seated() and then calls the gunner, turret or player-turret update by hand. Game
// time moves only through NextFrame(), and recorded notifies pile up until ClearNotifies(), so a
// count depends on where a test clears them. Dvars and owner links that a test changes are put
// back before it ends.
class VehicleTurretTest : public VehicleTurretTestBase {};

// Gunner 0's script target: a point 1000 to the left of its barrel, square to the vehicle.
vehicle_gunner_target_t &TargetGunnerToTheLeft(game_entity_t *car)
{
    vec3_t barrel;
    G_DObjGetWorldBonePos(car, car->vehicle->gunnerTags[0].barrel, barrel);
    vehicle_gunner_target_t &target = car->vehicle->gunnerTargets[0];
    target.hasTarget = 1;
    target.targetEnt = ENTITYNUM_NONE;
    // The vehicle stands at the origin facing +X, so +Y is its left: the wanted yaw is 90 degrees,
    // and the equal height keeps the wanted pitch at 0.
    Vec3Set(target.targetPos, barrel[0], barrel[1] + 1000.0f, barrel[2]);
    // The reference points into the vehicle itself, so a caller can drop the target later by
    // clearing hasTarget.
    return target;
}

// Holds the trigger of gunner 0 for frames; the frames (1-based) on which it fired.
std::vector<int> HoldTrigger(VehicleTurretTest &t, game_entity_t *car, game_entity_t *gunner, int frames)
{
    std::vector<int> fired;
    // The button stays down after the return, so a second call continues the same hold; a test of
    // the release has to clear it.
    gunner->client->buttons = 1u;
    for (int frame = 1; frame <= frames; ++frame) {
        // A shot shows as a change of burstCount across one update. Events would be a poorer
        // measure, as their ring keeps only the last four.
        const int before = car->vehicle->gunners[0].burstCount;
        // Time advances before the update, so frame 1 already lies 50 ms after the setup.
        t.NextFrame();
        VEH_UpdateGunnerWeapon(car, 0, VEH_FRAME_TIME_MS);
        if (car->vehicle->gunners[0].burstCount != before)
            fired.push_back(frame);
    }
    return fired;
}

TEST_F(VehicleTurretTest, AGunnerWeaponOfTwoHundredMsFiresEveryFourthFrameWhileHeld)
{
    // 0.2 s is 200 ms, or four frames of 50 ms, which puts the shots on frames 1, 5, 9 and 13.
    GunnerWeapon({{"fireTime", "0.2"}});
    game_entity_t *car = Car();
    // Client 1 sits in seat 1. Seat 0 is the driver's, so gunner index 0 belongs to seat 1.
    game_entity_t *gunner = Seated(car, 1, 1);
    const std::vector<int> fired = HoldTrigger(*this, car, gunner, 13);
    EXPECT_EQ((std::vector<int>{1, 5, 9, 13}), fired);
    EXPECT_NE(0, car->s.un2.vehicleState.flags & 0x20) << "the fired bit of gunner 0";
    EXPECT_GE(CountEvents(car, EV_FIRE_GUNNER_1_NUMBER), 1);
}

TEST_F(VehicleTurretTest, AMinigunGunnerFirstFiresOnTheNinthFrameAndSpinsDownOnRelease)
{
    // Spin-up gains 50 / 500 = 0.1 a frame and spin-down loses 50 / 250 = 0.2. The fire time of
    // one frame adds no wait of its own.
    GunnerWeapon({{"fireType", "Minigun"}, {"fireTime", "0.05"}, {"spinUpTime", "0.5"}, {"spinDownTime", "0.25"}});
    game_entity_t *car = Car();
    game_entity_t *gunner = Seated(car, 1, 1);
    // A full spin in the player's own state does not bring the first shot forward: it still comes
    // on the ninth frame.
    gunner->client->ps.weaponSpinLerp = 1.0f;
    const std::vector<int> fired = HoldTrigger(*this, car, gunner, 9);
    // front() on an empty vector is undefined, so the test has to stop here if nothing fired.
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(9, fired.front());
    EXPECT_NE(0, car->s.lerp.eFlags2 & 0x400000) << "spinning up";
    gunner->client->buttons = 0;
    NextFrame();
    VEH_UpdateGunnerWeapon(car, 0, VEH_FRAME_TIME_MS);
    // Nine held frames brought the spin to 0.9, and one released frame takes off 0.2.
    EXPECT_NEAR(0.7f, car->vehicle->minigunSpin, 1e-5f) << "50 / 250 a frame";
    EXPECT_EQ(0, car->s.lerp.eFlags2 & 0x400000);
}

TEST_F(VehicleTurretTest, HeatOfFiftyASecondOverheatsAfterFortyFramesOnceAndCoolsBackThroughTheEndValue)
{
    // Held, the heat gains 50 * 0.05 = 2.5 a frame and reaches 100 after 40 frames; cooling takes
    // off 25 * 0.05 = 1.25 a frame.
    GunnerWeapon({{"fireTime", "0.05"}, {"overheatWeapon", "1"}, {"overheatRate", "50"}, {"cooldownRate", "25"},
                  {"overheatEndVal", "90"}});
    game_entity_t *car = Car();
    game_entity_t *gunner = Seated(car, 1, 1);
    // After 39 frames the heat is 97.5, one step short of the limit.
    HoldTrigger(*this, car, gunner, 39);
    EXPECT_EQ(0, Count("gunner_turret_overheat"));
    EXPECT_EQ(0, car->vehicle->gunners[0].overheated);
    HoldTrigger(*this, car, gunner, 1);
    EXPECT_EQ(1, Count("gunner_turret_overheat")) << "on the fortieth frame";
    EXPECT_EQ(1, car->vehicle->gunners[0].overheated);
    EXPECT_FLOAT_EQ(100.0f, car->vehicle->gunners[0].heat);
    // Overheated it cools though held, 1.25 a frame, and fires again once down to 90.
    EXPECT_TRUE(HoldTrigger(*this, car, gunner, 7).empty()) << "no shot while overheated";
    // Nothing clears the notifies in this test, so this is the total since the start and shows
    // that no later frame repeated the overheat.
    EXPECT_EQ(1, Count("gunner_turret_overheat")) << "once";
    EXPECT_EQ(0, Count("gunner_turret_stop_overheat"));
    // Seven frames cooled the gun from 100 to 91.25. The eighth reaches 90, and the same update
    // both ends the overheat and fires.
    EXPECT_EQ((std::vector<int>{1}), HoldTrigger(*this, car, gunner, 1));
    EXPECT_EQ(1, Count("gunner_turret_stop_overheat"));
    EXPECT_EQ(0, car->vehicle->gunners[0].overheated);
}

TEST_F(VehicleTurretTest, ALeaningOrDisabledGunnerNeverFires)
{
    // With a fire time of one frame, a gunner free to fire would do so within the four frames held
    // below.
    GunnerWeapon({{"fireTime", "0.05"}});
    game_entity_t *car = Car();
    game_entity_t *gunner = Seated(car, 1, 1);
    gunner->client->ps.leanf = 0.5f;
    EXPECT_TRUE(HoldTrigger(*this, car, gunner, 4).empty()) << "leaning";
    gunner->client->ps.leanf = 0.0f;
    car->vehicle->gunners[0].turretFlags |= 0x2;
    EXPECT_TRUE(HoldTrigger(*this, car, gunner, 4).empty()) << "disabled";
    car->vehicle->gunners[0].turretFlags &= ~0x2u;
    // The control: with the lean and the flag gone, the same setup fires at once, so the empty
    // results above came from those two alone.
    EXPECT_FALSE(HoldTrigger(*this, car, gunner, 1).empty());
}

TEST_F(VehicleTurretTest, ATurretTargetPastItsYawArcStopsThereAndReportsStoppedTwoFramesLater)
{
    // 200 degrees a second is 10 a frame. The target lies at 90 degrees but the arc ends at 30, so
    // the turret needs three frames and then can turn no further.
    m_def.turretRotRate = 200.0f;
    m_def.turretHorizSpanLeft = 30.0f;
    m_def.turretHorizSpanRight = 30.0f;
    m_def.turretVertSpanUp = 60.0f;
    m_def.turretVertSpanDown = 60.0f;
    game_entity_t *car = Car();
    scr_vehicle_t *veh = car->vehicle;
    vec3_t barrel;
    BarrelPos(car, barrel);
    veh->hasTurretTarget = 1;
    veh->turretTargetEnt = ENTITYNUM_NONE;
    Vec3Set(veh->turretTargetPos, barrel[0], barrel[1] + 1000.0f, barrel[2]);
    std::vector<int> moving, stopped;
    // Eight frames leave three after the stop, enough to show that it is reported once.
    for (int frame = 1; frame <= 8; ++frame) {
        // Clearing before each update makes the counts below belong to this frame alone.
        ClearNotifies();
        VEH_UpdateTurret(car);
        if (Count("turret_rotate_moving"))
            moving.push_back(frame);
        if (Count("turret_rotate_stopped"))
            stopped.push_back(frame);
        // Even at the end of its arc the turret is 60 degrees short of the target, so it stays off
        // target throughout.
        EXPECT_EQ(1, Count("turret_not_on_target")) << frame;
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3}), moving) << "10 degrees a frame up to the arc";
    EXPECT_EQ((std::vector<int>{5}), stopped) << "two frames after it reached the arc";
    EXPECT_NEAR(30.0f, VEH_ShortToAngle(car->s.lerp.u.vehicle.gunYaw), 0.01f);
}

TEST_F(VehicleTurretTest, ATurretOnAPointTargetIsOnTargetWithinOneDegreeButSeesNoEntity)
{
    // 3600 degrees a second is 180 a frame, so a single update can reach any yaw and the test
    // needs no loop.
    m_def.turretRotRate = 3600.0f;
    m_def.turretHorizSpanLeft = m_def.turretHorizSpanRight = 180.0f;
    m_def.turretVertSpanUp = m_def.turretVertSpanDown = 90.0f;
    game_entity_t *car = Car();
    vec3_t barrel;
    BarrelPos(car, barrel);
    car->vehicle->hasTurretTarget = 1;
    car->vehicle->turretTargetEnt = ENTITYNUM_NONE;
    // Equal offsets along +X and +Y put the target at a yaw of 45 degrees.
    Vec3Set(car->vehicle->turretTargetPos, barrel[0] + 500.0f, barrel[1] + 500.0f, barrel[2]);
    VEH_UpdateTurret(car);
    EXPECT_EQ(1, Count("turret_on_target"));
    EXPECT_EQ(1, Count("turret_no_vis"));
    EXPECT_NEAR(45.0f, VEH_ShortToAngle(car->s.lerp.u.vehicle.gunYaw), 0.01f);
    // The debug display: the line to the target, then the aim before the on-target notify and
    // after the visibility one.
    Dvar_SetIntFromSource(g_vehicleDebug, 2, DVAR_SOURCE_INTERNAL);
    TestDebug_ClearLines();
    VEH_UpdateTurret(car);
    EXPECT_EQ(3, TestDebug_LineCount());
    // The target jumps to the opposite side, a yaw of -135, which is 180 degrees from the present
    // aim. At 10 degrees a second the turret turns only 0.5 a frame, so this update must end off
    // target.
    Vec3Set(car->vehicle->turretTargetPos, barrel[0] - 500.0f, barrel[1] - 500.0f, barrel[2]);
    m_def.turretRotRate = 10.0f;
    TestDebug_ClearLines();
    VEH_UpdateTurret(car);
    // The debug dvar outlives the test, so it is reset before the last checks.
    Dvar_SetIntFromSource(g_vehicleDebug, 0, DVAR_SOURCE_INTERNAL);
    // The notifies were not cleared, so a total of one also says that the two earlier updates
    // raised none.
    EXPECT_EQ(1, Count("turret_not_on_target"));
    EXPECT_EQ(2, TestDebug_LineCount()) << "off target only after the visibility notify";
}

TEST_F(VehicleTurretTest, AnAiTargetedGunnerTurnsAtItsRateAndAPlayerGunnerFollowsHisViewAtOnce)
{
    GunnerWeapon({{"fireTime", "0.1"}});
    game_entity_t *car = Car();
    scr_vehicle_t *veh = car->vehicle;
    vehicle_gunner_target_t &target = TargetGunnerToTheLeft(car);
    // A reference into the live entity state, so later reads see what the latest update wrote.
    const auto &net = car->s.lerp.u.vehicle.gunnerAngles[0];
    // The fixture's gunner rate of 90 degrees a second gives 4.5 a frame. The 90 degrees to the
    // target take 20 frames, and the other five show that the gun does not overshoot.
    for (int frame = 1; frame <= 25; ++frame) {
        VEH_UpdateGunnerTurret(car, 0);
        if (frame == 1) {
            EXPECT_NEAR(4.5f, VEH_ShortToAngle(net.yaw), 0.01f) << "90 degrees a second";
        }
    }
    EXPECT_NEAR(90.0f, VEH_ShortToAngle(net.yaw), 0.01f);
    EXPECT_EQ(0, Count("gunner_turret_on_target")) << "no on-target range set";
    // The gun already points at the target; only the range was missing, so one more update raises
    // the notify.
    veh->gunners[0].onTargetRange = 1.0f;
    VEH_UpdateGunnerTurret(car, 0);
    EXPECT_EQ(1, Count("gunner_turret_on_target"));

    // The script target has to go first, since it steers the gun even with a player in the seat.
    target.hasTarget = 0;
    game_entity_t *gunner = Seated(car, 1, 1);
    gunner->client->ps.viewangles[1] = 40.0f;
    VEH_UpdateGunnerTurret(car, 0);
    // The gun moves from 90 to 40 in one update; at its turn rate it would have reached only 85.5.
    EXPECT_NEAR(40.0f, VEH_ShortToAngle(net.yaw), 0.01f) << "at once";
}

// A script target steers the turret, yet a player in a gunner seat of his own shows his view to
// clients; the driver-controlled gunner still shows where the target has turned it.
TEST_F(VehicleTurretTest, AScriptTargetedPlayerGunnerShowsHisViewButTheDriversGunShowsTheTarget)
{
    // The wide arcs keep the view angles of 10 and 40 degrees from being clamped.
    GunnerWeapon({{"fireTime", "0.1"}, {"leftArc", "180"}, {"rightArc", "180"}, {"topArc", "90"}, {"bottomArc", "90"}});
    // In the first case the player has gunner seat 1 and his view of 10 and 40 counts from the
    // gun's rest angles. In the second the driver in seat 0 controls gun 0, and one frame towards
    // the target at 90 degrees gives a yaw of 4.5 and a pitch of 0.
    const struct {
        int driverControlledGunPos;
        int seat;
        bool aroundRest;
        float pitch, yaw; // networked
    } cases[] = {
        {-1, 1, true, 10.0f, 40.0f},
        {0, 0, false, 0.0f, 4.5f},
    };
    for (const auto &c : cases) {
        // Set before Car(), so the vehicle of this case is spawned with its own gun assignment.
        m_def.driverControlledGunPos = c.driverControlledGunPos;
        game_entity_t *car = Car();
        TargetGunnerToTheLeft(car);
        // The player number differs between the cases, 2 and then 1, because TearDown clears each
        // seated player once and a number must not be listed twice.
        game_entity_t *player = Seated(car, 1 + c.seat, c.seat);
        player->client->ps.viewangles[0] = 10.0f;
        player->client->ps.viewangles[1] = 40.0f;
        float rest[2] = {0.0f, 0.0f};
        if (c.aroundRest)
            VEH_GetGunnerRestAngles(car, 0, rest);
        VEH_UpdateGunnerTurret(car, 0);
        const auto &net = car->s.lerp.u.vehicle.gunnerAngles[0];
        // The rest angle and the view may add up to more than 180, so the sum is wrapped before it
        // is compared.
        EXPECT_NEAR(AngleNormalize180(rest[0] + c.pitch), VEH_ShortToAngle(net.pitch), 0.01f) << c.seat;
        EXPECT_NEAR(AngleNormalize180(rest[1] + c.yaw), VEH_ShortToAngle(net.yaw), 0.01f) << c.seat;
    }
}

TEST_F(VehicleTurretTest, AnEntityTargetOnTargetIsSeenUnlessAnEffectBlocksTheLine)
{
    m_def.turretRotRate = 3600.0f;
    m_def.turretHorizSpanLeft = m_def.turretHorizSpanRight = 180.0f;
    m_def.turretVertSpanUp = m_def.turretVertSpanDown = 90.0f;
    game_entity_t *car = Car();
    vec3_t barrel;
    BarrelPos(car, barrel);
    game_entity_t *crate = Spawned("script_model");
    // Straight ahead of the barrel, so the turret is on target from the first update and only the
    // line of sight is left to decide.
    const vec3_t at = {barrel[0] + 80.0f, barrel[1], barrel[2]};
    G_SetEntityOrigin(crate, at);
    car->vehicle->hasTurretTarget = 1;
    car->vehicle->turretTargetEnt = crate->s.number;
    VEH_UpdateTurret(car);
    EXPECT_EQ(1, Count("turret_on_target"));
    EXPECT_EQ(1, Count("turret_on_vistarget"));
    // The field holds 0 when the target is seen and -1 when it is not, so it must not be read as a
    // plain true or false.
    EXPECT_EQ(0, car->vehicle->turretTargetVisible);
    // Smoke halfway along the line.
    game_entity_t *smoke = Spawned("script_origin");
    const vec3_t middle = {barrel[0] + 40.0f, barrel[1], barrel[2]};
    G_SetEntityOrigin(smoke, middle);
    SV_FX_SetVisBlocker(smoke, 20.0f);
    // The first update's notifies must go, or they would mix with those of the blocked one.
    ClearNotifies();
    VEH_UpdateTurret(car);
    EXPECT_EQ(1, Count("turret_no_vis"));
    EXPECT_EQ(-1, car->vehicle->turretTargetVisible);
    // The blocker is released while its entity still exists. Neither entity is in the list of
    // vehicles that TearDown frees, so both are freed here.
    SV_FX_FreeVisBlocker(smoke);
    G_FreeEntity(smoke);
    G_FreeEntity(crate);
}

TEST_F(VehicleTurretTest, BurstsContinueUntilTheFireTypesShotLimit)
{
    struct Case {
        const char *fireType;
        int shots;
        bool continues;
    };
    // The shot count is the number already fired. A three-round burst goes on after 2 and ends at
    // 3, and at 0 there is no burst to continue; stacked fire still goes on after 40.
    const Case cases[] = {
        {"Full Auto", 1, false},   {"Minigun", 3, false},     {"Jetgun", 1, false},      {"Single Shot", 1, false},
        {"Charge Shot", 1, false}, {"3-Round Burst", 0, false}, {"3-Round Burst", 2, true}, {"3-Round Burst", 3, false},
        {"5-Round Burst", 4, true}, {"Stacked Fire", 40, true},
    };
    for (const Case &c : cases) {
        const Weapon weapon = BG_MakeWeapon(GunnerWeapon({{"fireType", c.fireType}}));
        EXPECT_EQ(c.continues, VEH_GunnerBurstContinues(c.shots, weapon)) << c.fireType << " after " << c.shots;
    }
}

TEST_F(VehicleTurretTest, TheMainWeaponsTimerCountsDownWithReloadEventsThenClearsTheFiringFlag)
{
    game_entity_t *car = Car();
    car->s.weapon = BG_MakeWeapon(GunnerWeapon({{"fireTime", "0.3"}, {"reloadTime", "0.2"}}));
    // The timer and the firing flag are set by hand, as if a shot had just been fired. It falls by
    // 50 a frame: 200 on frame 2, the reload time, and 0 on frame 6.
    car->vehicle->turret.fireTime = 300;
    car->s.lerp.eFlags |= 0x40;
    std::vector<int> reloadStart, reloadEnd;
    for (int frame = 1; frame <= 7; ++frame) {
        const int16_t before = car->s.eventSequence;
        VEH_UpdatePlayerTurret(car);
        // Walks just the events added by this update. The ring has four slots, hence the mask, and
        // comparing with != still works when the 16-bit sequence wraps.
        for (int16_t seq = before; seq != car->s.eventSequence; ++seq) {
            const int event = car->s.events[seq & 3];
            if (event == 20)
                reloadStart.push_back(frame);
            if (event == 21)
                reloadEnd.push_back(frame);
        }
    }
    EXPECT_EQ((std::vector<int>{2}), reloadStart) << "when the timer passes the reload time";
    EXPECT_EQ((std::vector<int>{6}), reloadEnd);
    EXPECT_EQ(0, car->s.lerp.eFlags & 0x40) << "cleared once the timer ran out";
}

TEST_F(VehicleTurretTest, TheDriversMainWeaponHeatsWhileHeldAndOverheatsWithoutANotify)
{
    game_entity_t *car = Car();
    car->s.weapon = BG_MakeWeapon(GunnerWeapon({{"fireTime", "0.05"}, {"overheatWeapon", "1"}, {"overheatRate", "50"},
                                                {"cooldownRate", "25"}, {"overheatEndVal", "90"}}));
    game_entity_t *driver = Seated(car, 1, VEH_POS_DRIVER);
    driver->client->ps.eFlags |= 0x4000;
    // Bit 34 needs a 64-bit constant. It is the same button that other driver tests set as bit 2
    // of the second 32-bit command word, 32 + 2.
    driver->client->buttons = 1ull << 34;
    car->r.ownerNum.setEnt(driver);
    vehicle_turret_t &turret = car->vehicle->turret;
    // The same rates as for the gunner: 40 frames of 2.5 bring the heat to 100.
    for (int frame = 0; frame < 40; ++frame) {
        NextFrame();
        VEH_UpdatePlayerTurret(car);
    }
    EXPECT_EQ(1, turret.overheated);
    EXPECT_FLOAT_EQ(100.0f, turret.heat);
    EXPECT_EQ(0, Count("gunner_turret_overheat")) << "the main weapon raises no overheat notifies";
    // Leaning he cools even with the trigger held.
    turret.overheated = 0;
    driver->client->ps.leanf = 0.5f;
    NextFrame();
    VEH_UpdatePlayerTurret(car);
    // 100 less one cooling step of 25 * 0.05 = 1.25.
    EXPECT_FLOAT_EQ(98.75f, turret.heat);
    car->r.ownerNum.setEnt(nullptr);
}

TEST_F(VehicleTurretTest, ADrivenTankWithoutItsFlashTagPrintsOneLineAndStillAsksForTheShot)
{
    game_entity_t *car = Car();
    // The change still counts after the spawn because the definition table points at m_def itself.
    m_def.type = VEH_TYPE_TANK;
    // As spawned from a model without the tag.
    car->vehicle->flashTags[0] = -1;
    car->s.weapon = BG_MakeWeapon(GunnerWeapon({{"fireTime", "0.05"}}));
    game_entity_t *driver = Seated(car, 1, VEH_POS_DRIVER);
    driver->client->ps.eFlags |= 0x4000;
    driver->client->sess.cmd.buttons[1] = 1u << 2;
    car->r.ownerNum.setEnt(driver);
    // Capturing starts after the setup, so the count covers only what the updates print.
    EnginePrintCapture prints;
    for (int i = 0; i < 5; ++i) {
        NextFrame();
        // An empty string means that the update raised no drop error.
        EXPECT_EQ("", DropErrorOf([&] { VEH_UpdatePlayerTurret(car); }));
    }
    EXPECT_EQ(1, prints.Count("Player vehicle has no tag_flash\n"));
    EXPECT_EQ(5, Count("turret_fire")) << "the script answers the request, not the barrel test";
    car->r.ownerNum.setEnt(nullptr);
}

TEST_F(VehicleTurretTest, ADriverWithTheMainTriggerGetsTurretFireAndAimsWhereHeLooks)
{
    game_entity_t *car = Car();
    car->s.weapon = BG_MakeWeapon(GunnerWeapon({{"fireTime", "0.05"}}));
    game_entity_t *driver = Seated(car, 1, VEH_POS_DRIVER);
    driver->client->ps.eFlags |= 0x4000;
    driver->client->sess.cmd.buttons[1] = 1u << 2;
    car->r.ownerNum.setEnt(driver);
    VEH_UpdatePlayerTurret(car);
    EXPECT_EQ(1, Count("turret_fire"));
    // The driver's view has become the turret's target, the same field a script target uses.
    EXPECT_EQ(1, car->vehicle->hasTurretTarget);
    // With his weapons his own, the turret stands still.
    ClearNotifies();
    Dvar_SetBool(player_disableWeaponsOnVehicle, false);
    VEH_UpdatePlayerTurret(car);
    EXPECT_EQ(0, Count("turret_fire"));
    // The dvar outlives the test, so it goes back to the value the other driver tests rely on.
    Dvar_SetBool(player_disableWeaponsOnVehicle, true);
    car->r.ownerNum.setEnt(nullptr);
}

TEST_F(VehicleTurretTest, AHelicoptersTurretAimsAlongItsBodyWhileTheHeadSwayDvarIsOn)
{
    m_def.type = VEH_TYPE_HELICOPTER;
    game_entity_t *car = Car();
    game_entity_t *driver = Seated(car, 1, VEH_POS_DRIVER);
    driver->client->ps.eFlags |= 0x4000;
    // The pilot looks along +Y while the helicopter faces +X, so the two possible aims are square
    // to each other.
    driver->client->ps.viewangles[1] = 90.0f;
    car->r.ownerNum.setEnt(driver);
    ASSERT_FALSE(Dvar_GetBool(vehHelicopterHeadSwayDontSwayTheTurret)) << "off by default";
    vec3_t eye, aim;
    G_GetPlayerEyeOrigin(&driver->client->ps, eye);
    VEH_UpdatePlayerTurret(car);
    Vec3Sub(car->vehicle->turretTargetPos, eye, aim);
    // The aim stops where it meets the vehicle's own box; its direction tells.
    EXPECT_GT(aim[1], 0.0f);
    // The near-zero check alone would also accept an aim the opposite way or of no length; the
    // sign check before it rules that out.
    EXPECT_NEAR(aim[0], 0.0f, 1e-2f) << "along the pilot's view";
    Dvar_SetBool(vehHelicopterHeadSwayDontSwayTheTurret, true);
    VEH_UpdatePlayerTurret(car);
    // Reset before the checks, so that a failure cannot leave the dvar on for later tests.
    Dvar_SetBool(vehHelicopterHeadSwayDontSwayTheTurret, false);
    Vec3Sub(car->vehicle->turretTargetPos, eye, aim);
    EXPECT_GT(aim[0], 0.0f);
    EXPECT_NEAR(aim[1], 0.0f, 1e-2f) << "along the helicopter's nose";
    car->r.ownerNum.setEnt(nullptr);
}

} // namespace
