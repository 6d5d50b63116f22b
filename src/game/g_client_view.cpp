#include "game/g_client_view.h"

#include <cmath>

#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_dobj.h"
#include "qcommon/com_error.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    EF_TURRET_MASK = (1 << 8) | (1 << 9),
    LINK_WEAPON_VIEW = 1 << 2,
};

// The standing eye: the origin raised by the current view height.
void StandingViewOrigin(const player_state_t *ps, vec3_t out)
{
    Vec3Copy(ps->origin, out);
    out[2] += ps->viewHeightCurrent;
}

// The world position of "tag_player" on an entity; false when the entity lacks the tag.
bool TagPlayerOrigin(game_entity_t *ent, vec3_t out)
{
    const unsigned int tag = SL_FindString("tag_player");
    return tag && G_DObjGetWorldTagPos(ent, tag, out);
}

game_entity_t *InUseEntity(int number)
{
    ASSERT(number >= 0 && number < ENTITY_NUM_NONE);
    game_entity_t *ent = &level.gentities[number];
    ASSERT(ent->r.inuse);
    return ent;
}

} // namespace

void G_GetPlayerViewOrigin(const player_state_t *ps, vec3_t out, bool ignoreLinkTag)
{
    ASSERT(ps);
    if ((ps->linkFlags & LINK_WEAPON_VIEW) && !ignoreLinkTag) {
        game_entity_t *parent = InUseEntity(ps->viewlocked_entNum);
        if (!TagPlayerOrigin(parent, out)) {
            Com_Error(ERR_DROP, "\x15G_GetPlayerViewOrigin(): Couldn't find \"tag_player\" on player's view-link "
                                "parent.\n");
        }
        return;
    }
    if (ps->eFlags & EF_TURRET_MASK) {
        ASSERT(ps->viewlocked);
        game_entity_t *turret = InUseEntity(ps->viewlocked_entNum);
        if (!TagPlayerOrigin(turret, out)) {
            StandingViewOrigin(ps, out);
            Com_Error(ERR_DROP, "\x15G_GetPlayerViewOrigin: Couldn't find [tag_player] on %s\n", "turret");
        }
        return;
    }
    StandingViewOrigin(ps, out);
}

void G_GetPlayerEyeOrigin(const player_state_t *ps, vec3_t out)
{
    G_GetPlayerViewOrigin(ps, out, false);
}

void G_GetPlayerViewOriginIgnoringLink(const player_state_t *ps, vec3_t out)
{
    G_GetPlayerViewOrigin(ps, out, true);
}

void G_GetPlayerViewDirection(const game_entity_t *ent, vec3_t forward, vec3_t right, vec3_t up)
{
    ASSERT(ent->client);
    AnglesToVectors(ent->client->ps.viewangles, forward, right, up);
}

void G_GetPlayerGunDirection(const game_entity_t *ent, vec3_t forward, vec3_t right, vec3_t up)
{
    ASSERT(ent->client);
    const vec3_t angles = {ent->client->aimAngles[0], ent->client->aimAngles[1], ent->client->ps.viewangles[2]};
    AnglesToVectors(angles, forward, right, up);
}

bool G_IsBulletMeansOfDeath(int meansOfDeath)
{
    ASSERT(meansOfDeath >= 0 && meansOfDeath < MOD_NUM);
    return meansOfDeath == MOD_PISTOL_BULLET || meansOfDeath == MOD_RIFLE_BULLET || meansOfDeath == MOD_HEAD_SHOT;
}

void G_SetHeldWeaponDualMagFlag(player_state_t *ps, Weapon weapon, bool value)
{
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon))
        held->dualMagSide = value && BG_WeaponHasDualMag(weapon) ? 1 : 0;
}

void G_SetEverHadWeapon(player_state_t *ps, Weapon weapon, bool value)
{
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon))
        held->raisedBefore = value ? 1 : 0;
}

void G_SetEverHadWeaponAll(player_state_t *ps, bool value)
{
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon))
            held.raisedBefore = value ? 1 : 0;
    }
}

void BG_SetPerk(uint32_t *perks, int perkIndex)
{
    ASSERT(perkIndex >= 0 && perkIndex < PERK_COUNT);
    perks[perkIndex >> 5] |= 1u << (perkIndex & 31);
}

void BG_UnsetPerk(uint32_t *perks, int perkIndex)
{
    ASSERT(perkIndex >= 0 && perkIndex < PERK_COUNT);
    perks[perkIndex >> 5] &= ~(1u << (perkIndex & 31));
}

float Vec3DirectionAndDistance(const vec3_t a, const vec3_t b, vec3_t out)
{
    Vec3Sub(a, b, out);
    const float d = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    const float divisor = -d >= 0.0f ? 1.0f : d;
    Vec3Scale(out, 1.0f / divisor, out);
    return d;
}
