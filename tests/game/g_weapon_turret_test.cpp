// The break-down event of a mounted weapon takes its user off the turret, but not a downed one.
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "game/g_client_think.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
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
    EXPECT_EQ(ENTITY_NUM_NONE, ps->viewlocked_entNum);
    EXPECT_EQ(0, BG_GetWeaponIndex(G_GetPlayerWeapon(ps))) << "off it, the empty hand";
    G_FreeEntity(turret);
}

} // namespace
