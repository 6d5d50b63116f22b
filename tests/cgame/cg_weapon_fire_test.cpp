// What a shot marks and turns: brass tags and brass rules, firing markers, the local player's own
// vehicle-seat events, the barrel angle wrap and the stacked-fire counter.
#include <gtest/gtest.h>

#include <string>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_fire.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

using CgWeaponFireTest = HudTest;

// The tags follow no single pattern, so the rows spell them out: the mounted turret's has an
// underscore before its number, and the events ending in A add a letter. Gunner 3 expects the same
// plain tag_brass as an ordinary shot, not a numbered gunner tag.
TEST_F(CgWeaponFireTest, EventsNameTheirBrassTags)
{
    struct Case {
        int event;
        const char *tag;
    };
    const Case cases[] = {
        {EV_FIRE_WEAPON_LEFT, "tag_brass1"},          {EV_FIRE_WEAPON_LASTSHOT_LEFT, "tag_brass1"},
        {EV_FIRE_WEAPON_MOUNTED_TURRETA, "tag_brass_2"}, {EV_FIRE_GUNNER_1, "tag_gunner_brass1"},
        {EV_FIRE_GUNNER_2, "tag_gunner_brass2"},      {EV_FIRE_GUNNER_1A, "tag_gunner_brass1a"},
        {EV_FIRE_GUNNER_2A, "tag_gunner_brass2a"},    {EV_FIRE_WEAPON, "tag_brass"},
        {EV_FIRE_GUNNER_3, "tag_brass"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.tag, CG_GetBrassTagForEvent(c.event)) << c.event;
}

TEST_F(CgWeaponFireTest, BrassNeedsTheSettingAPlayerAndAKnownWeapon)
{
    centity_t cent{};
    cent.nextState.number = 3;
    cent.nextState.eType = ET_PLAYER;
    // Number 250 lies past the registered weapons, which makes it a probe: an empty error text
    // means the call returned before it reached the weapon-number check, and the error text means
    // the earlier conditions let it through.
    const Weapon unknown = Weapon{250};
    SetBoolDvar("cg_brass", false);
    EXPECT_EQ("", DropError([&] { CG_EjectWeaponBrass(0, &cent, unknown, "tag_brass", false, false); }))
        << "brass off ejects nothing";
    SetBoolDvar("cg_brass", true);
    // An event entity carries its event in the type, as ET_EVENTS plus the event number, so this
    // cent is no longer an ET_PLAYER even though the event is a weapon shot.
    cent.nextState.eType = static_cast<int>(ET_EVENTS) + static_cast<int>(EV_FIRE_WEAPON);
    EXPECT_EQ("", DropError([&] { CG_EjectWeaponBrass(0, &cent, unknown, "tag_brass", false, false); }))
        << "an event entity ejects nothing";
    // Brass is on and the type is a player again, so weapon 0 is what ends this call quietly. The
    // next call differs from it in the weapon number alone and must raise the error.
    cent.nextState.eType = ET_PLAYER;
    EXPECT_EQ("", DropError([&] { CG_EjectWeaponBrass(0, &cent, Weapon{0}, "tag_brass", false, false); }));
    EXPECT_NE(std::string::npos,
              DropError([&] { CG_EjectWeaponBrass(0, &cent, unknown, "tag_brass", false, false); })
                  .find("CG_EjectWeaponBrass: ent->weapon >= BG_GetNumWeapons()"));
}

TEST_F(CgWeaponFireTest, FiringMarksTheHandBrassAndLastShot)
{
    centity_t cent{};
    // The three flags are right hand, bolt action and last shot. The second call adds the
    // left-hand bit to the right-hand bits already set, yet clears the last-shot bit, so the hand
    // bits add up over shots while the last-shot bit is rewritten.
    CG_MarkEntityFiring(&cent, true, false, true);
    EXPECT_EQ(CENT_FLAG_FIRED_RIGHT | CENT_FLAG_BRASS_RIGHT | CENT_FLAG_LAST_SHOT, cent.flags);
    CG_MarkEntityFiring(&cent, false, true, false);
    EXPECT_EQ(CENT_FLAG_FIRED_RIGHT | CENT_FLAG_BRASS_RIGHT | CENT_FLAG_FIRED_LEFT, cent.flags)
        << "a bolt-action shot ejects no brass; the last-shot bit follows the newest shot";
}

TEST_F(CgWeaponFireTest, GunnerEventsBelongToTheirSeats)
{
    BG_RegisterDvars();
    SetBoolDvar("player_disableWeaponsOnVehicle", true);
    static VehicleDef def{};
    // With the driver's gun position at 2, seat 0 owns the shots of gunners 2 and 3 but not of
    // gunner 4. Seat 3 owns both gunner 3 events without help from this setting.
    def.driverControlledGunPos = 2;
    const int defIndex = BG_AddVehicleDef(&def);
    centity_t vehicle{};
    vehicle.nextState.number = 100;
    vehicle.nextState.eType = ET_VEHICLE;
    vehicle.nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    player_state_t ps{};
    ps.eFlags = 0x4000;
    ps.viewlocked_entNum = 100;
    struct Case {
        int seat;
        int event;
        bool own;
    };
    const Case cases[] = {
        {3, EV_FIRE_GUNNER_3A, true},  {3, EV_FIRE_GUNNER_3, true},   {2, EV_FIRE_GUNNER_3A, false},
        {0, EV_FIRE_GUNNER_2, true},   {0, EV_FIRE_GUNNER_3, true},   {0, EV_FIRE_GUNNER_4, false},
        {0, EV_FIRE_VEHICLE_TURRET, true}, {1, EV_FIRE_VEHICLE_TURRET, false}, {4, EV_FIRE_WEAPON, true},
    };
    for (const Case &c : cases) {
        ps.vehiclePos = c.seat;
        EXPECT_EQ(c.own, CG_IsOwnVehicleWeaponEvent(&vehicle, &ps, c.event)) << c.seat << " " << c.event;
    }
    // Seat 3 with the gunner 3A event was the player's own in the first row, so the changed entity
    // number is the one thing that can turn the answer to false.
    ps.viewlocked_entNum = 101;
    ps.vehiclePos = 3;
    EXPECT_FALSE(CG_IsOwnVehicleWeaponEvent(&vehicle, &ps, EV_FIRE_GUNNER_3A)) << "another vehicle";
    BG_ClearVehicleDefs();
}

// The remainder is taken on the whole-number parts and the fraction is added back, which the last
// row tells apart from a float remainder: 5.75 by 2.5 gives 5 % 2 = 1, plus 0.75, so 1.75 and not
// 0.75. The sign of the angle stays, as -370 gives -10.
TEST_F(CgWeaponFireTest, TheBarrelAngleWrapsKeepingItsFraction)
{
    struct Case {
        float a, b, wrapped;
    };
    const Case cases[] = {{370.5f, 360.0f, 10.5f}, {359.25f, 360.0f, 359.25f}, {720.0f, 360.0f, 0.0f},
                          {-370.0f, 360.0f, -10.0f}, {5.75f, 2.5f, 1.75f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.wrapped, CG_WrapAngle(c.a, c.b)) << c.a << " " << c.b;
}

TEST_F(CgWeaponFireTest, TheStackedFireCounterEasesToItsRounds)
{
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    def.fireType = 6;
    variant.szInternalName = "cgw_stacked_mp";
    variant.weapDef = &def;
    // The count before registration is kept so that the end of the test can empty the new slot and
    // set the last index back to first - 1.
    const int first = BG_GetNumWeapons();
    const Weapon weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&variant));
    Cg().stackedFireStartTime = 0;
    Cg().stackedFireTargetAngle = 0.0f;
    Cg().stackedFirePrevAngle = 0.0f;
    Cg().time = 10000;
    // Five rounds ask for a new target angle of 120, so this call begins the turn at 10000 and
    // returns the old angle. The turn lasts 500 ms: 60 at 10250, 120 at 10500, and it holds there
    // at 12000.
    EXPECT_FLOAT_EQ(0.0f, CG_UpdateStackedFireCounter(0, nullptr, nullptr, weapon, 5)) << "the turn starts";
    Cg().time = 10250;
    EXPECT_NEAR(60.0f, CG_UpdateStackedFireCounter(0, nullptr, nullptr, weapon, 5), 1e-3f) << "halfway";
    Cg().time = 10500;
    EXPECT_NEAR(120.0f, CG_UpdateStackedFireCounter(0, nullptr, nullptr, weapon, 5), 1e-3f);
    Cg().time = 12000;
    EXPECT_NEAR(120.0f, CG_UpdateStackedFireCounter(0, nullptr, nullptr, weapon, 5), 1e-3f) << "settled";
    EXPECT_NEAR(120.0f, CG_UpdateStackedFireCounter(0, nullptr, nullptr, weapon, 1), 1e-3f)
        << "a new turn towards 0 starts from 120";
    Cg().time = 12250;
    EXPECT_NEAR(60.0f, CG_UpdateStackedFireCounter(0, nullptr, nullptr, weapon, 1), 1e-3f);
    // The registered variant points at this def, so the change takes effect without registering
    // the weapon again.
    def.fireType = 0;
    EXPECT_EQ(0.0f, CG_UpdateStackedFireCounter(0, nullptr, nullptr, weapon, 5)) << "not a stacked-fire weapon";
    bg_weaponVariantDefs[BG_GetWeaponIndex(weapon)] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

TEST_F(CgWeaponFireTest, ATagOfNoModelFallsBackToTheEntitysPlace)
{
    centity_t cent{};
    cent.nextState.number = 600;
    Vec3Set(cent.nextState.lerp.pos.trBase, 1.0f, 2.0f, 3.0f);
    // A yaw of 90 degrees turns the forward axis from x to y, so a forward of (0, 1, 0) proves
    // that the entity's angles were used and not a default direction.
    Vec3Set(cent.nextState.lerp.apos.trBase, 0.0f, 90.0f, 0.0f);
    for (bool viewModel : {false, true}) {
        vec3_t origin = {};
        vec3_t forward = {};
        CG_GetWeaponTagOrientation(0, &cent, "tag_flash", viewModel, origin, forward);
        EXPECT_FLOAT_EQ(2.0f, origin[1]) << viewModel;
        EXPECT_NEAR(1.0f, forward[1], 1e-5f) << viewModel;
        EXPECT_NEAR(0.0f, forward[0], 1e-5f) << viewModel;
    }
    vec3_t flash;
    EXPECT_FALSE(CG_GetPlayerFlashTagOrigin(0, &Cg(), &cent, flash)) << "not the snapshot's player";
    SetBoolDvar("fx_draw_weapon_tags", true);
    // Nothing is expected of the result; the call just has to return for an entity without a model
    // and a weapon number that is not registered.
    CG_DrawWeaponTags(0, &cent, Weapon{250}, false);
}

} // namespace
