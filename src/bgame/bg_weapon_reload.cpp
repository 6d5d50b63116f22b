/*
 * Decides when the gun of the current pass reloads or works its bolt, and steps those phases
 * through the weapon state, its time and its delay. PM_CheckReloadRequest turns a button, a
 * pending flag or an empty clip into PM_TryBeginReload, which enters a start state or goes
 * straight to PM_StartReloadPhase. The time ends a phase and leads to the PM_Complete functions,
 * while the delay marks the moment the cartridges go in through PM_ReloadAddAmmo. Segmented
 * weapons repeat the reloading phase until the clip needs no more or the trigger stops them. The
 * leftGunPass field picks the hand, so it must be set before these functions run.
 */
#include "bgame/bg_weapon_reload.h"

#include <algorithm>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "game/g_vehicle_weapon_utils.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"

namespace {

// bg_weapon_state.cpp keeps a constant of the same name and value for the swim states. The two
// have to agree, or the reload check and the swim step would disagree on what deep water is.
constexpr int kDeepWaterLevel = 4;
constexpr int kMinOffscreenReloadTime = 500;
constexpr int kMinSegmentedOffscreenReloadTime = 2000;
constexpr float kReloadStartInterruptFraction = 0.4f;
// These numbers go to BG_SetWeaponAnim, which merges them with the toggle bit, so none of them may
// use that bit.
constexpr int kAnimOffscreenDrop = 14;
constexpr int kAnimOffscreenRaise = 15;
constexpr int kAnimReload = 17;
constexpr int kAnimReloadEmpty = 18;
constexpr int kAnimReloadStart = 19;
constexpr int kAnimReloadEnd = 20;
constexpr int kAnimReloadQuick = 21;
constexpr int kAnimReloadQuickEmpty = 22;
constexpr int kAnimRechamber = 6;
constexpr int kAnimRechamberAds = 9;
constexpr int kAnimRaiseEmpty = 28;
constexpr float kRechamberAdsFraction = 0.75f;
constexpr int kPmFlagMantle = 0x4;
constexpr int kPmFlagNoReload = 0x800;
// PM_WeaponFirePath tests the same otherFlags bit, written there as a bare 0x400, so the flag
// holds back both the reload request and the shot.
constexpr int kOtherFlagNoReload = 0x400;
constexpr int kButtonReload = 4;

// Hands out a pointer into the player state, so callers write the same hand they read. A pointer
// kept in a local goes on meaning that hand even if leftGunPass changes afterwards.
int32_t *PassState(player_state_t *ps)
{
    return ps->leftGunPass ? &ps->weaponstateLeft : &ps->weaponstate;
}

int32_t *PassTime(player_state_t *ps)
{
    return ps->leftGunPass ? &ps->weaponTimeLeft : &ps->weaponTime;
}

int32_t *PassDelay(player_state_t *ps)
{
    return ps->leftGunPass ? &ps->weaponDelayLeft : &ps->weaponDelay;
}

bool PassLeft(const player_state_t *ps)
{
    return ps->leftGunPass != 0;
}

// Tests a span of states by its two ends, so it leans on the order of the weapon state
// enumeration; a state inserted between them becomes a reload start too.
bool InReloadStart(int state)
{
    return BG_IsWeaponStateIn(state, WEAPON_RELOAD_START, WEAPON_RELOAD_START_INTERUPT);
}

PlayerHeldWeapon *HeldOfHand(player_state_t *ps)
{
    return BG_GetHeldWeapon(ps, BG_GetCurrentHandWeapon(ps));
}

// A hand whose weapon has no held record counts as needing no rechamber.
bool HandNeedsRechamber(player_state_t *ps)
{
    const PlayerHeldWeapon *held = HeldOfHand(ps);
    return held && held->needsRechamber;
}

void ClearHandRechamber(player_state_t *ps)
{
    BG_SetHeldWeaponRechamber(ps, BG_GetCurrentHandWeapon(ps), 0);
}

// An empty reload is one of a bullet weapon whose clip in this hand is empty.
bool IsEmptyReload(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    // Other weapon types use the plain reload times, animation and event even with nothing in the
    // clip.
    return BG_GetAmmoInClip(ps, weapon) == 0 && BG_GetWeaponType(weapon) == WEAPTYPE_BULLET;
}

// The held weapon remembers which side of the double magazine is in use, and PM_ReloadAddAmmo
// flips it after each fill. Plain and quick reloads therefore alternate.
bool IsQuickReload(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    if (!BG_WeaponHasDualMag(weapon))
        return false;
    const PlayerHeldWeapon *held = HeldOfHand(ps);
    return held && held->dualMagSide;
}

bool SegmentedReload(Weapon weapon)
{
    return BG_WeaponHasSegmentedReload(weapon);
}

// Compares this command with the previous one, so a trigger held since before the reload does not
// count. AttackDown does count it, and the completion functions use that one.
bool AttackPressedNow(const pmove_t *pm)
{
    const int button = BG_GetFireButtonIndex(pm->ps->weapon, pm, PassLeft(pm->ps));
    return PM_ButtonDown(&pm->cmd, button) && !PM_ButtonDown(&pm->oldcmd, button);
}

bool AttackDown(const pmove_t *pm)
{
    return PM_ButtonDown(&pm->cmd, BG_GetFireButtonIndex(pm->ps->weapon, pm, PassLeft(pm->ps)));
}

void RunReloadAnimEvent(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    if (BG_GetWeaponDef(weapon)->clipOnly)
        return;
    // With two guns the event waits until both hands are reloading, so it runs when the second
    // hand joins and not once for each hand. If the first hand is past the middle of its reload by
    // then, no event runs.
    if (BG_IsDualWieldWeapon(ps->weapon) && !BG_BothHandsReloading(ps))
        return;
    BG_RunAnimScriptEvent(pm, ANIM_ET_RELOAD, 0, 1, nullptr);
}

// The clip-fill delay the current state arms, before the bolt and vehicle rules.
int ReloadAddTimeOfState(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A result of 0 tells PM_SetReloadAddTime that the start phase puts no cartridge in. Otherwise
    // the add time is capped at the start time, so the fill cannot fall after the phase has ended.
    if (InReloadStart(*PassState(ps)))
        return def->reloadStartAddTime ? std::min(def->reloadStartAddTime, def->reloadStartTime) : 0;
    const bool empty = IsEmptyReload(ps);
    const bool quick = IsQuickReload(ps);
    const int base = empty ? BG_GetReloadEmptyTime(weapon) : BG_GetReloadTime(weapon);
    int add = quick ? BG_GetReloadQuickAddTime(weapon) : BG_GetReloadAddTime(weapon);
    // The most specific time that is set wins: quick and empty first, then empty, then the plain
    // or quick add time chosen above. A value of 0 means not set.
    if (empty) {
        if (quick && def->reloadQuickEmptyAddTime)
            add = def->reloadQuickEmptyAddTime;
        else if (def->reloadEmptyAddTime)
            add = def->reloadEmptyAddTime;
    }
    // An add time of 0, or one not below the base, falls back to the whole base. With a base of
    // 2000, an add time of 1200 gives 1200, while 0 and 2500 both give 2000.
    return add && add < base ? add : base;
}

int BoltShortenedDelay(const WeaponDef *def, int value)
{
    // The result is never 0, because PM_AdvanceWeaponTimers takes a zero delay as none armed and
    // would not report it as expired. A bolt time of 300 against a value of 1200 gives 300; a bolt
    // time of 0 gives 1.
    const int shortened = std::min(def->rechamberBoltTime, value);
    return shortened ? shortened : 1;
}

void EndReloadToReady(player_state_t *ps)
{
    *PassState(ps) = WEAPON_READY;
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, PassLeft(ps));
}

void StartReloadEnd(player_state_t *ps, int endTime)
{
    *PassState(ps) = WEAPON_RELOAD_END;
    BG_SetWeaponAnim(ps, kAnimReloadEnd, PassLeft(ps));
    *PassTime(ps) = endTime;
    PM_AddEvent(ps, EV_RELOAD_END);
}

void ResetChamberShots(player_state_t *ps, const WeaponDef *def)
{
    // The chamber count is one field shared by both hands, unlike the state and the timers.
    if (def->boltAction && def->shotsBeforeRechamber)
        ps->shotsFiredFromChamber = 0;
}

// Step 2 of the check: a melee end with an empty clip raises the gun again.
bool RaiseEmptyAfterMelee(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    // During the strike BG_GetViewmodelWeapon shows the separate melee weapon in place of a gun
    // that cannot strike itself, so such a gun has to come back up. A melee-capable weapon never
    // left the view and is exempt.
    if (*PassState(ps) != WEAPON_MELEE_END || BG_GetAmmoInClip(ps, weapon) != 0 || BG_WeaponIsMeleeCapable(weapon))
        return false;
    *PassState(ps) = WEAPON_RAISING;
    *PassTime(ps) = BG_GetWeaponDef(weapon)->emptyRaiseTime;
    BG_SetWeaponAnim(ps, kAnimRaiseEmpty, PassLeft(ps));
    return true;
}

bool ReloadCheckBlocked(const player_state_t *ps)
{
    // Reads the state field directly because PassState needs a player state it may write to.
    const int state = ps->leftGunPass ? ps->weaponstateLeft : ps->weaponstate;
    if (BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_RIOTSHIELD_END) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT))
        return true;
    if (ps->pm_flags & kPmFlagMantle)
        return true;
    if (BG_IsDualWieldWeapon(ps->weapon) && BG_GetWeaponType(ps->weapon) == WEAPTYPE_MELEE)
        return true;
    return ps->waterLevel >= kDeepWaterLevel && Dvar_GetBool(player_disableWeaponsInWater);
}

bool TakeReloadRequest(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // This test comes before the flags are taken, so a pending request stays set until the block
    // is lifted.
    if ((ps->pm_flags & kPmFlagNoReload) || (ps->otherFlags & kOtherFlagNoReload))
        return false;
    bool requested = PM_ButtonDown(&pm->cmd, kButtonReload);
    if (ps->weapFlags & PWF_RELOAD_REQUEST) {
        // The cast widens the flag before it is inverted. An unsigned 32-bit mask inverted first
        // would also clear the upper half of a 64-bit weapFlags.
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_RELOAD_REQUEST);
        requested = true;
    }
    if (ps->leftGunPass && (ps->weapFlags & PWF_RELOAD_REQUEST_LEFT)) {
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_RELOAD_REQUEST_LEFT);
        requested = true;
    }
    return requested;
}

// The trigger stops a segmented reload: after the cartridge, or once past 0.4 of the start.
void InterruptSegmentedReload(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    int32_t *state = PassState(ps);
    if (!SegmentedReload(weapon) || !AttackPressedNow(pm))
        return;
    // Only the state changes and the time runs on, so the cartridge being loaded still goes in.
    // PM_CompleteReload then finds the interrupted state and does not start another.
    if (*state == WEAPON_RELOADING) {
        *state = WEAPON_RELOADING_INTERUPT;
        return;
    }
    const int startTime = BG_GetWeaponDef(weapon)->reloadStartTime;
    if ((*state == WEAPON_RELOAD_START || *state == WEAPON_RELOAD_START_RECHAMBER) && startTime) {
        // The time counts down, so the part passed is the start time less what is left. With a
        // start time of 1000, a press with 550 left gives 0.45 and interrupts; one with 650 left
        // gives 0.35 and is ignored. A start time of 0 is ruled out above because it is the
        // divisor.
        const float passed = static_cast<float>(startTime - *PassTime(ps)) / static_cast<float>(startTime);
        if (passed > kReloadStartInterruptFraction)
            *state = WEAPON_RELOAD_START_INTERUPT;
    }
}

bool FuelTankSpent(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Without spare ammunition a spent tank cannot be replaced, so it does not ask for a reload.
    if (!def->fuelTankWeapon || BG_GetAmmoNotInClip(ps, weapon) <= 0)
        return false;
    const PlayerHeldWeapon *held = HeldOfHand(ps);
    return held && held->fuelTime >= def->tankLifeTime;
}

bool CanStartReloadFrom(int state)
{
    // This list is wider than what PM_CanReloadInState lets through. A requested reload may break
    // off firing or a sprint, while the automatic one waits for those states to end.
    return state == WEAPON_READY || BG_IsWeaponStateIn(state, WEAPON_FIRING, WEAPON_RECHAMBERING) ||
           BG_IsWeaponStateIn(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP) || state == WEAPON_CONT_FIRE_LOOP ||
           BG_IsWeaponStateIn(state, WEAPON_LOWREADY_RAISE, WEAPON_LOWREADY_DROP) ||
           BG_IsWeaponStateIn(state, WEAPON_CRAWL_FORWARD, WEAPON_CRAWL_LEFT);
}

// Step 1 of the clip fill: the bolt goes back first; true when the fill waits for it.
bool ReloadWaitsForBolt(player_state_t *ps, const WeaponDef *def)
{
    if (!def->boltAction)
        return false;
    if (def->shotsBeforeRechamber)
        ps->shotsFiredFromChamber = 0;
    if (!HandNeedsRechamber(ps))
        return false;
    // Clearing the flag first is what ends the wait: when the delay armed below expires, the next
    // call finds no rechamber pending and lets the fill go ahead.
    ClearHandRechamber(ps);
    PM_ClearChargeShot(ps);
    PM_EjectBrass(ps);
    // This start phase loads no cartridge of its own, so the expired delay belonged to the bolt
    // alone and the fill is left to the reloading phase.
    if (InReloadStart(*PassState(ps)) && !def->reloadStartAddTime)
        return true;
    if (*PassTime(ps) <= 0)
        return false;
    const int add = ReloadAddTimeOfState(ps);
    // The bolt part of the add time has already passed, so only the remainder is armed. With an
    // add time of 1200 and a bolt time of 300, the brass flies at 300 and a further 900 brings the
    // fill to 1200 as planned.
    const int rest = add - BoltShortenedDelay(def, add);
    if (rest <= 0)
        return false;
    *PassDelay(ps) = rest;
    return true;
}

} // namespace

bool BG_WeaponsAllowedInVehicle(const player_state_t *ps)
{
    return (ps->eFlags & EF_VEHICLE) && !Dvar_GetBool(player_disableWeaponsOnVehicle);
}

void PM_CheckReloadRequest(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (!BG_IsDualWieldWeapon(ps->weapon))
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_RELOAD_REQUEST_LEFT);
    // Both exits come before TakeReloadRequest, so a request flag raised during a melee, a mantle
    // or deep water is kept for a later step.
    if (RaiseEmptyAfterMelee(ps) || ReloadCheckBlocked(ps))
        return;
    // The request is used up here even when the clip turns out to need nothing, so it cannot start
    // a reload later on.
    const bool requested = TakeReloadRequest(pm);
    const int state = *PassState(ps);
    if (BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_START_RECHAMBER) &&
        state != WEAPON_RELOADING_INTERUPT)
        InterruptSegmentedReload(pm);
    bool need = requested && BG_WeaponNeedsReload(ps);
    // A null pm keeps this query from running the animation event; the automatic check further
    // down passes the record and may run it.
    if (!need && FuelTankSpent(ps) && PM_CanReloadInState(ps, nullptr, pml, *PassState(ps)))
        need = true;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    // Only the automatic reload of an empty clip asks the state; a requested one is refused by the
    // states it cannot start from (so a weapon without automatic reload while aimed still reloads
    // on the button).
    const bool automatic = BG_GetAmmoInClip(ps, weapon) == 0 && BG_GetAmmoNotInClip(ps, weapon) > 0;
    if ((automatic && PM_CanReloadInState(ps, pm, pml, *PassState(ps))) || need)
        PM_TryBeginReload(pm, pml);
}

bool BG_WeaponNeedsReload(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (BG_GetAmmoNotInClip(ps, weapon) <= 0)
        return false;
    const int clip = BG_GetAmmoInClip(ps, weapon);
    const int clipSize = BG_GetClipSize(weapon);
    // A full clip can still need a reload when the weapon burns fuel, since the use of the tank is
    // tracked in fuelTime and not in the clip.
    if (clip >= clipSize) {
        const PlayerHeldWeapon *held = HeldOfHand(ps);
        return def->fuelTankWeapon && held && held->fuelTime > 0;
    }
    // Waits until a whole load fits. With a clip size of 6 and an add of 2, a clip of 4 qualifies
    // and a clip of 5 does not. If the add is 0 or covers the whole clip, only an empty clip
    // qualifies.
    if (def->noPartialReload) {
        const int amount = BG_GetReloadAmmoAdd(weapon);
        if (amount == 0 || amount >= clipSize)
            return clip == 0;
        return clipSize - clip >= amount;
    }
    return true;
}

bool PM_CanReloadInState(player_state_t *ps, pmove_t *pm, pml_t *pml, int state)
{
    if (InReloadStart(state)) {
        // This query has a side effect when pm is given, so each extra call in a step would run
        // the event again.
        if (pm)
            RunReloadAnimEvent(pm);
        return false;
    }
    if (BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_FIRING) || state == WEAPON_RELOADING ||
        state == WEAPON_RELOADING_INTERUPT || state == WEAPON_RELOAD_END ||
        BG_IsWeaponStateIn(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP) || state == WEAPON_CONT_FIRE_LOOP ||
        BG_IsWeaponStateIn(state, WEAPON_DEPLOYING, WEAPON_SWIM_IN))
        return false;
    if (ps->eFlags & EF_TURRET)
        return false;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->unlimitedAmmo)
        return false;
    return !(def->noADSAutoReload && BG_IsFullyAds(ps));
}

void PM_TryBeginReload(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    // The automatic and the requested reload both end up here, so this is the last test of the
    // state before anything is changed.
    if (!CanStartReloadFrom(*PassState(ps)) || !BG_GetWeaponIndex(weapon) || (ps->eFlags2 & EF2_REMOTE_CONTROL) ||
        Mantle_IsWeaponUsable(ps))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    *(ps->leftGunPass ? &ps->weaponShotCountLeft : &ps->weaponShotCount) = 0;
    PM_AddEvent(ps, EV_RESET_ADS);
    PM_AddEvent(ps, EV_RELOAD_START_NOTIFY);
    PM_ClearChargeShot(ps);
    if (BG_WeaponsAllowedInVehicle(ps)) {
        // In a vehicle the gun first drops out of view under the start state.
        // PM_CompleteReloadStart then carries it into the reload phase, and PM_CompleteReload
        // raises it again.
        BG_SetWeaponAnim(ps, kAnimOffscreenDrop, PassLeft(ps));
        *PassTime(ps) = def->dropTime;
        *PassState(ps) = WEAPON_RELOAD_START;
        PM_AddEvent(ps, EV_RELOAD_START);
    } else if (def->reloadStartTime && SegmentedReload(weapon)) {
        BG_SetWeaponAnim(ps, kAnimReloadStart, PassLeft(ps));
        *PassTime(ps) = def->reloadStartTime;
        const bool rechamber =
            Dvar_GetBool(tu_enforceRechamberOnSwitch) && def->boltAction && HandNeedsRechamber(ps);
        *PassState(ps) = rechamber ? WEAPON_RELOAD_START_RECHAMBER : WEAPON_RELOAD_START;
        PM_AddEvent(ps, EV_RELOAD_START);
        // Has to follow the change of state, because the add time is looked up by the state that
        // is current.
        PM_SetReloadAddTime(ps);
    } else {
        PM_StartReloadPhase(ps);
    }
    // Runs last because, for two guns, BG_BothHandsReloading reads the state and time that were
    // set just above.
    RunReloadAnimEvent(pm);
}

void PM_StartReloadPhase(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    if (BG_GetWeaponDef(weapon)->unlimitedAmmo)
        return;
    const bool empty = IsEmptyReload(ps);
    const bool quick = IsQuickReload(ps);
    const bool left = PassLeft(ps);
    // The gun is already out of view here, so the phase gets a time but no animation.
    if (BG_WeaponsAllowedInVehicle(ps)) {
        *PassTime(ps) = BG_GetOffscreenReloadTime(ps);
    } else if (!empty) {
        BG_SetWeaponAnim(ps, quick ? kAnimReloadQuick : kAnimReload, left);
        *PassTime(ps) = quick ? BG_GetReloadQuickTime(weapon) : BG_GetReloadTime(weapon);
    } else {
        BG_SetWeaponAnim(ps, quick ? kAnimReloadQuickEmpty : kAnimReloadEmpty, left);
        *PassTime(ps) = quick ? BG_GetReloadQuickEmptyTime(weapon) : BG_GetReloadEmptyTime(weapon);
    }
    PM_AddEvent(ps, empty ? EV_RELOAD_FROM_EMPTY : EV_RELOAD);
    // An interrupt made during the start is carried over. One cartridge is still loaded, and the
    // reload then ends.
    int32_t *state = PassState(ps);
    *state = *state == WEAPON_RELOAD_START_INTERUPT ? WEAPON_RELOADING_INTERUPT : WEAPON_RELOADING;
    PM_SetReloadAddTime(ps);
}

void PM_SetReloadAddTime(player_state_t *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(BG_GetCurrentHandWeapon(ps));
    int delay = ReloadAddTimeOfState(ps);
    // A pending bolt takes the first delay, and ReloadWaitsForBolt arms the rest for the fill. If
    // the start phase has no add time, the bolt time is capped by the time of the phase instead.
    if (def->boltAction && HandNeedsRechamber(ps))
        delay = BoltShortenedDelay(def, delay ? delay : *PassTime(ps));
    // Overrides the bolt and the add time. The delay then equals the time of the phase, so the
    // clip fills just as the off-screen reload ends.
    if (BG_WeaponsAllowedInVehicle(ps))
        delay = BG_GetOffscreenReloadTime(ps);
    if (delay)
        *PassDelay(ps) = delay;
}

void PM_ReloadAddAmmo(player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    if (ReloadWaitsForBolt(ps, BG_GetWeaponDef(weapon)))
        return;
    const bool quick = IsQuickReload(ps);
    BG_ReloadAmmo(ps);
    if (!BG_WeaponHasDualMag(weapon))
        return;
    // A plain reload leaves the second magazine ready, so the next one is quick; the quick one
    // uses it up and the side goes back to 0.
    if (PlayerHeldWeapon *held = HeldOfHand(ps))
        held->dualMagSide = quick ? 0 : 1;
}

void PM_CompleteReloadStart(pmove_t *pm, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    if (delayExpired)
        PM_ReloadAddAmmo(ps);
    // The delay can expire before the time does. In that case only the fill above was due, and the
    // phase goes on.
    if (*PassTime(ps) > 0)
        return;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    int32_t *state = PassState(ps);
    // A trigger merely held at the end of the start is enough here, which also catches a press
    // that came too early for InterruptSegmentedReload.
    if (AttackDown(pm) && SegmentedReload(weapon))
        *state = WEAPON_RELOAD_START_INTERUPT;
    // An interrupt is honoured only when the clip has something to fire. With an empty clip the
    // reload goes on for one cartridge.
    if ((*state != WEAPON_RELOAD_START_INTERUPT || BG_GetAmmoInClip(ps, weapon) == 0) && BG_WeaponNeedsReload(ps)) {
        PM_StartReloadPhase(ps);
        return;
    }
    ClearHandRechamber(ps);
    if (def->reloadEndTime) {
        StartReloadEnd(ps, def->reloadEndTime);
        return;
    }
    *state = WEAPON_READY;
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, false);
    if (BG_IsDualWieldWeapon(ps->weapon))
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, true);
}

void PM_CompleteReload(pmove_t *pm, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    int32_t *state = PassState(ps);
    ASSERT_MSG(((*state == WEAPON_RELOADING) || (*state == WEAPON_RELOADING_INTERUPT)),
               "((*weaponState == WEAPON_RELOADING) || (*weaponState == WEAPON_RELOADING_INTERUPT))");
    if (delayExpired)
        PM_ReloadAddAmmo(ps);
    if (*PassTime(ps) > 0)
        return;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const bool segmented = SegmentedReload(weapon);
    // Tested before the loop below, so a held trigger ends the series after the cartridge that has
    // just gone in.
    if (segmented && AttackDown(pm))
        *state = WEAPON_RELOADING_INTERUPT;
    ClearHandRechamber(ps);
    ResetChamberShots(ps, def);
    PM_ClearChargeShot(ps);
    if (BG_WeaponsAllowedInVehicle(ps)) {
        *state = WEAPON_RELOAD_END;
        BG_SetWeaponAnim(ps, kAnimOffscreenRaise, PassLeft(ps));
        *PassTime(ps) = def->raiseTime;
        PM_AddEvent(ps, EV_RELOAD_END);
        return;
    }
    if (segmented) {
        // Each pass through here starts a fresh phase with its own time and delay, until
        // BG_WeaponNeedsReload says no or the state is the interrupted one.
        if (*state == WEAPON_RELOADING && BG_WeaponNeedsReload(ps)) {
            PM_StartReloadPhase(ps);
            return;
        }
        if (def->reloadEndTime) {
            StartReloadEnd(ps, def->reloadEndTime);
            return;
        }
    }
    EndReloadToReady(ps);
}

void PM_CompleteReloadEnd(player_state_t *ps)
{
    // Works on the right gun's fields directly, as PM_DispatchRightState is what calls it.
    ASSERT_MSG((ps->weaponstate == WEAPON_RELOAD_END), "(ps->weaponstate == WEAPON_RELOAD_END)");
    ps->weaponstate = WEAPON_READY;
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, false);
}

int BG_GetOffscreenReloadTime(const player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const int reloadTime = BG_GetReloadTime(weapon);
    // The drop and the raise are taken off because they play as phases of their own. A reload of
    // 3000 with 500 for each and a scale of 0.5 gives 1000, which the segmented minimum lifts to
    // 2000.
    int time = static_cast<int>(static_cast<float>(reloadTime - def->raiseTime - def->dropTime) *
                                Dvar_GetFloat(bg_weaponOffscreenReloadScale));
    // When the drop and the raise outlast the reload itself, the full reload time is used, still
    // subject to the minimums below.
    if (time < 0)
        time = reloadTime;
    time = std::max(time, kMinOffscreenReloadTime);
    if (SegmentedReload(weapon))
        time = std::max(time, kMinSegmentedOffscreenReloadTime);
    return time;
}

bool PM_UpdateRechamber(player_state_t *ps, bool delayExpired)
{
    int state = *PassState(ps);
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_RIOTSHIELD_END) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT) || !def->boltAction || !HandNeedsRechamber(ps))
        return false;
    const int time = *PassTime(ps);
    // The bolt goes back; once the state's time is up the rechamber completes in the same step.
    if (state == WEAPON_RECHAMBER_START && delayExpired) {
        *PassState(ps) = state = WEAPON_RECHAMBERING;
        PM_EjectBrass(ps);
        // Returning true ends the weapon update for this step, so nothing can fire while the bolt
        // is still moving.
        if (time > 0)
            return true;
    }
    // The states listed here are governed by their time and the others by their delay, so the bolt
    // waits for whichever timer is in charge.
    const bool timedState = BG_IsWeaponStateIn(state, WEAPON_FIRING, WEAPON_RECHAMBERING) ||
                            BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) ||
                            state == WEAPON_CONT_FIRE_LOOP;
    if ((timedState && time > 0) || (!timedState && *PassDelay(ps) > 0))
        return false;
    if (state == WEAPON_READY || BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_OUT)) {
        BG_SetWeaponAnim(ps, ps->fWeaponPosFrac > kRechamberAdsFraction ? kAnimRechamberAds : kAnimRechamber,
                         PassLeft(ps));
        *PassState(ps) = WEAPON_RECHAMBER_START;
        *PassTime(ps) = def->rechamberTime;
        if (def->shotsBeforeRechamber)
            ps->shotsFiredFromChamber = 0;
        // The delay must lie inside the rechamber time to be of use. With a rechamber time of 900,
        // a bolt time of 400 ejects the brass at 400; a bolt time of 0 or 900 gives a delay of 1,
        // which expires on the next step.
        const bool boltUsable = def->rechamberBoltTime && def->rechamberBoltTime < def->rechamberTime;
        *PassDelay(ps) = boltUsable ? def->rechamberBoltTime : 1;
        PM_AddEvent(ps, EV_RECHAMBER_WEAPON);
    } else if (state == WEAPON_RECHAMBERING) {
        PM_CompleteRechamber(ps);
    }
    // Even a rechamber completed just now returns false, so PM_UpdateWeapon can go on to a shot in
    // the same step.
    return false;
}

void PM_CompleteRechamber(player_state_t *ps)
{
    const bool left = PassLeft(ps);
    const int anim = (left ? ps->weapAnimLeft : ps->weapAnim) & ~WEAP_ANIM_TOGGLEBIT;
    // Setting idle again would flip the toggle bit although idle is already set, so it is left
    // alone.
    if (anim != WEAP_ANIM_IDLE)
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, left);
    ClearHandRechamber(ps);
    *PassState(ps) = WEAPON_READY;
    ResetChamberShots(ps, BG_GetWeaponDef(BG_GetCurrentHandWeapon(ps)));
    PM_ClearChargeShot(ps);
}

bool BG_BothHandsReloading(const player_state_t *ps)
{
    if (!BG_IsDualWieldWeapon(ps->weapon))
        return false;
    if (ps->weaponstate != WEAPON_RELOADING || ps->weaponstateLeft != WEAPON_RELOADING)
        return false;
    // Both hands must be in the first half of their reload. With reload times of 2400, 1300 left
    // in each hand passes, while 1300 and 1100 does not.
    return ps->weaponTime > BG_GetReloadTime(ps->weapon) / 2 &&
           ps->weaponTimeLeft > BG_GetReloadTime(BG_GetDualWieldWeapon(ps->weapon)) / 2;
}

void PM_EjectBrass(player_state_t *ps)
{
    PM_AddEvent(ps, EV_EJECT_BRASS);
}
