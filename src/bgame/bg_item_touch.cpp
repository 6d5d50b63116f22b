/*
 * Answers small rules about items, ammunition room, shield hits and position ranges from the
 * player and entity state it is given, without changing either. A grab test passes the item's
 * weapon through the off-hand, throwback, ammunition and scavenger rules, then does the same for
 * its alternate weapon. Shield hits are cut into segments over one pair of range dvars and turned
 * back into positions over another pair, so a position does not come back in the units it went in.
 */
#include "bgame/bg_item_touch.h"

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_state.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "game/g_items.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"
#include "xanim/xanim.h"

namespace {

enum : int {
    OFFHAND_CLASS_FRAG_GRENADE = 1,
    OFFHAND_CLASS_SMOKE_GRENADE = 2,
    OFFHAND_CLASS_FLASH_GRENADE = 3,
    PERK_SCAVENGER = 53,
    PM_LASTSTAND = 7,
    PM_REVIVEE = 8,
};

enum : uint64_t {
    WEAPFLAG_NO_PICKUP = 0x80,
};

bool ThrowbackEnabled()
{
    // Shared code runs on the server thread and the main thread: each keeps its own lookup.
    thread_local DvarLookup s_lookup{"throwback_enabled"};
    const dvar_t *dvar = Dvar_FindCached(&s_lookup);
    // A dvar that is not found counts as disabled.
    return dvar && Dvar_GetBool(dvar);
}

// One shield axis: the segment of the coordinate, clamped inside the range. An empty or reversed
// range has no segments to pick from and gives 0.
int ShieldSegment(float value, const dvar_t *rangeDvar, int count)
{
    float range[2];
    Dvar_GetVec2(rangeDvar, range);
    const float step = (range[1] - range[0]) / static_cast<float>(count);
    // The negated test also catches a NaN step; the division below needs a positive one.
    if (!(step > 0.0f))
        return 0;
    const float low = range[0];
    // The upper stop lies half a segment inside the range, so a value at or past the edge still
    // falls in the last segment. For -8..8 with 16 segments the step is 1 and the stop 7.5, and
    // 15.5 cuts to 15.
    const float high = range[1] - step * 0.5f;
    const float clamped = value < low ? low : (value > high ? high : value);
    const int segment = static_cast<int>((clamped - low) / step);
    return segment < 0 ? 0 : (segment > count - 1 ? count - 1 : segment);
}

float SegmentCentre(int segment, const dvar_t *rangeDvar, int count)
{
    float range[2];
    Dvar_GetVec2(rangeDvar, range);
    const float step = (range[1] - range[0]) / static_cast<float>(count);
    // For -8..8 with 16 segments, segment 15 gives -8 + 0.5 + 15 = 7.5.
    return range[0] + step * 0.5f + static_cast<float>(segment) * step;
}

// The whole part of the value within those of ref - 2^(bits-1) and ref + 2^(bits-1), each cut
// toward zero; positions of the world are far inside the int range.
bool WithinBits(float value, float ref, int bits)
{
    // With 16 bits the bound is 32768; a ref of 100.5 then admits whole parts from -32667 to
    // 32868, both included.
    const float bound = static_cast<float>(1 << (bits - 1));
    const int v = static_cast<int>(value);
    return v >= static_cast<int>(ref - bound) && v <= static_cast<int>(ref + bound);
}

bool IsWithinDeltaRangeBits(const vec3_t pos, const vec3_t ref, int horizontalBits, int verticalBits)
{
    return WithinBits(pos[0], ref[0], horizontalBits) && WithinBits(pos[1], ref[1], horizontalBits) &&
           WithinBits(pos[2], ref[2], verticalBits);
}

} // namespace

bool BG_PlayerHasScavengerPerk(const player_state_t *ps)
{
    return BG_HasPerk(ps->perks, PERK_SCAVENGER) || BG_WeaponHasPerk(BG_GetViewmodelWeapon(ps), PERK_SCAVENGER);
}

bool BG_CanTakeOffhandClass(const WeaponDef *weapDef, const player_state_t *ps)
{
    if ((ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_REVIVEE) && weapDef->weaponClass != WEAPCLASS_GRENADE)
        return false;
    // An offhandSecondary of 1 admits flash and refuses smoke, 0 does the reverse, and another
    // value refuses both.
    if (weapDef->offhandClass == OFFHAND_CLASS_FLASH_GRENADE && ps->offhandSecondary != 1)
        return false;
    if (weapDef->offhandClass == OFFHAND_CLASS_SMOKE_GRENADE && ps->offhandSecondary != 0)
        return false;
    return true;
}

bool BG_PlayerHasRoomForAmmo(const player_state_t *ps, Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // A weapon without an ammunition name has nothing to fill up and counts as having room.
    if (!variant->ammoName || !*variant->ammoName)
        return true;
    const Weapon owner = BG_GetAmmoOwnerWeapon(weapon);
    for (int i = 0; i < MAX_HELD_WEAPONS; ++i) {
        const Weapon held = ps->heldWeapons[i].weapon;
        if (!BG_GetWeaponIndex(held))
            continue;
        // Room is asked of the held weapon that shares the ammunition owner, not of the offered
        // one, so a player who holds no such weapon gets false.
        if (BG_GetAmmoOwnerWeapon(held).weaponData == owner.weaponData && BG_GetAmmoRoomLeft(ps, held) > 0)
            return true;
    }
    return false;
}

bool BG_CanPickUpWeapon(const player_state_t *ps, const entity_state_t *item, int touched, Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!BG_CanTakeOffhandClass(def, ps))
        return false;
    // A live throwback missile is accepted before the ammunition and ownership rules, but only
    // after the off-hand class has passed.
    if (item->eType == ET_MISSILE && def->throwBack && ThrowbackEnabled())
        return true;
    // A look needs only that the weapon is not held yet; the rules about room below are for a
    // touch.
    if (!touched)
        return !BG_PlayerHasWeapon(ps, weapon);
    const bool room = BG_PlayerHasRoomForAmmo(ps, weapon);
    if (def->offhandClass == OFFHAND_CLASS_FRAG_GRENADE && room)
        return true;
    if ((BG_PlayerHasWeapon(ps, weapon) || BG_PlayerHasAmmoWeapon(ps, weapon)) && room)
        return true;
    // The last chance for a touch that found no room or no matching weapon.
    return (item->lerp.eFlags2 & EF2_SCAVENGER_ITEM) && BG_PlayerHasScavengerPerk(ps);
}

bool BG_CanItemBeGrabbed(const entity_state_t *item, const player_state_t *ps, int touched)
{
    ASSERT(item);
    ASSERT(ps);
    if ((ps->weapFlags & WEAPFLAG_NO_PICKUP) || item->clientNum == ps->clientNum)
        return false;
    // Has to come before BG_CanPickUpWeapon, which reads the weapon's definition.
    if (!BG_IsKnownWeaponOrNone(item->weapon))
        return false;
    if (BG_CanPickUpWeapon(ps, item, touched, item->weapon))
        return true;
    // One acceptable weapon of the two is enough to grab the item.
    const Weapon alt = BG_GetAltWeapon(item->weapon);
    return BG_GetWeaponIndex(alt) && BG_CanPickUpWeapon(ps, item, touched, alt);
}

bool BG_PlayerTouchesItem(const player_state_t *ps, const entity_state_t *item, int atTime)
{
    vec3_t origin;
    BG_EvaluateTrajectoryFast(&item->lerp.pos, atTime, origin);
    const float dx = ps->origin[0] - origin[0];
    const float dy = ps->origin[1] - origin[1];
    const float dz = ps->origin[2] - origin[2];
    // The differences are player minus item: the player's origin may be up to 88 below the item
    // but only 18 above it.
    return dx >= -36.0f && dx <= 36.0f && dy >= -36.0f && dy <= 36.0f && dz >= -88.0f && dz <= 18.0f;
}

bool BG_CanTakeItemAmmo(const entity_state_t *item, const player_state_t *ps)
{
    if (!BG_GetWeaponIndex(ps->weapon) || !BG_PlayerHasRoomForAmmo(ps, item->weapon))
        return false;
    // Unlike a grab, taking ammunition needs room for both weapons when the item has an alternate
    // one.
    const Weapon alt = BG_GetAltWeapon(item->weapon);
    return !BG_GetWeaponIndex(alt) || BG_PlayerHasRoomForAmmo(ps, alt);
}

uint8_t BG_EncodeShieldHit(const vec3_t localHitPos, bool sideFlag)
{
    const int segY = ShieldSegment(localHitPos[1], bg_shieldHitEncodeWidthWorld, SHIELD_SEGCOUNT_Y);
    const int segZ = ShieldSegment(localHitPos[2], bg_shieldHitEncodeHeightWorld, SHIELD_SEGCOUNT_Z);
    // Width segment 5, height segment 3 and the side set give (5 * 8 + 3) * 2 + 1 = 87, or 0x57,
    // which splits back into 5, 3 and true. The largest code is (15 * 8 + 7) * 2 + 1 = 255, so it
    // fits the byte.
    return static_cast<uint8_t>((segY * SHIELD_SEGCOUNT_Z + segZ) * 2 + (sideFlag ? 1 : 0));
}

void BG_SplitShieldHit(unsigned int code, int *outWidthSegment, int *outHeightSegment, bool *outSideFlag)
{
    *outWidthSegment = static_cast<int>((code & 0xF0) >> 4);
    *outHeightSegment = static_cast<int>((code & 0x0E) >> 1);
    *outSideFlag = (code & 1) != 0;
}

void BG_DecodeShieldHit(unsigned int code, vec3_t outPos, bool *outSideFlag)
{
    ASSERT(code < 256);
    int segY = 0;
    int segZ = 0;
    BG_SplitShieldHit(code, &segY, &segZ, outSideFlag);
    // The hit's x is not encoded; only its side comes back, as a sign.
    outPos[0] = *outSideFlag ? 1.0f : -1.0f;
    outPos[1] = SegmentCentre(segY, bg_shieldHitEncodeWidthVM, SHIELD_SEGCOUNT_Y);
    outPos[2] = SegmentCentre(segZ, bg_shieldHitEncodeHeightVM, SHIELD_SEGCOUNT_Z);
}

bool BG_IsWithinDeltaRange(const vec3_t pos, const vec3_t ref)
{
    return IsWithinDeltaRangeBits(pos, ref, 16, 17);
}

bool BG_IsWithinDeltaRange1(float value, float ref)
{
    // Uses the 17 bits of the vertical axis, so the reach is 65536 either way.
    return WithinBits(value, ref, 17);
}

void BG_SetXAnimByName(XAnim_s *anims, unsigned int index, const char *name)
{
    // The load by name runs only with fast files off, and before XAnimCreate, which refers to the
    // animation by that name.
    if (!Dvar_GetBool(useFastFile))
        XAnimFindOrLoadParts(name, Hunk_AllocXAnimPrecache);
    XAnimCreate(anims, index, name);
}

void BG_AssertServerOrMainThread()
{
    if (Sys_IsServerThread())
        return;
    ASSERT(Sys_IsServerThread() || Sys_IsMainThread());
}

const char *BG_FormatClientName(const clientinfo_t *ci, int mode)
{
    return Com_FormatPlayerNameWithClan(ci->name, ci->clanAbbrev, mode);
}

int BG_GetGameWeaponIndexForName(const char *name)
{
    return G_GetWeaponIndexForName(name);
}
