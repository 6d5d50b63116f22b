/*
 * Turns entities into weapon items lying in the world and moves their weapons and ammo to players.
 * G_SpawnItem sets up model, bounds and ammo records; while level spawn variables are valid it
 * leaves placing and linking to FinishSpawningItem, otherwise it links the item at once.
 * G_ItemTouched is the way into a pickup: it uses up the item's active flag, asks
 * BG_CanItemBeGrabbed, then either moves ammo only or hands over the weapon, perhaps in exchange
 * for a held primary. The records in kind.item are the shared state: spawning writes them and
 * pickup reads or drains them. A pickup that reports true ends with the item freed.
 */
#include "game/g_items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bgame/bg_item_touch.h"
#include "bgame/bg_events.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_item_drop.h"
#include "game/g_log.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_weapon.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/g_weapon_register.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

enum : int {
    WEAPINVENTORY_OFFHAND_NONE = 0,
    OFFHAND_CLASS_NONE = 0,
    OFFHAND_CLASS_FRAG_GRENADE = 1,
    SERVER_COMMAND_IGNORABLE = 0,
    MAX_ITEM_HIDE_TAGS = 32,
    // The shared event numbers (their header clashes with the game's own event names).
    EV_ITEM_PICKUP = 11,
    EV_AMMO_PICKUP = 12,
    EV_CANT_EQUIP_PRONE = 214,
};


// The index in g_entities serves as the client number, so the pointer must be a player's entity
// inside that array.
int ClientNumOf(const game_entity_t *player)
{
    return static_cast<int>(player - g_entities);
}

// The format must take %c first, which receives the semicolon, and may hold %s only when name is
// not null, since the short call passes no argument for it. Text beyond 255 characters is cut off.
void SendToPlayer(const game_entity_t *player, const char *format, const char *name)
{
    char text[256];
    if (name)
        std::snprintf(text, sizeof(text), format, ';', name);
    else
        std::snprintf(text, sizeof(text), format, ';');
    SV_SendGameCommandToClient(ClientNumOf(player), SERVER_COMMAND_IGNORABLE, text);
}

// Gives an empty string in place of null, because SendToPlayer picks its argument list by whether
// the name is null and the callers' formats contain %s.
const char *DisplayName(Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    return variant->szDisplayName ? variant->szDisplayName : "";
}

// Counts for one record from a total: a random clip of at most the clip size, the rest in reserve.
void SplitAmmo(item_ammo_t *record, int total, int clip)
{
    // A total of 40 with a clip of 12 gives 12 and 28; a total of 8 with the same clip puts all 8
    // in the clip and leaves no reserve.
    if (clip < total) {
        record->clipAmmoCount = clip;
        record->ammoCount = total - clip;
    } else {
        record->clipAmmoCount = total;
        record->ammoCount = 0;
    }
}

// Both ends can be drawn: 3 to 5 divides by 3, and remainders 0 to 2 give 3, 4 or 5. The caller
// must put the bounds in order first, as hi one below lo would divide by zero.
int RandomInRange(int lo, int hi)
{
    return lo + G_Random() % (hi - lo + 1);
}

// Picks the weapon for an item's second ammo record when ammo is random; G_SetItemAmmoFromCount
// goes straight to the alt weapon instead.
Weapon PartnerWeapon(Weapon weapon)
{
    return BG_IsDualWieldWeapon(weapon) ? BG_GetDualWieldWeapon(weapon) : BG_GetAltWeapon(weapon);
}

// Parameters have to be pushed before the call, and paramcount must match their number. The string
// reference taken here is held until the notify is done and then released.
void NotifyByName(game_entity_t *ent, const char *name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0);
    GScr_Notify(ent, notify, paramcount);
    SL_RemoveRefToString(notify);
}

// The scripts read the player first, then the weapon dropped in exchange (pushed last first).
void NotifyTrigger(game_entity_t *item, game_entity_t *dropped, game_entity_t *player)
{
    // Pushed even when nothing was dropped, because the count of 2 below covers both values.
    GScr_AddEntityOrUndefined(dropped);
    GScr_AddEntity(player);
    GScr_Notify(item, scr_const.trigger, 2);
}

} // namespace

int G_GetWeaponIndexForName(const char *name)
{
    // Weapons are loaded only while the level spawns; afterwards an unknown name is no weapon.
    if (!level.initializing)
        return BG_FindWeaponIndexForName(name);
    return BG_GetWeaponIndexForName(name, G_RegisterWeaponItem);
}

// The classname buffer fits the longest case: 7 characters of prefix, 255 of name and the
// terminator make 263. The local string reference is released only after the field has been set.
void G_GetWeaponItemClassname(Weapon weapon, uint16_t *field)
{
    char name[256];
    char classname[264];
    BG_GetWeaponName(weapon, name, sizeof(name));
    std::snprintf(classname, sizeof(classname), "weapon_%s", name);
    const unsigned int text = SL_GetString(classname, 0);
    Scr_SetString(field, text);
    SL_RemoveRefToString(text);
}

// One unit each way around the origin. The entity's own box and the trace that settles it on the
// ground share these bounds, so an item is linked with the size it was traced with.
const vec3_t kItemMins = {-1.0f, -1.0f, -1.0f};
const vec3_t kItemMaxs = {1.0f, 1.0f, 1.0f};

// Turns a trace fraction into a point: from z 100 to z -3996, a fraction of 0.25 gives z -924.
// Each component is read before it is written, so out may be the same vector as from or to.
void G_LerpPoint(const vec3_t from, const vec3_t to, float frac, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] + (to[i] - from[i]) * frac;
}

// A clipmask of zero counts as not set and selects the default.
int G_ItemClipMask(const game_entity_t *item)
{
    return item->clipmask ? item->clipmask : ITEM_DEFAULT_CLIPMASK;
}

// The mask goes into both the ignore parameters and the trace itself. An item tracing its own path
// passes its own number, so that it does not hit itself.
void G_ItemTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                 int passEntityNum, int mask)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(mask));
    G_TraceCapsule(results, start, mins, maxs, end, passEntityNum, mask, &params);
}

// Needs the item's server DObj, so it has to run after G_UpdateEntityDObj. The old bits are
// cleared before the lookup, which leaves an item without a DObj with nothing hidden.
void G_SetItemHideParts(game_entity_t *item, Weapon weapon)
{
    uint16_t tags[WEAP_HIDE_TAGS_OUT];
    const int count = std::min(BG_GetWeaponHideTags(weapon, tags), static_cast<int>(MAX_ITEM_HIDE_TAGS));
    std::memset(item->s.partBits, 0, sizeof(item->s.partBits));
    DObj *obj = Com_GetServerDObj(item->s.number);
    if (!obj)
        return;
    // Bones count from the top bit of each word: bone 37 lands in word 1 as 0x80000000 shifted
    // right by 5, which is 0x04000000. Empty tags and tags the model lacks are skipped.
    for (int i = 0; i < count; ++i) {
        uint8_t bone;
        if (tags[i] && DObjGetBoneIndex(obj, tags[i], &bone))
            item->s.partBits[bone / 32] |= static_cast<int32_t>(0x80000000u >> (bone % 32));
    }
    // The entity state and the server DObj get the same bits, so both agree on what is hidden.
    DObjSetHidePartBits(obj, reinterpret_cast<const uint32_t *>(item->s.partBits));
}

// Fills the item's records for the weapon and its partner: a weapon under a shared ammo cap
// fills the first only, a record without a weapon is left alone.
template <class Fill> void FillItemRecords(game_entity_t *item, Weapon weapon, Weapon partner, Fill fill)
{
    const Weapon weapons[2] = {weapon, partner};
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && BG_GetWeaponDef(weapon)->sharedAmmoCapIndex >= 0)
            break;
        if (!BG_GetWeaponIndex(weapons[i]))
            continue;
        item_ammo_t *record = &item->kind.item[i];
        record->weapon = weapons[i];
        // A fill may return without writing when it has no ammo to give, so the zeroes must be in
        // place before it runs.
        record->ammoCount = record->clipAmmoCount = 0;
        fill(record, weapons[i]);
    }
}

// Reads kind.count as a number of rounds offered to each record in full, not shared between them,
// and cut to each weapon's own maximum.
void G_SetItemAmmoFromCount(game_entity_t *item, Weapon weapon)
{
    FillItemRecords(item, weapon, BG_GetAltWeapon(weapon), [item](item_ammo_t *record, Weapon w) {
        const WeaponDef *def = BG_GetWeaponDef(w);
        const int clipSize = BG_GetClipSize(w);
        // A clip-relative maximum counts clips: maxAmmo 4 with a clip of 30 caps at 120, so a
        // count of 200 becomes 120 while 50 stays 50.
        const int cap = def->ammoCountClipRelative ? def->maxAmmo * clipSize : def->maxAmmo;
        const int total = std::min(item->kind.count, cap);
        // The clip is drawn from 0 up to and including the clip size, so an item may come with an
        // empty clip; a weapon with a clip of one has its round loaded.
        if (total > 0)
            SplitAmmo(record, total, clipSize == 1 ? 1 : G_Random() % (clipSize + 1));
    });
}

void G_SetItemRandomDropAmmo(game_entity_t *item, Weapon weapon)
{
    FillItemRecords(item, weapon, PartnerWeapon(weapon), [](item_ammo_t *record, Weapon w) {
        const WeaponDef *def = BG_GetWeaponDef(w);
        const int c = BG_GetClipSize(w);
        int max = def->ammoCountClipRelative ? def->dropAmmoMax * c : def->dropAmmoMax;
        // For clip-relative ammo the minimum starts one round above the clip before it: with clips
        // of 30, a range of 2 to 3 clips becomes 31 to 90 rounds.
        int min = def->ammoCountClipRelative ? c * (def->dropAmmoMin - 1) + 1 : def->dropAmmoMin;
        if (max < min)
            std::swap(max, min);
        // After the swap a negative max means both bounds are negative, so nothing is rolled. If
        // only min is negative, a roll of zero or less also leaves the record empty: -2 to 3 does
        // so for three of its six values.
        const int total = max < 0 ? 0 : RandomInRange(min, max);
        if (total <= 0)
            return;
        if (c == 1) {
            SplitAmmo(record, total, 1);
            return;
        }
        // A clip range given the wrong way round is taken as meant.
        int lo = std::max(0, std::min(def->dropClipAmmoMin, c));
        // Both bounds are held within 0 and the clip size, so 10 to 50 with a clip of 30 becomes
        // 10 to 30. If the rolled clip exceeds the total, SplitAmmo loads only the total.
        int hi = std::max(0, std::min(def->dropClipAmmoMax, c));
        if (hi < lo)
            std::swap(hi, lo);
        SplitAmmo(record, total, RandomInRange(lo, hi));
    });
}

// Takes the packed Weapon value as an int. An unknown weapon ends in Com_Error, which does not
// return for ERR_DROP, so the rest works with a known weapon or none.
void G_SpawnItem(game_entity_t *ent, int weaponValue)
{
    const Weapon weapon{static_cast<uint32_t>(weaponValue)};
    ent->kind.item[0].weapon = weapon;
    if (!BG_IsKnownWeaponOrNone(weapon))
        Com_Error(ERR_DROP, "\x15G_SpawnItem() - Bad item WEAPIDX %i on entity", weaponValue);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const XModel *model = def->worldModel ? def->worldModel[0] : nullptr;
    if (model)
        G_EntitySetModelIndex(ent, model->name);
    Vec3Copy(kItemMins, ent->r.mins);
    Vec3Copy(kItemMaxs, ent->r.maxs);
    ent->r.contents = ITEM_CONTENTS;
    ent->s.eType = ET_ITEM;
    ent->s.weapon = weapon;
    // A count set beforehand fixes the amount of ammo; zero asks for a random amount from the
    // weapon's drop range.
    if (ent->kind.count)
        G_SetItemAmmoFromCount(ent, weapon);
    else
        G_SetItemRandomDropAmmo(ent, weapon);
    // The order matters: the model index has to be set before the DObj is built, and the hide tags
    // are looked up in the finished DObj.
    G_UpdateEntityDObj(ent);
    if (model)
        G_SetItemHideParts(ent, weapon);
    ent->flags |= FL_SUPPORTS_LINKTO;
    // G_PrintCantPickUpMessage compares this field with the player's number, so an item nobody
    // dropped needs a value that matches no player.
    ent->s.clientNum = ITEM_NO_DROPPER;
    // An item from level data is not linked yet: its think time is set 100 ms ahead, and the
    // ground trace and linking are left to FinishSpawningItem.
    if (level.spawnVar.spawnVarsValid) {
        G_SetEntityAngles(ent, ent->r.currentAngles);
        ent->thinkTime = level.time + 100;
        ent->handler = ENT_HANDLER_ITEM_INIT;
        return;
    }
    ent->handler = ENT_HANDLER_ITEM;
    // Spawnflag 1 keeps the item exactly as placed. Without it the item starts with no ground
    // entity and gets a quarter turn of roll, the same turn G_OrientItemToSurface adds for
    // weapons.
    if (!(ent->spawnflags & 1)) {
        ent->s.groundEntityNum = ENTITYNUM_NONE;
        ent->r.currentAngles[2] += 90.0f;
    }
    G_SetEntityAngles(ent, ent->r.currentAngles);
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    SV_LinkEntity(ent);
}

// Lays the item on a surface while keeping its heading. The normal becomes the up axis, and two
// cross products rebuild the side axis and a forward axis lying in the surface. On a level floor
// with normal (0,0,1), forward (1,0,0) gives side (0,1,0) and forward (1,0,0) again, so the yaw is
// unchanged.
void G_OrientItemToSurface(game_entity_t *item, const vec3_t normal)
{
    vec3_t axis[3];
    vec3_t current[3];
    AnglesToAxis(item->r.currentAngles, current);
    Vec3Cross(normal, current[0], axis[1]);
    Vec3Cross(axis[1], normal, axis[0]);
    Vec3Copy(normal, axis[2]);
    vec3_t angles;
    AxisToAngles(axis, angles);
    if (BG_GetWeaponIndex(item->s.weapon))
        angles[2] += 90.0f;
    G_SetEntityAngles(item, angles);
}

// Sets a level item down on whatever lies within 4096 units below it, or links it in place if
// spawnflag 1 is set. The entity may be freed here, so a caller must not count on it afterwards.
void FinishSpawningItem(game_entity_t *ent)
{
    ent->handler = ENT_HANDLER_ITEM;
    if (ent->spawnflags & 1) {
        G_SetEntityOrigin(ent, ent->r.currentOrigin);
        SV_LinkEntity(ent);
        return;
    }
    vec3_t start;
    vec3_t end;
    Vec3Copy(ent->r.currentOrigin, start);
    Vec3Copy(ent->r.currentOrigin, end);
    end[2] -= 4096.0f;
    TraceResults trace;
    G_ItemTrace(&trace, start, kItemMins, kItemMaxs, end, ent->s.number, G_ItemClipMask(ent));
    // An item placed slightly inside solid gets one more try from 15 units lower. If that start is
    // solid too, the item is reported and removed.
    if (trace.startsolid) {
        start[2] -= 15.0f;
        G_ItemTrace(&trace, start, kItemMins, kItemMaxs, end, ent->s.number, G_ItemClipMask(ent));
        if (trace.startsolid) {
            Com_Printf(CON_CHANNEL_SERVER, "FinishSpawningItem: %s startsolid at (%i %i %i)\n",
                       SL_ConvertToString(ent->classname), static_cast<int>(ent->r.currentOrigin[0]),
                       static_cast<int>(ent->r.currentOrigin[1]), static_cast<int>(ent->r.currentOrigin[2]));
            G_FreeEntity(ent);
            return;
        }
    }
    const uint16_t ground = Trace_GetEntityHitId(&trace);
    ent->s.groundEntityNum = ground;
    g_entities[ground].flags |= FL_GROUND_ENTITY_OF_ITEMS;
    vec3_t origin;
    // The fraction is measured from the start of the last trace, which the retry may have lowered,
    // so start must be used here and not the entity's origin.
    G_LerpPoint(start, end, trace.fraction, origin);
    G_SetEntityOrigin(ent, origin);
    // A trace that hits nothing gives no surface to align with: the item keeps its angles and sits
    // at the end point, 4096 units below its origin.
    if (trace.fraction < 1.0f)
        G_OrientItemToSurface(ent, trace.normal);
    SV_LinkEntity(ent);
}

// ---------------------------------------------------------------------------------------------
// Ammo

void G_FillClipFromReserve(player_state_t *ps, Weapon weapon)
{
    // Moves rounds without changing their total: with 12 of 30 in the clip and 10 in reserve, 10
    // move over and the clip holds 22. A full or overfull clip, or an empty reserve, gives n of
    // zero or less and nothing changes.
    if (!BG_IsKnownWeapon(weapon))
        return;
    const int n = std::min(BG_GetAmmoNotInClip(ps, weapon), BG_GetClipSize(weapon) - BG_GetAmmoInClip(ps, weapon));
    if (n <= 0)
        return;
    BG_AddAmmoToPool(ps, weapon, -n);
    BG_AddAmmoToClip(ps, weapon, n);
}

// Returns the net gain in clip plus reserve, which can be less than count, and G_TakeItemAmmo
// subtracts that gain from the item. A player with neither the weapon nor its ammo gets nothing,
// except for frag-class weapons. With no shared cap, 80 in reserve, a limit of 90 and a count of
// 30 end at 90 and return 10.
int G_AddAmmoToPlayer(game_entity_t *player, Weapon weapon, int count, int fillClip)
{
    player_state_t *ps = &player->client->ps;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!BG_PlayerHasWeapon(ps, weapon) && !BG_PlayerHasAmmoWeapon(ps, weapon) &&
        def->offhandClass != OFFHAND_CLASS_FRAG_GRENADE)
        return 0;
    const int before = BG_GetAmmoInClip(ps, weapon) + BG_GetAmmoNotInClip(ps, weapon);
    const int limit = BG_GetMaxPoolAmmo(ps, weapon, Weapon{0});
    BG_AddAmmoToPool(ps, weapon, count);
    // A clip-only weapon uses the reserve just as a way in: the player is given the weapon if it
    // is missing, the clip is filled, and what does not fit is discarded.
    if (BG_WeaponIsClipOnly(weapon)) {
        if (!BG_PlayerHasWeapon(ps, weapon))
            G_GivePlayerWeapon(&player->client->ps, weapon, 0, 0);
        G_FillClipFromReserve(ps, weapon);
        BG_SetAmmoInPool(ps, weapon, 0);
    } else {
        if (fillClip)
            G_FillClipFromReserve(ps, weapon);
        if (BG_GetAmmoNotInClip(ps, weapon) > limit)
            BG_SetAmmoInPool(ps, weapon, limit);
    }
    if (BG_GetAmmoInClip(ps, weapon) > BG_GetClipSize(weapon))
        BG_SetAmmoInClip(ps, weapon, BG_GetClipSize(weapon));
    if (def->sharedAmmoCapIndex >= 0) {
        // Negative room is the number of rounds over the shared cap, so adding it takes the excess
        // off again: -3 removes three rounds, from the clip for clip-only weapons and from the
        // reserve for others.
        const int room = BG_GetAmmoRoomLeft(ps, weapon);
        if (room < 0 && BG_WeaponIsClipOnly(weapon)) {
            BG_AddAmmoToClip(ps, weapon, room);
            // If the cap leaves no round, the clip-only weapon is taken away again and the gain is
            // reported as zero.
            if (BG_GetAmmoInClip(ps, weapon) < 1) {
                BG_TakePlayerWeapon(ps, weapon);
                return 0;
            }
        } else if (room < 0) {
            BG_AddAmmoToPool(ps, weapon, room);
        }
    }
    return BG_GetAmmoInClip(ps, weapon) + BG_GetAmmoNotInClip(ps, weapon) - before;
}

namespace {

// Must run after G_ExchangeWeapons has given the weapon, because records for weapons the player
// lacks are skipped. The recorded clip replaces the player's clip, while the reserve is added to
// what is there.
void G_GiveItemAmmo(game_entity_t *item, game_entity_t *player)
{
    player_state_t *ps = &player->client->ps;
    for (const item_ammo_t &record : item->kind.item) {
        if (!BG_GetWeaponIndex(record.weapon) || !BG_PlayerHasWeapon(ps, record.weapon))
            continue;
        // An item carrying more than the clip holds fills the clip.
        if (record.clipAmmoCount >= 0)
            BG_SetAmmoInClip(ps, record.weapon, std::min(record.clipAmmoCount, BG_GetClipSize(record.weapon)));
        // A clip count of -1 means no clip was recorded: the player's clip is not overwritten
        // above but filled from the reserve here.
        G_AddAmmoToPlayer(player, record.weapon, record.ammoCount, record.clipAmmoCount == -1);
    }
}

// Looks for the exact weapon value first and only then for one with the same weapon index, so an
// identical match wins over a variant. The result is the player's own value, or weapon zero if
// none fits.
Weapon G_FindHeldWeaponForItem(const player_state_t *ps, Weapon weapon)
{
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (held.weapon.weaponData == weapon.weaponData)
            return held.weapon;
    }
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon) && BG_GetWeaponIndex(held.weapon) == BG_GetWeaponIndex(weapon))
            return held.weapon;
    }
    return Weapon{0};
}

// Moves ammo from the item's records to matching held weapons and lowers the records by what was
// accepted. Returns true when the item is used up: a grenade with no ammo left, or any ammo taken
// while the player has the item's weapon, even if some remains. With quiet set nothing is printed
// and event is not touched, so it may be null.
bool G_TakeItemAmmo(game_entity_t *item, game_entity_t *player, bool held, int *event, bool quiet)
{
    bool taken = false;
    bool grenade = false;
    bool ammoLeft = false;
    for (item_ammo_t &record : item->kind.item) {
        if (!BG_GetWeaponIndex(record.weapon))
            continue;
        const Weapon heldWeapon = G_FindHeldWeaponForItem(&player->client->ps, record.weapon);
        if (!BG_GetWeaponIndex(heldWeapon))
            continue;
        // The rounds in the item's clip are offered only to a player who has the item's weapon;
        // others are offered the reserve alone.
        const int offer = record.ammoCount + (held ? record.clipAmmoCount : 0);
        const int got = G_AddAmmoToPlayer(player, heldWeapon, offer, 0);
        grenade |= BG_GetWeaponType(record.weapon) == WEAPTYPE_GRENADE;
        if (got > 0) {
            if (!quiet && Dvar_GetBool(pickupPrints)) {
                SendToPlayer(player, BG_WeaponIsClipOnly(record.weapon) ? "%c \"GAME_PICKUP_CLIPONLY_AMMO\x14%s\""
                                                                         : "%c \"GAME_PICKUP_AMMO\x14%s\"",
                             DisplayName(record.weapon));
            }
            // The reserve pays first and a shortfall comes out of the clip: with 20 in reserve, 10
            // in the clip and 25 taken, the reserve falls to -5, so the clip keeps 5 and the
            // reserve is reset to 0.
            record.ammoCount -= got;
            if (record.ammoCount < 0) {
                record.clipAmmoCount = std::max(0, record.clipAmmoCount + record.ammoCount);
                record.ammoCount = 0;
            }
            taken = true;
        }
        ammoLeft |= record.ammoCount > 0 || record.clipAmmoCount > 0;
    }
    if (!quiet && taken) {
        ASSERT(event);
        *event = EV_AMMO_PICKUP;
    }
    return (grenade && !ammoLeft) || (held && taken);
}

bool G_PickUpItemAmmo(game_entity_t *player, game_entity_t *item, Weapon weapon, int *event)
{
    const player_state_t *ps = &player->client->ps;
    // Reports success without moving ammo or setting an event; G_ItemTouched then sends the
    // scavenger notify and frees the item.
    if ((item->s.lerp.eFlags2 & EF2_SCAVENGER_ITEM) && BG_PlayerHasScavengerPerk(ps))
        return true;
    // Read before any ammo moves, because G_AddAmmoToPlayer can itself give the player a clip-only
    // weapon.
    const bool held = BG_PlayerHasWeapon(ps, weapon);
    if (!held && !BG_PlayerHasAmmoWeapon(ps, weapon) &&
        BG_GetWeaponDef(weapon)->offhandClass != OFFHAND_CLASS_FRAG_GRENADE)
        return false;
    const bool taken = G_TakeItemAmmo(item, player, held, event, false);
    // Relies on the caller having zeroed event, so a value here means ammo was taken. The trigger
    // fires even when the item stays behind with ammo left.
    if (*event)
        NotifyTrigger(item, nullptr, player);
    return taken;
}

// Puts a weapon dropped in exchange where the item lies.
void PlaceExchangedWeapon(game_entity_t *dropped, game_entity_t *item)
{
    // Bit 1 is what makes the spawn code leave an item where it was placed, so the dropped weapon
    // does not inherit it.
    dropped->spawnflags = item->spawnflags & ~1;
    dropped->s.groundEntityNum = item->s.groundEntityNum;
    vec3_t up;
    Vec3Copy(item->r.currentOrigin, up);
    up[2] += 2.0f;
    const int owner = dropped->r.ownerNum.isDefined() ? dropped->r.ownerNum.entnum() : ENTITYNUM_NONE;
    TraceResults trace;
    // Traces the dropped weapon's box up 2 units and then back down, so it settles on the floor at
    // the item's spot. If the first trace is solid throughout, the item's origin is used as it is.
    // The owner is left out of both traces.
    G_ItemTrace(&trace, item->r.currentOrigin, dropped->r.mins, dropped->r.maxs, up, owner, G_ItemClipMask(item));
    vec3_t origin;
    if (trace.allsolid) {
        Vec3Copy(item->r.currentOrigin, origin);
    } else {
        vec3_t reached;
        G_LerpPoint(item->r.currentOrigin, up, trace.fraction, reached);
        G_ItemTrace(&trace, reached, dropped->r.mins, dropped->r.maxs, item->r.currentOrigin, owner,
                    G_ItemClipMask(item));
        G_LerpPoint(reached, item->r.currentOrigin, trace.fraction, origin);
    }
    G_SetEntityOrigin(dropped, origin);
    G_SetEntityAngles(dropped, item->r.currentAngles);
    SV_LinkEntity(dropped);
}

// A held primary of melee type goes first, whatever is in hand; otherwise it is the current
// primary. Weapon zero means there is nothing to give up.
Weapon PrimaryToGiveUp(player_state_t *ps)
{
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon) && BG_GetWeaponInventoryType(held.weapon) == WEAPINVENTORY_PRIMARY &&
            BG_GetWeaponType(held.weapon) == WEAPTYPE_MELEE)
            return held.weapon;
    }
    return G_GetCurrentPrimaryWeapon(ps);
}

// False means the player was not given the weapon. Weapons that are not primaries skip the
// exchange and are simply added. dropped stays null unless a primary was really dropped.
bool G_ExchangeWeapons(game_entity_t **dropped, game_entity_t *item, game_entity_t *player, Weapon weapon)
{
    player_state_t *ps = &player->client->ps;
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_PRIMARY) {
        // A player whose weapon in hand is not among the owned ones cannot take a primary.
        if (BG_GetWeaponIndex(ps->weapon) && !BG_PlayerHasWeapon(ps, ps->weapon))
            return false;
        if (BG_HasMultiplePrimaries(ps)) {
            const Weapon giveUp = PrimaryToGiveUp(ps);
            if (!BG_GetWeaponIndex(giveUp)) {
                SendToPlayer(player, "%c \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\"", nullptr);
                return false;
            }
            *dropped = Drop_Weapon(player, giveUp, 0, 0.0f, 0.0f);
            // Drop_Weapon may return null; the player still receives the new weapon, and there is
            // just nothing to place.
            if (*dropped)
                PlaceExchangedWeapon(*dropped, item);
        }
    }
    G_GivePlayerWeapon(&player->client->ps, weapon, 0, static_cast<uint32_t>(item->s.renderOptions));
    return true;
}

bool G_PickUpItemWeapon(game_entity_t *item, game_entity_t *player, Weapon weapon, int *event)
{
    // Only the event and the trigger happen here; returning true makes G_ItemTouched send the
    // death notify and free the entity.
    if (item->s.eType == ET_MISSILE) {
        *event = EV_AMMO_PICKUP;
        NotifyTrigger(item, nullptr, player);
        return true;
    }
    game_entity_t *dropped = nullptr;
    ASSERT(item->r.inuse);
    // Marks the item while Drop_Weapon may run inside the exchange. The item has to survive that
    // call, as its ammo records are read right after.
    item->flags |= FL_ITEM_BEING_EXCHANGED;
    const bool done = G_ExchangeWeapons(&dropped, item, player, weapon);
    item->flags &= ~FL_ITEM_BEING_EXCHANGED;
    ASSERT(item->r.inuse);
    if (!done)
        return false;
    *event = EV_ITEM_PICKUP;
    G_GiveItemAmmo(item, player);
    // Pulls reserve ammo back out of the weapon just dropped if it fits something still held. Its
    // clip stays with it because held is false, and the null event is allowed because quiet is
    // set. The result is ignored, so the dropped item stays in the world.
    if (dropped)
        G_TakeItemAmmo(dropped, player, false, nullptr, true);
    NotifyTrigger(item, dropped, player);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const bool offhand = (def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE) &&
                         def->offhandClass != OFFHAND_CLASS_NONE;
    // Grenades and mines with an offhand class are not switched to; other weapons become the
    // selected one.
    if (!offhand)
        G_SelectWeapon(ClientNumOf(player), weapon);
    return true;
}

bool G_TryItemPickup(game_entity_t *player, game_entity_t *item, int *event, int touched)
{
    player_state_t *ps = &player->client->ps;
    const Weapon weapon = item->s.weapon;
    if (ps->weaponstate >= 30 && ps->weaponstate <= 34)
        return false;
    if (player->client->lastStandFlag == 1)
        return false;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!BG_CanTakeOffhandClass(def, ps))
        return false;
    // A carried killstreak weapon in hand takes only throwbacks and ammo for what else is held.
    if (BG_GetWeaponDef(ps->weapon)->isCarriedKillstreakWeapon && !def->throwBack &&
        !BG_PlayerHasAmmoWeapon(ps, weapon))
        return false;
    // The refusal is reported to the player through an event. Carried killstreak weapons are
    // exempt.
    if (def->blocksProne && (ps->pm_flags & 1) && !def->isCarriedKillstreakWeapon) {
        BG_AddPredictableEventToPlayerstate(EV_CANT_EQUIP_PRONE, weapon.weaponData, ps);
        return false;
    }
    if (def->weaponType == WEAPTYPE_RIOTSHIELD)
        NotifyByName(player, "pickup_riotshield", 0);
    // A nonzero touched takes ammo only; zero takes the weapon itself, with an exchange if needed.
    return touched ? G_PickUpItemAmmo(player, item, weapon, event) : G_PickUpItemWeapon(item, player, weapon, event);
}

// Stays silent when the player merely touched the item or is the one recorded in its clientNum.
void G_PrintCantPickUpMessage(game_entity_t *player, game_entity_t *item, int touched, Weapon weapon)
{
    if (touched == 1 || item->s.clientNum == player->s.number)
        return;
    if (BG_PlayerHasWeapon(&player->client->ps, weapon))
        SendToPlayer(player, "%c \"GAME_PICKUP_CANTCARRYMOREAMMO\x14%s\"", DisplayName(weapon));
    else
        SendToPlayer(player, "%c \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\"", nullptr);
}

void LogWeaponPickup(game_entity_t *player, Weapon weapon)
{
    if (!level.logFile)
        return;
    char name[64];
    // Color codes are stripped from a copy, so the session keeps the player's name as it was.
    std::snprintf(name, sizeof(name), "%s", player->client->sess.cs.name);
    I_StripColorCodes(name);
    char weaponName[256];
    BG_GetWeaponName(weapon, weaponName, sizeof(weaponName));
    G_LogPrintf("Weapon;%d;%d;%s;%s\n", SV_GetGuid(player->s.number), player->s.number, name, weaponName);
}

} // namespace

// While an alt mode is in hand, the weapon it was switched from stands in for it. Returns weapon
// zero if the result is not owned or not a primary.
Weapon G_GetCurrentPrimaryWeapon(player_state_t *ps)
{
    Weapon weapon = ps->weapon;
    if (BG_GetWeaponIndex(weapon) && BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE)
        weapon = ps->lastWeaponAltModeSwitch;
    if (BG_PlayerHasWeapon(ps, weapon) && BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_PRIMARY)
        return weapon;
    return Weapon{0};
}

void G_ItemTouched(game_entity_t *item, game_entity_t *player, int touched)
{
    // Each activation serves one attempt: the flag is cleared before the other checks, so a
    // refused attempt uses it up as well.
    if (!item->active)
        return;
    item->active = 0;
    if (!player->client || player->health < 1 || level.clientIsSpawning)
        return;
    const Weapon weapon = item->s.weapon;
    if (!BG_CanItemBeGrabbed(&item->s, &player->client->ps, touched)) {
        G_PrintCantPickUpMessage(player, item, touched, weapon);
        return;
    }
    LogWeaponPickup(player, weapon);
    int event = 0;
    const bool taken = G_TryItemPickup(player, item, &event, touched);
    // Sent before the taken check, because a partial ammo pickup sets an event yet leaves the item
    // in place.
    if (event) {
        if (player->client->sess.predictItemPickup)
            BG_AddPredictableEventToPlayerstate(event, weapon.weaponData, &player->client->ps);
        else
            BG_AddUnpredictableEventToPlayerstate(event, weapon.weaponData, &player->client->ps);
    }
    if (!taken)
        return;
    // The notifies must go out before G_FreeEntity, while the entity still exists. The player is
    // pushed first as the one parameter of the scavenger notify.
    if (item->s.lerp.eFlags2 & EF2_SCAVENGER_ITEM) {
        GScr_AddEntity(player);
        NotifyByName(item, "scavenger", 1);
    } else if (item->s.eType == ET_MISSILE) {
        GScr_Notify(item, scr_const.death, 0);
    }
    G_FreeEntity(item);
}

void Touch_Item(game_entity_t *item, game_entity_t *player, int touched)
{
    G_ItemTouched(item, player, touched);
}
