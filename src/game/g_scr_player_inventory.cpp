/*
 * Lets scripts take, switch, list, drop and restrict a player's weapons, and set the action slots,
 * offhand classes and view model. Most handlers resolve the player, turn a weapon name into a
 * Weapon and then edit the player state in place. Index 0 means no weapon throughout, and the
 * checks on names and held slots rest on that. A switch does not end in the player state: it goes
 * on to the client through G_SelectWeapon, or to the bot's record for a test client. Restrictions
 * are bits in weapFlags that stay set until the matching enable call clears them.
 */
#include "game/g_scr_player_inventory.h"

#include "game/g_client_view.h"

#include <cstring>

#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_bot.h"
#include "game/g_csindex.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_spawn.h"
#include "game/g_weapon.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Scripts count action slots from 1 to 4, while the arrays in the player state count from 0.
constexpr int kMaxActionSlot = 4;
constexpr int kWeaponNameSize = 1024;
constexpr int kOffhandSlotPrimary = 1;
constexpr int kOffhandSlotSecondary = 2;
constexpr int kDualWieldHiddenAnimType = 1;
constexpr int32_t kPmFirstRaise = 0x400;
constexpr int32_t kPmDiving = 0x200000;
constexpr uint64_t kWeapWeaponsDisabled = 0x80;
constexpr uint64_t kWeapOffhandDisabled = 0x100;
constexpr uint64_t kWeapCyclingDisabled = 0x200;

enum : int {
    OFFHAND_CLASS_FRAG = 1,
    OFFHAND_CLASS_SMOKE = 2,
    OFFHAND_CLASS_FLASH = 3,
    OFFHAND_CLASS_GEAR = 4,
    ACTIONSLOTTYPE_DONOTHING = 0,
    ACTIONSLOTTYPE_SPECIFYWEAPON = 1,
    ACTIONSLOTTYPE_ALTWEAPONTOGGLE = 2,
    ACTIONSLOTTYPE_NIGHTVISION = 3,
};

game_entity_t *Player(scr_entref_t entref)
{
    return GScr_GetPlayerEntityForMethod(entref);
}

player_state_t *Ps(scr_entref_t entref)
{
    return &Player(entref)->client->ps;
}

void AddWeaponName(Weapon weapon)
{
    char name[kWeaponNameSize];
    BG_GetWeaponName(weapon, name, sizeof(name));
    Scr_AddString(kInst, name);
}

// Reports a weapon that is not known as "none", so the script gets a string in either case.
void AddWeaponNameOrNone(Weapon weapon)
{
    if (!BG_IsKnownWeapon(weapon))
        Scr_AddString(kInst, "none");
    else
        AddWeaponName(weapon);
}

// The named weapon of argument 0 after the weapon-name check.
Weapon CheckedWeaponArg()
{
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = Scr_RegisteredWeapon(name);
    // Index 0 is what a failed registration leaves, so a nonzero index is the sign of a good name.
    Scr_ReportWeaponNameError(BG_GetWeaponIndex(weapon) != 0, name);
    return weapon;
}

// A plain lookup of an already loaded weapon; the parameter error names an unknown one.
int LoadedWeaponArg(unsigned int arg)
{
    const char *name = Scr_GetString(kInst, arg);
    const int index = BG_FindWeaponIndexForName(name);
    if (!index)
        Scr_ParamErrorf(kInst, arg, "Unknown weapon name \"%s\".\n", name);
    return index;
}

// True for a left-hand weapon, and for a dual-wield weapon with the hidden animation type.
// AddWeaponList leaves these out of what scripts see.
bool IsHiddenDualWieldHalf(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    return def->inventoryType == WEAPINVENTORY_DWLEFTHAND ||
           (BG_IsDualWieldWeapon(weapon) && def->playerAnimType == kDualWieldHiddenAnimType);
}

// The switch routine: a bot switches on its next think, a player by the client's command.
bool SwitchToWeapon(scr_entref_t entref, bool immediate)
{
    game_entity_t *player = Player(entref);
    player_state_t *ps = &player->client->ps;
    const Weapon weapon = CheckedWeaponArg();
    // A weapon the player lacks changes nothing, and the script gets false.
    if (!BG_PlayerHasWeapon(ps, weapon))
        return false;
    const int clientNum = player->s.number;
    if (SV_IsTestClient(clientNum)) {
        // The bot path returns before immediate is looked at, so both switch methods do the same
        // for a bot.
        Bot_GetRecord(clientNum)->wantedWeapon = weapon;
        return true;
    }
    // Emptying the hands first makes the switch start from no weapon rather than from the current
    // one.
    if (immediate)
        ps->weapon = Weapon{};
    G_SelectWeapon(clientNum, weapon);
    return true;
}

// Builds a script array of weapon names: a name is pushed, then Scr_AddArray appends it to the
// array made at the start. include decides which held weapons are listed and receives arg
// unchanged. A player with no matching weapon gets an empty array.
void AddWeaponList(player_state_t *ps, bool (*include)(Weapon, int), int arg)
{
    Scr_MakeArray(kInst);
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        // The index test comes first, so the definition lookups behind the other two are not made
        // for an empty slot. An empty slot is skipped rather than ending the loop, because later
        // slots may be in use.
        if (!BG_GetWeaponIndex(held.weapon) || IsHiddenDualWieldHalf(held.weapon) || !include(held.weapon, arg))
            continue;
        AddWeaponName(held.weapon);
        Scr_AddArray(kInst);
    }
}

// With a nonzero argument every weapon passes; with 0 the alternate modes are dropped.
bool ListedWeapon(Weapon weapon, int includeAltModes)
{
    return includeAltModes || BG_GetWeaponInventoryType(weapon) != WEAPINVENTORY_ALTMODE;
}

// The unnamed second parameter is there to fit the signature AddWeaponList expects. A carried
// killstreak weapon counts as a primary in a zombies game and in no other mode.
bool ListedPrimary(Weapon weapon, int)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    return def->inventoryType == WEAPINVENTORY_PRIMARY &&
           (Com_SessionMode_IsZombiesGame() || !def->isCarriedKillstreakWeapon);
}

void SetWeapFlag(scr_entref_t entref, uint64_t flag, bool on)
{
    player_state_t *ps = Ps(entref);
    if (on)
        ps->weapFlags |= flag;
    else
        ps->weapFlags &= ~flag;
}

} // namespace

void PlayerCmd_TakeWeapon(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const Weapon weapon = Scr_RegisteredWeapon(Scr_GetString(kInst, 0));
    // The hand is emptied when it holds the weapon being taken, so that the player does not go on
    // using one no longer held.
    if (ps->weapon.weaponData == weapon.weaponData)
        ps->weapon = Weapon{};
    if (BG_PlayerHasWeapon(ps, weapon))
        BG_TakePlayerWeapon(ps, weapon);
}

// Empties the hand before the slots, for the same reason as PlayerCmd_TakeWeapon. A slot is tested
// when the loop reaches it, so one that is empty by then is passed over.
void PlayerCmd_TakeAllWeapons(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    ps->weapon = Weapon{};
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon))
            BG_TakePlayerWeapon(ps, held.weapon);
    }
}

void PlayerCmd_HasWeapon(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    Scr_AddBool(kInst, BG_PlayerHasWeapon(ps, Scr_RegisteredWeapon(Scr_GetString(kInst, 0))));
}

void PlayerCmd_SwitchToWeapon(scr_entref_t entref)
{
    Scr_AddBool(kInst, SwitchToWeapon(entref, false));
}

void PlayerCmd_SwitchToWeaponImmediate(scr_entref_t entref)
{
    Scr_AddBool(kInst, SwitchToWeapon(entref, true));
}

// A weapon that is not held gives false without an error, whatever its type. The offhand check
// applies to held weapons, and the selection is sent only for those.
void PlayerCmd_SwitchToOffhand(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = Scr_RegisteredWeapon(name);
    if (!BG_GetWeaponIndex(weapon))
        Scr_ParamErrorf(kInst, 0, "unknown weapon '%s'", name);
    const bool held = BG_PlayerHasWeapon(&player->client->ps, weapon);
    // The client takes only an offhand weapon as one.
    if (held && BG_GetWeaponInventoryType(weapon) != WEAPINVENTORY_OFFHAND)
        Scr_ParamErrorf(kInst, 0, "weapon '%s' is not an offhand weapon", name);
    if (held)
        G_SelectOffhand(player->s.number, weapon);
    Scr_AddBool(kInst, held);
}

// Puts a held weapon straight into the hand, in the ready state and marked as raised before.
// PlayerCmd_InitialWeaponRaise is the opposite: it clears that mark and switches to the weapon.
void PlayerCmd_SetSpawnWeapon(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    player_state_t *ps = &player->client->ps;
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = Scr_RegisteredWeapon(name);
    // A null here stands for not held and leads to the script error below, before any state has
    // changed.
    PlayerHeldWeapon *held = BG_PlayerHasWeapon(ps, weapon) ? BG_GetHeldWeapon(ps, weapon) : nullptr;
    if (!held) {
        Scr_Errorf(kInst, "Player does not have weapon %s", name);
        return;
    }
    ps->weapon = weapon;
    ps->weaponstate = WEAPON_READY;
    held->raisedBefore = 1;
    // For an alternate mode, the counterpart weapon is marked as raised too when it is held, and
    // is remembered as the last one switched from in either case.
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE) {
        const Weapon alt = BG_GetAltWeapon(weapon);
        if (PlayerHeldWeapon *altHeld = BG_GetHeldWeapon(ps, alt))
            altHeld->raisedBefore = 1;
        ps->lastWeaponAltModeSwitch = alt;
    }
    // The player state is already set at this point; this passes the same choice on to the client.
    G_SelectWeapon(player->s.number, weapon);
}

// Argument 0 is read twice, here and again inside SwitchToWeapon, so both work on the same weapon.
// If it is not held, the call ends with nothing changed.
void PlayerCmd_InitialWeaponRaise(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, Scr_RegisteredWeapon(Scr_GetString(kInst, 0)));
    if (!held)
        return;
    // The mark is cleared before the switch is requested, and the first-raise movement flag after
    // it.
    held->raisedBefore = 0;
    SwitchToWeapon(entref, true);
    ps->pm_flags &= ~kPmFirstRaise;
}

void PlayerCmd_SetEverHadWeaponAll(scr_entref_t entref)
{
    G_SetEverHadWeaponAll(Ps(entref), Scr_GetInt(kInst, 0) != 0);
}

// Outside the playing session state the answer is "none", whatever weapon the player state holds.
void PlayerCmd_GetCurrentWeapon(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    if (player->client->sess.sessionState != SESS_STATE_PLAYING)
        Scr_AddString(kInst, "none");
    else
        AddWeaponNameOrNone(player->client->ps.weapon);
}

// Gives "none" in two cases: no known weapon in hand, or a weapon without an alternate.
void PlayerCmd_GetCurrentWeaponAltWeapon(scr_entref_t entref)
{
    const Weapon weapon = Ps(entref)->weapon;
    if (!BG_IsKnownWeapon(weapon)) {
        Scr_AddString(kInst, "none");
        return;
    }
    const Weapon alt = BG_GetAltWeapon(weapon);
    if (!BG_GetWeaponIndex(alt))
        Scr_AddString(kInst, "none");
    else
        AddWeaponName(alt);
}

void PlayerCmd_GetCurrentOffhand(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    if (player->client->sess.sessionState != SESS_STATE_PLAYING)
        Scr_AddString(kInst, "none");
    else
        AddWeaponNameOrNone(player->client->ps.offHandWeapon);
}

void PlayerCmd_GetWeaponsList(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    // The argument is optional; without it alternate modes are left out.
    const int includeAltModes = Scr_GetNumParam(kInst) ? Scr_GetInt(kInst, 0) : 0;
    AddWeaponList(ps, ListedWeapon, includeAltModes);
}

void PlayerCmd_GetWeaponsListPrimaries(scr_entref_t entref)
{
    AddWeaponList(Ps(entref), ListedPrimary, 0);
}

void PlayerCmd_GetInventoryWeapon(scr_entref_t entref)
{
    // The player state stores the inventory weapon as a bare index, which has to be made into a
    // Weapon before its name can be read.
    AddWeaponName(BG_MakeWeapon(Ps(entref)->inventoryWeapon));
}

void PlayerCmd_SetInventoryWeapon(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    // An empty name clears the inventory weapon and must be caught here, ahead of the lookup that
    // reports unknown names.
    if (!*Scr_GetString(kInst, 0)) {
        ps->inventoryWeapon = 0;
        return;
    }
    ps->inventoryWeapon = LoadedWeaponArg(0);
}

// Assigns what one action slot does. Slot 4 from the script writes array entry 3, and a slot
// outside 1 to 4 raises an error before the arrays are touched. Option names are compared without
// regard to case.
void PlayerCmd_SetActionSlot(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const int slot = Scr_GetInt(kInst, 0);
    if (slot < 1 || slot > kMaxActionSlot) {
        Scr_Errorf(kInst, "Invalid slot (%i) given, expecting 1 - %i\n", slot, kMaxActionSlot);
        return;
    }
    const char *option = Scr_GetString(kInst, 1);
    // A reference into the array, so the assignments below write the slot itself.
    int32_t &type = ps->actionSlotType[slot - 1];
    if (!I_stricmp(option, "weapon")) {
        // The weapon name is looked up before either field of the slot is written.
        const int index = LoadedWeaponArg(2);
        type = ACTIONSLOTTYPE_SPECIFYWEAPON;
        ps->actionSlotParam[slot - 1] = index;
    } else if (!I_stricmp(option, "altmode")) {
        type = ACTIONSLOTTYPE_ALTWEAPONTOGGLE;
    } else if (!I_stricmp(option, "nightvision")) {
        type = ACTIONSLOTTYPE_NIGHTVISION;
    } else if (!*option) {
        // An empty option turns the slot off. As with the toggle and night vision, actionSlotParam
        // keeps its former value, because the weapon option alone writes it.
        type = ACTIONSLOTTYPE_DONOTHING;
    } else {
        Scr_Error(kInst, "Invalid option: expected \"weapon\", \"altweapon\", or \"nightvision\".\n", false);
    }
}

void PlayerCmd_SetOffhandPrimaryClass(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const WeaponDef *def = BG_GetWeaponDef(BG_MakeWeapon(BG_FindWeaponIndexForName(Scr_GetString(kInst, 0))));
    // A weapon of another offhand slot leaves the setting alone and adds no result for the script.
    if (def->offhandSlot != kOffhandSlotPrimary)
        return;
    if (def->offhandClass == OFFHAND_CLASS_FRAG) {
        ps->offhandPrimary = 0;
        Scr_AddString(kInst, "frag");
    } else if (def->offhandClass == OFFHAND_CLASS_GEAR) {
        ps->offhandPrimary = 1;
        Scr_AddString(kInst, "gear");
    } else {
        Scr_Error(kInst, "Invalid class to set Primary offhand to.\n", false);
    }
}

// Stores 0 for smoke and 1 for flash, the same coding that PlayerCmd_GetOffhandSecondaryClass
// reads back.
void PlayerCmd_SetOffhandSecondaryClass(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const WeaponDef *def = BG_GetWeaponDef(BG_MakeWeapon(BG_FindWeaponIndexForName(Scr_GetString(kInst, 0))));
    if (def->offhandSlot != kOffhandSlotSecondary)
        return;
    if (def->offhandClass == OFFHAND_CLASS_SMOKE)
        ps->offhandSecondary = 0;
    else if (def->offhandClass == OFFHAND_CLASS_FLASH)
        ps->offhandSecondary = 1;
    else
        Scr_Error(kInst, "Invalid class to set Secondary offhand to.\n", false);
}

// Any stored value other than 1 reads as "smoke".
void PlayerCmd_GetOffhandSecondaryClass(scr_entref_t entref)
{
    Scr_AddString(kInst, Ps(entref)->offhandSecondary == 1 ? "flash" : "smoke");
}

void PlayerCmd_GiveNextBaseWeapon(scr_entref_t entref)
{
    Player(entref);
}

void PlayerCmd_DropItem(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = Scr_RegisteredWeapon(name);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_Errorf(kInst, "Could not drop Item \"%s\" does not exist or has not been pre-cached.", name);
        return;
    }
    // The tag to drop from is optional and defaults to the right-hand weapon tag.
    const unsigned int tag = Scr_GetNumParam(kInst) > 1 ? Scr_GetConstLowercaseString(kInst, 1) : scr_const.tag_weapon_right;
    game_entity_t *item = Drop_WeaponWithModelVariant(player, weapon, tag);
    // A drop can fail and give null; the script then gets no entity from this call.
    if (item)
        GScr_AddEntity(item);
}

void PlayerCmd_DropScavengerItem(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = Scr_RegisteredWeapon(name);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_Errorf(kInst, "Scavenger Item \"%s\" does not exist or has not been pre-cached.", name);
        return;
    }
    game_entity_t *item = Drop_WeaponItem(player, weapon, 0.0f, false);
    // Must precede the flag below, which writes into the dropped entity.
    if (!item)
        return;
    item->s.lerp.eFlags2 |= EF2_SCAVENGER_ITEM;
    GScr_AddEntity(item);
}

// Besides setting the flag this ends a dive in progress, so it does not use SetWeapFlag alone. The
// player stops dead: velocity and jump time go to 0, and the current command time is recorded as
// the end of the dive.
void PlayerCmd_DisableWeapons(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    ps->weapFlags |= kWeapWeaponsDisabled;
    if (!(ps->pm_flags & kPmDiving))
        return;
    ps->pm_flags &= ~kPmDiving;
    ps->jumpTime = 0;
    ps->velocity[0] = ps->velocity[1] = ps->velocity[2] = 0.0f;
    ps->lastDtpEnd = ps->commandTime;
    ps->sprintState.sprintButtonUpRequired = 0;
}

// Clears the flag and nothing more; a dive cut short by PlayerCmd_DisableWeapons is not resumed.
void PlayerCmd_EnableWeapons(scr_entref_t entref)
{
    SetWeapFlag(entref, kWeapWeaponsDisabled, false);
}

void PlayerCmd_DisableOffhandWeapons(scr_entref_t entref)
{
    SetWeapFlag(entref, kWeapOffhandDisabled, true);
}

void PlayerCmd_EnableOffhandWeapons(scr_entref_t entref)
{
    SetWeapFlag(entref, kWeapOffhandDisabled, false);
}

void PlayerCmd_DisableWeaponCycling(scr_entref_t entref)
{
    SetWeapFlag(entref, kWeapCyclingDisabled, true);
}

void PlayerCmd_EnableWeaponCycling(scr_entref_t entref)
{
    SetWeapFlag(entref, kWeapCyclingDisabled, false);
}

void PlayerCmd_SetViewModel(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    const char *name = Scr_GetNumParam(kInst) ? Scr_GetString(kInst, 0) : "";
    // A missing argument and an empty string are treated alike, and the former model stays.
    if (!*name) {
        Scr_ParamError(kInst, 0, "usage: setviewmodel(<model name>)");
        return;
    }
    // The session keeps the model as an index, which PlayerCmd_GetViewModel turns back into a
    // name.
    player->client->sess.viewmodelIndex = G_ModelIndex(name);
}

void PlayerCmd_GetViewModel(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    Scr_AddConstString(kInst, G_ModelName(player->client->sess.viewmodelIndex));
}
