// The break-down event of a mounted weapon takes its user off the turret, but not a downed one;
// a player's firing turret is held at full heat and, for an overheating weapon, marked overheated.
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "game/g_client_think.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "turret/turret.h"
#include "turret/turret_support.h"
#include "turret/turret_use.h"

namespace {

using WeaponBreakDownTest = TurretGameTest;

TEST_F(WeaponBreakDownTest, TheBreakDownEventTakesTheUserOffUnlessInLastStand)
{
    const vec3_t origin = {-40.0f, -80.0f, 0.0f};
    game_entity_t *turret = Turret(kWeapon, origin);
    const vec3_t at = {origin[0] - 30.0f, origin[1], 0.0f};
    game_entity_t *player = Player(1, at);
    player_state_t *ps = &player->client->ps;
    Turret_Use(turret, player, player);
    ps->pm_type = PM_LASTSTAND;
    G_ReleaseTurretOnEvent(player);
    EXPECT_EQ(1, turret->active) << "a player in last stand stays";
    EXPECT_EQ(turret->s.weapon.weaponData, G_GetPlayerWeapon(ps).weaponData) << "the turret's weapon is in use";
    ps->pm_type = PM_NORMAL;
    const int sequence = ps->predictableEventSequence;
    ps->predictableEvents[sequence & 3] = EV_WEAPON_BREAKING_DOWN;
    ps->predictableEventSequence = sequence + 1;
    ClientEvents(player, sequence);
    EXPECT_EQ(0, turret->active);
    EXPECT_EQ(ENTITYNUM_NONE, ps->viewlocked_entNum);
    EXPECT_EQ(0, BG_GetWeaponIndex(G_GetPlayerWeapon(ps))) << "off it, the empty hand";
    G_FreeEntity(turret);
}

// A player's shots heat the turret without a cap; the weapon heat update caps it while it fires.
TEST_F(WeaponBreakDownTest, APlayersFiringTurretIsHeldAtFullHeatAndOverheatsOnlyAnOverheatWeapon)
{
    struct Case {
        const char *weapon, *overheatWeapon;
        bool firing;
        float wantHeat;
        int wantOverheating;
    };
    const Case cases[] = {
        {"test_hot_turret_mp", "1", true, 100.0f, 1},
        {"test_warm_turret_mp", "0", true, 100.0f, 0},
        {"test_idle_turret_mp", "1", false, 250.0f, 0},
    };
    const vec3_t origin = {-40.0f, -80.0f, 0.0f};
    const vec3_t at = {origin[0] - 30.0f, origin[1], 0.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.weapon);
        TurretWeapon(c.weapon, {{"overheatWeapon", c.overheatWeapon}, {"overheatRate", "5000"}, {"cooldownRate", "0"}});
        game_entity_t *turret = Turret(c.weapon, origin);
        game_entity_t *player = Player(1, at);
        Turret_Use(turret, player, player);
        level.previousTime = level.time - 50;
        Turret_Fire(player, turret);
        if (c.overheatWeapon[0] == '1')
            EXPECT_FLOAT_EQ(250.0f, turret->pTurretInfo->heat) << "the shot itself does not cap";
        else
            turret->pTurretInfo->heat = 250.0f; // only an overheat weapon's shots heat it
        if (c.firing)
            turret->s.lerp.eFlags |= EF_FIRING;
        else
            turret->s.lerp.eFlags &= ~EF_FIRING;
        G_UpdateWeaponHeat(player);
        EXPECT_FLOAT_EQ(c.wantHeat, turret->pTurretInfo->heat);
        EXPECT_EQ(c.wantOverheating, turret->pTurretInfo->overheating);
        Turret_StopUse(turret);
        G_FreeEntity(turret);
    }
}

} // namespace
