/*
 * Carries a weapon change from the player's command to the new gun being ready.
 * PM_CheckWeaponSwitchRequest decides whether a change may begin, PM_StartWeaponSwitch puts the
 * old weapon away, PM_CompleteWeaponSwitch picks the new one and starts its raise, and
 * PM_CompleteRaise makes both hands ready. The steps share no private data: they hand over through
 * weaponstate, weaponTime and weapFlags in the player state, so each relies on the state the one
 * before it left. The rest tells how fast a switch runs, which weapons are alternates of each
 * other, and which weapons the player holds.
 */
#include "bgame/bg_weapon_switch.h"

#include <algorithm>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_weapon_reload.h"
#include "game/g_vehicle_weapon_utils.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"

namespace {

constexpr int kDeepWaterLevel = 4;
constexpr int kInventoryOffhand = 1;
constexpr int kLinkFlagUseWeapons = 4;
constexpr int kMantleQuickSwitch = 0x100;
// The masks made of several pm_flags bits are tested for any overlap, so one bit is enough: 0xc00
// matches when either 0x400 or 0x800 is set.
constexpr int kPmFlagsNoChange = 0xc00;
constexpr int kPmFlagsNoDropAnim = 0x8004;
constexpr int kPmFlagsNoRaiseAnim = 0xa008;
constexpr int kOtherFlagNoSwitch = 0x400;
constexpr int kButtonEquipmentSwitch = 49;
constexpr int kOffhandSlotEquipment = 3;
constexpr int kOffhandSlotSpecificUse = 4;
constexpr int kMaxVehicleDriverSeats = 5;
constexpr int kAnimRaise = 15;
constexpr int kAnimFirstRaise = 16;
constexpr int kAnimDrop = 14;
constexpr int kAnimAltDrop = 23;
constexpr int kAnimAltRaise = 24;
constexpr int kAnimQuickDrop = 25;
constexpr int kAnimQuickRaise = 26;
constexpr int kAnimEmptyDrop = 27;
constexpr int kAnimEmptyRaise = 28;
constexpr int kAnimCancelDrop = 1;
// Floor for the aim spread after an alternate switch, which otherwise keeps the current spread: 40
// becomes 128, while 200 stays 200. Other raises start at kRaiseSpread.
constexpr float kAltRaiseMinSpread = 128.0f;
constexpr float kRaiseSpread = 255.0f;
enum : int { ANIM_ET_DROPWEAPON = 5, ANIM_ET_RAISEWEAPON = 6, ANIM_ET_FIRSTRAISEWEAPON = 7 };

// True for the pm_type range from PM_LASTSTAND to PM_LASTSTAND_TRANSITION. The put-away and the
// raise that follows another gun skip the body animation there.
bool PmTypeScripted(const player_state_t *ps)
{
    return ps->pm_type >= PM_LASTSTAND && ps->pm_type <= PM_LASTSTAND_TRANSITION;
}

// False for no weapon, so empty hands never select the empty-clip times or animations.
bool WeaponClipEmpty(player_state_t *ps, Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) && BG_GetAmmoInClip(ps, weapon) == 0;
}

void SetProneBit(player_state_t *ps)
{
    if (ps->pm_flags & PMF_PRONE)
        ps->pm_flags |= PMF_PRONEMOVE_OVERRIDDEN;
}

void ResetVariableZoom(player_state_t *ps)
{
    ps->adsZoomSelect = 0;
    ps->adsPrevZoomSelectTime = 0;
}

// Switching to no weapon is how a gun is lowered without a successor. With empty hands nothing
// starts, which lets the request check call this on every step.
void PutAway(pmove_t *pm, pml_t *pml, bool quick)
{
    if (BG_GetWeaponIndex(pm->ps->weapon))
        PM_StartWeaponSwitch(pm, pml, Weapon{}, quick);
}

// Step 1 and 2 of the request check: whether the weapon may change now.
bool SwitchAllowed(player_state_t *ps)
{
    const int state = ps->weaponstate;
    if (ps->waterLevel >= kDeepWaterLevel && Dvar_GetBool(player_disableWeaponsInWater))
        return false;
    // These families refuse a change even when their timer has run out, so the test has to come
    // before the weaponTime shortcut below.
    if (BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) ||
        BG_IsWeaponStateIn(state, WEAPON_RIOTSHIELD_PREPARE, WEAPON_RIOTSHIELD_END) ||
        BG_IsWeaponStateIn(state, WEAPON_NIGHTVISION_WEAR, WEAPON_NIGHTVISION_REMOVE) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT))
        return false;
    if ((ps->eFlags2 & EF2_REMOTE_CONTROL) || (ps->weapFlags & PWF_GUIDED_MISSILE_ACTIVE) ||
        (ps->linkFlags & kLinkFlagUseWeapons) || Mantle_IsWeaponUsable(ps))
        return false;
    if (ps->weaponTime <= 0)
        return true;
    // Rechambering and the reload states 11 to 18 may be cut short while their time still runs.
    // WEAPON_RELOADING_RIGHT and WEAPON_RELOADING_LEFT (9 and 10) lie outside this range and fall
    // through to the delay test.
    if (BG_IsWeaponStateIn(state, WEAPON_RECHAMBER_START, WEAPON_RECHAMBERING) ||
        BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY))
        return true;
    if (state == WEAPON_FIRING || BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) ||
        state == WEAPON_CONT_FIRE_LOOP)
        return false;
    // Any other busy state gives way once its delayed action is over: a raise with weaponTime 200
    // and weaponDelay 0 can be interrupted, one with weaponDelay 50 cannot.
    return ps->weaponDelay <= 0;
}

// Step 5: in a vehicle without weapons only a vehicle weapon comes out.
void VehicleSwitch(pmove_t *pm, pml_t *pml, Weapon wanted)
{
    player_state_t *ps = pm->ps;
    if (!BG_GetWeaponIndex(wanted) || !BG_GetWeaponDef(wanted)->canUseInVehicle) {
        PutAway(pm, pml, false);
        return;
    }
    // The no-change flags hold only a gun that is already out; with empty hands a vehicle weapon
    // may still be drawn.
    if (wanted.weaponData == ps->weapon.weaponData || ps->weaponstate == WEAPON_DEPLOYING ||
        ((ps->pm_flags & kPmFlagsNoChange) && BG_GetWeaponIndex(ps->weapon)) || (ps->otherFlags & kOtherFlagNoSwitch))
        return;
    if (BG_PlayerHasWeapon(ps, wanted))
        PM_StartWeaponSwitch(pm, pml, wanted, (ps->mantleState.flags & kMantleQuickSwitch) != 0);
}

// Step 6: the command asks for another weapon.
void NormalSwitch(pmove_t *pm, pml_t *pml, Weapon wanted)
{
    player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    // An offhand action blocks the switch, except for equipment while the equipment switch button
    // is held.
    if (BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END)) {
        const bool equipment = BG_GetWeaponIndex(ps->offHandWeapon) &&
                               BG_GetWeaponDef(ps->offHandWeapon)->offhandSlot == kOffhandSlotEquipment;
        if (!equipment || !PM_ButtonDown(&pm->cmd, kButtonEquipmentSwitch))
            return;
    }
    if (state == WEAPON_DEPLOYING || state == WEAPON_BREAKING_DOWN)
        return;
    // No switch starts from the deployed state. The turret flag is cleared unless a breakdown has
    // already been requested, and the command can be served only after the state has changed.
    if (state == WEAPON_DEPLOYED) {
        if (!(ps->weapFlags & PWF_BREAKDOWN_REQUEST))
            ps->eFlags &= ~EF_TURRET;
        return;
    }
    // A gun still flagged as a turret must be broken down first, so this step only files the
    // request and raises the event; the drop has to wait.
    if (ps->eFlags & EF_TURRET) {
        ps->weapFlags |= PWF_BREAKDOWN_REQUEST;
        PM_AddEvent(ps, EV_WEAPON_BREAKING_DOWN);
        return;
    }
    // PWF_RAISE_PENDING must be read here, because PM_StartWeaponSwitch clears it.
    const bool quick = (ps->mantleState.flags & kMantleQuickSwitch) || (ps->weapFlags & PWF_RAISE_PENDING) ||
                       BG_UseQuickSwitch(ps->weapon, wanted, state);
    PM_StartWeaponSwitch(pm, pml, wanted, quick);
}

// Step 7: asking again for the weapon being put away takes it back up.
void CancelDrop(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // Read before PM_WeaponIdle, which overwrites the state with ready.
    const bool altDrop = ps->weaponstate == WEAPON_DROPPING_ALTSWITCH;
    PM_WeaponIdle(ps);
    BG_SetWeaponAnim(ps, kAnimCancelDrop, false);
    const Weapon weapon = ps->weapon;
    if (altDrop && BG_TriggerHeldAfterPull(WEAPON_DROPPING_ALTSWITCH, pm, BG_GetWeaponDef(weapon), weapon))
        ps->weaponTime = 1;
}

// Picks one time in a fixed order: alternate, then quick, then empty clip, then the ordinary drop.
// The fast-climb cap comes last and can only shorten it: a drop of 600 in a climb of 400 takes
// 400, a drop of 300 stays 300.
int DropTime(player_state_t *ps, Weapon old, bool alt, bool quick)
{
    const WeaponDef *def = BG_GetWeaponDef(old);
    if (def->noDropsOrRaises)
        return 0;
    int time = def->dropTime;
    if (alt)
        time = BG_GetAltDropTime(old);
    else if (quick)
        time = def->quickDropTime;
    else if (WeaponClipEmpty(ps, old))
        time = def->emptyDropTime;
    // A fast climb puts the weapon away within the climb.
    if ((ps->pm_flags & PMF_MANTLE) && (ps->mantleState.flags & MANTLE_FLAG_FAST))
        time = std::min(time, Mantle_GetDuration(ps));
    return time;
}

// Must run before the caller writes the drop state, since the grenade test below still needs to
// see WEAPON_FIRING.
void StartDropAnim(player_state_t *ps, Weapon old, bool alt, bool quick)
{
    if (alt) {
        PM_AddEvent(ps, EV_WEAPON_ALT);
        BG_SetWeaponAnim(ps, kAnimAltDrop, false);
        if (BG_IsDualWieldWeapon(old))
            BG_SetWeaponAnim(ps, kAnimAltDrop, true);
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(old);
    // A specific-use grenade or mine that is just being fired leaves the hand by itself, so it
    // gets neither the put-away event nor an animation.
    if (BG_IsGrenadeOrMine(old) && def->offhandSlot == kOffhandSlotSpecificUse && ps->weaponstate == WEAPON_FIRING)
        return;
    PM_AddEvent(ps, EV_PUTAWAY_WEAPON);
    // The put-away event has already been raised at this point; weapons without drops skip only
    // the animation.
    if (def->noDropsOrRaises)
        return;
    int anim = quick ? kAnimQuickDrop : kAnimDrop;
    if (WeaponClipEmpty(ps, old) && (!quick || def->noQuickDropWhenEmpty))
        anim = kAnimEmptyDrop;
    BG_SetWeaponAnim(ps, anim, false);
    if (BG_IsDualWieldWeapon(old))
        BG_SetWeaponAnim(ps, anim, true);
}

// Step 5 of the start: nothing to put away, the new weapon comes next step.
bool DropAtOnce(player_state_t *ps, Weapon old, bool quick)
{
    // Equipment ends its offhand use here but still goes through the ordinary timed drop, hence
    // the false.
    if (BG_GetWeaponIndex(old) && BG_GetWeaponDef(old)->offhandSlot == kOffhandSlotEquipment) {
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_USING_OFFHAND);
        return false;
    }
    // The timed drop needs a weapon the player still owns and no running grenade timer. Otherwise
    // the code below enters the drop state with zero time and neither an event nor an animation.
    if (BG_PlayerHasWeapon(ps, old) && ps->grenadeTimeLeft <= 0)
        return false;
    PM_WeaponDebugPrint(ps, "end weapon (begin weapon change)\n");
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_USING_OFFHAND);
    ps->weaponTime = 0;
    ps->grenadeTimeLeft = 0;
    ps->weaponstate = quick ? WEAPON_DROPPING_QUICK : WEAPON_DROPPING;
    SetProneBit(ps);
    return true;
}

// Asked again when the drop ends, because the flags or the command may have changed while the old
// weapon was going down. In a vehicle with weapons disabled, a weapon usable in vehicles still
// passes.
bool WeaponsWithheld(const pmove_t *pm, Weapon wanted)
{
    const player_state_t *ps = pm->ps;
    if (Mantle_IsWeaponLowered(ps) || (ps->weapFlags & (PWF_OFFHAND_PENDING | PWF_WEAPONS_DISABLED)) ||
        (ps->pm_flags & PMF_LADDER))
        return true;
    return BG_PlayerWeaponsDisabledInVehicle(ps) &&
           !(BG_GetWeaponIndex(wanted) && BG_GetWeaponDef(wanted)->canUseInVehicle);
}

// View-model animation and length of a raise, chosen together so that the two match.
struct RaiseChoice {
    int anim;
    int time;
};

// The order of the tests sets the priority: no raise at all, empty clip, first raise, quick,
// ordinary. A weapon raised for the first time with an empty clip thus gets the empty raise.
// EF2_CLIP_EMPTY is set even for a weapon without a raise.
RaiseChoice ChooseRaise(player_state_t *ps, Weapon old, Weapon weapon, int state, bool first)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const bool empty = WeaponClipEmpty(ps, weapon);
    if (empty)
        ps->eFlags2 |= EF2_CLIP_EMPTY;
    if (def->noDropsOrRaises)
        return {WEAP_ANIM_IDLE, 0};
    if (empty)
        return {kAnimEmptyRaise, def->emptyRaiseTime};
    if (first) {
        // One first raise counts for every slot held at that moment, so the other guns come up
        // with their normal raise. A weapon picked up later gets a freshly reset slot.
        for (PlayerHeldWeapon &held : ps->heldWeapons)
            held.raisedBefore = 1;
        return {kAnimFirstRaise, BG_GetFirstRaiseTime(weapon)};
    }
    if (BG_UseQuickSwitch(old, weapon, state))
        return {kAnimQuickRaise, def->quickRaiseTime};
    return {kAnimRaise, def->raiseTime};
}

// Going from one gun to another raises the normal events, and the body animation plays only when
// the view height has settled. Empty hands and alternate switches take the pickup event instead,
// with a body animation only for a first raise.
void RaiseEvents(pmove_t *pm, Weapon old, bool alt, bool first)
{
    player_state_t *ps = pm->ps;
    const bool viewMoving = ps->viewHeightCurrent != static_cast<float>(ps->viewHeightTarget);
    if (BG_GetWeaponIndex(old) && !alt) {
        PM_AddEvent(ps, first ? EV_FIRST_RAISE_WEAPON : EV_RAISE_WEAPON);
        if (!PmTypeScripted(ps) && !(ps->pm_flags & kPmFlagsNoRaiseAnim) && !viewMoving)
            BG_RunAnimScriptEvent(pm, first ? ANIM_ET_FIRSTRAISEWEAPON : ANIM_ET_RAISEWEAPON, 0, 1, nullptr);
        return;
    }
    PM_AddEvent(ps, EV_RAISE_PICKUP_WEAPON);
    if (first)
        BG_RunAnimScriptEvent(pm, ANIM_ET_FIRSTRAISEWEAPON, 0, 1, nullptr);
}

// The slot is looked up before the held entry is cleared, since the lookup needs that entry to
// find the matching ammo counters. A weapon without a slot leaves the ammo alone.
void ClearAmmoAndSlots(player_state_t *ps, Weapon weapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, weapon);
    if (slot >= 0) {
        ps->ammoInClip[slot] = 0;
        ps->ammoNotInClip[slot] = 0;
    }
    BG_ClearHeldWeaponSlots(ps, weapon);
}

} // namespace

// Both the request check and the completion read the command through here, so a commanded value
// passes BG_KnownWeaponOrNone before it is used as a weapon.
Weapon BG_CommandWeapon(const user_cmd_t *cmd)
{
    return BG_KnownWeaponOrNone(cmd->weapon);
}

Weapon BG_CommandOffhandWeapon(const user_cmd_t *cmd)
{
    return BG_KnownWeaponOrNone(cmd->offHandWeapon);
}

// The first matching reason wins: lowered or on a ladder, offhand pending, weapons disabled,
// vehicle, and only then the commanded weapon. The first two put the gun away quickly, the
// disabled flag at normal speed.
void PM_CheckWeaponSwitchRequest(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (!SwitchAllowed(ps))
        return;
    if (Mantle_IsWeaponLowered(ps) || (ps->pm_flags & PMF_LADDER)) {
        PutAway(pm, pml, true);
        return;
    }
    if (ps->weapFlags & PWF_OFFHAND_PENDING) {
        PutAway(pm, pml, true);
        return;
    }
    if (ps->weapFlags & PWF_WEAPONS_DISABLED) {
        PutAway(pm, pml, false);
        return;
    }
    const Weapon wanted = BG_CommandWeapon(&pm->cmd);
    if (BG_PlayerWeaponsDisabledInVehicle(ps)) {
        VehicleSwitch(pm, pml, wanted);
        return;
    }
    const bool lockedIn = (ps->pm_flags & kPmFlagsNoChange) && BG_GetWeaponIndex(ps->weapon);
    if (wanted.weaponData != ps->weapon.weaponData) {
        // No weapon is a valid wish and empties the hands; a real weapon must be owned.
        if (ps->weaponstate != WEAPON_DEPLOYING && !lockedIn &&
            (!BG_GetWeaponIndex(wanted) || BG_PlayerHasWeapon(ps, wanted)))
            NormalSwitch(pm, pml, wanted);
    } else if (BG_IsWeaponStateIn(ps->weaponstate, WEAPON_DROPPING, WEAPON_DROPPING_ALTSWITCH)) {
        // ps->weapon keeps the old gun during the whole drop, so a command naming it again while
        // it goes down means the player changed their mind.
        CancelDrop(pm);
    }
    // Catches a gun that was taken away while in hand. If a switch began just above, the state is
    // already dropping and this second start does nothing.
    if (BG_GetWeaponIndex(ps->weapon) && !BG_PlayerHasWeapon(ps, ps->weapon))
        PutAway(pm, pml, false);
}

void PM_CheckWeaponSwitchSpecial(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // A dead player loses the weapon at once, without drop state, event or animation.
    if (ps->pm_type >= PM_DEAD) {
        ps->weapon = Weapon{};
        return;
    }
    // This vehicle test ignores the seat, so the vehicle branch of PM_CheckWeaponSwitchRequest is
    // not reached from here. A burst in progress is finished before any change is considered.
    if ((ps->pm_flags & PMF_FROZEN) || BG_WeaponsDisabledInVehicle(ps->eFlags) || BG_BurstInProgress(ps))
        return;
    PM_CheckWeaponSwitchRequest(pm, pml);
}

// Begins the drop of whatever is in the hands. newWeapon is not stored: it only shapes the drop
// (alternate, shield flag, body animation), and PM_CompleteWeaponSwitch reads the command afresh,
// so the player may still choose another gun while the old one goes down.
void PM_StartWeaponSwitch(pmove_t *pm, pml_t *pml, Weapon newWeapon, bool quick)
{
    player_state_t *ps = pm->ps;
    const int index = BG_GetWeaponIndex(newWeapon);
    ASSERT_MSG(static_cast<unsigned>(index) < static_cast<unsigned>(BG_GetNumWeapons()),
               "newweapon.weaponIdx doesn't index BG_GetNumWeapons()\n\t%i not in [0, %i)", index, BG_GetNumWeapons());
    if (index && !BG_PlayerHasWeapon(ps, newWeapon))
        return;
    const int state = ps->weaponstate;
    // A drop already under way is not restarted; otherwise repeated requests would keep resetting
    // weaponTime and the drop would never end.
    if (BG_IsWeaponStateIn(state, WEAPON_DROPPING, WEAPON_DROPPING_ALTSWITCH))
        return;
    if (BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY))
        BG_AddPredictableEventToPlayerstate(EV_STOP_WEAPON_SOUND, static_cast<unsigned>(state), ps);
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_RAISE_PENDING);
    ps->weaponDelay = 0;
    // During an offhand action the hands hold the offhand weapon, so its drop time and animation
    // apply and not those of the gun.
    const Weapon old = BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) ? ps->offHandWeapon : ps->weapon;
    if (index && BG_GetWeaponType(newWeapon) == WEAPTYPE_RIOTSHIELD)
        ps->weapFlags |= PWF_SWITCHING_TO_SHIELD;
    else
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_SWITCHING_TO_SHIELD);
    PM_ClearChargeShot(ps);
    if (index && BG_GetWeaponIndex(old) && BG_GetWeaponDef(old)->canUseInVehicle &&
        BG_GetWeaponDef(newWeapon)->canUseInVehicle)
        return;
    if (DropAtOnce(ps, old, quick))
        return;
    ResetVariableZoom(ps);
    ps->grenadeTimeLeft = 0;
    if (!(ps->weapFlags & PWF_OFFHAND_PENDING))
        BG_AddPredictableEventToPlayerstate(EV_WEAPON_SWITCH_STARTED, ps->weapon.weaponData, ps);
    const bool alt = BG_IsAltModeSwitch(ps, old, newWeapon);
    StartDropAnim(ps, old, alt, quick);
    const WeaponDef *def = BG_GetWeaponDef(old);
    // Leaving a bolt-action gun in this reload state would lose the pending rechamber, so it is
    // recorded on the held weapon. The saved state is compared, as it was when the switch began.
    if (Dvar_GetBool(tu_enforceRechamberOnSwitch) && def->boltAction && state == WEAPON_RELOAD_START_RECHAMBER) {
        BG_SetHeldWeaponRechamber(ps, old, 1);
    }
    const int dropState = alt ? WEAPON_DROPPING_ALTSWITCH : quick ? WEAPON_DROPPING_QUICK : WEAPON_DROPPING;
    ps->weaponstate = dropState;
    ps->weaponstateLeft = dropState;
    ps->weaponTime = DropTime(ps, old, alt, quick);
    if (!PmTypeScripted(ps) && ps->viewHeightCurrent == static_cast<float>(ps->viewHeightTarget) && !alt && !(ps->pm_flags & kPmFlagsNoDropAnim) &&
        !(index && BG_GetWeaponInventoryType(newWeapon) == kInventoryOffhand) &&
        !(BG_GetWeaponIndex(old) && def->offhandSlot == kOffhandSlotEquipment))
        BG_RunAnimScriptEvent(pm, ANIM_ET_DROPWEAPON, 0, 1, nullptr);
}

// Runs only from one of the three drop states. It settles which weapon comes up, then leaves
// through one of several ends: offhand start, the same gun ready again, or a raise.
void PM_CompleteWeaponSwitch(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    ASSERT_MSG(BG_IsWeaponStateIn(state, WEAPON_DROPPING, WEAPON_DROPPING_ALTSWITCH),
               "(( (ps->weaponstate == WEAPON_DROPPING) || (ps->weaponstate == WEAPON_DROPPING_QUICK) || "
               "(ps->weaponstate == WEAPON_DROPPING_ALTSWITCH) ))");
    const Weapon old = ps->weapon;
    Weapon weapon = BG_CommandWeapon(&pm->cmd);
    // A withheld or unowned weapon is not refused but replaced by none, so the drop still
    // completes, with empty hands.
    if (WeaponsWithheld(pm, weapon) || !BG_PlayerHasWeapon(ps, weapon))
        weapon = Weapon{};
    ps->weapon = weapon;
    const bool altMode = BG_GetWeaponIndex(weapon) && BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE;
    // An alternate-mode weapon must remember an owned primary to return to. If the command names
    // none that the player has, the alternate is dropped as well a few lines below; for other
    // weapons the memory is cleared.
    ps->lastWeaponAltModeSwitch = BG_ValidateAltModeWeapon(ps, altMode, BG_KnownWeaponOrNone(pm->cmd.altPrimaryWeapon));
    ASSERT_MSG((ps->weapon.weaponData == weapon.weaponData), "(ps->weapon.weaponData == newweapon.weaponData)");
    if (altMode && !BG_GetWeaponIndex(ps->lastWeaponAltModeSwitch))
        ps->weapon = weapon = Weapon{};
    ResetVariableZoom(ps);
    // The gun was lowered only to free the hands. WeaponsWithheld has already made the weapon
    // none, and the offhand machine takes over without a raise.
    if (ps->weapFlags & PWF_OFFHAND_PENDING) {
        ps->weaponstate = WEAPON_OFFHAND_INIT;
        return;
    }
    // The gun in ps->weapon was chosen again by the end of the drop, so both hands go straight to
    // ready.
    if (weapon.weaponData == old.weaponData) {
        ps->weaponstate = WEAPON_READY;
        ps->weaponstateLeft = WEAPON_READY;
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, false);
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, true);
        return;
    }
    // Null when the chosen weapon has no held slot, as with empty hands. raisedBefore has to be
    // read before it is set below, or no raise would ever count as the first.
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    const bool first = held && !held->raisedBefore && ps->pm_type != PM_LASTSTAND &&
                       ps->pm_type != PM_LASTSTAND_TRANSITION;
    if (held)
        held->raisedBefore = 1;
    // Cleared for the outgoing gun before ChooseRaise may set it again for the new one.
    ps->eFlags2 &= ~EF2_CLIP_EMPTY;
    const bool alt = BG_IsAltModeSwitch(ps, old, weapon);
    RaiseChoice raise{WEAP_ANIM_IDLE, 0};
    float spread = kRaiseSpread;
    if (!BG_GetWeaponIndex(weapon)) {
        raise = {kAnimRaise, 0};
    } else if (alt) {
        raise = {kAnimAltRaise, BG_GetAltRaiseTime(weapon)};
        spread = std::max(ps->aimSpreadScale, kAltRaiseMinSpread);
        // The shot count survives an alternate switch only while the fire button of the new mode
        // is held.
        if (!PM_ButtonDown(&pm->cmd, BG_GetFireButtonIndex(weapon, pm, false)))
            ps->weaponShotCount = 0;
    } else {
        raise = ChooseRaise(ps, old, weapon, state, first);
    }
    if (BG_GetWeaponIndex(weapon) && BG_GetWeaponType(weapon) == WEAPTYPE_RIOTSHIELD)
        BG_SetRiotShieldBlockedModel(ps, false);
    if (BG_GetWeaponIndex(weapon) && BG_GetWeaponDef(weapon)->noDropsOrRaises) {
        ps->weaponstate = raise.anim;
        ps->weaponTime = raise.time;
        ps->aimSpreadScale = spread;
        SetProneBit(ps);
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, false);
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, true);
    } else if (!BG_AreAdsOnlyAltPair(old, weapon)) {
        PM_StartRaise(ps, raise.anim, raise.time, spread, alt);
    }
    // Done last, when ps->weapon already names the new gun, so removing the spent old one does not
    // empty the hands.
    if (BG_GetWeaponIndex(old))
        BG_RemoveEmptyClipOnlyWeapon(ps, old);
    RaiseEvents(pm, old, alt, first);
}

// Sets the time, spread and state of the raise. weaponstateLeft is not written here although both
// guns get the animation; PM_CompleteRaise later makes both ready.
void PM_StartRaise(player_state_t *ps, int anim, int time, float spread, bool alternate)
{
    ASSERT_MSG((spread >= 0), "(aim >= 0)");
    ps->weaponTime = time;
    ps->aimSpreadScale = spread;
    ps->weaponstate = alternate ? WEAPON_RAISING_ALTSWITCH : WEAPON_RAISING;
    SetProneBit(ps);
    BG_SetWeaponAnim(ps, anim, false);
    BG_SetWeaponAnim(ps, anim, true);
}

void PM_CompleteRaise(player_state_t *ps)
{
    ASSERT_MSG(BG_IsWeaponStateIn(ps->weaponstate, WEAPON_RAISING, WEAPON_RAISING_ALTSWITCH),
               "((ps->weaponstate == WEAPON_RAISING) || (ps->weaponstate == WEAPON_RAISING_ALTSWITCH))");
    ps->weaponstate = WEAPON_READY;
    ps->weaponstateLeft = WEAPON_READY;
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, false);
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, true);
}

bool BG_UseQuickSwitch(Weapon oldWeapon, Weapon newWeapon, int state)
{
    // A quick drop is followed by a quick raise: PM_CompleteWeaponSwitch passes the state it found
    // on entry.
    if (state == WEAPON_DROPPING_QUICK)
        return true;
    const bool hasOld = BG_GetWeaponIndex(oldWeapon) != 0;
    const bool hasNew = BG_GetWeaponIndex(newWeapon) != 0;
    if (!hasOld && hasNew && BG_GetWeaponType(newWeapon) == WEAPTYPE_PROJECTILE)
        return true;
    for (const Weapon weapon : {oldWeapon, newWeapon}) {
        if (!BG_GetWeaponIndex(weapon))
            continue;
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        if (def->canUseInVehicle || def->offhandSlot)
            return true;
    }
    if (!hasNew)
        return false;
    // Only the class of the new weapon counts: rifle to pistol is quick, pistol back to rifle is
    // not, unless an earlier test applied.
    const int weaponClass = BG_GetWeaponDef(newWeapon)->weaponClass;
    return weaponClass == WEAPCLASS_PISTOL || weaponClass == WEAPCLASS_MELEE || weaponClass == WEAPCLASS_PISTOL_SPREAD;
}

// True when the old weapon's alternate link names the new one, or when an alternate-mode weapon
// returns to the remembered primary. Empty hands on either side never count as an alternate
// switch.
bool BG_IsAltModeSwitch(const player_state_t *ps, Weapon oldWeapon, Weapon newWeapon)
{
    if (!BG_GetWeaponIndex(oldWeapon) || !BG_GetWeaponIndex(newWeapon))
        return false;
    if (BG_GetAltWeapon(oldWeapon).weaponData == newWeapon.weaponData)
        return true;
    return BG_GetWeaponInventoryType(oldWeapon) == WEAPINVENTORY_ALTMODE &&
           newWeapon.weaponData == ps->lastWeaponAltModeSwitch.weaponData;
}

// The links must point at each other in both directions, and both weapons must be marked.
// PM_CompleteWeaponSwitch starts no raise for such a pair.
bool BG_AreAdsOnlyAltPair(Weapon a, Weapon b)
{
    if (!BG_GetWeaponIndex(a) || !BG_GetWeaponIndex(b))
        return false;
    return BG_GetAltWeapon(a).weaponData == b.weaponData && BG_GetAltWeapon(b).weaponData == a.weaponData &&
           BG_WeaponAltIsAdsOnly(a) && BG_WeaponAltIsAdsOnly(b);
}

// Returns the weapon only if it should be kept and the player owns it, otherwise none.
Weapon BG_ValidateAltModeWeapon(player_state_t *ps, bool keep, Weapon weapon)
{
    if (!keep || !BG_PlayerHasWeapon(ps, weapon))
        return Weapon{};
    return weapon;
}

bool BG_SwitchAnimatesWeapon(const WeaponDef *def, int state)
{
    return BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) &&
           def->offhandSlot != kOffhandSlotSpecificUse;
}

int BG_CountPrimaryWeapons(const player_state_t *ps)
{
    int count = 0;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon) && BG_GetWeaponInventoryType(held.weapon) == WEAPINVENTORY_PRIMARY &&
            !BG_GetWeaponDef(held.weapon)->isCarriedKillstreakWeapon)
            ++count;
    }
    return count;
}

bool BG_HasMultiplePrimaries(const player_state_t *ps)
{
    return BG_CountPrimaryWeapons(ps) > 1;
}

bool BG_WeaponsDisabledInVehicle(int eFlags)
{
    return (eFlags & EF_VEHICLE) && Dvar_GetBool(player_disableWeaponsOnVehicle);
}

// Vehicle positions 0 to 4 lose their weapons; from position 5 on they stay usable. A null player
// state gives false.
bool BG_PlayerWeaponsDisabledInVehicle(const player_state_t *ps)
{
    return ps && BG_WeaponsDisabledInVehicle(ps->eFlags) && ps->vehiclePos < kMaxVehicleDriverSeats;
}

// Removes the weapon with its ammo, its alternates and its dual-wield partner, and clears it from
// the hands and the melee slot. Returns false and changes nothing if the player does not own it.
bool BG_TakePlayerWeapon(player_state_t *ps, Weapon weapon)
{
    if (!BG_PlayerHasWeapon(ps, weapon))
        return false;
    const Weapon dual = BG_IsDualWieldWeapon(weapon) ? BG_GetDualWieldWeapon(weapon) : Weapon{};
    ClearAmmoAndSlots(ps, weapon);
    if (ps->weapon.weaponData == weapon.weaponData)
        ps->weapon = Weapon{};
    if (ps->meleeWeapon.weaponData == weapon.weaponData)
        ps->meleeWeapon = Weapon{};
    // Follows the alternate links until they end, return to the start or point at themselves. With
    // A linked to B and B back to A, B is cleared once and the walk stops.
    for (Weapon alt = BG_GetAltWeapon(weapon); BG_GetWeaponIndex(alt) && alt.weaponData != weapon.weaponData;
         alt = BG_GetAltWeapon(alt)) {
        ClearAmmoAndSlots(ps, alt);
        if (BG_GetAltWeapon(alt).weaponData == alt.weaponData)
            break;
    }
    if (BG_PlayerHasWeapon(ps, dual))
        BG_ClearHeldWeaponSlots(ps, dual);
    // A gun removed while deploying, deployed or breaking down would leave the player in turret
    // mode, so the flag and the state are reset.
    if (BG_IsWeaponStateIn(ps->weaponstate, WEAPON_DEPLOYING, WEAPON_BREAKING_DOWN)) {
        ps->eFlags &= ~EF_TURRET;
        PM_WeaponIdle(ps);
    }
    if (BG_GetWeaponDef(weapon)->airburstWeapon)
        ps->airburstDistance = 0;
    return true;
}

// Takes the first free slot and does not look for a copy already held. With all slots full it
// prints their contents and returns false, so the caller must check the result. Ammo is not
// touched.
bool BG_HoldWeapon(player_state_t *ps, Weapon weapon)
{
    for (int slot = 0; slot < MAX_HELD_WEAPONS; ++slot) {
        PlayerHeldWeapon &held = ps->heldWeapons[slot];
        if (BG_GetWeaponIndex(held.weapon))
            continue;
        // The reset removes what an earlier weapon left in the slot, such as raisedBefore, before
        // the new one moves in.
        held = PlayerHeldWeapon{};
        held.weapon = weapon;
        held.dualMagSide = BG_WeaponHasDualMag(weapon) ? 1 : 0;
        return true;
    }
    char name[64];
    BG_GetWeaponName(weapon, name, sizeof(name));
    Com_PrintError(CON_CHANNEL_ERROR, "Could not find empty held weapon slot when trying to hold weapon %s\n", name);
    for (int slot = 0; slot < MAX_HELD_WEAPONS; ++slot) {
        BG_GetWeaponName(ps->heldWeapons[slot].weapon, name, sizeof(name));
        Com_PrintError(CON_CHANNEL_ERROR, "Holding weapon %s in slot %i \n", name, slot);
    }
    return false;
}

// Clears every slot with this weapon, duplicates included. Ammo counters are left as they are;
// ClearAmmoAndSlots handles those first.
void BG_ClearHeldWeaponSlots(player_state_t *ps, Weapon weapon)
{
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        if (held.weapon.weaponData == weapon.weaponData)
            held = PlayerHeldWeapon{};
    }
}

// Compares the ammo owners and not the weapons, so a different held weapon with the same owner
// also counts.
bool BG_PlayerHasAmmoWeapon(const player_state_t *ps, Weapon weapon)
{
    const uint32_t owner = BG_GetAmmoOwnerWeapon(weapon).weaponData;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon) && BG_GetAmmoOwnerWeapon(held.weapon).weaponData == owner)
            return true;
    }
    return false;
}

void BG_RemoveEmptyClipOnlyWeapon(player_state_t *ps, Weapon weapon)
{
    if (!BG_PlayerHasWeapon(ps, weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!def->clipOnly || BG_GetAmmoInClip(ps, weapon) || BG_GetAmmoNotInClip(ps, weapon))
        return;
    // These stay even with no ammo left: one with a detonator, a plantable one, and the one set as
    // the inventory weapon.
    if (def->hasDetonator || def->plantable || ps->inventoryWeapon == static_cast<int32_t>(weapon.weaponData))
        return;
    BG_TakePlayerWeapon(ps, weapon);
}
