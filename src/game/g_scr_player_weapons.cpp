/*
 * Lets script change and query the weapons a player holds, mostly by finding the held entry or
 * weapon state inside the player state and editing it in place. Weapon names pass through
 * Scr_RegisteredWeapon before the held entry is looked up, and a weapon the player lacks raises a
 * script error. The two placement queries run a test without placing anything and share
 * G_PushPlacementArray for their answer, while deploying a shield creates a real item.
 */
#include "game/g_scr_player_weapons.h"

#include <cstring>

#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_riotshield.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_items.h"
#include "game/g_spawn.h"
#include "game/g_weapon.h"
#include "riotshield/bg_riotshield.h"
#include "turret/turret_placement.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    // Highest index used on gunModel; the error text in PlayerCmd_SetHeldWeaponModel spells out
    // the same range and has to change with it.
    MAX_MODEL_VARIANT = 15,
};

player_state_t *PlayerState(scr_entref_t entref)
{
    return &GScr_GetPlayerEntityForMethod(entref)->client->ps;
}

// The turret flags of the turret the player carries: a carried turret owned by the player; 0, a
// plain sentry, when it carries none.
int CarriedTurretFlags(const game_entity_t *player)
{
    // Scans the entity slots and stops at the first match. inuse is tested first, so a freed
    // slot's old contents are not taken for a turret.
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && ent->s.eType == ET_TURRET && ent->s.otherEntityNum == player->s.number &&
            (ent->s.lerp.u.turret.flags & TURRET_FLAG_CARRIED))
            return ent->s.lerp.u.turret.flags;
    }
    return 0;
}

} // namespace

void G_PushPlacementArray(bool placed, const vec3_t origin, const vec3_t angles, bool withPlace)
{
    // Each value is pushed first and then stored under its key, so the pairs must stay in this
    // order. Without withPlace the two vectors are not read and their keys are absent, so script
    // has to check "result" first.
    Scr_MakeArray(kInst);
    Scr_AddBool(kInst, placed);
    Scr_AddArrayStringIndexed(kInst, scr_const.result);
    if (!withPlace)
        return;
    Scr_AddVector(kInst, origin);
    Scr_AddArrayStringIndexed(kInst, scr_const.origin);
    Scr_AddVector(kInst, angles);
    Scr_AddArrayStringIndexed(kInst, scr_const.angles);
}

Weapon Scr_RegisteredWeapon(const char *name)
{
    return BG_GetWeaponForName(name, G_GetWeaponIndexForName);
}

void Scr_ReportWeaponNameError(bool valid, const char *weaponName)
{
    if (valid)
        return;
    if (!I_stricmp(weaponName, "none"))
        Scr_ParamErrorf(kInst, 0, "Weapon name \"%s\" is not valid.\n", weaponName);
    else
        Scr_ParamErrorf(kInst, 0,
                        "Unknown weapon name \"%s\": script may need to call PreCacheItem(\"%s\") during level init.\n",
                        weaponName, weaponName);
}

void PlayerCmd_SetBlockWeaponPickup(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    const char *name = Scr_GetString(kInst, 0);
    const int blocked = Scr_GetInt(kInst, 1);
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, Scr_RegisteredWeapon(name));
    if (!held) {
        Scr_Errorf(kInst, "Cannot set blocked weapon pickup, player does not have %s", name);
        return;
    }
    // The block sits in the held entry, not in the weapon's definition, so it concerns this
    // player's copy alone. Any nonzero argument blocks.
    held->pickupBlocked = blocked != 0;
}

void PlayerCmd_SetHeldWeaponModel(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    int variant = Scr_GetInt(kInst, 0);
    if (variant < 0 || variant > MAX_MODEL_VARIANT) {
        Scr_Errorf(kInst, "SetHeldWeaponModel called with an invalid model variant: %i, valid is 0-15", variant);
        return;
    }
    // A variant without its own view model shows the first one.
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    // Definition, table and entry are tested in that order, each guarding the next read. Variant 7
    // with no model at index 7 is stored as 0.
    if (!def || !def->gunModel || !def->gunModel[variant])
        variant = 0;
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, ps->weapon))
        held->modelVariant = static_cast<uint8_t>(variant);
}

void PlayerCmd_UpdateWeaponOptions(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    const char *name = Scr_GetString(kInst, 0);
    const uint32_t options = static_cast<uint32_t>(Scr_GetInt(kInst, 1));
    const Weapon weapon = Scr_RegisteredWeapon(name);
    // Two different failures are told apart: index 0 means the name is no known weapon, while a
    // missing held entry below means the weapon is known but not carried.
    Scr_ReportWeaponNameError(BG_GetWeaponIndex(weapon) != 0, name);
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    if (!held) {
        Scr_Errorf(kInst, "updateWeaponOptions called on a weapon the player doesn't have: %s", name);
        return;
    }
    G_UpdateWeaponOptions(ps, weapon, options);
}

void PlayerCmd_IsUsingOffhand(scr_entref_t entref)
{
    const player_state_t *ps = PlayerState(entref);
    // A pending off-hand already counts as in use, so either flag alone gives true.
    Scr_AddBool(kInst, (ps->weapFlags & (PWF_USING_OFFHAND | PWF_OFFHAND_PENDING)) != 0);
}

void G_ForceOffhandHold(player_state_t *ps)
{
    BG_ForceOffhandThrow(ps);
}

void PlayerCmd_ForceGrenadeThrow(scr_entref_t entref)
{
    G_ForceOffhandHold(PlayerState(entref));
}

// A player without an off-hand weapon has none to put away: the off-hand states read it.
void PlayerCmd_ForceOffhandEnd(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    if (!BG_GetWeaponIndex(ps->offHandWeapon))
        return;
    // The flag and the state are set together, and the zeroed time and delay leave nothing to wait
    // out from the action that was cut short.
    ps->weapFlags |= PWF_USING_OFFHAND;
    ps->weaponstate = WEAPON_OFFHAND_FORCE_END;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
}

void PlayerCmd_CanPlayerPlaceTurret(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    entity_state_t turretState{};
    // A zeroed temporary state carries just the carried turret's flags into the test, so the
    // turret entity itself is not passed in.
    turretState.lerp.u.turret.flags = CarriedTurretFlags(player);
    vec3_t origin, angles;
    const bool placed = G_CanPlayerPlaceTurret(&player->client->ps, origin, angles, &turretState);
    G_PushPlacementArray(placed, origin, angles, true);
}

void PlayerCmd_CanPlaceRiotShield(scr_entref_t entref)
{
    const player_state_t *ps = PlayerState(entref);
    const bool deploy = !std::strcmp(Scr_GetString(kInst, 0), "deploy_riotshield");
    vec3_t origin, angles;
    const bool placed = BG_RiotShieldPlacementTest(ps, origin, angles, PMOVE_HANDLER_SERVER, deploy);
    // placed is passed twice: a failed test returns "result" alone, unlike the turret query, which
    // returns its origin and angles either way.
    G_PushPlacementArray(placed, origin, angles, placed);
}

void GScr_DeployRiotShield()
{
    game_entity_t *owner = GScr_GetEntity(0);
    if (!owner->client)
        Scr_ParamError(kInst, 0, "Owner entity is not a player");
    game_entity_t *item = G_DeployRiotShield(owner, GScr_GetEntity(1));
    // When no item comes back, nothing is added and script gets no return value.
    if (item)
        GScr_AddEntity(item);
}
