/*
 * Decides which weapon each local client wants in hand and records that choice for the user
 * commands. The cycle keys, action slots, alternate-mode toggles and empty weapons each pick a
 * candidate, and all of them end in CG_SelectWeaponForState, the one function here that writes the
 * selection. On the way it updates the alternate-mode return entries and the last primary, which
 * later calls use to find their way back. Button bits gather in s_switch until CG_TakeExtraButtons
 * collects them, while CG_HandOverWeaponSelection passes on the selection itself. A pending switch
 * in the same record stops the cycle keys until CG_ClearWeaponSwitchPending is called or an
 * empty-weapon switch finds nothing to change to.
 */
#include "cgame/cg_weapon_switch.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "cgame_mp/cg_weapon_widgets_mp.h"
#include "client/cl_cgame.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

namespace {

constexpr int kPmFlagsProne = 1;
// Read from the next snapshot's player state, not the predicted one, wherever it is tested here;
// those paths therefore need nextSnap to exist.
constexpr uint32_t kOtherFlagsCanSwitch = 0x4;
constexpr uint64_t kWeapFlagsNoSelect = 0x200000;
// Stops the local action of a slot key; the key's button bit is still sent, because
// CG_ActionSlotDown sets it before this test.
constexpr uint64_t kWeapFlagsNoActionSlot = 0x80;
// Together with kWeapFlagsNoActionSlot this makes the 0x280 mask in CG_CanCycleWeapon (0x200 |
// 0x80), so either flag stops the cycle keys.
constexpr uint64_t kWeapFlagsNoSwitch = 0x200;
constexpr int kWeaponClassKillstreakAltStored = 12;
constexpr int kOffhandClassNone = 0;
constexpr int kOffhandClassGear = 4;
constexpr int kOffhandSlotSpecificUse = 4;
constexpr int kActionSlotMinGapMs = 250;
constexpr int kNotifyWeaponInfo = 1;
constexpr int kConsoleError = 1;
constexpr int kConsoleClient = 25;

// Indexed by localClientNum and kept outside CgameGlobals, so it has to be cleared on its own
// through CG_ClearWeaponSwitchState.
cg_weapon_switch_t s_switch[MAX_LOCAL_CLIENTS];
// Null until CG_RegisterWeaponSwitchDvars has run; CG_CanCycleWeapon then counts with a delay of
// 0.
const dvar_t *cg_weaponCycleDelay;
const dvar_t *cg_useWeaponSwitchReloadCancel;
const dvar_t *cg_alt_mode_killstreak_fix_tu6;

// Compares the whole packed value, not just the weapon index, so two empty values are the same as
// well.
bool Same(Weapon a, Weapon b)
{
    return a.weaponData == b.weaponData;
}

// Tests the weapon index alone; index 0 means no weapon.
bool None(Weapon weapon)
{
    return !BG_GetWeaponIndex(weapon);
}

// Gives -1 where there is no definition, so IsAltMode and IsPrimary can be asked about such a
// weapon without reading through null.
int InventoryType(Weapon weapon)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    return def ? def->inventoryType : -1;
}

bool IsAltMode(Weapon weapon)
{
    return InventoryType(weapon) == WEAPINVENTORY_ALTMODE;
}

bool IsPrimary(Weapon weapon)
{
    return InventoryType(weapon) == WEAPINVENTORY_PRIMARY;
}

bool IsCarriedKillstreak(Weapon weapon)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    return def && def->isCarriedKillstreakWeapon;
}

// Counts the clip, the reserve or unlimited ammo of this weapon alone; a dual-wield partner is
// left to HasAnyAmmo. False without a definition.
bool HasRounds(const player_state_t *ps, Weapon weapon)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    return def && (BG_GetAmmoInClip(ps, weapon) > 0 || BG_GetAmmoNotInClip(ps, weapon) > 0 || def->unlimitedAmmo);
}

// Wider than HasRounds: a dual-wield weapon with nothing left still counts while its partner has
// ammo, so cycling for ammo does not pass over it.
bool HasAnyAmmo(const player_state_t *ps, Weapon weapon)
{
    if (HasRounds(ps, weapon) || BG_GetTotalAmmo(ps, weapon) > 0)
        return true;
    if (!BG_IsDualWieldWeapon(weapon))
        return false;
    const Weapon dual = BG_GetDualWieldWeapon(weapon);
    return BG_IsKnownWeapon(dual) && BG_GetTotalAmmo(ps, dual) > 0;
}

// Does no checking of its own: the caller must hold a non-null cgameGlob whose localClientNum is a
// valid index.
cg_weapon_switch_t &Switch(const CgameGlobals *cgameGlob)
{
    return s_switch[cgameGlob->localClientNum];
}

// The one selection: what the user commands carry and the view validates each frame.
void SetSelection(CgameGlobals *cgameGlob, Weapon weapon)
{
    cgameGlob->weaponSelect = weapon;
}

Weapon Selection(const CgameGlobals *cgameGlob)
{
    return cgameGlob->weaponSelect;
}

// Entries are kept per held-weapon slot, so a weapon the player state does not hold has none and
// the result is null. The pointer leads into the shared selection record, and callers write
// through it.
Weapon *AltReturnEntry(const CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, weapon);
    cg_weapon_select_t *select = CG_GetWeaponSelectState(cgameGlob->localClientNum);
    if (slot < 0 || slot >= MAX_HELD_WEAPONS || !select)
        return nullptr;
    return &select->altReturnWeapon[slot];
}

// The weapon comes back in the alternate mode it was last used in.
Weapon InLastMode(const CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon)
{
    // A primary's entry is filled by CG_SetAltModeReturn and emptied when the primary itself is
    // selected, so it names the alternate mode only if that was the mode last used.
    if (!None(BG_GetAltWeapon(weapon)) && !None(CG_GetAltModeReturnWeapon(cgameGlob, ps, weapon)))
        return CG_GetAltModeReturnWeapon(cgameGlob, ps, weapon);
    return weapon;
}

// Back to the remembered primary after a killstreak, item or equipment weapon.
void GoBackToLastPrimary(int localClientNum, CgameGlobals *cgameGlob)
{
    // The first way goes through InLastMode and also needs the next snapshot's can-switch flag;
    // the second selects the remembered weapon itself, without restoring its alternate mode.
    if (!Com_SessionMode_IsZombiesGame() && Dvar_GetBoolOr(cg_alt_mode_killstreak_fix_tu6, true))
        CG_ReturnToLastPrimary(localClientNum);
    else
        CG_SelectWeapon(localClientNum, Switch(cgameGlob).lastPrimaryWeapon);
}

CgameGlobals *Globals(int localClientNum)
{
    return CG_GetLocalClientGlobals(localClientNum);
}

} // namespace

// The range test comes first, so that neither Globals nor the array is reached with a bad number.
cg_weapon_switch_t *CG_GetWeaponSwitchState(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !Globals(localClientNum))
        return nullptr;
    return &s_switch[localClientNum];
}

// Drops the remembered primaries, pending switches and uncollected button bits of all local
// clients; it needs no client globals.
void CG_ClearWeaponSwitchState()
{
    std::memset(s_switch, 0, sizeof(s_switch));
}

void CG_RegisterWeaponSwitchDvars()
{
    // With the default of 0 the time test in CG_CanCycleWeapon holds nothing back, unless the game
    // time has gone backwards.
    cg_weaponCycleDelay = Dvar_RegisterInt("cg_weaponCycleDelay", 0, 0, 0x7FFFFFFF, 0,
                                           "The delay after cycling to a new weapon to prevent holding down the "
                                           "cycle weapon button from cycling too fast");
    cg_useWeaponSwitchReloadCancel =
        Dvar_RegisterBool("cg_useWeaponSwitchReloadCancel", true, 0, "Allow weapon switch to cancel reload");
    cg_alt_mode_killstreak_fix_tu6 = Dvar_RegisterBool(
        "cg_alt_mode_killstreak_fix_tu6", true, 0,
        "When switching back from a killstreak without the killstreak finishing fully the alt mode was reset to "
        "default. ");
}

// Bits set by several key presses are OR-ed together until this call, then go out once: a second
// call before the next press yields zeros. Both words are written even without a client, so the
// caller need not clear them.
void CG_TakeExtraButtons(int localClientNum, uint32_t buttons[2])
{
    cg_weapon_switch_t *state = CG_GetWeaponSwitchState(localClientNum);
    buttons[0] = state ? state->extraButtons[0] : 0;
    buttons[1] = state ? state->extraButtons[1] : 0;
    if (state)
        state->extraButtons[0] = state->extraButtons[1] = 0;
}

void CG_HandOverWeaponSelection(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const Weapon selected = cgameGlob->weaponSelect;
    Weapon altPrimary{};
    if (BG_IsKnownWeapon(selected) && BG_GetWeaponInventoryType(selected) == WEAPINVENTORY_ALTMODE) {
        // The server keeps an alternate mode only with the held primary it belongs to.
        altPrimary = CG_GetAltModeSwitchTarget(cgameGlob, ps, selected);
        // If the return entries give no primary, the player state's last alternate-mode switch
        // serves instead, but only if its alternate mode is exactly the selected weapon. Otherwise
        // altPrimary stays empty, as it does for weapons that are not alternate modes.
        if (!BG_GetWeaponIndex(altPrimary) && BG_IsKnownWeapon(ps->lastWeaponAltModeSwitch) &&
            BG_GetAltWeapon(ps->lastWeaponAltModeSwitch).weaponData == selected.weaponData)
            altPrimary = ps->lastWeaponAltModeSwitch;
    }
    CL_SetUserCmdWeapons(localClientNum, selected, CG_GetOffhandSelection(localClientNum), altPrimary);
}

// Until the flag is cleared, CG_CanCycleWeapon refuses every cycle key.
void CG_ClearWeaponSwitchPending(int localClientNum)
{
    if (cg_weapon_switch_t *state = CG_GetWeaponSwitchState(localClientNum))
        state->weaponSwitchPending = false;
}

// Finds what should be remembered as the last primary when this weapon is selected: a primary
// gives itself, an alternate mode gives the primary it switches back to. An empty result means
// there is nothing to remember, and CG_SelectWeaponForState then keeps its old value. Carried
// killstreaks are ruled out first, whatever their inventory type.
Weapon CG_GetPrimaryForWeapon(CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon)
{
    if (None(weapon) || !BG_IsKnownWeapon(weapon) || IsCarriedKillstreak(weapon))
        return Weapon{};
    if (IsPrimary(weapon))
        return weapon;
    if (IsAltMode(weapon)) {
        const Weapon target = CG_GetAltModeSwitchTarget(cgameGlob, ps, weapon);
        if (IsPrimary(target))
            return target;
    }
    return Weapon{};
}

// Links the pair in both directions: the alternate mode's slot gets the primary to go back to, and
// the primary's slot gets the alternate mode to come back in. If the alternate mode has no slot,
// neither is written.
void CG_SetAltModeReturn(const player_state_t *ps, CgameGlobals *cgameGlob, Weapon altWeapon, Weapon primary)
{
    Weapon *entry = AltReturnEntry(cgameGlob, ps, altWeapon);
    if (!entry) {
        // The held weapons come from the server: a weapon it does not hold is reported, not asserted.
        char name[1024];
        BG_GetWeaponName(altWeapon, name, sizeof(name));
        Com_PrintWarning(kConsoleClient,
                         "Not holding alt weapon %s, but trying to set the last weapon to switch back to.\n", name);
        return;
    }
    *entry = primary;
    // The way back is recorded only if this really is the primary's own alternate mode; otherwise
    // InLastMode could bring the primary back as a weapon that does not belong to it.
    if (Same(BG_GetAltWeapon(primary), altWeapon))
        if (Weapon *back = AltReturnEntry(cgameGlob, ps, primary))
            *back = altWeapon;
}

// False means that the weapon has no slot, not that its entry was already empty.
bool CG_ClearAltModeReturn(CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon)
{
    Weapon *entry = AltReturnEntry(cgameGlob, ps, weapon);
    if (!entry)
        return false;
    *entry = Weapon{};
    return true;
}

// Keeps the return entries in step with a coming switch and returns false if that switch must not
// happen. It needs the outgoing weapon, so it has to run before the selection is overwritten.
bool CG_UpdateAltModeReturns(const player_state_t *ps, CgameGlobals *cgameGlob, Weapon oldWeapon, Weapon newWeapon)
{
    if (None(newWeapon))
        return true;
    if (IsAltMode(newWeapon)) {
        // Going from a primary straight to its own alternate mode records that pair. From anywhere
        // else, such as an item weapon, an existing entry is kept, and only without one is the
        // base weapon taken from the alternate mode's own link.
        if (!(IsPrimary(oldWeapon) && Same(BG_GetAltWeapon(oldWeapon), newWeapon))) {
            if (!None(CG_GetAltModeReturnWeapon(cgameGlob, ps, newWeapon)))
                return true;
            // Kept for the message below, since oldWeapon is about to be replaced by the base
            // weapon.
            const Weapon previous = oldWeapon;
            oldWeapon = BG_GetAltWeapon(newWeapon);
            if (None(oldWeapon)) {
                char oldName[1024];
                char newName[1024];
                BG_GetWeaponName(previous, oldName, sizeof(oldName));
                BG_GetWeaponName(newWeapon, newName, sizeof(newName));
                Com_Printf(kConsoleError,
                           "You can't switch directly to an alternate fire mode without first using a base weapon "
                           "with that alt-fire mode.(old '%s' new '%s')\n",
                           oldName, newName);
                return false;
            }
        }
        CG_SetAltModeReturn(ps, cgameGlob, newWeapon, oldWeapon);
        return true;
    }
    // Going back from the alternate mode to its base empties both entries, so the next return to
    // this weapon brings up the base mode.
    if (!None(oldWeapon) && Same(oldWeapon, BG_GetAltWeapon(newWeapon)))
        CG_ClearAltModeReturn(cgameGlob, ps, oldWeapon);
    if (Weapon *entry = AltReturnEntry(cgameGlob, ps, newWeapon))
        *entry = Weapon{};
    return true;
}

// Every selection passes through here. The tests come first and may refuse silently; the last
// primary is settled next, and the selection is written near the end. Callers get no result, so a
// request that was made is not proof that the selection changed.
void CG_SelectWeaponForState(int localClientNum, const player_state_t *ps, Weapon weapon)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || !ps)
        return;
    if (!None(weapon) && !BG_IsKnownWeapon(weapon))
        return;
    cg_weapon_switch_t &state = Switch(cgameGlob);
    // Stamped before the tests, so the cycle delay also runs after a request that is refused
    // further down.
    state.weaponSelectTime = cgameGlob->time;
    const Weapon current = Selection(cgameGlob);
    // Choosing the selected weapon again does nothing, except for a carried killstreak, where it
    // means going back to the last primary. The second comparison covers a last primary that is
    // that same killstreak.
    if (Same(weapon, current)) {
        if (IsCarriedKillstreak(weapon))
            weapon = state.lastPrimaryWeapon;
        if (Same(weapon, current))
            return;
    }
    // Looked up only now because the weapon may just have been replaced by the last primary.
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (def && def->blocksProne && (ps->pm_flags & kPmFlagsProne) && !def->isCarriedKillstreakWeapon) {
        // The time is set only when the hint changes, so repeated presses do not restart a hint
        // that is already set.
        if (cgameGlob->invalidCmdHintType != CG_HINT_CANT_EQUIP_WHILE_PRONE) {
            cgameGlob->invalidCmdHintType = CG_HINT_CANT_EQUIP_WHILE_PRONE;
            cgameGlob->invalidCmdHintTime = cgameGlob->time;
        }
        return;
    }
    if (ps->weapFlags & kWeapFlagsNoSelect)
        return;
    if (!CG_UpdateAltModeReturns(ps, cgameGlob, current, weapon))
        return;
    // Off-hand weapons are not selected for the hand, with the exception of the gear class.
    if (def && def->offhandClass != kOffhandClassNone && def->offhandClass != kOffhandClassGear)
        return;
    // Worked out while the old selection is still known; it decides at the end whether toggled
    // aiming is kept.
    const bool alt = BG_IsAltModeSwitch(ps, current, weapon);
    if (IsCarriedKillstreak(state.lastPrimaryWeapon) && def && def->offhandClass == kOffhandClassGear)
        state.lastPrimaryWeapon = Weapon{};
    const Weapon primary = CG_GetPrimaryForWeapon(cgameGlob, ps, weapon);
    if (!None(primary))
        state.lastPrimaryWeapon = primary;
    const bool specificUse = def && def->offhandSlot == kOffhandSlotSpecificUse;
    // A specific-use or vehicle weapon taken up from a carried killstreak must lead back to that
    // killstreak, so lastPrimaryWeapon does not always hold a primary. This comes after the
    // general rule above and overrides it.
    if ((specificUse || (def && def->canUseInVehicle)) && IsCarriedKillstreak(ps->weapon) &&
        BG_PlayerHasWeapon(ps, ps->weapon))
        state.lastPrimaryWeapon = ps->weapon;
    // Uses the weapon in hand rather than the selection, which may already be ahead of it while a
    // switch is under way.
    if ((specificUse || (def && def->isCarriedKillstreakWeapon)) && IsPrimary(ps->weapon) &&
        BG_PlayerHasWeapon(ps, ps->weapon))
        state.lastPrimaryWeapon = ps->weapon;
    // States 11 to 18 count as reloading, in either hand. With reload cancelling turned off the
    // selection is still made, but the pending flag keeps the cycle keys from changing it again in
    // the meantime.
    const bool reloading = (ps->weaponstate >= 11 && ps->weaponstate <= 18) ||
                           (ps->weaponstateLeft >= 11 && ps->weaponstateLeft <= 18);
    if (!Dvar_GetBoolOr(cg_useWeaponSwitchReloadCancel, true) && reloading)
        state.weaponSwitchPending = true;
    SetSelection(cgameGlob, weapon);
    CG_MenuShowNotify(localClientNum, 1);
    // The HUD shows the new weapon's name for a while.
    CG_SetWeaponNameTime(localClientNum, cgameGlob->time);
    // A change between a weapon and its alternate mode keeps toggled aiming; other changes end it.
    if (!alt)
        CL_SetADSToggled(localClientNum, false);
}

void CG_SelectWeapon(int localClientNum, Weapon weapon)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (cgameGlob)
        CG_SelectWeaponForState(localClientNum, &cgameGlob->predictedPlayerState, weapon);
}

// More than a test: if the base weapon is not held, it also selects no weapon, so that the player
// is not left on an alternate mode without its owner.
bool CG_HasAltModeBaseWeapon(int localClientNum, Weapon altWeapon)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || !IsAltMode(altWeapon))
        return false;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    if (BG_PlayerHasWeapon(ps, CG_GetAltModeSwitchTarget(cgameGlob, ps, altWeapon)))
        return true;
    char name[1024];
    BG_GetWeaponName(altWeapon, name, sizeof(name));
    const char *base = BG_GetWeaponVariantDef(altWeapon)->altWeapon;
    Com_Printf(kConsoleClient, "Player is holding alt-mode weapon \"%s\", but does not posses its original, \"%s\".\n",
               name, base ? base : "");
    CG_SelectWeapon(localClientNum, Weapon{});
    return false;
}

void CG_ReturnToLastPrimary(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || !(cgameGlob->nextSnap->ps.otherFlags & kOtherFlagsCanSwitch))
        return;
    const Weapon last = Switch(cgameGlob).lastPrimaryWeapon;
    // Only a known weapon is looked up for its last mode. An empty last primary is passed on as it
    // is, which asks for no weapon.
    CG_SelectWeapon(localClientNum, BG_IsKnownWeapon(last) ? InLastMode(cgameGlob, &cgameGlob->predictedPlayerState, last) : last);
}

// True means that a candidate was handed to CG_SelectWeapon, which may still refuse it, for
// instance while prone. The snapshot decides whether switching is allowed; the held weapons and
// ammo come from the predicted state.
bool CG_CycleWeapon(int localClientNum, bool forward, bool needAmmo)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return false;
    const player_state_t &snapPs = cgameGlob->nextSnap->ps;
    if (!(snapPs.otherFlags & kOtherFlagsCanSwitch) || snapPs.pm_type >= 10 ||
        (static_cast<uint32_t>(snapPs.eFlags2) & EF2_REMOTE_CONTROL) || BG_GetNumWeapons() <= 1)
        return false;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    cg_weapon_switch_t &state = Switch(cgameGlob);
    const Weapon selected = Selection(cgameGlob);
    Weapon skip{};
    // From an alternate mode the first press only goes back to its base weapon, whatever that
    // weapon's ammo and whatever needAmmo says. If the mode disables switching, the walk runs
    // instead and leaves the base weapon out.
    if (IsAltMode(selected)) {
        if (!BG_WeaponAltDisablesSwitching(selected)) {
            if (!CG_HasAltModeBaseWeapon(localClientNum, selected))
                return false;
            CG_SelectWeapon(localClientNum, CG_GetAltModeSwitchTarget(cgameGlob, ps, selected));
            return true;
        }
        skip = CG_GetAltModeSwitchTarget(cgameGlob, ps, selected);
    }
    const Weapon last = state.lastPrimaryWeapon;
    // From an item or similar weapon, and from a carried killstreak in hand, cycling returns to
    // the remembered weapon instead of walking the slots. For a killstreak that weapon must be
    // held, differ from the one in hand and not be a carried killstreak itself.
    const bool fromOther = !IsPrimary(selected) && !IsAltMode(selected) && BG_PlayerHasWeapon(ps, last);
    const bool fromKillstreak = IsCarriedKillstreak(ps->weapon) && !None(last) && !Same(last, ps->weapon) &&
                                BG_PlayerHasWeapon(ps, last) && !IsCarriedKillstreak(last);
    if (fromOther || fromKillstreak) {
        GoBackToLastPrimary(localClientNum, cgameGlob);
        return true;
    }
    int start = None(selected) ? -1 : BG_GetHeldWeaponSlot(ps, selected);
    const bool held = start >= 0;
    if (start < 0)
        start = 0;
    // Adding MAX_HELD_WEAPONS - 1 modulo the slot count is one step back without a negative
    // remainder: slot 3 leads to slot 2, and slot 0 to the last slot. The walk ends when it
    // reaches its start again.
    const int step = forward ? 1 : MAX_HELD_WEAPONS - 1;
    for (int slot = (start + step) % MAX_HELD_WEAPONS; slot != start; slot = (slot + step) % MAX_HELD_WEAPONS) {
        const Weapon weapon = ps->heldWeapons[slot].weapon;
        if (None(weapon) || !BG_IsKnownWeapon(weapon) || Same(weapon, skip))
            continue;
        if (needAmmo && !HasAnyAmmo(ps, weapon))
            continue;
        // Slots with alternate modes are passed over; such a mode is reached through its primary,
        // by way of InLastMode below.
        if (!IsPrimary(weapon) || IsCarriedKillstreak(weapon))
            continue;
        CG_SelectWeapon(localClientNum, InLastMode(cgameGlob, ps, weapon));
        return true;
    }
    // With no candidate, a selection that is still held stays, while one that is no longer held is
    // dropped. The result is false in both cases.
    if (!held)
        CG_SelectWeapon(localClientNum, Weapon{});
    return false;
}

// The hold is ended by sending a button bit, not by changing the player state here. True tells the
// caller that the key press was spent on this.
bool CG_CancelOffhandHold(CgameGlobals *cgameGlob)
{
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const WeaponDef *def = BG_GetKnownWeaponDef(ps->offHandWeapon);
    if (ps->weaponstate >= 22 && ps->weaponstate <= 27 && def && def->offhandHoldIsCancelable) {
        Switch(cgameGlob).extraButtons[1] |= CG_EXTRA_BUTTON_CANCEL_OFFHAND;
        return true;
    }
    return false;
}

// Asking has a side effect: when nothing else forbids cycling, a cancelable off-hand hold is
// cancelled and the answer is no. The press ends the hold, and a later one cycles.
bool CG_CanCycleWeapon(CgameGlobals *cgameGlob)
{
    ASSERT((cgameGlob));
    if (Demo_IsPlaying() || !cgameGlob->nextSnap)
        return false;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const cg_weapon_switch_t &state = Switch(cgameGlob);
    // Counted from weaponSelectTime: with a delay of 200 and a selection at 1000, a press at 1150
    // is refused and one at 1200 passes.
    const int delay = cg_weaponCycleDelay ? Dvar_GetInt(cg_weaponCycleDelay) : 0;
    if ((ps->pm_flags & 0xC00) || ps->weaponstate == 44 || (ps->otherFlags & 0x2400) || ps->pm_type == 7 ||
        ps->pm_type == 8 || (ps->weapFlags & 0x280) || cgameGlob->time - state.weaponSelectTime < delay ||
        ps->waterLevel >= 4 || (ps->pm_flags & 0x200004) || !(cgameGlob->nextSnap->ps.otherFlags & kOtherFlagsCanSwitch) ||
        state.weaponSwitchPending)
        return false;
    return !CG_CancelOffhandHold(cgameGlob);
}

void CG_WeaponCycleCommand(int localClientNum, bool forward)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    ASSERT((cgameGlob->localClientNum) == (localClientNum));
    if (!CG_CanCycleWeapon(cgameGlob) || CG_CancelOffhandHold(cgameGlob))
        return;
    // Stamped here too because CG_CycleWeapon can end without reaching CG_SelectWeapon; the delay
    // then also follows a press that found nothing.
    Switch(cgameGlob).weaponSelectTime = cgameGlob->time;
    CG_MenuShowNotify(localClientNum, 1);
    CG_CycleWeapon(localClientNum, forward, false);
}

// The console form of cycling, which acts for local client 0.
void CG_NextWeapon_f()
{
    CgameGlobals *cgameGlob = Globals(0);
    if (!cgameGlob || !cgameGlob->nextSnap || !CG_CanCycleWeapon(cgameGlob))
        return;
    Switch(cgameGlob).weaponSelectTime = cgameGlob->time;
    CG_MenuShowNotify(0, 1);
    CG_CycleWeapon(0, true, false);
}

// Unlike CG_NextWeapon_f it leaves the notify to CG_SelectWeaponForState, so a press that changes
// nothing does not bring it up.
void CG_PrevWeapon_f()
{
    CgameGlobals *cgameGlob = Globals(0);
    if (!cgameGlob || !cgameGlob->nextSnap || !CG_CanCycleWeapon(cgameGlob))
        return;
    Switch(cgameGlob).weaponSelectTime = cgameGlob->time;
    CG_CycleWeapon(0, false, false);
}

// Used by the action slot key (fromAim false) and by full aim (fromAim true). True means that the
// target was handed to CG_SelectWeapon.
bool CG_ToggleAltWeapon(int localClientNum, bool fromAim)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || Demo_IsPlaying())
        return false;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    if (!CG_CanToggleAltWeapon(ps))
        return false;
    Weapon primary{};
    const Weapon target = CG_GetAltWeaponToggleTarget(localClientNum, cgameGlob, &primary);
    if (None(target) || !BG_IsKnownWeapon(target))
        return false;
    // Selected first so that it is the outgoing weapon when the target follows, which lets
    // CG_UpdateAltModeReturns record the target against it.
    if (!None(primary))
        CG_SelectWeapon(localClientNum, primary);
    if (BG_GetWeaponDef(target)->fireType == FIRETYPE_CHARGESHOT)
        return false;
    // Refuses only an empty alternate mode with a clip of its own. If it shares the clip of the
    // weapon in hand, that weapon's ammo state applies and no hint is raised.
    if (!fromAim && BG_GetClipOwnerWeapon(target).weaponData != BG_GetClipOwnerWeapon(ps->weapon).weaponData &&
        !HasRounds(ps, target) && IsAltMode(target)) {
        if (cgameGlob->invalidCmdHintType != CG_HINT_WEAPON_NO_AMMO) {
            cgameGlob->invalidCmdHintType = CG_HINT_WEAPON_NO_AMMO;
            cgameGlob->invalidCmdHintTime = cgameGlob->time;
        }
        return false;
    }
    // Keeps the two ways apart: a mode meant for aiming only is entered through aim, and any other
    // mode only through the key.
    if (BG_WeaponAltIsAdsOnly(target) != fromAim)
        return false;
    CG_SelectWeapon(localClientNum, target);
    return true;
}

void CG_ToggleAdsAltWeapon(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob)
        return;
    const Weapon selected = Selection(cgameGlob);
    // Waits for the aim to be complete: at a fraction of 0.9 nothing happens yet.
    if (BG_IsKnownWeapon(selected) && BG_WeaponAltIsAdsOnly(selected) && cgameGlob->predictedPlayerState.fWeaponPosFrac >= 1.0f)
        CG_ToggleAltWeapon(localClientNum, true);
}

// Works as a toggle: a weapon not yet selected is taken up, while asking for the selected one
// again goes back to the last primary or, failing that, cycles forward. A stored killstreak asked
// for with a carried killstreak in hand also takes the way back.
bool CG_SelectWeaponDirect(int localClientNum, Weapon weapon)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || (!None(weapon) && !BG_IsKnownWeapon(weapon)))
        return false;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const cg_weapon_switch_t &state = Switch(cgameGlob);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    const bool storedKillstreak =
        IsCarriedKillstreak(ps->weapon) && def && def->weaponClass == kWeaponClassKillstreakAltStored;
    if (!Same(weapon, Selection(cgameGlob)) && !storedKillstreak) {
        if (!BG_PlayerHasWeapon(ps, weapon) || Same(weapon, ps->weapon))
            return false;
        if (ps->weaponstate >= 22 && ps->weaponstate <= 29)
            return false;
        // The weapon named by the player state's inventoryWeapon may be taken up without rounds;
        // any other needs some.
        if (!HasRounds(ps, weapon) && static_cast<int>(weapon.weaponData) != ps->inventoryWeapon)
            return false;
        CG_SelectWeapon(localClientNum, weapon);
        return true;
    }
    if (!Same(weapon, state.lastPrimaryWeapon) && BG_PlayerHasWeapon(ps, state.lastPrimaryWeapon)) {
        GoBackToLastPrimary(localClientNum, cgameGlob);
        return true;
    }
    // In a vehicle there is no falling back on cycling; only the return to the last primary above
    // is open.
    if (ps->eFlags & EF_VEHICLE)
        return false;
    return CG_CycleWeapon(localClientNum, true, false);
}

// Looks for a replacement in order: an alternate mode's base weapon if it has ammo, then the next
// held weapon with ammo, and last, for an alternate mode, the base weapon even without any. With
// nothing in hand it only tries the last primary.
void CG_SwitchFromEmptyWeapon(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || cgameGlob->nextSnap->ps.pm_type >= 10)
        return;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    cg_weapon_switch_t &state = Switch(cgameGlob);
    if (None(ps->weapon)) {
        if (!None(state.lastPrimaryWeapon) && BG_PlayerHasWeapon(ps, state.lastPrimaryWeapon))
            CG_SelectWeapon(localClientNum, state.lastPrimaryWeapon);
        return;
    }
    if ((ps->weapFlags & kWeapFlagsNoSwitch) || !BG_IsKnownWeapon(ps->weapon))
        return;
    const Weapon weapon = ps->weapon;
    const bool altMode = IsAltMode(weapon);
    // Set before a replacement is sought, so the cycle keys cannot interfere while the switch is
    // under way.
    if (!altMode)
        state.weaponSwitchPending = true;
    if (BG_GetWeaponDef(weapon)->cancelAutoHolsterWhenEmpty)
        return;
    if (altMode) {
        if (!CG_HasAltModeBaseWeapon(localClientNum, weapon))
            return;
        const Weapon target = CG_GetAltModeSwitchTarget(cgameGlob, ps, weapon);
        if (BG_GetTotalAmmo(ps, target) > 0) {
            CG_SelectWeapon(localClientNum, target);
            return;
        }
    }
    if (CG_CycleWeapon(localClientNum, true, true))
        return;
    if (!altMode) {
        // If nothing was found and the empty weapon is still selected, no switch is coming that
        // would end the pending state, so it is taken back here to free the cycle keys.
        if (Same(weapon, Selection(cgameGlob)))
            state.weaponSwitchPending = false;
        return;
    }
    const Weapon target = CG_GetAltModeSwitchTarget(cgameGlob, ps, weapon);
    // With a shared clip the base weapon is just as empty, so changing to it would gain nothing.
    if (BG_WeaponAltIsAdsOnly(weapon) || Same(BG_GetClipOwnerWeapon(target), BG_GetClipOwnerWeapon(weapon)))
        return;
    CG_SelectWeapon(localClientNum, target);
}

bool CG_CanUseActionSlot(CgameGlobals *cgameGlob)
{
    ASSERT((cgameGlob));
    if (Demo_IsPlaying() || !cgameGlob->nextSnap)
        return false;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const int ws = ps->weaponstate;
    if (ws == 3 || ws == 4 || ws == 5 || ws == 44 || (ps->pm_flags & 0x200C00) || (ps->otherFlags & 0x400) ||
        !(cgameGlob->nextSnap->ps.otherFlags & kOtherFlagsCanSwitch) || ps->pm_type >= 10 || ps->pm_type == 7 ||
        ps->pm_type == 8 || (ps->weapFlags & kWeapFlagsNoSwitch))
        return false;
    const int current = CL_GetCurrentCmdNumber(cgameGlob->localClientNum);
    // Looks at the newest user command already built: either of two button bits in it holds the
    // slots back, the lower one (0x4000000) having the value of
    // CG_EXTRA_BUTTON_TURRET_ACTION_SLOT. A command that cannot be fetched does not block.
    if (current > 1) {
        user_cmd_t cmd{};
        if (CL_GetUserCmd(cgameGlob->localClientNum, current, &cmd) && (cmd.buttons[0] & 0xC000000u))
            return false;
    }
    // After a use at 1000, a press at 1249 is refused and one at 1250 passes.
    return cgameGlob->time - Switch(cgameGlob).lastActionSlotUseTime >= kActionSlotMinGapMs;
}

void CG_ActionSlotDown(int localClientNum, int slot, float)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    // The slot comes from a key binding's text.
    if (!cgameGlob || slot < 0 || slot >= MAX_ACTION_SLOTS || !CG_CanUseActionSlot(cgameGlob))
        return;
    cg_weapon_switch_t &state = Switch(cgameGlob);
    // Sent before the tests below, so the press is reported even when nothing is done locally.
    // Slot 0 gives 0x40000, slot 2 gives 0x10000 and slot 3 gives 0x8000; a slot 4 would give
    // 0x4000, which is CG_EXTRA_BUTTON_CANCEL_OFFHAND.
    state.extraButtons[1] |= CG_EXTRA_BUTTON_ACTION_SLOT_0 >> slot;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    if ((ps->weapFlags & kWeapFlagsNoActionSlot) || (static_cast<uint32_t>(ps->eFlags2) & EF2_REMOTE_CONTROL))
        return;
    const int type = ps->actionSlotType[slot];
    bool done = false;
    switch (type) {
    // Type 1 holds a weapon value in its parameter and is selected here only in a zombies game; in
    // other modes the button bit alone goes out.
    case 1:
        if (Com_SessionMode_IsZombiesGame())
            done = CG_SelectWeaponDirect(localClientNum, Weapon{static_cast<uint32_t>(ps->actionSlotParam[slot])});
        break;
    case 2: done = CG_ToggleAltWeapon(localClientNum, false); break;
    case 3:
        state.extraButtons[0] |= CG_EXTRA_BUTTON_NIGHT_VISION;
        done = true;
        break;
    default: break;
    }
    // The weapon info stays up a while longer (its shown time), without being shown anew.
    cgameGlob->menuNotifyTime[kNotifyWeaponInfo] = cgameGlob->time;
    // A press that did nothing leaves the last use time alone, so the next one need not wait out
    // the gap.
    if (!done)
        return;
    state.lastActionSlotUseTime = cgameGlob->time;
    if ((ps->eFlags & EF_TURRET) && type == 1)
        state.extraButtons[0] |= CG_EXTRA_BUTTON_TURRET_ACTION_SLOT;
}

void CG_ActionSlotUp(int localClientNum, int)
{
    if (CgameGlobals *cgameGlob = Globals(localClientNum))
        CG_CanUseActionSlot(cgameGlob);
}

// Pressing the key again while the inventory weapon is selected leads back to the last primary,
// through CG_SelectWeaponDirect. Only a successful use is stamped, and it shares the minimum gap
// with the action slots.
bool CG_SelectInventoryWeapon(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!cgameGlob || !CG_CanUseActionSlot(cgameGlob))
        return false;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    if ((ps->weapFlags & kWeapFlagsNoActionSlot) || (static_cast<uint32_t>(ps->eFlags2) & EF2_REMOTE_CONTROL))
        return false;
    if (!CG_SelectWeaponDirect(localClientNum, Weapon{static_cast<uint32_t>(ps->inventoryWeapon)}))
        return false;
    Switch(cgameGlob).lastActionSlotUseTime = cgameGlob->time;
    return true;
}

// Returns the whole packed value rather than the BG_GetWeaponIndex result, the same form in which
// inventoryWeapon is stored in the player state.
int CG_GetSelectedWeaponIndex(int localClientNum)
{
    const CgameGlobals *cgameGlob = Globals(localClientNum);
    return cgameGlob ? static_cast<int>(Selection(cgameGlob).weaponData) : 0;
}
