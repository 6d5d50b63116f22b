// Which weapon the view shows: vehicle seats, the driver's gun, turrets and the hand weapon; the
// guided-missile and missile-camera views; the lookup by full name among registered weapons.
#include <gtest/gtest.h>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_queries.h"
#include "vehicle/vehicle_def.h"

namespace {

// The tests run the queries against one entity and three weapon definitions that the fixture
// appends to the shared weapon table. SetUp writes the entity and the predicted player state
// directly, so each case changes one or two fields and asks again without a snapshot being
// processed. The same entity number serves as the vehicle in the seat test, as the locked target
// in the guided-view test and as the missile in the camera test. TearDown takes the entity, the
// vehicle definition and the weapons out of the shared tables again.
constexpr int kVehicleEnt = 100;

class CgWeaponQueriesTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        // Read before the loop registers anything, this count is both the index of the first test
        // weapon and the mark TearDown cuts the table back to.
        m_first = BG_GetNumWeapons();
        for (int i = 0; i < 3; ++i) {
            m_variants[i].szInternalName = kNames[i];
            m_variants[i].weapDef = &m_defs[i];
            ASSERT_EQ(m_first + i, BG_RegisterWeaponVariantDef(&m_variants[i]));
        }
        m_defs[1].guidedMissileType = 6; // TV-guided
        m_defs[2].guidedMissileType = 2; // Hellfire
        // 0x100 sets a bit above the low 8: seat 0 stores 0x10B, which is 267, and must still be
        // read as weapon 11.
        for (int seat = 0; seat < VEH_GUNNERS; ++seat)
            m_vehicleDef.gunnerWeaponIndex[seat] = static_cast<int16_t>(0x100 + 11 + seat);
        m_vehicleDef.driverControlledGunPos = -1;
        // The seat cases change m_vehicleDef after this call and expect the queries to see it, so
        // the member has to stay alive and in place until TearDown clears the definitions.
        m_vehicleIndex = BG_AddVehicleDef(&m_vehicleDef);
        centity_t *vehicle = CG_GetEntity(0, kVehicleEnt);
        *vehicle = centity_t{};
        // Without this flag the entity does not count as part of the snapshot; the missile test
        // clears it to show that.
        vehicle->flags = CENT_FLAG_NEXT_VALID;
        vehicle->nextState.number = kVehicleEnt;
        vehicle->nextState.eType = ET_VEHICLE;
        vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(m_vehicleIndex);
        Ps() = player_state_t{};
        // 1023 means no locked entity here. The zero left by the reset above would name entity 0
        // instead.
        Ps().viewlocked_entNum = 1023;
        Ps().weapon = BG_MakeWeapon(m_first);
    }
    void TearDown() override
    {
        *CG_GetEntity(0, kVehicleEnt) = centity_t{};
        BG_ClearVehicleDefs();
        // The table holds pointers into this fixture object, so the slots are emptied before it is
        // destroyed, and before the last index is set back, while the count still covers them.
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        HudTest::TearDown();
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }

    static constexpr const char *kNames[3] = {"cgw_hand_mp", "cgw_tv_mp", "cgw_hellfire_mp"};
    int m_first = 0;
    int m_vehicleIndex = 0;
    WeaponVariantDef m_variants[3]{};
    WeaponDef m_defs[3]{};
    VehicleDef m_vehicleDef{};
};

TEST_F(CgWeaponQueriesTest, VehicleSeatsGiveTheirWeaponsAndOtherSeatsTheHand)
{
    // The seat weapon needs this dvar as well as a valid seat; the end of the test switches it off
    // with seat 1 occupied and gets weapon 0.
    SetBoolDvar("player_disableWeaponsOnVehicle", true);
    Ps().eFlags = 0x4000;
    Ps().viewlocked_entNum = kVehicleEnt;
    struct Case {
        int seat;
        uint32_t vehicleWeapon;
        int driverGun;
        int seatWeapon;
        const char *why;
    };
    // The vehicle's own weapon comes before the driver's gun: with weapon 7 and gun 1 the driver
    // gets 7, and only with weapon 0 does gun 1 lead to gunnerWeaponIndex[1], which is 0x10C and
    // so weapon 12.
    const Case cases[] = {
        {1, 0, -1, 11, "gunner 1, low 8 bits of the seat's index"},
        {4, 0, -1, 14, "gunner 4"},
        {0, 7, 1, 7, "the driver with the vehicle's own weapon"},
        {0, 0, 1, 12, "the driver takes the gun of seat driverControlledGunPos + 1"},
        {0, 0, -1, 0, "a driver without a gun"},
        {0, 0, 9, 0, "a driver gun outside the gunner seats"},
        {5, 0, -1, 0, "no fifth gunner"},
    };
    for (const Case &c : cases) {
        Ps().vehiclePos = c.seat;
        CG_GetEntity(0, kVehicleEnt)->nextState.weapon = Weapon{c.vehicleWeapon};
        m_vehicleDef.driverControlledGunPos = c.driverGun;
        EXPECT_EQ(c.seatWeapon, BG_GetWeaponIndex(CG_GetVehicleSeatWeapon(&Ps(), 0))) << c.why;
        const int view = BG_GetWeaponIndex(CG_GetPlayerViewWeapon(&Ps(), 0));
        // A seat weapon of 0 means none, and the expected view is then the hand weapon from SetUp.
        EXPECT_EQ(c.seatWeapon ? c.seatWeapon : m_first, view) << c.why << ": the view falls back to the hand";
    }
    // Seat 1 gave weapon 11 above, so a 0 here can only come from the entity number.
    Ps().vehiclePos = 1;
    Ps().viewlocked_entNum = 4000;
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetVehicleSeatWeapon(&Ps(), 0))) << "a locked entity outside the snapshot's";
    SetBoolDvar("player_disableWeaponsOnVehicle", false);
    Ps().viewlocked_entNum = kVehicleEnt;
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetVehicleSeatWeapon(&Ps(), 0))) << "weapons allowed in the vehicle";
}

TEST_F(CgWeaponQueriesTest, ATvGuidedWeaponTakesTheViewWhenAimedFarEnough)
{
    Ps().weapon = BG_MakeWeapon(m_first + 1);
    struct Case {
        float frac;
        int locked;
        bool view;
    };
    // With nothing locked the view opens between 0.94 and 0.95, with 0.95 included; a locked
    // entity lowers the limit to 0.5, so the same 0.5 gives both answers.
    const Case cases[] = {{0.5f, 1023, false}, {0.94f, 1023, false}, {0.95f, 1023, true},
                          {0.49f, kVehicleEnt, false}, {0.5f, kVehicleEnt, true}};
    for (const Case &c : cases) {
        Ps().fWeaponPosFrac = c.frac;
        Ps().viewlocked_entNum = static_cast<int16_t>(c.locked);
        EXPECT_EQ(c.view, CG_IsGuidedMissileView(&Ps())) << c.frac << " locked " << c.locked;
    }
    // The plain weapon is fully aimed, so it is refused for its missile type and not for its aim.
    Ps().weapon = BG_MakeWeapon(m_first);
    Ps().fWeaponPosFrac = 1.0f;
    Ps().viewlocked_entNum = 1023;
    EXPECT_FALSE(CG_IsGuidedMissileView(&Ps())) << "a plain weapon";
    // Weapon and aim stay as they were, which shows that the flag is enough by itself.
    Ps().eFlags2 = 0x40000;
    EXPECT_TRUE(CG_IsGuidedMissileView(&Ps())) << "the server's guided-missile flag";
    Ps().weapon = Weapon{250};
    // The flag has to go first, or it would answer true whatever the weapon index is.
    Ps().eFlags2 = 0;
    EXPECT_FALSE(CG_IsGuidedMissileView(&Ps())) << "an index no weapon holds";
}

TEST_F(CgWeaponQueriesTest, TheMissileCameraFollowsOnlyASteeredHellfire)
{
    centity_t *missile = CG_GetEntity(0, kVehicleEnt);
    // SetUp made this entity a vehicle marked as valid; only its type changes, so the valid flag
    // still holds until it is cleared below.
    missile->nextState.eType = ET_MISSILE;
    Ps().viewlocked_entNum = kVehicleEnt;
    missile->nextState.weapon = BG_MakeWeapon(m_first + 2);
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetMissileCameraWeapon(0))) << "not remote controlled";
    // This bit is the only difference from the query before, which found no camera weapon for the
    // same missile.
    Ps().eFlags2 = 0x10000000;
    EXPECT_EQ(m_first + 2, BG_GetWeaponIndex(CG_GetMissileCameraWeapon(0)));
    EXPECT_TRUE(CG_IsRemoteViewActive(0));
    missile->nextState.weapon = BG_MakeWeapon(m_first + 1);
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetMissileCameraWeapon(0))) << "a TV-guided missile is no Hellfire";
    missile->flags = 0;
    // The Hellfire is put back, so that the cleared entity flag is the only reason left for
    // getting weapon 0.
    missile->nextState.weapon = BG_MakeWeapon(m_first + 2);
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetMissileCameraWeapon(0))) << "a missile not in the snapshot";
    // The eFlags2 bit is still set, so the next check shows that the bit without a locked entity
    // gives no remote view.
    Ps().viewlocked_entNum = 1023;
    EXPECT_FALSE(CG_IsRemoteViewActive(0));
    Ps().linkFlags = 4;
    EXPECT_TRUE(CG_IsRemoteViewActive(0)) << "a weapon-view-only link";
}

TEST_F(CgWeaponQueriesTest, ANameFindsOnlyRegisteredWeapons)
{
    // Taken before the lookups, because a lookup that loaded an unknown name would raise the count
    // and still might return 0.
    const int count = BG_GetNumWeapons();
    EXPECT_EQ(m_first + 1, BG_GetWeaponIndex(CG_GetWeaponForName("cgw_tv_mp")));
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetWeaponForName("cgw_never_mp")));
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetWeaponForName("cgw_never_mp+reflex")));
    EXPECT_EQ(0, BG_GetWeaponIndex(CG_GetWeaponForName("")));
    EXPECT_EQ(count, BG_GetNumWeapons()) << "nothing was registered";
}

} // namespace
