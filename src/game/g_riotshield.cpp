/*
 * Keeps a riot shield's models, flags and item in step with where the shield is: in the hand, on
 * the back or planted. Deploying drops the held shield as an undrawn item at the player and gives
 * the planted entity its weapon, render options and health. Refreshing detaches the old shield
 * model and attaches the one that fits the weapons the player holds now.
 */
#include "game/g_riotshield.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "game/g_dobj.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "riotshield/bg_riotshield.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr float kPlantedShieldItemHeight = 20.0f;

bool IsShieldWeapon(Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) && BG_GetWeaponType(weapon) == WEAPTYPE_RIOTSHIELD;
}

bool HoldsShield(const player_state_t *ps)
{
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (IsShieldWeapon(held.weapon))
            return true;
    }
    return false;
}

} // namespace

bool G_EntityIsDeployedRiotshield(const game_entity_t *ent)
{
    return BG_EntityStateIsDeployedRiotshield(&ent->s);
}

game_entity_t *G_DeployRiotShield(game_entity_t *owner, game_entity_t *shield)
{
    ASSERT(owner->client);
    player_state_t *ps = &owner->client->ps;
    const Weapon weapon = ps->weapon;
    if (!IsShieldWeapon(weapon))
        return nullptr;
    G_AddAmmoToPlayer(owner, weapon, 1, 1);
    game_entity_t *item = Drop_WeaponWithModelVariant(owner, weapon, scr_const.tag_weapon_right);
    // The planted shield is still untouched here, since its weapon and health are set only once
    // the item exists.
    if (!item)
        return nullptr;
    if (!Com_SessionMode_IsZombiesGame())
        item->s.clientMask[0] = ~(1u << owner->s.number);
    vec3_t origin;
    // Raised in a local copy, so the player does not move.
    Vec3Copy(ps->origin, origin);
    origin[2] += kPlantedShieldItemHeight;
    G_SetEntityOrigin(item, origin);
    G_SetEntityAngles(item, shield->r.currentAngles);
    item->s.lerp.eFlags |= EF_NODRAW;
    item->s.weapon = weapon;
    shield->s.weapon = weapon;
    shield->s.renderOptions = item->s.renderOptions;
    shield->takedamage = 1;
    shield->health = Dvar_GetInt(riotshield_deployed_health);
    shield->maxhealth = shield->health;
    return item;
}

unsigned int G_RefreshRiotShieldAttachment(game_entity_t *player)
{
    ASSERT(player->client);
    player_state_t *ps = &player->client->ps;
    const bool has = HoldsShield(ps);
    const bool inHand = IsShieldWeapon(ps->weapon);
    const char *carry = Dvar_GetString(riotshield_carry_model);
    const char *stowed = Dvar_GetString(riotshield_stowed_model);
    // The stowed model is tried only when no carried one was attached. Both names come from the
    // dvars, which must still name the attached model for it to be found.
    if (!G_EntDetach(player, carry, scr_const.tag_weapon_left))
        G_EntDetach(player, stowed, scr_const.tag_stowed_back);
    // Cleared before the early return, so a player who no longer holds a shield loses the flag as
    // well.
    ps->otherFlags &= ~OTHER_FLAG_RIOTSHIELD;
    if (!has)
        return 0;
    ps->otherFlags |= OTHER_FLAG_RIOTSHIELD;
    const unsigned int tag = inHand ? scr_const.tag_weapon_left : scr_const.tag_stowed_back;
    G_EntAttach(player, inHand ? carry : stowed, tag, false);
    return tag;
}
