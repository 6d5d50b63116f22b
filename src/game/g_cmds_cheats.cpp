/*
 * Changes a player's entity at the request of the cheat commands. Give and take read the server's
 * current arguments into one target, then try its text against health, weapons and ammo in turn;
 * "all" passes through those three groups, and give treats whatever is left as a weapon name. The
 * mode commands flip one bit and reply with the new state. The handlers read the arguments of the
 * command being run, so they must be called while it is still current. Cmd_Kill_f is the one
 * handler here that asks G_CheatsOk itself.
 */
#include "game/g_cmds_cheats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_player_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_cmds.h"
#include "game/g_combat.h"
#include "game/g_items.h"
#include "game/g_main.h"
#include "game/g_means_of_death.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_weapon.h"
#include "game/g_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "server/sv_world.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    FL_NOTARGET = 0x4,
    // These two are separate bits of the client's clientFlags, so both modes can be on at once,
    // while FL_NOTARGET shares the entity's flags with the god modes.
    CLIENT_FLAG_NOCLIP = 0x1,
    CLIENT_FLAG_UFO = 0x2,
    GIVE_AMMO_DEFAULT = 998,
    SUICIDE_DAMAGE = 100000,
    OFFHAND_CLASS_SMOKE = 2,
    OFFHAND_CLASS_FLASH = 3,
};

// What give and take name, and the amount after it (0 when none).
struct CheatTarget {
    // Points into the shared buffer of G_ConcatArgs, so another call to that function replaces the
    // text. It holds the amount too: "give health 50" leaves "health 50" here and 50 in amount.
    const char *what;
    bool hasAmount;
    int amount;
};

CheatTarget GetCheatTarget()
{
    return {G_ConcatArgs(1), SV_CmdArgCount() > 2, std::atoi(SV_Cmd_Argv(2))};
}

// Compares without case and stops at the prefix's length, which lets "health 50" match "health".
bool StartsWith(const char *text, const char *prefix)
{
    return !I_strnicmp(text, prefix, static_cast<int>(std::strlen(prefix)));
}

void Toggle(game_entity_t *ent, int32_t *flags, int bit, const char *onKey, const char *offKey)
{
    *flags ^= bit;
    // The bit is read after the flip, so the reply names the state the player is now in.
    G_ReplyToClient(ent, (*flags & bit) ? onKey : offKey);
}

// The callbacks below take the Weapon by value, so they may take the weapon away or change its
// ammo while the slots are being walked.
template <class Fn> void ForEachHeldWeapon(player_state_t *ps, Fn &&fn)
{
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        if (held.weapon.weaponData)
            fn(held.weapon);
    }
}

void GiveHealth(game_entity_t *ent, const CheatTarget &target)
{
    // An amount is added to the present health without a cap at the maximum; without one, health
    // is set to the maximum exactly.
    if (target.hasAmount)
        ent->health += target.amount;
    else
        ent->health = ent->client->ps.stats[PS_STAT_MAX_HEALTH];
}

void GiveAllWeapons(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    // Starts at 1 because index 0 stands for no weapon.
    for (int index = 1; index < BG_GetNumWeapons(); ++index) {
        const Weapon weapon = BG_MakeWeapon(index);
        // Alternate modes are not given as weapons of their own; GiveNamedWeapon refuses them too.
        if (BG_GetWeaponDef(weapon)->inventoryType == WEAPINVENTORY_ALTMODE)
            continue;
        // Taken before it is given, so that a weapon already held is handed out anew.
        BG_TakePlayerWeapon(ps, weapon);
        G_GivePlayerWeapon(&ent->client->ps, weapon, 0, 0);
    }
}

void GiveAmmo(game_entity_t *ent, const CheatTarget &target)
{
    player_state_t *ps = &ent->client->ps;
    // With an amount only the weapon in hand is filled; without one every held weapon is offered
    // the default amount.
    if (target.hasAmount) {
        G_AddAmmoToPlayer(ent, ps->weapon, target.amount, 1);
        return;
    }
    ForEachHeldWeapon(ps, [&](Weapon weapon) { G_AddAmmoToPlayer(ent, weapon, GIVE_AMMO_DEFAULT, 1); });
}

// Whether a "base+attachment+..." name names one attachment twice.
bool HasRepeatedAttachment(const char *name)
{
    std::vector<std::string> attachments;
    for (const char *plus = std::strchr(name, '+'); plus; plus = std::strchr(plus + 1, '+')) {
        // An attachment ends at the next plus or at the end of the name. "smg_mp+acog+ACOG" yields
        // "acog" and "ACOG", which the comparison without case treats as repeated.
        const char *end = std::strchr(plus + 1, '+');
        attachments.emplace_back(plus + 1, end ? end - plus - 1 : std::strlen(plus + 1));
    }
    for (size_t i = 0; i < attachments.size(); ++i) {
        for (size_t j = i + 1; j < attachments.size(); ++j) {
            if (!I_stricmp(attachments[i].c_str(), attachments[j].c_str()))
                return true;
        }
    }
    return false;
}

// The weapon as an item at the player's feet that the player picks up at once.
void PickUpAtFeet(game_entity_t *ent, Weapon weapon)
{
    game_entity_t *item = G_Spawn();
    G_SetEntityOrigin(item, ent->r.currentOrigin);
    G_SpawnItem(item, static_cast<int>(weapon.weaponData));
    item->active = 1;
    G_ItemTouched(item, ent, 0);
    // The touch may already have freed the item, and freeing the entity again would release a slot
    // that is no longer this item's.
    if (item->r.inuse)
        G_FreeEntity(item);
}

// A weapon by name, given and filled.
void GiveNamedWeapon(game_entity_t *ent, const char *name)
{
    if (HasRepeatedAttachment(name)) {
        Com_Printf(CON_CHANNEL_ERROR, "Weapon must have unique attachments, no duplicates. '%s'.\n", name);
        return;
    }
    // Weapons load only while the level spawns: the cheat may bring in one the map lacks.
    const int wasInitializing = level.initializing;
    level.initializing = 1;
    // The base name loads the weapon; the attachments after it ride on it ("smg_mp+acog").
    const Weapon weapon = BG_GetWeaponForName(name, G_GetWeaponIndexForName);
    // Index 0 means the name led to no weapon; def then stays null and nothing is given.
    const WeaponDef *def = BG_GetWeaponIndex(weapon) ? BG_GetWeaponDef(weapon) : nullptr;
    if (def && def->inventoryType == WEAPINVENTORY_ALTMODE)
        Com_Printf(CON_CHANNEL_ERROR,
                   "You can't directly spawn the altfire weapon '%s'.  Spawn a weapon that has this altmode instead.\n",
                   name);
    else if (def)
        PickUpAtFeet(ent, weapon);
    // Restored before the returns below, so a refused name cannot leave the level marked as
    // initializing.
    level.initializing = wasInitializing;
    if (!def || def->inventoryType == WEAPINVENTORY_ALTMODE)
        return;
    player_state_t *ps = &ent->client->ps;
    // A flash or smoke weapon also selects the matching secondary offhand; other classes leave the
    // choice as it was.
    if (def->offhandClass == OFFHAND_CLASS_FLASH)
        ps->offhandSecondary = 1;
    else if (def->offhandClass == OFFHAND_CLASS_SMOKE)
        ps->offhandSecondary = 0;
    const int clip = BG_GetClipSize(weapon);
    BG_SetAmmoInClip(ps, weapon, clip);
    // The clip's rounds come out of the pool's maximum. With a clip of 30 and a maximum of 180,
    // the clip gets 30 and the reserve 150.
    BG_SetAmmoInPool(ps, weapon, BG_GetMaxPoolAmmo(ps, weapon, Weapon{}) - clip);
}

// Takes the amount from the reserve, then the shortfall from the clip.
void TakeAmmoFrom(player_state_t *ps, Weapon weapon, int amount)
{
    const int reserve = BG_GetAmmoNotInClip(ps, weapon);
    if (reserve >= amount) {
        BG_SetAmmoInPool(ps, weapon, reserve - amount);
        return;
    }
    BG_SetAmmoInPool(ps, weapon, 0);
    // With 20 in reserve, 30 in the clip and 35 to take, the reserve drops to 0 and the clip gives
    // the other 15, leaving 15. Taking 60 would ask the clip for 40, and the lower bound stops it
    // at 0.
    BG_SetAmmoInClip(ps, weapon, std::max(BG_GetAmmoInClip(ps, weapon) - (amount - reserve), 0));
}

void TakeAllWeapons(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    // Read before the loop, because taking the weapons may change what the player has in hand.
    const bool held = ps->weapon.weaponData != 0;
    ForEachHeldWeapon(ps, [&](Weapon weapon) { BG_TakePlayerWeapon(ps, weapon); });
    if (!held)
        return;
    ps->weapon = Weapon{};
    G_SelectWeapon(ent->s.number, Weapon{});
}

void TakeAmmo(game_entity_t *ent, const CheatTarget &target)
{
    player_state_t *ps = &ent->client->ps;
    if (target.hasAmount) {
        TakeAmmoFrom(ps, ps->weapon, target.amount);
        return;
    }
    ForEachHeldWeapon(ps, [&](Weapon weapon) {
        BG_SetAmmoInClip(ps, weapon, 0);
        BG_SetAmmoInPool(ps, weapon, 0);
    });
}

} // namespace

void Cmd_Give_f(game_entity_t *ent)
{
    const CheatTarget target = GetCheatTarget();
    // The space after "all" keeps "allammo" out of this case, while "all 50" still matches and
    // applies 50 to both health and ammo.
    const bool all = !I_stricmp(target.what, "all") || StartsWith(target.what, "all ");
    if (all || StartsWith(target.what, "health")) {
        GiveHealth(ent, target);
        if (!all)
            return;
    }
    if (all || !I_stricmp(target.what, "weapons")) {
        GiveAllWeapons(ent);
        if (!all)
            return;
    }
    if (all || StartsWith(target.what, "ammo")) {
        // "all" ends here as well, so it never reaches the weapon lookup below.
        GiveAmmo(ent, target);
        return;
    }
    if (StartsWith(target.what, "allammo")) {
        if (target.hasAmount)
            ForEachHeldWeapon(&ent->client->ps,
                              [&](Weapon weapon) { G_AddAmmoToPlayer(ent, weapon, target.amount, 1); });
        return;
    }
    // Uses the first argument alone rather than the joined text, so words after the weapon name
    // are not part of the lookup.
    GiveNamedWeapon(ent, SV_Cmd_Argv(1));
}

void Cmd_Take_f(game_entity_t *ent)
{
    const CheatTarget target = GetCheatTarget();
    const bool all = !I_stricmp(target.what, "all") || StartsWith(target.what, "all ");
    if (all || StartsWith(target.what, "health")) {
        // The amount is 0 when none was typed, and health then becomes 1. From 100, "take health
        // 30" leaves 70 and "take health 150" leaves 1, so this command does not kill.
        ent->health -= target.amount;
        if (ent->health <= 0 || !target.hasAmount)
            ent->health = 1;
    }
    if (all || !I_stricmp(target.what, "weapons"))
        TakeAllWeapons(ent);
    if (all || StartsWith(target.what, "ammo"))
        TakeAmmo(ent, target);
    if (StartsWith(target.what, "allammo") && target.hasAmount)
        ForEachHeldWeapon(&ent->client->ps, [&](Weapon weapon) { TakeAmmoFrom(&ent->client->ps, weapon, target.amount); });
}

void Cmd_God_f(game_entity_t *ent)
{
    Toggle(ent, &ent->flags, FL_GODMODE, "GAME_GODMODE_ON", "GAME_GODMODE_OFF");
}

void Cmd_DemiGod_f(game_entity_t *ent)
{
    Toggle(ent, &ent->flags, FL_DEMI_GODMODE, "GAME_DEMI_GODMODE_ON", "GAME_DEMI_GODMODE_OFF");
}

void Cmd_Ufo_f(game_entity_t *ent)
{
    Toggle(ent, &ent->client->clientFlags, CLIENT_FLAG_UFO, "GAME_UFOON", "GAME_UFOOFF");
}

void Cmd_Notarget_f(game_entity_t *ent)
{
    Toggle(ent, &ent->flags, FL_NOTARGET, "GAME_NOTARGETON", "GAME_NOTARGETOFF");
}

void Cmd_Noclip_f(game_entity_t *ent)
{
    Toggle(ent, &ent->client->clientFlags, CLIENT_FLAG_NOCLIP, "GAME_NOCLIPON", "GAME_NOCLIPOFF");
}

void Cmd_Kill_f(game_entity_t *ent)
{
    // The session state is tested first, so a client who is not playing gets no message from
    // G_CheatsOk.
    if (ent->client->sess.sessionState != SESS_STATE_PLAYING || !G_CheatsOk(ent))
        return;
    // The god modes are switched off, not suspended: they are not put back after the death.
    ent->flags &= ~(FL_GODMODE | FL_DEMI_GODMODE);
    ent->health = 0;
    ent->client->ps.stats[PS_STAT_HEALTH] = 0;
    // bgs is a shared pointer. It must point at the level's state while player_die runs and return
    // to its former value for the caller.
    bgs_t *previous = bgs;
    bgs = &level_bgs;
    player_die(ent, ent, ent, SUICIDE_DAMAGE, MOD_SUICIDE, Weapon{}, nullptr, 0, 0);
    bgs = previous;
}

void Cmd_SetViewpos_f(game_entity_t *ent)
{
    const int count = SV_CmdArgCount();
    float values[5] = {};
    bool finite = true;
    for (int i = 1; i < count && i <= 5; ++i) {
        values[i - 1] = static_cast<float>(std::atof(SV_Cmd_Argv(i)));
        finite = finite && std::isfinite(values[i - 1]);
    }
    // A number the console cannot place the player at is a usage mistake too.
    if (count < 4 || count > 6 || !finite) {
        // The count includes the command's own name, so 4 to 6 means three coordinates with an
        // optional yaw and pitch.
        G_ReplyToClient(ent, "GAME_USAGE\x15: setviewpos x y z yaw");
        return;
    }
    // The typed z is the height of the view, while the teleport wants the origin. With a view
    // height of 60, a z of 100 puts the origin at 40.
    const vec3_t origin = {values[0], values[1], values[2] - ent->client->ps.viewHeightCurrent};
    // Angles are stored as pitch, yaw, roll, but yaw is typed before pitch, hence the swapped
    // indices. Angles left out are 0.
    const vec3_t angles = {count == 6 ? values[4] : 0.0f, count >= 5 ? values[3] : 0.0f, 0.0f};
    G_TeleportPlayer(ent, origin, angles);
}
