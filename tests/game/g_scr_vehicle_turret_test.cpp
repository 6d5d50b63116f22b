// The vehicle script methods of turret and gunner targets and of the vehicle's weapons, called as
// the virtual machine calls them: their effects on the record, the weapon_fired notify and the
// flash events, and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_weapons.h"
#include "game/g_scr_vehicle_turret.h"
#include "game/g_vehicle_turret.h"
#include "game/g_vehicle_turret_test_support.h"

namespace {

// The event number the tests pass to CountEvents to tell flash events from other events on the
// vehicle.
constexpr int kFlashEvent = 58;
// Written by the notify callback in the missile test, which captures nothing and so has to leave
// its finding in a static. It stays -1 until a weapon_fired notify passes through that callback.
int s_firedArgType = -1;

// Each test spawns a vehicle, calls script methods on it by their lower-case names and compares
// the returned error text, where an empty string means the call was accepted. Effects are then
// read straight from the entity and its vehicle record, or from m_result for methods that return a
// value.
class VehicleTurretMethodsTest : public VehicleTurretTestBase {
protected:
    // Gives the vehicle a targetname because several refusals quote it. Texts with [tank1]
    // therefore come from the entity, while those with [test_tank] come from the vehicle
    // definition. The reference taken by SL_GetString is given back once the field is set.
    game_entity_t *Tank()
    {
        game_entity_t *car = Car();
        const unsigned int name = SL_GetString("tank1", 0);
        Scr_SetString(&car->targetname, name);
        SL_RemoveRefToString(name);
        return car;
    }
    // The fallback lies far outside any angle, so a result of the wrong type fails the comparison
    // instead of passing on whatever bits the union holds.
    float ResultFloat() const { return m_result.type == VAR_FLOAT ? m_result.u.floatValue : -12345.0f; }
};

// Both refusals must come before the notify: the count at the end covers the two calls together
// and has to stay zero.
TEST_F(VehicleTurretMethodsTest, FireWeaponRefusesNoWeaponAndWeaponsAVehicleCannotFire)
{
    game_entity_t *car = Tank();
    EXPECT_EQ("Invalid weapon specified for [tank1]\n", Method(car, "fireweapon", {}));
    car->s.weapon = BG_MakeWeapon(GunnerWeapon({{"weaponType", "melee"}}));
    EXPECT_EQ("Vehicles only support bullet, bomb, gas, grenade and projectile weapons\n",
              Method(car, "fireweapon", {}));
    EXPECT_EQ(0, Count("weapon_fired"));
}

// Weapon times are written in seconds and kept in milliseconds, so a fireTime of 0.3 becomes 300.
// The second call is accepted while that timer still reads 300, since no frame runs in between: a
// script's call is not held back by the weapon's own rate of fire.
TEST_F(VehicleTurretMethodsTest, FireWeaponShootsTheBarrelSendsItsFlashAndStartsTheTimers)
{
    game_entity_t *car = Tank();
    const int gun = GunnerWeapon({{"fireTime", "0.3"}});
    // GunnerWeapon returns an index but the method wants a name, so the name is taken from the end
    // of m_names. The next check confirms that this name led back to the same index.
    EXPECT_EQ("", Method(car, "setvehweapon", {S(m_names.back().c_str())}));
    ASSERT_EQ(static_cast<uint32_t>(gun), car->s.weapon.weaponData);
    EXPECT_EQ("", Method(car, "fireweapon", {}));
    EXPECT_EQ(1, Count("weapon_fired"));
    EXPECT_EQ(300, car->vehicle->turret.fireTime);
    EXPECT_EQ(1, car->vehicle->turret.burstCount);
    EXPECT_NE(0, car->s.lerp.eFlags & 0x40);
    EXPECT_EQ(1, CountEvents(car, kFlashEvent));
    // Flash only: the event and the timers, no shot.
    EXPECT_EQ("", Method(car, "fireweapon", {I(0), V(0, 0, 0), I(1)}));
    EXPECT_EQ(2, Count("weapon_fired"));
    EXPECT_EQ(2, car->vehicle->turret.burstCount);
    EXPECT_EQ(2, CountEvents(car, kFlashEvent));
    // The 0x40 bit outlasts the shots that set it; it takes an explicit stop to clear it.
    EXPECT_EQ("", Method(car, "stopfireweapon", {}));
    EXPECT_EQ(0, car->s.lerp.eFlags & 0x40);
}

// The faults are added one after another and not repaired, so each new text also shows which check
// runs first.
TEST_F(VehicleTurretMethodsTest, MissingTagsAndAnUnknownGunnerWeaponAreRefusedWithTheirTexts)
{
    game_entity_t *car = Tank();
    car->s.weapon = BG_MakeWeapon(GunnerWeapon({{"fireTime", "0.1"}}));
    scr_vehicle_t *veh = car->vehicle;
    // As spawned from a model without the tags.
    veh->flashTags[0] = -1;
    EXPECT_EQ("No tag_flash for [tank1]\n", Method(car, "fireweapon", {}));
    // The flash tag is still -1 here, yet the barrel is what gets reported: with joltVehicle set,
    // the barrel tag is tested before the flash tag.
    m_def.joltVehicle = 1;
    veh->barrelTag = -1;
    EXPECT_EQ("No tag_barrel for [tank1]\n", Method(car, "fireweapon", {}));
    EXPECT_EQ(0, Count("weapon_fired"));
    m_def.type = VEH_TYPE_TANK;
    veh->gunnerTags[0].flash = -1;
    EXPECT_EQ("Missing tag_flash_gunner1 for [test_tank]\n", Method(car, "firegunnerweapon", {I(0)}));
    // A weapon name with index 0 stands for a gun that was never resolved. The gunner's flash tag
    // is still missing, so this text also shows that the weapon is looked up before the tag.
    m_def.gunnerWeapon[0] = "no_such_gun_mp";
    m_def.gunnerWeaponIndex[0] = 0;
    EXPECT_EQ("\x15Invalid gunner weapon specified for [test_tank] gunner [0][no_such_gun_mp]\n",
              DropErrorOf([&] { Method(car, "firegunnerweapon", {I(0)}); }));
}

TEST_F(VehicleTurretMethodsTest, AProjectileWeaponLaunchesAMissileThatWeaponFiredCarries)
{
    game_entity_t *car = Tank();
    car->s.weapon = BG_MakeWeapon(
        GunnerWeapon({{"weaponType", "projectile"}, {"fireTime", "0.5"}, {"projectileSpeed", "1000"}}));
    // Replaces the notify callback, so it has to call RecordNotify itself or Count would find
    // nothing. The argument's type is read inside the callback, while the notify's arguments are
    // on top of the virtual machine's stack.
    gScrVmPub[kInst].notifyCallback = [](unsigned int, unsigned int stringValue) {
        RecordNotify(0, stringValue);
        if (std::string(SL_ConvertToString(stringValue)) == "weapon_fired")
            s_firedArgType = gScrVmPub[kInst].top->type;
    };
    EXPECT_EQ("", Method(car, "fireweapon", {}));
    EXPECT_EQ(1, Count("weapon_fired"));
    EXPECT_EQ(VAR_POINTER, s_firedArgType) << "the missile";
    // Counts over the whole entity array, so a second missile would be noticed as well as a
    // missing one. The inuse test keeps out free slots that may still hold an old type.
    int missiles = 0;
    for (game_entity_t &slot : g_entities)
        missiles += slot.r.inuse && slot.s.eType == ET_MISSILE;
    EXPECT_EQ(1, missiles);
}

// Valid gunner indices are 0 to 3, so 4 is the first one too high and -1 the first too low. The
// index is the last argument of the methods that set a target and the first of the others, which
// is why the table spells out each argument list.
TEST_F(VehicleTurretMethodsTest, GunnerIndicesOutsideZeroToThreeAreRefusedByName)
{
    game_entity_t *car = Tank();
    // A real entity is needed for setgunnertargetent, so that the index is the only thing wrong
    // with the call.
    game_entity_t *other = Spawned("script_model");
    struct Case {
        const char *method;
        std::vector<Arg> args;
        const char *name;
    };
    const std::vector<Case> cases = {
        {"setgunnertargetvec", {V(1, 2, 3), I(4)}, "SetGunnerTargetVec"},
        {"getgunnertargetvec", {I(-1)}, "GetGunnerTargetVec"},
        {"setgunnertargetent", {E(other), V(0, 0, 0), I(4)}, "SetGunnerTargetEnt"},
        {"cleargunnertarget", {I(4)}, "ClearGunnerTarget"},
        {"setgunnerturretontargetrange", {I(4), F(2.0f)}, "SetGunnerTurretOnTargetRange"},
        {"getgunnertargetent", {I(4)}, "GetGunnerTargetEnt"},
        {"getgunneranimpitch", {I(4)}, "GetGunnerAnimPitch"},
        {"getgunneranimyaw", {I(4)}, "GetGunnerAnimYaw"},
        {"firegunnerweapon", {I(4)}, "FireGunnerWeapon"},
        {"isgunnerfiring", {I(4)}, "IsGunnerFiring"},
        {"disablegunnerfiring", {I(4), I(1)}, "DisableGunnerFiring"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::string("Invalid gunner index set in ") + c.name, Method(car, c.method, c.args)) << c.method;
    G_FreeEntity(other);
}

// The main turret and the four gunners keep separate targets. One crate is given to both, and then
// each is cleared on its own to show that neither touches the other.
TEST_F(VehicleTurretMethodsTest, TargetsWithoutAnOffsetAimAtTheCentroidAndGunnerTargetsLeaveTheTurretsAlone)
{
    game_entity_t *car = Tank();
    game_entity_t *crate = Spawned("script_model");
    const vec3_t at = {200.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(crate, at);
    // The box is uneven in height only: its middle is (0 + 40) / 2 = 20 above the origin and 0
    // sideways. An offset of 20 can therefore only have come from the centroid.
    Vec3Set(crate->r.mins, -10.0f, -10.0f, 0.0f);
    Vec3Set(crate->r.maxs, 10.0f, 10.0f, 40.0f);
    // Linking comes after the origin and bounds are set, because it works out the world bounds
    // from them.
    SV_LinkEntity(crate);
    EXPECT_EQ("", Method(car, "setturrettargetent", {E(crate)}));
    scr_vehicle_t *veh = car->vehicle;
    EXPECT_EQ(1, veh->hasTurretTarget);
    EXPECT_EQ(crate->s.number, veh->turretTargetEnt);
    EXPECT_FLOAT_EQ(20.0f, veh->turretTargetOffset[2]);
    EXPECT_NE(0, crate->flags & 0x80000);
    // An offset that is passed in wins over the centroid: 7 is stored, not 20.
    EXPECT_EQ("", Method(car, "setgunnertargetent", {E(crate), V(0, 0, 7), I(2)}));
    EXPECT_EQ(crate->s.number, veh->gunnerTargets[2].targetEnt);
    EXPECT_FLOAT_EQ(7.0f, veh->gunnerTargets[2].targetOffset[2]);
    EXPECT_EQ(crate->s.number, veh->turretTargetEnt) << "the main turret keeps its target";
    EXPECT_EQ("", Method(car, "getgunnertargetent", {I(2)}));
    EXPECT_EQ(crate, ResultEntity());
    EXPECT_EQ("", Method(car, "cleargunnertarget", {I(2)}));
    EXPECT_EQ(ENTITYNUM_NONE, veh->gunnerTargets[2].targetEnt);
    // The gunner index is left out here, and the target lands on gunner 0, as the read with index
    // 0 confirms.
    EXPECT_EQ("", Method(car, "setgunnertargetvec", {V(1, 2, 3)}));
    EXPECT_EQ("", Method(car, "getgunnertargetvec", {I(0)}));
    EXPECT_EQ(VAR_VECTOR, m_result.type);
    EXPECT_FLOAT_EQ(2.0f, veh->gunnerTargets[0].targetPos[1]);
    EXPECT_EQ("", Method(car, "clearturrettarget", {}));
    EXPECT_EQ(0, veh->hasTurretTarget);
    SV_UnlinkEntity(crate);
    G_FreeEntity(crate);
}

// Without a driver clearturrettarget sets hasTurretTarget to 0, as in the test above. With one
// seated the flag stays 1 and only the target entity is dropped. The driver is also what lets
// isturretready answer here, since it refuses a vehicle that no player controls.
TEST_F(VehicleTurretMethodsTest, ClearTurretTargetWithADriverKeepsTheTurretTurning)
{
    game_entity_t *car = Tank();
    Seated(car, 1, VEH_POS_DRIVER);
    EXPECT_EQ("", Method(car, "setturrettargetvec", {V(100, 0, 0)}));
    EXPECT_EQ("", Method(car, "clearturrettarget", {}));
    EXPECT_EQ(1, car->vehicle->hasTurretTarget);
    EXPECT_EQ(ENTITYNUM_NONE, car->vehicle->turretTargetEnt);
    EXPECT_EQ("", Method(car, "isturretready", {}));
    EXPECT_EQ(1, ResultInt());
}

TEST_F(VehicleTurretMethodsTest, GunnerAnimAnglesWrapIntoPlusMinusOneEighty)
{
    game_entity_t *car = Tank();
    auto &net = car->s.lerp.u.vehicle.gunnerAngles[0];
    net.yaw = 0;
    EXPECT_EQ("", Method(car, "getgunneranimyaw", {I(0)}));
    EXPECT_FLOAT_EQ(0.0f, ResultFloat());
    // 190 degrees is past the half turn and must come back as 190 - 360 = -170. The tolerance
    // allows for the rounding of the stored short.
    net.yaw = VEH_AngleToShort(190.0f);
    EXPECT_EQ("", Method(car, "getgunneranimyaw", {I(0)}));
    EXPECT_NEAR(-170.0f, ResultFloat(), 0.01f);
    net.pitch = VEH_AngleToShort(-30.0f);
    EXPECT_EQ("", Method(car, "getgunneranimpitch", {I(0)}));
    EXPECT_NEAR(-30.0f, ResultFloat(), 0.01f);
}

// Seat 0 is the driver, seat 1 the first gunner and seat 5 a passenger. A valid seat without a
// weapon is not an error for seatgetweapon, which returns undefined, but getseatfiringangles
// refuses such a seat.
TEST_F(VehicleTurretMethodsTest, SeatWeaponsAndFiringTagsAndTheirRefusals)
{
    game_entity_t *car = Tank();
    GunnerWeapon({{"fireTime", "0.1"}});
    EXPECT_EQ("", Method(car, "seatgetweapon", {I(1)}));
    EXPECT_NE(VAR_UNDEFINED, m_result.type) << "the gunner's weapon name";
    EXPECT_EQ("", Method(car, "seatgetweapon", {I(5)}));
    EXPECT_EQ(VAR_UNDEFINED, m_result.type) << "a passenger seat has no weapon";
    EXPECT_EQ("Invalid vehicle seat 11 (seats are 0 to 10)\n", Method(car, "seatgetweapon", {I(11)}));
    EXPECT_EQ("Invalid vehicle seat -1 (seats are 0 to 10)\n", Method(car, "getseatfiringorigin", {I(-1)}));
    EXPECT_EQ("", Method(car, "getseatfiringorigin", {I(1)}));
    EXPECT_EQ(VAR_VECTOR, m_result.type);
    vec3_t origin, angles;
    // The method's result was checked by type only, so the position is read through the function
    // itself. The assertion stops the test on failure, because origin would then hold nothing
    // worth comparing.
    ASSERT_TRUE(VEH_GetSeatFiringTag(car, 1, origin, angles));
    EXPECT_NEAR(60.0f, origin[0], 0.01f);
    EXPECT_NEAR(40.0f, origin[2], 0.01f);
    EXPECT_EQ("Can't get firing angles for a seat that has no weapon or no flash tag (seat 0).",
              Method(car, "getseatfiringangles", {I(0)}));
    EXPECT_EQ("Must be called on a player controlled vehicle", Method(car, "isturretready", {}));
}

// Firing a disabled gun is not reported to the script: the call returns no error and simply has no
// effect. Only isgunnerfiring tells the two cases apart.
TEST_F(VehicleTurretMethodsTest, DisabledGunnerFiringKeepsTheGunQuiet)
{
    game_entity_t *car = Tank();
    GunnerWeapon({{"fireTime", "0.1"}});
    EXPECT_EQ("", Method(car, "disablegunnerfiring", {I(0), I(1)}));
    EXPECT_NE(0u, car->vehicle->gunners[0].turretFlags & 0x2);
    EXPECT_EQ("", Method(car, "firegunnerweapon", {I(0)}));
    EXPECT_EQ("", Method(car, "isgunnerfiring", {I(0)}));
    EXPECT_EQ(0, ResultInt());
    EXPECT_EQ("", Method(car, "disablegunnerfiring", {I(0), I(0)}));
    EXPECT_EQ("", Method(car, "firegunnerweapon", {I(0)}));
    EXPECT_EQ("", Method(car, "isgunnerfiring", {I(0)}));
    EXPECT_EQ(1, ResultInt());
    // A fireTime of 0.1 seconds, kept as 100 milliseconds, shows that the second call really
    // fired.
    EXPECT_EQ(100, car->vehicle->gunners[0].fireTime);
}

} // namespace
