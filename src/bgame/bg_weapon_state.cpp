/*
 * Runs one step of the weapon state machine for the right gun, or for the left one when
 * leftGunPass is set. PM_UpdateWeapon turns away players it does not apply to, deals with deep
 * water and aiming, and then advances the time and the delay of the pass. Unless a burst is
 * running, the request checks may then change the state. Once a timer has run out, the dispatcher
 * hands the state to the function that completes it, and the remaining states go on to the fire
 * path. The functions after that answer questions about the hands and set their animations.
 */
#include "bgame/bg_weapon_state.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "game/g_misc.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"

namespace {

constexpr int kDeepWaterLevel = 4;
constexpr int kSwimRaiseTime = 1000;
constexpr int kLinkFlagUseWeapons = 4;

// The fields of one gun: the right gun's, or the left gun's during the left-gun pass.
struct WeaponPass {
    int32_t *state;
    // Milliseconds left in the current state. While it is above 0, the dispatcher is reached only
    // through an expiring delay.
    int32_t *time;
    // Milliseconds until something due within the state, such as the clip fill of a reload. A
    // value of 0 means that nothing is armed.
    int32_t *delay;
    // Shots of the current trigger pull, put back to 0 when the pull ends.
    uint32_t *shotCount;
};

// The pointers lead into the player state, so writes take effect at once. They stay with the hand
// chosen here even while PM_CrawlResetShotCounts switches leftGunPass for a moment.
WeaponPass PM_CurrentPass(player_state_t *ps)
{
    if (ps->leftGunPass)
        return {&ps->weaponstateLeft, &ps->weaponTimeLeft, &ps->weaponDelayLeft, &ps->weaponShotCountLeft};
    return {&ps->weaponstate, &ps->weaponTime, &ps->weaponDelay, &ps->weaponShotCount};
}

void PM_AssertWeaponTimers(const player_state_t *ps)
{
    ASSERT(((ps->weaponTime >= 0) && (ps->weaponDelay >= 0)));
}

// ---- the timers step ----

int PM_ScaleTime(int msec, float multiplier)
{
    // Scales the elapsed time and not the state's duration, so a multiplier below 1 speeds the
    // state up. A step of 50 with a multiplier of 0.5 counts as 100, and the state ends in half
    // its time. The result is rounded to the nearest millisecond.
    return static_cast<int>(std::lround(static_cast<float>(msec) / multiplier));
}

bool PM_OffhandSlotIs(Weapon weapon, int slot)
{
    return BG_GetWeaponDef(weapon)->offhandSlot == slot;
}

// The step's milliseconds, shortened by the perk that speeds the current state up.
int PM_ScaledWeaponTime(const player_state_t *ps, const WeaponPass &pass, int msec)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    // Works on a copy, so what BG_GetWeaponPerks writes for this weapon does not stay with the
    // player.
    uint32_t perks[2] = {ps->perks[0], ps->perks[1]};
    BG_GetWeaponPerks(weapon, perks);
    const int state = *pass.state;
    // A multiplier of 0 ends the state at once.
    const int longest = std::max(*pass.time, *pass.delay);
    if (BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY) && BG_HasPerk(perks, PERK_FASTRELOAD)) {
        const float multiplier = Dvar_GetFloat(perk_weapReloadMultiplier);
        // The larger of the two timers is returned for 0, so the time and the delay both run out
        // in this step, and the division by 0 is avoided.
        return multiplier == 0.0f ? longest : PM_ScaleTime(msec, multiplier);
    }
    if ((BG_IsWeaponStateIn(state, WEAPON_FIRING, WEAPON_RECHAMBERING) || state == WEAPON_CONT_FIRE_LOOP) &&
        BG_HasPerk(perks, PERK_ROF)) {
        const float multiplier = Dvar_GetFloat(perk_weapRateMultiplier);
        return multiplier == 0.0f ? longest : PM_ScaleTime(msec, multiplier);
    }
    // This branch and those below have no case for a multiplier of 0; they assert that it is
    // positive before dividing by it.
    if (BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) &&
        BG_HasPerk(perks, PERK_FASTWEAPONSWITCH) && !PM_OffhandSlotIs(ps->weapon, 4)) {
        const float multiplier = Dvar_GetFloat(perk_weapSwitchMultiplier);
        ASSERT_MSG(((multiplier > 0.f)), "((weapSwitchMultiplier > 0.f))\n\tweapSwitchMultiplier = %g", multiplier);
        return PM_ScaleTime(msec, multiplier);
    }
    if (state == WEAPON_MELEE_END && BG_HasPerk(perks, PERK_FASTMELEERECOVERY) && !Com_SessionMode_IsZombiesGame()) {
        const float multiplier = Dvar_GetFloat(perk_weapMeleeMultiplier);
        ASSERT_MSG(((multiplier > 0.f)), "((weapMeleeMultiplier > 0.f))\n\tweapMeleeMultiplier = %g", multiplier);
        return PM_ScaleTime(msec, multiplier);
    }
    if (BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END)) {
        // The slot decides which perk counts: slot 3 looks only at the equipment perk, and the
        // other slots only at the toss perk.
        const bool equipment = PM_OffhandSlotIs(ps->offHandWeapon, 3);
        if (!equipment && BG_HasPerk(perks, PERK_FASTTOSS)) {
            const float multiplier = Dvar_GetFloat(perk_weapTossMultiplier);
            ASSERT_MSG(((multiplier > 0.f)), "((weapTossMultiplier > 0.f))\n\tweapTossMultiplier = %g", multiplier);
            return PM_ScaleTime(msec, multiplier);
        }
        if (equipment && BG_HasPerk(perks, PERK_FASTEQUIPMENTUSE)) {
            const float multiplier = Dvar_GetFloat(perk_weapEquipmentUseMultiplier);
            ASSERT_MSG(((multiplier > 0.f)), "((weapEquipmentUseMultiplier > 0.f))\n\tweapEquipmentUseMultiplier = %g",
                       multiplier);
            return PM_ScaleTime(msec, multiplier);
        }
    }
    return msec;
}

// The trigger stays down within the current pull (no new pull latched).
bool PM_AttackHeldNotNew(const pmove_t *pm, bool left)
{
    const int button = BG_GetFireButtonIndex(pm->ps->weapon, pm, left);
    return PM_ButtonDown(&pm->cmd, button) && !BG_FireButtonNewlyPressed(pm->ps);
}

// What happens when the pass's time has run out; false when the state returned to ready after a
// burst (the delay is left for the next step).
bool PM_WeaponTimeout(pmove_t *pm, const WeaponPass &pass)
{
    player_state_t *ps = pm->ps;
    const bool left = ps->leftGunPass != 0;
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const int state = *pass.state;
    // The pause after a burst is spent in the ready state. The time is at least 1 even without a
    // burst delay, so PM_UpdateWeapon stops before the fire path in this step.
    if ((state == WEAPON_FIRING || state == WEAPON_CONT_FIRE_LOOP) &&
        BG_IsBurstFireType(BG_GetWeaponFireType(weapon)) && !BG_BurstInProgress(ps)) {
        *pass.time = std::max(1, BG_GetWeaponDef(weapon)->burstFireDelay);
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, left);
        *pass.state = WEAPON_READY;
        return false;
    }
    if (BG_TriggerHeldAfterPull(state, pm, BG_GetWeaponDef(weapon), weapon)) {
        *pass.time = 1;
        // The time of 1 set above keeps the pass from running out while the trigger is held, so
        // these states are put back to ready here and not by the dispatcher.
        if (state == WEAPON_FIRING || state == WEAPON_RECHAMBER_START ||
            BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) || state == WEAPON_CONT_FIRE_LOOP) {
            BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, left);
            *pass.state = WEAPON_READY;
        } else if (state == WEAPON_RECHAMBERING) {
            // PM_UpdateRechamber goes on waiting while any time is left, and the time is held at
            // 1, so the bolt cycle has to be completed here.
            PM_CompleteRechamber(ps);
        } else if (BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY)) {
            // A reload must end even with the trigger held, so its time goes to 0 and the
            // dispatcher can reach the completion function.
            PM_WeaponDebugPrint(ps, "end weapon (timeout)\n");
            *pass.time = 0;
            *pass.shotCount = 0;
        }
        return true;
    }
    PM_WeaponDebugPrint(ps, "end weapon (timeout)\n");
    // The count survives while the same pull is held or a burst is running. Letting go or pulling
    // anew starts it from 0.
    if (!PM_AttackHeldNotNew(pm, left) && !BG_BurstInProgress(ps))
        *pass.shotCount = 0;
    *pass.time = 0;
    return true;
}

// While crawling each hand forgets its pull once its button is let go.
void PM_CrawlResetShotCounts(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // The pass flag is switched for each hand because the calls in the loop take the hand from the
    // player state. It must be put back afterwards, or the rest of the step would work on the
    // wrong gun.
    const uint8_t pass = ps->leftGunPass;
    for (int hand = 0; hand < 2; ++hand) {
        ps->leftGunPass = static_cast<uint8_t>(hand);
        const int button = BG_GetFireButtonIndex(ps->weapon, pm, hand != 0);
        const bool released = !PM_ButtonDown(&pm->cmd, button) && PM_ButtonDown(&pm->oldcmd, button);
        const bool newlyPressed = PM_ButtonDown(&pm->cmd, button) && !PM_ButtonDown(&pm->oldcmd, button);
        // Either edge of the button clears the count, but a burst under way keeps it, so the burst
        // can finish its shots.
        if ((released || newlyPressed) && !BG_BurstInProgress(ps))
            *(hand ? &ps->weaponShotCountLeft : &ps->weaponShotCount) = 0;
    }
    ps->leftGunPass = pass;
}

// ---- PM_UpdateWeapon ----

bool PM_InDeepWaterWithoutWeapons(const player_state_t *ps)
{
    return ps->waterLevel >= kDeepWaterLevel && Dvar_GetBool(player_disableWeaponsInWater);
}

// Deep water puts the weapon away; false when the update ends here.
bool PM_UpdateWeaponInWater(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (!PM_InDeepWaterWithoutWeapons(ps)) {
        // Out of the water again, a gun that was put away gets a raise of its own. In any other
        // state there is nothing to undo.
        if (ps->weaponstate == WEAPON_SWIM_IN) {
            ps->weaponstate = WEAPON_SWIM_OUT;
            ps->weaponTime = kSwimRaiseTime;
        }
        return true;
    }
    if (BG_IsWeaponStateIn(ps->weaponstate, WEAPON_RIOTSHIELD_PREPARE, WEAPON_RIOTSHIELD_END))
        BG_SetRiotShieldBlockedModel(ps, false);
    const bool delayExpired = PM_AdvanceWeaponTimers(pm, pml);
    if (!BG_BurstInProgress(ps))
        PM_CheckMelee(pm, pml, delayExpired);
    const int state = ps->weaponstate;
    if (state == WEAPON_SWIM_IN) {
        // The flag set on entry lets one more step run in full and is cleared by it. After that,
        // the update ends here for as long as the player stays in deep water.
        if (!(ps->weapFlags & PWF_ENTERED_WATER))
            return false;
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_ENTERED_WATER);
        return true;
    }
    // An offhand action or a melee strike in progress is left to finish, and the weapon is put
    // away on a later step.
    if (BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_FORCE_END) ||
        BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_MELEE_FIRE))
        return true;
    ps->weapFlags |= PWF_ENTERED_WATER;
    ps->weaponstate = WEAPON_SWIM_IN;
    ps->weaponDelay = 0;
    // A gun that was still coming up gets the full swim time again; from any other state the
    // change has no time to wait for.
    ps->weaponTime = state == WEAPON_SWIM_OUT ? kSwimRaiseTime : 0;
    PM_ExitAds(ps);
    // The aim is dropped at once and not faded out, since the weapon is no longer in use.
    ps->fWeaponPosFrac = 0.0f;
    ps->adsDelayTime = 0;
    return true;
}

void PM_UpdateWeaponPerStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // Taken before PM_UpdateAdsFraction changes it, so that PM_UpdateQuickScope gets the value
    // from the start of the step.
    const float fractionBefore = ps->fWeaponPosFrac;
    // The flag has a meaning only during a weapon switch, so any state outside the raising and
    // dropping ones clears it.
    if (!BG_IsWeaponStateIn(ps->weaponstate, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH))
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_SWITCHING_TO_SHIELD);
    PM_UpdateAdsFraction(pm, pml);
    PM_UpdateSpinLerp(pm, pml);
    PM_UpdateVariableZoom(pm);
    PM_UpdateHoldBreath(pm, pml);
    PM_AdvanceIdleTime(ps, pml->frametime);
    PM_UpdateQuickScope(pm, pml, fractionBefore);
    PM_UpdateChargeShot(pm, pml);
    PM_UpdateAirburstRangeFinder(pm);
}

// The left gun follows the right one while it is not in use; false when the pass ends here.
bool PM_UpdateLeftGunVisibility(player_state_t *ps)
{
    if (!BG_LeftGunActive(ps)) {
        // Copying the right gun's state keeps a stale one, such as a half-finished reload, from
        // resuming when the left gun comes back.
        ps->weaponstateLeft = ps->weaponstate;
        ps->weaponTimeLeft = 0;
        ps->weaponDelayLeft = 0;
        ps->weapAnimLeft = WEAP_ANIM_LEFT_HIDDEN;
        return false;
    }
    // The hidden value doubles as the mark that the gun was away. The first step after its return
    // resets the gun and ends the pass, and normal updates begin on the next one.
    if (ps->weapAnimLeft != WEAP_ANIM_LEFT_HIDDEN)
        return true;
    ps->weaponstateLeft = WEAPON_READY;
    ps->weaponTimeLeft = 0;
    ps->weaponDelayLeft = 0;
    // A dead player keeps the hidden value, so the reset above simply repeats for as long as that
    // lasts.
    if (ps->pm_type < PM_DEAD)
        ps->weapAnimLeft = WEAP_ANIM_TOGGLEBIT;
    return false;
}

void PM_RunWeaponChecks(pmove_t *pm, pml_t *pml, bool delayExpired)
{
    // Once per command: the left pass would take the same press back, and the turret step has
    // already toggled it.
    if (!pm->ps->leftGunPass && !(pm->ps->eFlags & EF_TURRET))
        PM_ToggleNightVision(pm);
    // These checks share one state, so a later one sees what an earlier one has just changed.
    // Their order decides which request wins when several arrive in the same command.
    PM_CheckSprint(pm);
    PM_CheckDtp(pm);
    PM_CheckSlide(pm);
    PM_CheckDeploy(pm);
    PM_CheckOffhandRequest(pm, pml);
    PM_CheckRiotshieldStart(pm);
    PM_CheckWeaponSwitchRequest(pm, pml);
    PM_CheckReloadRequest(pm, pml);
    PM_Weapon_CheckForFuelTank(pm, pml);
    PM_CheckMelee(pm, pml, delayExpired);
    PM_CheckDetonate(pm);
    PM_CheckOffhandCancel(pm);
    PM_CheckMantleWeapon(pm);
    PM_Weapon_CheckForContinuousFire(pm, pml);
    PM_CheckCrawl(pm);
    PM_Weapon_CheckForAirburstDistance(pm);
}

// False when the state's own step took the pass (no shot).
bool PM_DispatchRightState(pmove_t *pm, pml_t *pml, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    // The state is read once, after the checks have run, so the step chosen is that of the state
    // they left behind.
    const int state = ps->weaponstate;
    switch (state) {
    case WEAPON_RAISING:
    case WEAPON_RAISING_ALTSWITCH:
        PM_CompleteRaise(ps);
        return false;
    case WEAPON_DROPPING:
    case WEAPON_DROPPING_QUICK:
    case WEAPON_DROPPING_ALTSWITCH:
        PM_CompleteWeaponSwitch(pm, pml);
        return false;
    case WEAPON_RELOADING:
    case WEAPON_RELOADING_INTERUPT:
        PM_CompleteReload(pm, delayExpired);
        return false;
    // The reload functions are called when either timer runs out. They use delayExpired to tell a
    // due clip fill from the end of the phase.
    case WEAPON_RELOAD_START:
    case WEAPON_RELOAD_START_RECHAMBER:
    case WEAPON_RELOAD_START_INTERUPT:
        PM_CompleteReloadStart(pm, delayExpired);
        return false;
    case WEAPON_RELOAD_END:
        PM_CompleteReloadEnd(ps);
        return false;
    case WEAPON_MELEE_END:
    case WEAPON_OFFHAND_END:
    case WEAPON_RIOTSHIELD_END:
    case WEAPON_SPRINT_DROP:
    case WEAPON_CONT_FIRE_OUT:
    case WEAPON_DTP_OUT:
    case WEAPON_SLIDE_IN:
    case WEAPON_JAMMED:
    case WEAPON_CRAWL_OUT:
        // These are closing states with nothing left to do, so running out of time simply returns
        // both guns to ready.
        PM_WeaponIdle(ps);
        return false;
    case WEAPON_OFFHAND_INIT:
    case WEAPON_OFFHAND_PREPARE:
    case WEAPON_OFFHAND_START:
    case WEAPON_OFFHAND_DETONATE:
    case WEAPON_OFFHAND_HOLD:
    case WEAPON_OFFHAND:
    case WEAPON_OFFHAND_FORCE_END:
    case WEAPON_DETONATING:
        PM_OffhandStateTimeout(pm, pml, state, delayExpired);
        return false;
    case WEAPON_RIOTSHIELD_PREPARE:
    case WEAPON_RIOTSHIELD_START:
    case WEAPON_RIOTSHIELD_HOLD:
        PM_RiotshieldStateTimeout(pm, pml, state);
        return false;
    case WEAPON_MELEE_INIT:
    case WEAPON_MELEE_FIRE:
    case WEAPON_SPRINT_RAISE:
    case WEAPON_SWIM_IN:
    case WEAPON_SWIM_OUT:
    case WEAPON_DTP_IN:
    case WEAPON_DTP_LOOP:
    case WEAPON_CRAWL_IN:
    case WEAPON_CRAWL_FORWARD:
    case WEAPON_CRAWL_BACK:
    case WEAPON_CRAWL_RIGHT:
    case WEAPON_CRAWL_LEFT:
        PM_MovementStateTimeout(pm, pml, state, delayExpired);
        return false;
    case WEAPON_CONT_FIRE_IN:
        PM_ContinuousFireLoop(pm);
        return false;
    case WEAPON_NIGHTVISION_WEAR:
    case WEAPON_NIGHTVISION_REMOVE:
        PM_CompleteNightVision(ps);
        return false;
    case WEAPON_DEPLOYING:
        // Only the event is raised here; the state itself is not changed by this step.
        PM_AddEvent(ps, EV_WEAPON_FINISH_DEPLOYING);
        return false;
    case WEAPON_BREAKING_DOWN:
        PM_WeaponIdle(ps);
        PM_AddEvent(ps, EV_WEAPON_FINISH_BREAKING_DOWN);
        return false;
    // Running out of time does not end these two states, and it does not lead to a shot either.
    case WEAPON_SPRINT_LOOP:
    case WEAPON_DEPLOYED:
        return false;
    // WEAPON_READY, WEAPON_FIRING and WEAPON_CONT_FIRE_LOOP are among the states that arrive here
    // and go on to the fire path.
    default:
        return true;
    }
}

bool PM_DispatchLeftState(pmove_t *pm, pml_t *pml, bool delayExpired)
{
    // The left gun has steps of its own for reloading and for the melee strike. Any other state
    // goes on to the fire path, where the fire button is checked for the left hand.
    switch (pm->ps->weaponstateLeft) {
    case WEAPON_RELOADING:
    case WEAPON_RELOADING_INTERUPT:
        PM_CompleteReload(pm, delayExpired);
        return false;
    case WEAPON_MELEE_INIT:
    case WEAPON_MELEE_FIRE:
        PM_MovementStateTimeout(pm, pml, pm->ps->weaponstateLeft, delayExpired);
        return false;
    default:
        return true;
    }
}

void PM_WeaponFirePath(pmove_t *pm, pml_t *pml, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    if (!BG_GetWeaponIndex(ps->weapon))
        return;
    if (!PM_CheckFireButton(pm, delayExpired, false, ps->leftGunPass != 0))
        return;
    // A blocked attack ends the test before the grenade step is called, so no grenade is handled
    // either.
    if (PM_ZombiesAttackBlocked(ps) || PM_GrenadePressStep(pm, delayExpired))
        return;
    // These bars come after PM_GrenadePressStep, so they hold back the shot but not that step.
    if ((ps->pm_flags & PMF_FROZEN_HARD) || ps->weaponstate == WEAPON_DEPLOYING || (ps->otherFlags & 0x400))
        return;
    PM_FireWeaponStep(pm, pml, delayExpired);
    PM_AssertWeaponTimers(ps);
}

// Steps 1 to 3: the passes and players the machine leaves alone.
bool PM_WeaponUpdateApplies(player_state_t *ps)
{
    // A left pass makes sense only for a weapon that has a second gun; for any other weapon it
    // ends here without touching the state.
    if (ps->leftGunPass && !BG_IsDualWieldWeapon(ps->weapon))
        return false;
    if ((ps->weapFlags & PWF_USING_OFFHAND) &&
        !BG_IsWeaponStateIn(ps->weaponstate, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) &&
        !BG_IsWeaponStateIn(ps->weaponstate, WEAPON_OFFHAND_PREPARE, WEAPON_OFFHAND_FORCE_END))
        ASSERT_MSG(false, "PWF_USING_OFFHAND set during non-offhand weapon state [%d]\n", ps->weaponstate);
    // The weapon is taken away here and not merely left idle. A link flag or remote control keeps
    // it, and the update then goes on.
    if (ps->pm_type >= PM_DEAD && !(ps->linkFlags & kLinkFlagUseWeapons) && !(ps->eFlags2 & EF2_REMOTE_CONTROL)) {
        ps->weapon = Weapon{};
        return false;
    }
    if (ps->pm_flags & PMF_FROZEN)
        return false;
    // On a turret only a player in remote control whose weapon is not ready goes on, so that the
    // unfinished state can still run out.
    if ((ps->eFlags & EF_TURRET) && (!(ps->eFlags2 & EF2_REMOTE_CONTROL) || ps->weaponstate == WEAPON_READY))
        return false;
    return true;
}

} // namespace

void PM_UpdateWeapon(pmove_t *pm, pml_t *pml)
{
    ASSERT((pm));
    ASSERT((pml));
    player_state_t *ps = pm->ps;
    ASSERT((ps));
    // The order counts: the water step changes the state and the timers, so it must not run for a
    // player whom the first test turns away.
    if (!PM_WeaponUpdateApplies(ps) || !PM_UpdateWeaponInWater(pm, pml))
        return;
    PM_UpdateWeaponPerStep(pm, pml);
    if (ps->leftGunPass && !PM_UpdateLeftGunVisibility(ps))
        return;
    if (PM_UpdateGrenadeCook(ps, pml))
        return;
    // Has to come before the timers, because their timeout step tells a new pull from a held one
    // by what is latched here.
    PM_LatchFireButtons(pm);
    const bool delayExpired = PM_AdvanceWeaponTimers(pm, pml);
    // A burst under way shuts out every request check and the bolt, so a reload or a weapon switch
    // cannot cut it short.
    if (!BG_BurstInProgress(ps)) {
        PM_RunWeaponChecks(pm, pml, delayExpired);
        if (PM_UpdateRechamber(ps, delayExpired))
            return;
    }
    // Crawling prone without being fully aimed, or a melee, drives the spread scale to 255 on each
    // step, whatever it was before.
    const bool proneMoving = (ps->pm_flags & PMF_PRONE) && (pm->cmd.forwardmove || pm->cmd.rightmove);
    if ((proneMoving && ps->fWeaponPosFrac < 1.0f) ||
        BG_IsWeaponStateIn(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
        ps->aimSpreadScale = 255.0f;
    PM_AssertWeaponTimers(ps);
    // Fetched after the checks, but the pointers would show their changes in any case, since they
    // lead into the player state.
    const WeaponPass pass = PM_CurrentPass(ps);
    // Two things lead past this line: a delay that has just expired, even with time left, or both
    // timers at 0. A reload with 700 left whose delay expires now gets its clip filled, and
    // PM_CompleteReload then returns to wait for the rest.
    if (!delayExpired && (*pass.time || *pass.delay))
        return;
    const bool firePath =
        ps->leftGunPass ? PM_DispatchLeftState(pm, pml, delayExpired) : PM_DispatchRightState(pm, pml, delayExpired);
    if (firePath)
        PM_WeaponFirePath(pm, pml, delayExpired);
}

// Returns true only on the step in which an armed delay reaches 0, so the action tied to it
// happens once. An early return leaves the delay untouched.
bool PM_AdvanceWeaponTimers(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // Uses the plain step time, since the perks that speed up a state do not apply to this timer.
    ps->weaponRestrictKickTime = std::max(0, ps->weaponRestrictKickTime - pml->msec);
    const WeaponPass pass = PM_CurrentPass(ps);
    // Worked out once from the state before the timeout, which may change it, so the time and the
    // delay lose the same amount.
    const int elapsed = PM_ScaledWeaponTime(ps, pass, pml->msec);
    if (*pass.time) {
        *pass.time -= elapsed;
        // With this fire type the shots of a burst do not wait for one another, so the time left
        // is dropped.
        if (BG_GetWeaponFireType(BG_GetCurrentHandWeapon(ps)) == FIRETYPE_STACKED && BG_BurstInProgress(ps))
            *pass.time = 0;
    }
    // The timeout is called on each step with no time left, not just on the one in which it ran
    // out, so it must bear being repeated.
    if (*pass.time <= 0 && !PM_WeaponTimeout(pm, pass))
        return false;
    if (BG_IsWeaponStateIn(*pass.state, WEAPON_CRAWL_FORWARD, WEAPON_CRAWL_LEFT))
        PM_CrawlResetShotCounts(pm);
    // A delay of 0 means none is armed and is never reported as expired, so code that wants an
    // action on the next step arms at least 1. A delay of 30 in a step of 50 drops to -20, is set
    // to 0 below and is reported.
    if (!*pass.delay)
        return false;
    *pass.delay -= elapsed;
    if (*pass.delay > 0)
        return false;
    *pass.delay = 0;
    return true;
}

// Resets both guns whatever the pass, so it also ends whatever the other hand was doing.
void PM_WeaponIdle(player_state_t *ps)
{
    // The flag must go together with the state, as PM_WeaponUpdateApplies asserts that it is not
    // set outside the offhand and switching states.
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_USING_OFFHAND);
    ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    ps->weaponTimeLeft = 0;
    ps->weaponDelayLeft = 0;
    ps->weaponstate = WEAPON_READY;
    ps->weaponstateLeft = WEAPON_READY;
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, false);
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, true);
    PM_WeaponDebugPrint(ps, "end weapon (idle)\n");
}

bool PM_ZombiesAttackBlocked(player_state_t *ps)
{
    if (!Com_SessionMode_IsZombiesGame() || !(ps->weapFlags & PWF_ZM_NO_ATTACK) ||
        (ps->weapFlags & PWF_ZM_ATTACK_OVERRIDE) || BG_IsGrenadeOrMine(ps->weapon) || (ps->eFlags2 & EF2_SPAWN_PROTECTION))
        return false;
    // More than a query: a blocked player also loses the time left on a grenade, so a call has an
    // effect even if its result is ignored.
    ps->grenadeTimeLeft = 0;
    return true;
}

void PM_ResetWeaponState(player_state_t *ps)
{
    PM_WeaponIdle(ps);
}

// Flips the toggle bit on each call, so setting the same animation twice still changes the field
// and can be told from leaving it alone. Animation 17 is stored once with the bit and the next
// time without it.
void BG_SetWeaponAnim(player_state_t *ps, int anim, bool left)
{
    if (ps->pm_type >= PM_DEAD)
        return;
    int32_t *field = left ? &ps->weapAnimLeft : &ps->weapAnim;
    *field = ((*field & WEAP_ANIM_TOGGLEBIT) ^ WEAP_ANIM_TOGGLEBIT) | anim;
}

// Compares without the toggle bit, so an animation that is already set is not started over. It
// suits callers that ask for the same animation step after step.
void BG_StartWeaponAnimIfNew(player_state_t *ps, int anim, bool left)
{
    const int32_t current = left ? ps->weapAnimLeft : ps->weapAnim;
    if ((current & ~WEAP_ANIM_TOGGLEBIT) != anim)
        BG_SetWeaponAnim(ps, anim, left);
}

int *BG_WeaponStateField(player_state_t *ps, bool left)
{
    return left ? &ps->weaponstateLeft : &ps->weaponstate;
}

Weapon BG_GetViewmodelWeapon(const player_state_t *ps)
{
    if ((ps->weapFlags & PWF_USING_OFFHAND) &&
        BG_IsWeaponStateIn(ps->weaponstate, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END)) {
        ASSERT((BG_GetWeaponIndex(ps->offHandWeapon) != 0));
        return ps->offHandWeapon;
    }
    // A weapon that can strike by itself stays in view during the strike; for the others the
    // separate melee weapon takes its place.
    if (BG_IsWeaponStateIn(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_MELEE_FIRE) &&
        !BG_WeaponIsMeleeCapable(ps->weapon))
        return ps->meleeWeapon;
    return ps->weapon;
}

// The left gun is a Weapon of its own, so clip, definition and reload times looked up with the
// result belong to that hand.
Weapon BG_GetCurrentHandWeapon(const player_state_t *ps)
{
    return ps->leftGunPass ? BG_GetDualWieldWeapon(ps->weapon) : ps->weapon;
}

// The states in which the left gun is put away whatever the weapon.
static bool BG_LeftGunHiddenInState(int state)
{
    switch (state) {
    case WEAPON_OFFHAND_PREPARE:
    case WEAPON_OFFHAND_START:
    case WEAPON_OFFHAND_HOLD:
    case WEAPON_OFFHAND:
        return true;
    default:
        // WEAPON_RELOADING itself is not among these states, so both guns stay out while they
        // reload, but the start, the interrupt and the end of a reload put the left one away.
        return BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) ||
               BG_IsWeaponStateIn(state, WEAPON_RELOADING_INTERUPT, WEAPON_RELOAD_END) ||
               BG_IsWeaponStateIn(state, WEAPON_DETONATING, WEAPON_CONT_FIRE_OUT) ||
               BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT) ||
               BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_OUT);
    }
}

bool BG_IsWeaponRaising(const player_state_t *ps)
{
    return ps->weaponstate == WEAPON_RAISING || ps->weaponstate == WEAPON_RAISING_ALTSWITCH;
}

bool BG_IsNightVisionOn(const player_state_t *ps)
{
    return (ps->weapFlags & PWF_NIGHTVISION) != 0;
}

bool BG_LeftGunActive(const player_state_t *ps)
{
    // Tested before the state, so in this mode the perk, from the player or from the weapon in
    // view, keeps the left gun out even in states that would hide it.
    if (Com_SessionMode_IsZombiesGame() &&
        (BG_HasPerk(ps->perks, PERK_NONAME) || BG_WeaponHasPerk(BG_GetViewmodelWeapon(ps), PERK_NONAME)))
        return true;
    const int state = ps->weaponstate;
    if (BG_LeftGunHiddenInState(state))
        return false;
    // In a melee the left gun stays out only for a pair of melee weapons, where it may strike as
    // well.
    if (BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
        return BG_GetWeaponDef(ps->weapon)->weaponType == WEAPTYPE_MELEE && BG_IsDualWieldWeapon(ps->weapon);
    return true;
}

bool BG_WeaponTimeRunning(const player_state_t *ps, bool left)
{
    return left ? ps->weaponTimeLeft > 0 : ps->weaponTime > 0;
}

bool BG_WeaponIsMeleeCapable(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->bayonet || def->useAsMelee)
        return true;
    WeaponAttachment *attachments[WEAPON_MAX_ATTACHMENTS];
    BG_GetWeaponAttachments(weapon, attachments);
    // The list has a fixed size and an entry may be null, so each one is checked before use.
    for (const WeaponAttachment *attachment : attachments) {
        if (attachment && attachment->useAsMelee)
            return true;
    }
    return false;
}

bool BG_WeaponBlocksProne(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->blocksProne != 0;
}

bool BG_WeaponHasBayonet(Weapon weapon)
{
    // Asks for the value 1 exactly, while BG_WeaponIsMeleeCapable accepts any bayonet value other
    // than 0.
    return BG_GetWeaponDef(weapon)->bayonet == 1;
}

bool BG_WeaponIsOverheatWeapon(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->overheatWeapon != 0;
}

bool BG_WeaponHasGunModel(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->gunModel != nullptr;
}

void PM_WeaponDebugPrint(const player_state_t *ps, const char *text)
{
    // The prefix call also decides whether the line is printed at all. The text goes in through a
    // format of its own, so a percent sign in it is printed as it stands.
    if (G_DebugPrintTimePrefix(ps->clientNum))
        Com_Printf(CON_CHANNEL_ANIM, "%s", text);
}
