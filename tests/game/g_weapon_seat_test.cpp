// The weapon of a player in a vehicle seat (gunner guns, the driver's main or gunner gun), the seat
// gun's heat mirrored into its gunner's held record and worked by the overheat methods, and a
// bot's wanted weapon on a selection.
#include "game/g_bot_test_support.h"

#include <gtest/gtest.h>

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "game/g_combat.h"
#include "game/g_items.h"
#include "game/g_scr_player_ammo.h"
#include "game/g_weapon.h"
#include "qcommon/dvar.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

namespace {

constexpr int kVehicleEnt = 200;

class WeaponSeatTest : public BotGameTest {
protected:
    void SetUp() override
    {
        BotGameTest::SetUp();
        m_savedDisable = Dvar_GetBool(player_disableWeaponsOnVehicle);
        Dvar_SetBool(player_disableWeaponsOnVehicle, true);
        m_hand = BG_MakeWeapon(m_weapons->Register("seat_hand_mp", {{"weaponType", "bullet"}}));
        m_hotGun = BG_MakeWeapon(m_weapons->Register(
            "seat_hot_gun_mp", {{"weaponType", "bullet"}, {"overheatWeapon", "1"}, {"overheatRate", "10"}}));
        m_plainGun = BG_MakeWeapon(m_weapons->Register("seat_plain_gun_mp", {{"weaponType", "bullet"}}));
        m_mainGun = BG_MakeWeapon(m_weapons->Register("seat_main_gun_mp", {{"weaponType", "bullet"}}));
        m_def.name = "seat_test_vehicle";
        m_def.isDrivable = 1;
        m_def.numberOfGunners = 2;
        m_def.driverControlledGunPos = -1;
        m_def.gunnerWeaponIndex[0] = static_cast<int16_t>(BG_GetWeaponIndex(m_hotGun));
        m_def.gunnerWeaponIndex[1] = static_cast<int16_t>(BG_GetWeaponIndex(m_plainGun));
        bg_vehicleDefs[0] = &m_def;
        bg_numVehicleDefs = 1;
        m_savedRecord = g_vehicles[0];
        g_vehicles[0].defIndex = 0;
        g_vehicles[0].entNum = kVehicleEnt;
        game_entity_t *veh = Vehicle();
        veh->r.inuse = 1;
        veh->s.number = kVehicleEnt;
        veh->vehicle = &g_vehicles[0];
        player_state_t &ps = g_clients[1].ps;
        ASSERT_TRUE(G_GivePlayerWeapon(&ps, m_hand, 0, 0));
        ASSERT_TRUE(G_GivePlayerWeapon(&ps, m_hotGun, 0, 0));
        ps.weapon = m_hand;
        ps.eFlags |= EF_VEHICLE;
        ps.viewlocked_entNum = kVehicleEnt;
    }
    void TearDown() override
    {
        game_entity_t *veh = Vehicle();
        veh->vehicle = nullptr;
        veh->r.inuse = 0;
        veh->s.weapon = Weapon{};
        g_vehicles[0] = m_savedRecord;
        BG_ClearVehicleDefs();
        Dvar_SetBool(player_disableWeaponsOnVehicle, m_savedDisable);
        BotGameTest::TearDown();
    }
    static game_entity_t *Vehicle() { return &g_entities[kVehicleEnt]; }
    static player_state_t &Ps() { return g_clients[1].ps; }

    VehicleDef m_def = {};
    scr_vehicle_t m_savedRecord = {};
    bool m_savedDisable = false;
    Weapon m_hand{}, m_hotGun{}, m_plainGun{}, m_mainGun{};
};

TEST_F(WeaponSeatTest, ASeatWithWeaponsPutAwayUsesItsGunAndOtherSeatsTheWeaponInView)
{
    struct Case {
        const char *what;
        int seat;
        bool vehicleHasWeapon;
        int driverGun;
        bool disabled;
        Weapon want;
        vehicle_turret_t *wantTurret;
    };
    scr_vehicle_t &rec = g_vehicles[0];
    const Case cases[] = {
        {"first gunner", 1, true, -1, true, m_hotGun, &rec.gunners[0]},
        {"second gunner", 2, false, -1, true, m_plainGun, &rec.gunners[1]},
        {"driver of an armed vehicle", 0, true, 1, true, m_mainGun, &rec.turret},
        {"driver working a gunner gun", 0, false, 0, true, m_hotGun, &rec.gunners[0]},
        {"driver of an unarmed vehicle", 0, false, -1, true, m_hand, &rec.turret},
        {"passenger", 5, true, -1, true, m_hand, nullptr},
        {"weapons allowed on vehicles", 1, true, -1, false, m_hand, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Ps().vehiclePos = c.seat;
        Vehicle()->s.weapon = c.vehicleHasWeapon ? m_mainGun : Weapon{};
        m_def.driverControlledGunPos = c.driverGun;
        Dvar_SetBool(player_disableWeaponsOnVehicle, c.disabled);
        EXPECT_EQ(c.want.weaponData, G_GetPlayerWeapon(&Ps()).weaponData);
        EXPECT_EQ(c.wantTurret, G_GetVehicleSeatTurret(&Ps()));
    }
}

// A hit that names no weapon takes its inflictor's: a gunner's is the weapon in his hands, not the
// seat's gun (the vehicle's own hits name that); a turret user's the turret's.
TEST_F(WeaponSeatTest, AnInflictingGunnersWeaponIsTheOneInHisHands)
{
    Ps().vehiclePos = 1;
    ASSERT_EQ(m_hotGun.weaponData, G_GetPlayerWeapon(&Ps()).weaponData) << "he fires the seat's gun";
    EXPECT_EQ(m_hand.weaponData, G_GetWeaponForEntity(&g_entities[1]).weaponData);
    Ps().eFlags = (Ps().eFlags & ~EF_VEHICLE) | EF_TURRET;
    Vehicle()->s.weapon = m_mainGun;
    EXPECT_EQ(m_mainGun.weaponData, G_GetWeaponForEntity(&g_entities[1]).weaponData);
    EXPECT_EQ(m_mainGun.weaponData, G_GetWeaponForEntity(Vehicle()).weaponData);
    Ps().eFlags &= ~EF_TURRET;
}

// The vehicle keeps the seat gun's heat; an overheat gun's gunner shows it in the held record.
TEST_F(WeaponSeatTest, TheGunnerMirrorsTheSeatGunsHeatOnlyForAnOverheatGun)
{
    player_state_t &ps = Ps();
    g_vehicles[0].gunners[0].heat = 70.0f;
    g_vehicles[0].gunners[0].overheated = 1;
    ps.vehiclePos = 1;
    level.previousTime = level.time;
    G_UpdateWeaponHeat(&g_entities[1]);
    const PlayerHeldWeapon *hot = BG_GetHeldWeapon(&ps, m_hotGun);
    ASSERT_NE(nullptr, hot);
    EXPECT_EQ(70.0f, hot->heat);
    EXPECT_EQ(1, hot->overheated);
    // A plain gun's seat leaves the held records alone.
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, m_plainGun, 0, 0));
    g_vehicles[0].gunners[1].heat = 40.0f;
    g_vehicles[0].gunners[1].overheated = 1;
    ps.vehiclePos = 2;
    G_UpdateWeaponHeat(&g_entities[1]);
    EXPECT_EQ(0.0f, BG_GetHeldWeapon(&ps, m_plainGun)->heat);
    EXPECT_EQ(0, BG_GetHeldWeapon(&ps, m_plainGun)->overheated);
}

// A seated player's overheat methods read and set the seat gun's heat in the vehicle.
TEST_F(WeaponSeatTest, TheOverheatMethodsOfASeatedPlayerWorkTheSeatGun)
{
    constexpr scr_entref_t kHuman = {1, 0, 0};
    scr_vehicle_t &rec = g_vehicles[0];
    rec.gunners[0].heat = 42.0f;
    rec.gunners[0].overheated = 1;
    Ps().vehiclePos = 1;
    EXPECT_EQ(42.0f, Call({Int(1)}, [&] { PlayerCmd_IsWeaponOverheating(kHuman); }).value.u.floatValue);
    const Returned flag = Call({}, [&] { PlayerCmd_IsWeaponOverheating(kHuman); });
    EXPECT_EQ(VAR_INTEGER, flag.value.type);
    EXPECT_EQ(1, flag.value.u.intValue);
    EXPECT_EQ("", Call({Int(0), Float(7.5f)}, [&] { PlayerCmd_SetWeaponOverheating(kHuman); }).error);
    EXPECT_EQ(7.5f, rec.gunners[0].heat);
    EXPECT_EQ(1, rec.gunners[0].overheated) << "the flag is the gun's own";
    // The driver of an armed vehicle works its main gun; a passenger's seat has none.
    Ps().vehiclePos = 0;
    Vehicle()->s.weapon = m_mainGun;
    rec.turret.heat = 12.0f;
    EXPECT_EQ(12.0f, Call({Int(1)}, [&] { PlayerCmd_IsWeaponOverheating(kHuman); }).value.u.floatValue);
    Ps().vehiclePos = 5;
    EXPECT_EQ(0, Call({Int(1)}, [&] { PlayerCmd_IsWeaponOverheating(kHuman); }).value.u.intValue);
    EXPECT_EQ("", Call({Int(1), Float(99.0f)}, [&] { PlayerCmd_SetWeaponOverheating(kHuman); }).error);
    EXPECT_EQ(12.0f, rec.turret.heat);
}

// Every selection of a bot's weapon becomes the weapon its think switches to; a human has none.
TEST_F(WeaponSeatTest, SelectingABotsWeaponMakesItTheWantedWeapon)
{
    Bot()->wantedWeapon = Weapon{};
    Bot_GetRecord(1)->wantedWeapon = Weapon{};
    G_SelectWeapon(0, m_plainGun);
    EXPECT_EQ(m_plainGun.weaponData, Bot()->wantedWeapon.weaponData);
    G_SelectWeapon(1, m_hotGun);
    EXPECT_EQ(0u, Bot_GetRecord(1)->wantedWeapon.weaponData);
}

} // namespace
