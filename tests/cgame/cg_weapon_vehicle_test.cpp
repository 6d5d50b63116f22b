// The weapon side of vehicles and heavy weapons: a rider's eye and aim, the fire stamp of vehicle
// shots, rocket markers, Minigun and Jetgun bones, the jammed infrared scope and the fire rumble.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>
#include <string>

#include "../cgame_mp/hud_fixture.h"
#include "aim_assist/aim_assist.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_emp_overlay.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_vehicle.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "qcommon/com_dobj.h"
#include "support/cg_harness.h"
#include "support/cg_world_fixture.h"
#include "support/engine_env.h"
#include "support/gamepad_test_support.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "support/rumble_files.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "win32/win_gamepad.h"
#include "xanim/xanim_test_support.h"

namespace {

// One number serves as the vehicle's entity slot, the owner of its model and the rider's
// viewlocked_entNum. The three must agree, or the rider queries don't reach the vehicle.
constexpr int kVehicleEnt = 200;
// The spin records are looked up by client number, so this has to be a real client, unlike the 40
// that the Minigun test tries.
constexpr int kSelf = 3;

// The vehicle's model: "tag_player" 10 units above its root, unrotated; the gunner barrels
// turned to yaw 90; no other tag.
const std::vector<std::string> kRiderTags = {"tag_origin",         "tag_player",         "tag_gunner_barrel1",
                                             "tag_gunner_barrel2", "tag_gunner_barrel3", "tag_gunner_barrel4"};

// Registered weapons of the test, taken back at the end.
class TestWeapons {
public:
    // Hands out the next def through def and returns its registered weapon, with the other fields
    // left for the test to fill in. On a fifth call it returns weapon 0 and leaves *def as it was.
    Weapon Add(const char *name, WeaponDef **def)
    {
        // The limit is the size of m_variants and m_defs. Raise all three together.
        if (m_count == 4) {
            ADD_FAILURE() << "too many test weapons";
            return Weapon{0};
        }
        // The table's count before the first registration is the index that registration gets, so
        // Variant and the destructor can work from it.
        if (!m_count)
            m_first = BG_GetNumWeapons();
        m_variants[m_count].szInternalName = name;
        m_variants[m_count].weapDef = &m_defs[m_count];
        *def = &m_defs[m_count];
        // The table refers to m_variants by address, so this object has to outlive the
        // registration. The count moves on after the element is picked: the first weapon uses slot
        // 0, the second slot 1.
        return BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_variants[m_count++]));
    }
    // Turns a table index back into a slot here: with m_first 2, weapon index 3 is m_variants[1].
    // This relies on the test's weapons having consecutive indexes, and on the weapon having come
    // from Add on this object.
    WeaponVariantDef &Variant(Weapon weapon) { return m_variants[BG_GetWeaponIndex(weapon) - m_first]; }
    // As a fixture member this is destroyed after TearDown, so the weapons stay registered while
    // the fixture takes its world apart.
    ~TestWeapons()
    {
        // With nothing added m_first is still 0, and the loop below would empty the whole table,
        // other weapons included.
        if (!m_count)
            return;
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        // m_first was the first free index, so the one before it is the last that was in use when
        // the test began.
        bg_lastParsedWeaponIndex = m_first - 1;
    }

private:
    int m_first = 0;
    int m_count = 0;
    WeaponVariantDef m_variants[4]{};
    WeaponDef m_defs[4]{};
};

// Seats the predicted player in a four-wheeled vehicle at (100, 200, 300) with a view height of
// 40. Tests change the vehicle def, the seat, the flags or the dvar from there and ask the rider
// queries again.
class CgWeaponVehicleTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        // Gunner and driver aim comes from the vehicle only while this is on. The aim test
        // switches it off for one case.
        SetBoolDvar("player_disableWeaponsOnVehicle", true);
        m_vehicleDef.type = VEH_TYPE_4_WHEEL;
        const int defIndex = BG_AddVehicleDef(&m_vehicleDef);
        // The six tags get five zeros, one for each tag after tag_origin, which is the root.
        model.NameBones(kRiderTags, 1, std::vector<int>(kRiderTags.size() - 1, 0));
        // Rotations are quaternions in 16-bit steps where 32767 stands for 1, so this is no
        // rotation. The barrels below have 23170 / 32767 = 0.7071 in both z and w, the sine and
        // cosine of 45 degrees, which makes a turn of 90 degrees about z.
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
        for (int bone = 2; bone < static_cast<int>(kRiderTags.size()); ++bone)
            model.Local(bone, {0, 0, 23170, 23170}, {0.0f, 0.0f, 0.0f});
        untaggedModel.NameBones({"tag_origin"});
        *CG_GetEntity(0, kVehicleEnt) = centity_t{};
        world.emplace();
        const vec3_t origin = {100.0f, 200.0f, 300.0f};
        vehicle = &world->Place(kVehicleEnt, origin);
        vehicle->nextState.eType = ET_VEHICLE;
        vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
        world->GiveModel(kVehicleEnt, model.Get());
        Ps() = player_state_t{};
        // This flag puts the player in the vehicle; tests clear it to take him out while the lock
        // on the entity stays.
        Ps().eFlags = 0x4000;
        Ps().viewlocked_entNum = kVehicleEnt;
        Ps().viewHeightCurrent = 40.0f;
    }
    void TearDown() override
    {
        // The world goes first, while the model its entity was given still has its bone names.
        world.reset();
        model.ReleaseNames();
        untaggedModel.ReleaseNames();
        // Spin records live outside the fixture, and the Minigun test leaves one half way up.
        CG_ResetWeaponSpins(0);
        // The fire stamp test points this at a record on its own stack, which is gone by the time
        // this runs.
        vehicle->vehicle = nullptr;
        *vehicle = centity_t{};
        BG_ClearVehicleDefs();
        HudTest::TearDown();
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }

    TestWeapons weapons;
    // Tests change its type and turret setting after SetUp has registered it and expect the
    // queries to follow, so the registered def has to be this object and not a copy. TearDown
    // empties the vehicle table before it is destroyed.
    VehicleDef m_vehicleDef{};
    InMemoryModel model{static_cast<int>(kRiderTags.size()), "cgw_rider_model"};
    InMemoryModel untaggedModel{1, "cgw_untagged_model"};
    // Optional so that SetUp can build it after the HUD fixture and TearDown can drop it before
    // the models.
    std::optional<CgWorldFixture> world;
    centity_t *vehicle = nullptr;
};

// Compares by component with a tolerance of 1e-4, since the expected values are exact while the
// actual ones pass through quantised rotations and trigonometry.
void ExpectVec(const vec3_t expected, const vec3_t actual, const char *what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-4f) << what << " [" << i << "]";
}

TEST_F(CgWeaponVehicleTest, TheRidersEyeIsAboveTagPlayerByHisViewHeightOr60InATank)
{
    struct Case {
        int type;
        float z;
    };
    // The origin's 300 plus the tag's 10 gives 310. The four-wheeler adds the player's view height
    // of 40 for 350; the tank ignores that height and adds 60 for 370.
    for (const Case &c : {Case{VEH_TYPE_4_WHEEL, 350.0f}, Case{VEH_TYPE_TANK, 370.0f}}) {
        m_vehicleDef.type = static_cast<int16_t>(c.type);
        vec3_t origin = {};
        ASSERT_TRUE(CG_GetVehicleViewOrigin(0, &Ps(), origin)) << c.type;
        const vec3_t expected = {100.0f, 200.0f, c.z};
        ExpectVec(expected, origin, "eye");
    }
    // The vehicle's weapon moves the eye by its stance offset along the tag's axes.
    WeaponDef *gunDef = nullptr;
    const Weapon gun = weapons.Add("cgw_vehicle_gun_mp", &gunDef);
    gunDef->proneOfsF = 4.0f;
    gunDef->proneOfsR = -2.0f;
    gunDef->proneOfsU = 6.0f;
    m_vehicleDef.type = VEH_TYPE_4_WHEEL;
    vehicle->nextState.weapon = gun;
    vec3_t withGun = {};
    ASSERT_TRUE(CG_GetVehicleViewOrigin(0, &Ps(), withGun));
    vec3_t offset;
    // The expected offset comes from the same stance function the player's weapon uses, so this
    // test checks that the eye applies it and not how it is worked out.
    BG_CalcWeaponStanceOffset(Ps().fWeaponPosFrac, gunDef, offset);
    // A zero offset would let the comparison below pass without the gun having moved the eye.
    ASSERT_NE(0.0f, offset[0]);
    // The tag is unrotated, so its axes are the world's and the offset adds straight onto the eye
    // at (100, 200, 350).
    const vec3_t expected = {100.0f + offset[0], 200.0f + offset[1], 350.0f + offset[2]};
    ExpectVec(expected, withGun, "eye with the vehicle's gun");
    vehicle->nextState.weapon = Weapon{0};
    // A model without the tag is the drop error; a lock on no snapshot entity answers false.
    world->Remove(kVehicleEnt);
    // Same place and same entity, with only the model changed, so the missing tag is what raises
    // the error.
    world->Place(kVehicleEnt, vehicle->pose.origin);
    world->GiveModel(kVehicleEnt, untaggedModel.Get());
    vec3_t origin;
    EXPECT_NE(std::string::npos, DropError([&] { CG_GetVehicleViewOrigin(0, &Ps(), origin); })
                                     .find("CG_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle"));
    for (int locked : {1500, 1023, -4}) {
        // All three values fit in 16 bits, so the query sees them as written, the negative one
        // included.
        Ps().viewlocked_entNum = static_cast<int16_t>(locked);
        EXPECT_FALSE(CG_GetVehicleViewOrigin(0, &Ps(), origin)) << locked;
    }
}

// View, barrel and body point different ways, so the result shows which of them was used.
TEST_F(CgWeaponVehicleTest, GunnersAimAlongTheirBarrelAndFixedGunDriversAlongTheBody)
{
    Ps().viewangles[0] = 30.0f;
    Ps().viewangles[1] = -45.0f;
    vec3_t angles, forward, right, up;
    vec3_t viewF, viewR, viewU;
    // The plain view's vectors, kept as the reference for the fallback cases at the end; the view
    // angles stay the same throughout the test.
    BG_GetPlayerViewDirection(&Ps(), viewF, viewR, viewU);

    // Seat n aims along tag_gunner_barrel n. This barrel's yaw of 90 gives (0, 1, 0), and the
    // view's pitch of 30 must not tilt it. The seat is checked before the body is turned to 90
    // too, so the result can't come from the body.
    Ps().vehiclePos = 2;
    CG_GetPlayerAimVectors(0, &Ps(), angles, forward, right, up);
    const vec3_t east = {0.0f, 1.0f, 0.0f};
    ExpectVec(east, forward, "gunner forward");
    EXPECT_NEAR(90.0f, angles[1], 1e-3f);

    // The driver of a vehicle whose gun does not follow the view: the body's yaw, the view's pitch.
    vehicle->pose.angles[1] = 90.0f;
    Ps().vehiclePos = 0;
    CG_GetPlayerAimVectors(0, &Ps(), angles, forward, right, up);
    // Pitch from the view and yaw from the body: forward is (0, cos 30, -sin 30), about (0, 0.866,
    // -0.5), as a positive pitch looks down.
    const vec3_t bodyPitched = {30.0f, 90.0f, 0.0f};
    vec3_t f, r, u;
    AnglesToVectors(bodyPitched, f, r, u);
    ExpectVec(f, forward, "driver forward");
    ExpectVec(r, right, "driver right");
    ExpectVec(u, up, "driver up");

    // A gun that follows the view, a seat past the gunners, weapons allowed or no vehicle: the view.
    struct Case {
        const char *what;
        bool lockTurret;
        int seat;
        bool disabled;
        int eFlags;
    };
    // Each row breaks one condition for aiming by the vehicle and leaves the others met. The first
    // uses the driver's seat because the turret setting matters there; seat 5 is one past the four
    // barrels.
    const Case cases[] = {{"turret follows the view", true, 0, true, 0x4000},
                          {"seat 5", false, 5, true, 0x4000},
                          {"weapons allowed", false, 2, false, 0x4000},
                          {"not in a vehicle", false, 2, true, 0}};
    for (const Case &c : cases) {
        // All four inputs are set on each pass, since they would otherwise carry over from the row
        // before.
        m_vehicleDef.turretLockTurretToPlayerView = c.lockTurret;
        Ps().vehiclePos = c.seat;
        Ps().eFlags = c.eFlags;
        SetBoolDvar("player_disableWeaponsOnVehicle", c.disabled);
        CG_GetPlayerAimVectors(0, &Ps(), angles, forward, right, up);
        ExpectVec(viewF, forward, c.what);
        ExpectVec(viewR, right, c.what);
        // The angles must be the player's own, not just angles that give the same forward vector.
        ExpectVec(Ps().viewangles, angles, c.what);
    }
}

// Aim assist works from where the weapon points: a gunner's barrel, not his view.
TEST_F(CgWeaponVehicleTest, AimAssistTakesAGunnersAimFromHisBarrel)
{
    Ps().viewangles[0] = 30.0f;
    Ps().viewangles[1] = -45.0f;
    Ps().groundEntityNum = 1023;
    // A reference to the live state, so the checks after the second update read the new values.
    const AimPlayerState &aim = AimAssist_GetGlobals(0)->ps;
    Ps().vehiclePos = 2;
    AimAssist_UpdatePlayerState(0, &Ps());
    EXPECT_NEAR(aim.aimAngles[0], 0.0f, 1e-3f);
    EXPECT_NEAR(aim.aimAngles[1], 90.0f, 1e-3f);
    // Out of the vehicle the view is the aim.
    Ps().eFlags = 0;
    // The seat and the entity lock are still set; clearing the flag alone must bring the view
    // back.
    AimAssist_UpdatePlayerState(0, &Ps());
    EXPECT_NEAR(aim.aimAngles[0], 30.0f, 1e-3f);
    EXPECT_NEAR(aim.aimAngles[1], -45.0f, 1e-3f);
    EXPECT_EQ(aim.aimAngles[2], 0.0f);
}

TEST_F(CgWeaponVehicleTest, TurretScriptedAndBarrelShotsStampTheVehiclesFireTime)
{
    ClientVehicle record{};
    // The stamp is written to this record, reached through the vehicle entity.
    vehicle->vehicle = &record;
    centity_t *scripted = CG_GetEntity(0, 300);
    *scripted = centity_t{};
    scripted->flags = CENT_FLAG_NEXT_VALID;
    // A scripted shot is fired by another entity that names the vehicle here, and the stamp goes
    // to the named vehicle, not to the source.
    scripted->nextState.otherEntityNum = kVehicleEnt;
    struct Case {
        int event;
        int eType;
        bool stamps;
    };
    // In the scripted row eType is still the vehicle's type, not the source's. An ordinary weapon
    // event on the vehicle and a turret event on a helicopter leave the stamp at 0.
    const Case cases[] = {
        {EV_FIRE_VEHICLE_TURRET, ET_VEHICLE, true}, {EV_FIRE_BARREL_3, ET_VEHICLE, true},
        {EV_FIRE_WEAPON, ET_VEHICLE, false},        {EV_FIRE_WEAPON_SCRIPTED, ET_VEHICLE, true},
        {EV_FIRE_VEHICLE_TURRET, ET_HELICOPTER, false},
    };
    int time = 1000;
    for (const Case &c : cases) {
        vehicle->nextState.eType = c.eType;
        record.joltStartTime = 0;
        // A new time for each row, 1001 to 1005, together with the reset to 0, means that a stamp
        // left by an earlier row can't pass for this one.
        Cg().time = ++time;
        centity_t *source = c.event == EV_FIRE_WEAPON_SCRIPTED ? scripted : vehicle;
        CG_VehicleWeaponFired(0, source, &Ps(), c.event, "tag_flash");
        EXPECT_EQ(c.stamps ? time : 0, record.joltStartTime) << c.event << " " << c.eType;
    }
    // The event still asks for a stamp, but there is no vehicle to put it on; the call has to
    // return without raising a drop error.
    scripted->nextState.otherEntityNum = 4000;
    EXPECT_EQ("", DropError([&] { CG_VehicleWeaponFired(0, scripted, &Ps(), EV_FIRE_WEAPON_SCRIPTED, "tag_flash"); }))
        << "a scripted shot naming no entity does nothing";
    *scripted = centity_t{};
}

TEST_F(CgWeaponVehicleTest, RocketLaunchersMarkTheirPlayer)
{
    WeaponDef *launcher = nullptr;
    WeaponDef *rifle = nullptr;
    const Weapon rocket = weapons.Add("cgw_rocket_mp", &launcher);
    const Weapon bullet = weapons.Add("cgw_rifle_mp", &rifle);
    // The rifle's class stays 0, so the two weapons differ in the field the marking goes by.
    launcher->weaponClass = 6;
    centity_t shooter{};
    shooter.nextState.eType = ET_PLAYER;
    shooter.nextState.clientNum = 5;
    struct Case {
        Weapon weapon;
        int eType;
        bool marked;
    };
    // The first row has the right shooter with the wrong weapon, the second the right weapon with
    // the wrong kind of entity. Both name client 5, so a wrong mark would show in the client read
    // here.
    for (const Case &c : {Case{bullet, ET_PLAYER, false}, Case{rocket, ET_ACTOR, false}, Case{rocket, ET_PLAYER, true}}) {
        cg_client_info_t &ci = Cg().clientinfo[5];
        ci.rocketFired[0] = ci.rocketFired[1] = 0;
        shooter.nextState.weapon = c.weapon;
        shooter.nextState.eType = c.eType;
        CG_MarkRocketFired(&shooter, 0);
        // A marked shot has to set both entries of rocketFired.
        EXPECT_EQ(c.marked, ci.rocketFired[0] && ci.rocketFired[1]) << c.eType;
    }
}

TEST_F(CgWeaponVehicleTest, MinigunAndJetgunBonesFollowTheSpinAndTheGauge)
{
    WeaponDef *minigunDef = nullptr;
    WeaponDef *jetgunDef = nullptr;
    const Weapon minigun = weapons.Add("cgw_minigun_mp", &minigunDef);
    const Weapon jetgun = weapons.Add("cgw_jetgun_mp", &jetgunDef);
    // The fire type tells the two guns apart: each update turns down the other's weapon, the
    // Minigun's with an angle of 0 and the Jetgun's with false.
    minigunDef->fireType = 7;
    jetgunDef->fireType = 9;
    // The shooter's spin as the minigun spin leaves it: half way up, the barrel at 135 degrees.
    CgWeaponSpin *spin = CG_GetWeaponSpin(0, kSelf);
    ASSERT_TRUE(spin);
    spin->spin = 0.5f;
    spin->barrelAngle = 135.0f;
    // No model objects are passed, so the returned angle is what is checked; it is the one stored
    // in the spin record.
    EXPECT_FLOAT_EQ(135.0f, CG_UpdateMinigunBarrel(0, nullptr, nullptr, minigun, kSelf));
    EXPECT_FLOAT_EQ(0.0f, CG_UpdateMinigunBarrel(0, nullptr, nullptr, jetgun, kSelf)) << "not a minigun";
    EXPECT_FLOAT_EQ(0.0f, CG_UpdateMinigunBarrel(0, nullptr, nullptr, minigun, 40)) << "not a client";

    // The gauge reads the heat of the held slot whose weapon is the Jetgun, so the slot needs the
    // weapon as well as the heat.
    Ps().heldWeapons[0].weapon = jetgun;
    Ps().heldWeapons[0].heat = 50.0f;
    CgJetgunAngles angles{};
    ASSERT_TRUE(CG_UpdateJetgunBones(0, nullptr, nullptr, &Ps(), jetgun, kSelf, &angles));
    // The Jetgun's barrel shares the spin record with the Minigun, hence the same 135. At a heat
    // of 50 the left dial stands at 170, against 90 when there is no gauge.
    EXPECT_FLOAT_EQ(135.0f, angles.barrel);
    EXPECT_FLOAT_EQ(170.0f, angles.dialLeft);
    EXPECT_FLOAT_EQ(202.5f, angles.dialRight);
    ASSERT_TRUE(CG_UpdateJetgunBones(0, nullptr, nullptr, nullptr, jetgun, kSelf, &angles));
    EXPECT_FLOAT_EQ(90.0f, angles.dialLeft) << "no player state, no gauge";
    // Comparisons with a value that is not a number are false, so it can slip through a range
    // check; the dial must still rest at 90.
    Ps().heldWeapons[0].heat = std::nanf("");
    ASSERT_TRUE(CG_UpdateJetgunBones(0, nullptr, nullptr, &Ps(), jetgun, kSelf, &angles));
    EXPECT_FLOAT_EQ(90.0f, angles.dialLeft) << "a gauge that is not a number shows none";
    EXPECT_FALSE(CG_UpdateJetgunBones(0, nullptr, nullptr, &Ps(), minigun, kSelf, &angles));
}

TEST_F(CgWeaponVehicleTest, AJammedInfraredScopeShowsTheEmpOverlay)
{
    WeaponDef *def = nullptr;
    const Weapon scope = weapons.Add("cgw_ir_scope_mp", &def);
    const int slot = CG_MediaScreenMaterialIndex("scope_overlay_envg_emp");
    // This stops the test before the table is touched, as a negative slot would index in front of
    // the array.
    ASSERT_GE(slot, 0);
    Material *const saved = cgMedia.screenMaterials[slot];
    Material jammed{};
    Material own{};
    cgMedia.screenMaterials[slot] = &jammed;
    struct Case {
        bool infrared;
        bool emp;
        Material *shown;
    };
    weapons.Variant(scope).adsOverlayShader = &own;
    // The jammed overlay needs both an infrared scope and the EMP. Each of the other rows lacks
    // one of them and keeps the scope's own overlay.
    for (const Case &c : {Case{true, true, &jammed}, Case{true, false, &own}, Case{false, true, &own}}) {
        weapons.Variant(scope).infrared = c.infrared;
        SetBoolDvar("cg_forceEmp", c.emp);
        EXPECT_EQ(c.shown, CG_GetEmpScopeOverlay(0, scope, &own)) << c.infrared << c.emp;
        // The overlay that gets drawn is picked by another call, which must come to the same
        // answer.
        EXPECT_EQ(c.shown, CG_GetAdsOverlayMaterial(0, scope)) << "the drawn scope overlay " << c.infrared << c.emp;
    }
    cgMedia.screenMaterials[slot] = nullptr;
    EXPECT_EQ(&own, CG_GetEmpScopeOverlay(0, scope, &own)) << "the jammed overlay is not registered";
    // The media table is global and jammed lives on this stack. The checks since the swap are
    // EXPECTs, which carry on after a failure, so the saved pointer is put back even then.
    cgMedia.screenMaterials[slot] = saved;
    SetBoolDvar("cg_forceEmp", false);
}

// The fire rumble plays through the client game's rumbles.
class CgFireRumbleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        cgameGlob->clientNum = kSelf;
        // ActiveCount takes a start time above 0 as a running rumble, so the clock must not stand
        // at 0.
        cgameGlob->time = 5000;
        centity_t *self = CG_GetEntity(0, kSelf);
        self->nextState.number = kSelf;
        self->nextState.eType = ET_PLAYER;
        self->flags |= CENT_FLAG_NEXT_VALID;
        GPadTest_Reset();
        CG_StopAllRumbles(0);
        // The rumble file has to exist before CG_RegisterRumbles loads the rumbles, or the
        // weapon's fireRumble would name nothing.
        RumbleFiles_Add(harness, 1, "cgw_kick");
        CG_RegisterRumbles(0);
    }
    void TearDown() override
    {
        CG_StopAllRumbles(0);
        GPadTest_Reset();
    }
    // Counts the slots in use; each comparison adds 0 or 1.
    int ActiveCount()
    {
        int count = 0;
        for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i)
            count += CG_GetActiveRumbles(0)[i].startTime > 0;
        return count;
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    // Declared after harness, so it is destroyed first and the test weapons leave the table while
    // the harness still stands.
    TestWeapons weapons;
};

TEST_F(CgFireRumbleTest, TheLocalShooterForcedShotsAndTheLockedTurretRumble)
{
    WeaponDef *def = nullptr;
    const Weapon gun = weapons.Add("cgw_rumble_gun_mp", &def);
    def->fireRumble = "cgw_kick";
    centity_t turret{};
    turret.nextState.number = 400;
    turret.nextState.eType = ET_TURRET;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    struct Case {
        const char *what;
        bool local;
        bool force;
        int linkFlags;
        int lockedTo;
        bool rumbles;
    };
    // A shot rumbles if it is local, if it is forced, or if the link flag is set and the view is
    // locked to the firing entity. The last two rows each meet half of that third condition:
    // entity 400 without the flag, then the flag with 401.
    const Case cases[] = {
        {"a shot of another player", false, false, 0, 1023, false},
        {"the local shooter", true, false, 0, 1023, true},
        {"forced", false, true, 0, 1023, true},
        {"the turret the player is locked to", false, false, 4, 400, true},
        {"a turret locked without the link", false, false, 0, 400, false},
        {"another turret", false, false, 4, 401, false},
    };
    for (const Case &c : cases) {
        // Clears the rumble of the row before, so the count belongs to this shot alone.
        CG_StopAllRumbles(0);
        ps.linkFlags = c.linkFlags;
        ps.viewlocked_entNum = static_cast<int16_t>(c.lockedTo);
        CG_PlayFireRumble(&turret, 0, gun, c.local, c.force);
        EXPECT_EQ(c.rumbles ? 1 : 0, ActiveCount()) << c.what;
    }
    CG_StopAllRumbles(0);
    def->fireRumble = nullptr;
    // Local and forced are both set, so the missing rumble name is the one thing that can keep
    // this silent.
    CG_PlayFireRumble(&turret, 0, gun, true, true);
    EXPECT_EQ(0, ActiveCount()) << "a weapon without a fire rumble";
    // The predicted state belongs to the client globals, not to this test, so the lock and link
    // flags are cleared here.
    ps = player_state_t{};
}

TEST_F(CgFireRumbleTest, AVehicleWithACameraModeSeesFromItsCamera)
{
    static VehicleDef def{};
    // The static def keeps its values when the test is run again in the same process, so it is
    // reset first.
    def = VehicleDef{};
    // The entity gets no model here, so this path must not look for tag_player, whose absence is a
    // drop error without a camera mode.
    def.cameraMode = 1;
    def.thirdPersonCameraHeight = 50.0f;
    // With no range the camera stays on its pivot, which is the origin raised by the height: 30 +
    // 50 = 80.
    def.thirdPersonCameraRange = 0.0f;
    const int defIndex = BG_AddVehicleDef(&def);
    centity_t *vehicle = CG_GetEntity(0, kVehicleEnt);
    vehicle->nextState.number = kVehicleEnt;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    Vec3Set(vehicle->pose.origin, 10.0f, 20.0f, 30.0f);
    player_state_t ps{};
    ps.eFlags = 0x4000;
    ps.viewlocked_entNum = kVehicleEnt;
    vec3_t origin = {};
    ASSERT_TRUE(CG_GetVehicleViewOrigin(0, &ps, origin));
    const vec3_t pivot = {10.0f, 20.0f, 80.0f};
    ExpectVec(pivot, origin, "the camera at its pivot");
    *vehicle = centity_t{};
    BG_ClearVehicleDefs();
}

// The rider queries on the vehicle's own model: "tag_player" 10 units above its root, the first
// gunner's barrel turned to yaw 90.
class CgVehicleRiderModelTest : public XAnimTest {
protected:
    // Builds by hand what the rider queries need, without the HUD fixture: client records, the
    // model object system, skeleton memory, then the vehicle.
    void SetUp() override
    {
        EngineEnv_InitCore();
        BG_RegisterDvars();
        EngineEnv_SetBool("player_disableWeaponsOnVehicle", true);
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        model.NameBones({"tag_origin", "tag_player", "tag_gunner_barrel1"});
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
        model.Local(2, {0, 0, 23170, 23170}, {0.0f, 0.0f, 0.0f});
        models.assign(1, {});
        models[0].model = model.Get();
        // The model object is filed under the vehicle's entity number for client 0, which is how
        // the queries find the tags.
        ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, kVehicleEnt, 0), nullptr);
        skelMemory.emplace();
        def.type = VEH_TYPE_4_WHEEL;
        const int defIndex = BG_AddVehicleDef(&def);
        centity_t *vehicle = CG_GetEntity(0, kVehicleEnt);
        vehicle->nextState.number = kVehicleEnt;
        vehicle->nextState.eType = ET_VEHICLE;
        vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
        vehicle->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(vehicle->pose.origin, 100.0f, 200.0f, 300.0f);
        ps.eFlags = 0x4000;
        ps.viewlocked_entNum = kVehicleEnt;
        ps.viewHeightCurrent = 40.0f;
    }
    void TearDown() override
    {
        skelMemory.reset();
        BG_ClearVehicleDefs();
        // The vehicle's object has to be freed before the system that holds it shuts down.
        Com_SafeClientDObjFree(kVehicleEnt, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    InMemoryModel model{3, "cgw_vehicle_model"};
    std::vector<DObjModel> models;
    std::optional<SkelMemoryScope> skelMemory;
    VehicleDef def{};
    player_state_t ps{};
};

TEST_F(CgVehicleRiderModelTest, TheEyeAndTheGunnersAimComeFromTheVehiclesTags)
{
    vec3_t origin = {};
    ASSERT_TRUE(CG_GetVehicleViewOrigin(0, &ps, origin));
    const vec3_t eye = {100.0f, 200.0f, 350.0f};
    ExpectVec(eye, origin, "eye");
    ps.vehiclePos = 1;
    vec3_t angles, forward;
    // The right and up vectors are optional; a caller that wants just the direction passes null.
    CG_GetPlayerAimVectors(0, &ps, angles, forward, nullptr, nullptr);
    const vec3_t east = {0.0f, 1.0f, 0.0f};
    ExpectVec(east, forward, "gunner forward");
    // Seat 2 has no barrel tag on this model: the view.
    ps.vehiclePos = 2;
    // A view yaw of 180 points to (-1, 0, 0), well away from the barrel at 90, so a leftover
    // barrel aim would show.
    ps.viewangles[1] = 180.0f;
    CG_GetPlayerAimVectors(0, &ps, angles, forward, nullptr, nullptr);
    const vec3_t west = {-1.0f, 0.0f, 0.0f};
    ExpectVec(west, forward, "no barrel");
}

} // namespace
