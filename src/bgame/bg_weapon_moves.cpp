/*
 * Moves the weapon in hand into and out of the states that melee, riot-shield planting and body
 * movement call for. The Check functions read the current command and player state and decide
 * whether a new state may begin; the Start functions then write the state, its timers and its
 * animation. When a timer runs out, PM_MovementStateTimeout and PM_RiotshieldStateTimeout pick the
 * next step, such as dive in, dive loop, dive out. Everything is kept in player_state_t, where
 * weaponTime holds the length of a state and weaponDelay a moment inside it. Many tests name a
 * first and a last state, so they depend on the numeric order of the weapon states.
 */
#include "bgame/bg_weapon_moves.h"

#include "bgame/bg_dtp.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "riotshield/bg_riotshield.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"

namespace {

constexpr int kDeepWaterLevel = 4;
// Place in a weapon's szXAnims list whose name must be filled before a melee may start. It is a
// list index and differs from the animation numbers below, which go to BG_SetWeaponAnim.
constexpr int kMeleeAnimIndex = 9;
constexpr int kAnimMelee = 10;
constexpr int kAnimMeleeEmpty = 11;
constexpr int kAnimMeleeCharge = 12;
constexpr int kAnimMeleeChargeEmpty = 13;
constexpr int kAnimQuickRaise = 26;
constexpr int kAnimSwimDrop = 14;
constexpr int kAnimSwimRaise = 15;
constexpr int kAnimShieldLower = 17;
constexpr int kAnimSprintIn = 29;
constexpr int kAnimSprintLoop = 30;
constexpr int kAnimSprintOut = 31;
// Added to a sprint animation when the clip is empty: 29, 30 and 31 become 32, 33 and 34.
constexpr int kAnimSprintEmptyShift = 3;
constexpr int kAnimDeploy = 45;
constexpr int kAnimBreakdown = 46;
constexpr int kAnimDtpIn = 47;
constexpr int kAnimDtpLoop = 48;
constexpr int kAnimDtpOut = 49;
// The dive animations 47, 48 and 49 become 50, 51 and 52 with an empty clip, which ends just below
// the slide at 53.
constexpr int kAnimDtpEmptyShift = 3;
constexpr int kAnimSlideIn = 53;
constexpr int kAnimCrawlIn = 56;
constexpr int kAnimCrawlForward = 57;
constexpr int kAnimCrawlBack = 58;
constexpr int kAnimCrawlRight = 59;
constexpr int kAnimCrawlLeft = 60;
constexpr int kAnimCrawlOut = 61;
// Six crawl animations, 56 to 61, are followed by their empty-clip versions, so the shift is 6:
// crawling forward, 57, becomes 63.
constexpr int kAnimCrawlEmptyShift = 6;
enum : int {
    ANIM_ET_MELEEATTACK = 16,
    ANIM_ET_MELEELEFT = 17,
    ANIM_ET_KNIFE_MELEE = 18,
    ANIM_ET_KNIFE_MELEE_CHARGE = 19,
};

bool InDeepWater(const player_state_t *ps)
{
    return ps->waterLevel >= kDeepWaterLevel;
}

bool HasWeapon(Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) != 0;
}

// With no weapon in hand the answer is false, so bare hands get the normal animations and no
// empty-clip shift.
bool ClipEmpty(const player_state_t *ps)
{
    return HasWeapon(ps->weapon) && BG_GetAmmoInClip(ps, ps->weapon) == 0;
}

// True only in the command where the button goes down; a button that stays down counts once.
bool FreshPress(const pmove_t *pm, int button)
{
    return PM_ButtonDown(&pm->cmd, button) && !PM_ButtonDown(&pm->oldcmd, button);
}

void SetProneBit(player_state_t *ps)
{
    if (ps->pm_flags & PMF_PRONE)
        ps->pm_flags |= PMF_PRONEMOVE_OVERRIDDEN;
}

// Puts both hands into one state with one animation. Only weaponTime and weaponDelay are written,
// so the pose runs on the right hand's timer and the left hand's own timers keep their values.
void BothHands(player_state_t *ps, int state, int time, int anim)
{
    ps->weaponstate = state;
    ps->weaponstateLeft = state;
    ps->weaponTime = time;
    ps->weaponDelay = 0;
    BG_SetWeaponAnim(ps, anim, false);
    BG_SetWeaponAnim(ps, anim, true);
}

bool BusyHand(int state)
{
    return BG_IsWeaponStateIn(state, WEAPON_FIRING, WEAPON_RECHAMBERING) ||
           BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) || state == WEAPON_CONT_FIRE_LOOP;
}

// The weapon in hand if it can strike itself, otherwise the separate melee weapon. The result may
// be no weapon, so PM_CheckMelee tests it before it asks for its definition.
Weapon MeleeWeapon(const player_state_t *ps)
{
    return BG_WeaponIsMeleeCapable(ps->weapon) ? ps->weapon : ps->meleeWeapon;
}

bool MeleeBlocked(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    if ((ps->pm_flags & (PMF_LADDER | PMF_LADDER_FALL | PMF_MANTLE)) || (ps->weapFlags & PWF_WEAPONS_DISABLED) ||
        (ps->eFlags & EF_VEHICLE))
        return true;
    return BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_RIOTSHIELD_END) ||
           BG_IsWeaponStateIn(state, WEAPON_NIGHTVISION_WEAR, WEAPON_NIGHTVISION_REMOVE) ||
           BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT);
}

// The weapon must be valid, because its variant is read without a test. A weapon with no animation
// name for the swing cannot start one, nor can a player who is steering something by remote
// control.
bool MeleeVariantReady(const player_state_t *ps, Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const char *anim = variant->szXAnims ? variant->szXAnims[kMeleeAnimIndex] : nullptr;
    return anim && anim[0] && !(ps->eFlags2 & EF2_REMOTE_CONTROL);
}

// Even a partly raised sight counts: any fWeaponPosFrac above 0 refuses the melee when the weapon
// has a scope overlay or variable zoom.
bool AimBlocksMelee(const player_state_t *ps)
{
    if (ps->fWeaponPosFrac <= 0.0f || !HasWeapon(ps->weapon))
        return false;
    return BG_GetAdsOverlayReticle(ps->weapon) != 0 || BG_WeaponHasVariableZoom(ps->weapon);
}

int CrawlEmptyShift(const player_state_t *ps)
{
    return ClipEmpty(ps) ? kAnimCrawlEmptyShift : 0;
}

// Whether a hand asks to fire (without changing the state): its trigger is pulled and the pull
// has shots left.
bool HandWantsFire(pmove_t *pm, bool left)
{
    player_state_t *ps = pm->ps;
    // The hand under question is told through leftGunPass, so it is switched for the two calls
    // below and put back afterwards. Without that, the rest of the update would go on with the
    // wrong hand.
    const uint8_t pass = ps->leftGunPass;
    ps->leftGunPass = left ? 1 : 0;
    const bool wants =
        PM_CheckFireButton(pm, false, true, left) && !BG_BurstComplete(ps, BG_GetCurrentHandWeapon(ps));
    ps->leftGunPass = pass;
    return wants;
}

// The crawl poses set both hands at once, so they are decided on the right-hand pass alone; the
// left-hand pass is turned away here.
bool CrawlBlocked(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    if (ps->leftGunPass || InDeepWater(ps) || !HasWeapon(BG_CommandWeapon(&pm->cmd)))
        return true;
    if (BusyHand(state) || BusyHand(ps->weaponstateLeft))
        return true;
    return BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) ||
           BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY) ||
           BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_SPRINT_DROP) ||
           BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT) || (ps->pm_flags & PMF_DIVING);
}

void ChooseCrawlDirection(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const int forward = pm->cmd.forwardmove;
    const int right = pm->cmd.rightmove;
    int state;
    int anim;
    // Comparing squares avoids signs and roots: the crawl is forward or back while the sideways
    // input is less than twice the forward input. Forward 127 and right 127 gives 16129 < 64516,
    // so forward; forward 50 and right 100 gives 10000 < 10000, so sideways. With no input 0 < 0
    // fails as well, and the left crawl results.
    if (right * right < 4 * forward * forward) {
        state = forward > 0 ? WEAPON_CRAWL_FORWARD : WEAPON_CRAWL_BACK;
        anim = forward > 0 ? kAnimCrawlForward : kAnimCrawlBack;
    } else {
        state = right > 0 ? WEAPON_CRAWL_RIGHT : WEAPON_CRAWL_LEFT;
        anim = right > 0 ? kAnimCrawlRight : kAnimCrawlLeft;
    }
    // Setting the same state again would start its animation anew at every update, so an unchanged
    // direction leaves everything alone.
    if (state == ps->weaponstate)
        return;
    BothHands(ps, state, 0, anim + CrawlEmptyShift(ps));
}

int DtpAnim(const player_state_t *ps, int anim)
{
    return anim + (ClipEmpty(ps) ? kAnimDtpEmptyShift : 0);
}

// The dive and slide poses start only from a quiet weapon.
bool PoseBlocked(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    if (InDeepWater(ps) || !HasWeapon(BG_CommandWeapon(&pm->cmd)))
        return true;
    // The dive states block too, so a dive that is already being posed does not start over from
    // its first animation.
    return BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_RECHAMBERING) ||
           BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_RIOTSHIELD_END) || state == WEAPON_CONT_FIRE_LOOP ||
           BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT);
}

// The part of a dive before the body slides along the ground. PM_CheckDtp starts the pose during
// it, and the loop state ends when it is over.
bool DiveBeforeLanding(const player_state_t *ps)
{
    return (ps->pm_flags & PMF_DIVING) && !BG_IsDtpSliding(ps);
}

} // namespace

void PM_CheckDtp(pmove_t *pm)
{
    if (!PoseBlocked(pm) && DiveBeforeLanding(pm->ps))
        PM_StartDtpIn(pm->ps);
}

// Runs for the weapon's dtpInTime, after which PM_MovementStateTimeout goes on to PM_DtpLoop. Both
// hands take the state, but the animation is started on the right hand only.
void PM_StartDtpIn(player_state_t *ps)
{
    ps->weaponstate = WEAPON_DTP_IN;
    ps->weaponstateLeft = WEAPON_DTP_IN;
    ps->weaponTime = BG_GetWeaponDef(ps->weapon)->dtpInTime;
    ps->weaponDelay = 0;
    BG_StartWeaponAnimIfNew(ps, DtpAnim(ps, kAnimDtpIn), false);
}

// The loop has no length of its own: with both timers at 0 the timeout keeps asking whether the
// dive is still before its slide, and starts the way out when it is not.
void PM_DtpLoop(player_state_t *ps)
{
    ps->weaponstate = WEAPON_DTP_LOOP;
    ps->weaponstateLeft = WEAPON_DTP_LOOP;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    BG_StartWeaponAnimIfNew(ps, DtpAnim(ps, kAnimDtpLoop), false);
    BG_StartWeaponAnimIfNew(ps, DtpAnim(ps, kAnimDtpLoop), true);
}

void PM_StartDtpOut(player_state_t *ps)
{
    ps->weaponstate = WEAPON_DTP_OUT;
    ps->weaponstateLeft = WEAPON_DTP_OUT;
    ps->weaponTime = BG_GetWeaponDef(ps->weapon)->dtpOutTime;
    BG_StartWeaponAnimIfNew(ps, DtpAnim(ps, kAnimDtpOut), false);
}

void PM_CheckSlide(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (PoseBlocked(pm) || ps->weaponstate == WEAPON_SLIDE_IN)
        return;
    // slideTime equals the command's time only in the command that began the slide, so the pose
    // starts once and not again during the rest of the slide.
    if ((ps->pm_flags & PMF_SLIDING) && ps->slideTime == pm->cmd.serverTime)
        PM_StartSlideIn(ps);
}

// Unlike the dive, this touches only the right hand's state and uses animation 53 whether or not
// the clip is empty.
void PM_StartSlideIn(player_state_t *ps)
{
    ps->weaponstate = WEAPON_SLIDE_IN;
    ps->weaponTime = BG_GetWeaponDef(ps->weapon)->slideInTime;
    ps->weaponDelay = 0;
    BG_StartWeaponAnimIfNew(ps, kAnimSlideIn, false);
}

void PM_CheckDeploy(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    if (!HasWeapon(ps->weapon) || !BG_GetWeaponDef(ps->weapon)->mountableWeapon)
        return;
    if (BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) ||
        BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_RIOTSHIELD_END) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT))
        return;
    // A deploy request is taken up only with rounds in the clip and no reload running. Otherwise
    // it stays set for a later update, and a waiting breakdown request gets its turn.
    if ((ps->weapFlags & PWF_DEPLOY_REQUEST) && !BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY) &&
        BG_GetAmmoInClip(ps, ps->weapon) > 0) {
        // The request is used up here even if the ground test below then refuses it. Widening the
        // flag to 64 bits before the complement keeps the upper flag bits in the mask.
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_DEPLOY_REQUEST);
        // The player must stand on something and not be moving downwards; a vertical speed of
        // exactly 0 is enough.
        if (ps->groundEntityNum != ENTITYNUM_NONE && ps->velocity[2] >= 0.0f)
            PM_StartDeploy(ps);
    } else if (ps->weapFlags & PWF_BREAKDOWN_REQUEST) {
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_BREAKDOWN_REQUEST);
        PM_StartBreakdown(ps);
    }
}

void PM_StartDeploy(player_state_t *ps)
{
    ps->weaponstate = WEAPON_DEPLOYING;
    ps->weaponTime = BG_GetWeaponDef(ps->weapon)->deployTime;
    BG_SetWeaponAnim(ps, kAnimDeploy, false);
}

void PM_StartBreakdown(player_state_t *ps)
{
    ps->weaponstate = WEAPON_BREAKING_DOWN;
    ps->weaponTime = BG_GetWeaponDef(ps->weapon)->breakdownTime;
    BG_SetWeaponAnim(ps, kAnimBreakdown, false);
}

// Keeps the mantle animation on the weapon while a mantle allows its use, and returns the weapon
// to idle once the mantle is over.
void PM_CheckMantleWeapon(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (Mantle_IsWeaponUsable(ps)) {
        // A sprint that is just being put down has its remaining time cut to 0, so it does not
        // hold up the weapon during the climb.
        if (ps->weaponstate == WEAPON_SPRINT_DROP)
            ps->weaponTime = 0;
        BG_StartWeaponAnimIfNew(ps, WEAP_ANIM_MANTLE, false);
        return;
    }
    // The toggle bit shares weapAnim with the animation number and must be masked off before
    // comparing. While the mantle flag is still set nothing is done, even if the weapon is not
    // usable at that moment.
    if (!(ps->pm_flags & PMF_MANTLE) && (ps->weapAnim & ~WEAP_ANIM_TOGGLEBIT) == WEAP_ANIM_MANTLE)
        PM_WeaponIdle(ps);
}

// Works out which hands ask for a swing, strikes out those that cannot, and starts the melee for
// what is left. The melee button always means the right hand; a fire button counts only for a
// melee weapon, and the left one only with dual wield.
void PM_CheckMelee(pmove_t *pm, pml_t *pml, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    const int fireButton = BG_GetFireButtonIndex(ps->weapon, pm, false);
    const bool meleeButton = PM_ButtonDown(&pm->cmd, WEAP_BUTTON_MELEE_ZOOM);
    const bool meleeType = HasWeapon(ps->weapon) && BG_GetWeaponType(ps->weapon) == WEAPTYPE_MELEE;
    bool right = meleeButton || (meleeType && PM_ButtonDown(&pm->cmd, fireButton));
    const bool dual = HasWeapon(ps->weapon) && BG_IsDualWieldWeapon(ps->weapon);
    const int leftButton = BG_GetFireButtonIndex(ps->weapon, pm, true);
    bool left = dual && PM_ButtonDown(&pm->cmd, leftButton);
    if (MeleeBlocked(pm) || (!right && !left))
        return;
    // On console platforms attack with a weapon that is not a melee weapon takes precedence.
    if (Com_IsConsoleClientPlatform() && !meleeType && PM_ButtonDown(&pm->cmd, fireButton))
        return;
    // A left trigger pulled on a weapon of another type ends the whole check, so the melee button
    // does nothing while that trigger is down.
    if (left && BG_GetWeaponType(BG_GetDualWieldWeapon(ps->weapon)) != WEAPTYPE_MELEE)
        return;
    if (PM_ZombiesAttackBlocked(ps))
        return;
    // A hand that is already swinging is dropped from the request, which still lets the other hand
    // of a dual-wield pair begin its own swing.
    if (BG_IsWeaponStateIn(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
        right = false;
    if (BG_IsWeaponStateIn(ps->weaponstateLeft, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
        left = false;
    const Weapon melee = MeleeWeapon(ps);
    // A definition with meleeDamage 0 cannot swing. No swing starts in an update where a delay has
    // just run out either.
    if (!HasWeapon(melee) || !BG_GetWeaponDef(melee)->meleeDamage || delayExpired)
        return;
    // A running delay means that an action is still pending, so the swing waits. Reloading is the
    // exception: a melee may break into it.
    if (ps->weaponDelay > 0 && !BG_IsWeaponStateIn(ps->weaponstate, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY))
        return;
    // One new press among the buttons that count is enough, so holding a button down gives one
    // swing and not a series.
    const bool fresh = FreshPress(pm, WEAP_BUTTON_MELEE_ZOOM) || (dual && FreshPress(pm, leftButton)) ||
                       (meleeType && FreshPress(pm, fireButton));
    if (!fresh || AimBlocksMelee(ps) || !MeleeVariantReady(ps, melee))
        return;
    // Both hands may have been struck out above as already swinging, so the request has to be
    // tested again here.
    if (BG_IsWeaponStateIn(ps->weaponstate, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) || (!right && !left))
        return;
    // The charge comes first because PM_StartMelee reads PMF_MELEE_CHARGE and meleeChargeDist to
    // choose between a charge and a swing on the spot.
    PM_StartMeleeCharge(pm, pml);
    PM_StartMelee(pm, pml, right, left);
}

void PM_StartMelee(pmove_t *pm, pml_t *pml, bool right, bool left)
{
    player_state_t *ps = pm->ps;
    const Weapon melee = MeleeWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(melee);
    const float range = Dvar_GetFloat(def->bayonet ? player_bayonetRange : player_meleeRange);
    // Charging needs the flag and a distance beyond the normal reach. With a range of 64, a
    // distance of 64 is still an ordinary swing and 65 is a charge.
    const bool charge = (ps->pm_flags & PMF_MELEE_CHARGE) && static_cast<float>(ps->meleeChargeDist) > range;
    const bool empty = ClipEmpty(ps);
    // A charge always uses the right hand's timers and animation, even if only the left hand
    // asked; the states set at the end follow the same rule.
    if (charge) {
        ps->weaponTime = def->meleeChargeTime;
        ps->weaponDelay = def->meleeChargeDelay;
        BG_SetWeaponAnim(ps, empty ? kAnimMeleeChargeEmpty : kAnimMeleeCharge, false);
    } else {
        // Each hand has its own timers, so two swings may overlap. The left hand plays its fire
        // animation and has no empty-clip version here.
        if (left) {
            ps->weaponTimeLeft = def->meleeTime;
            ps->weaponDelayLeft = def->meleeDelay;
            BG_SetWeaponAnim(ps, WEAP_ANIM_FIRE, true);
        }
        if (right) {
            ps->weaponTime = def->meleeTime;
            ps->weaponDelay = def->meleeDelay;
            BG_SetWeaponAnim(ps, empty ? kAnimMeleeEmpty : kAnimMelee, false);
        }
    }
    // The order of these cases decides: a riot shield comes first, then a charge with a gun model,
    // then a swing of the left hand alone. Both hands swinging a weapon with a gun model therefore
    // gives ANIM_ET_KNIFE_MELEE, while the left hand alone gives ANIM_ET_MELEELEFT.
    const bool gunModel = BG_WeaponHasGunModel(melee);
    int event = ANIM_ET_MELEEATTACK;
    if (def->weaponType == WEAPTYPE_RIOTSHIELD)
        event = ANIM_ET_MELEEATTACK;
    else if (gunModel && charge)
        event = ANIM_ET_KNIFE_MELEE_CHARGE;
    else if (left && !right)
        event = ANIM_ET_MELEELEFT;
    else if (gunModel)
        event = ANIM_ET_KNIFE_MELEE;
    BG_RunAnimScriptEvent(pm, event, 0, 1, &pml->holdrand);
    if (right || charge)
        ps->weaponstate = WEAPON_MELEE_INIT;
    if (left && !charge)
        ps->weaponstateLeft = WEAPON_MELEE_INIT;
    PM_AddEvent(ps, EV_MELEE_SWIPE);
    SetProneBit(ps);
}

// Follows WEAPON_MELEE_INIT and raises the event of the strike. The timers are not touched, so
// what remains of the swing time runs on in WEAPON_MELEE_FIRE.
void PM_MeleeFire(player_state_t *ps, bool left)
{
    *BG_WeaponStateField(ps, left) = WEAPON_MELEE_FIRE;
    PM_AddEvent(ps, EV_FIRE_MELEE);
    SetProneBit(ps);
}

// Ends a swing in one of three ways. A single melee weapon goes to idle, one of a pair resets its
// own hand, and a weapon that borrowed the separate melee weapon is raised again during
// WEAPON_MELEE_END.
void PM_CompleteMeleeFire(player_state_t *ps, bool left)
{
    if (BG_WeaponIsMeleeCapable(ps->weapon)) {
        if (!BG_IsDualWieldWeapon(ps->weapon)) {
            // PM_WeaponIdle takes no hand, which suits a single weapon. With a pair, the code
            // below resets one hand by itself, because the other may still be in its swing.
            PM_WeaponIdle(ps);
            return;
        }
        *BG_WeaponStateField(ps, left) = WEAPON_READY;
        *(left ? &ps->weaponTimeLeft : &ps->weaponTime) = 0;
        *(left ? &ps->weaponDelayLeft : &ps->weaponDelay) = 0;
        BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, left);
        return;
    }
    *BG_WeaponStateField(ps, left) = WEAPON_MELEE_END;
    *(left ? &ps->weaponTimeLeft : &ps->weaponTime) = HasWeapon(ps->weapon) ? BG_GetWeaponDef(ps->weapon)->quickRaiseTime : 0;
    *(left ? &ps->weaponDelayLeft : &ps->weaponDelay) = 0;
    // In deep water the raise animation is left out, though the state and its time are set all the
    // same.
    if (!InDeepWater(ps))
        BG_SetWeaponAnim(ps, kAnimQuickRaise, left);
    SetProneBit(ps);
}

void PM_CheckRiotshieldStart(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (!HasWeapon(ps->weapon) || BG_GetWeaponType(ps->weapon) != WEAPTYPE_RIOTSHIELD)
        return;
    const int state = ps->weaponstate;
    if (InDeepWater(ps) || (ps->eFlags & (EF_TURRET | EF_VEHICLE)) ||
        (ps->weapFlags & (PWF_WEAPONS_DISABLED | PWF_OFFHAND_DISABLED | PWF_GUIDED_MISSILE_ACTIVE)) ||
        BG_PlayerWeaponsDisabledInVehicle(ps) || (ps->pm_flags & PMF_SPRINTING) || BG_GrenadeFiresOnPress(pm) ||
        (ps->eFlags2 & EF2_REMOTE_CONTROL))
        return;
    if (BG_IsWeaponStateIn(state, WEAPON_DROPPING, WEAPON_DROPPING_ALTSWITCH) ||
        BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_RIOTSHIELD) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT) ||
        BG_IsWeaponStateIn(state, WEAPON_LOWREADY_RAISE, WEAPON_LOWREADY_DROP))
        return;
    // Only a new press starts the placement. An attack button still held from an earlier action
    // has to be released first.
    if (FreshPress(pm, WEAP_BUTTON_ATTACK))
        PM_StartRiotshieldPrepare(pm);
}

// Expects a riot shield in hand, as both assertions state. The shield is brought forward over
// holdFireTime, and then PM_RiotshieldStateTimeout moves on to the hold.
void PM_StartRiotshieldPrepare(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ASSERT_MSG((HasWeapon(ps->weapon)), "(ps->weapon.weaponIdx != 0)");
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    ASSERT_MSG((def->weaponType == WEAPTYPE_RIOTSHIELD), "(weapDef->weapType == WEAPTYPE_RIOTSHIELD)");
    if (InDeepWater(ps))
        return;
    ps->weaponstate = WEAPON_RIOTSHIELD_PREPARE;
    ps->weaponTime = def->holdFireTime;
    ps->weaponDelay = 0;
    BG_AddPredictableEventToPlayerstate(EV_PREP_RIOTSHIELD, ps->weapon.weaponData, ps);
    BG_SetWeaponAnim(ps, WEAP_ANIM_GRENADE_PREPARE, false);
    BG_SetWeaponAnim(ps, WEAP_ANIM_GRENADE_PREPARE, true);
    SetProneBit(ps);
}

// Both timers at 0 leave nothing to wait for, so the placement step can run at the next timeout.
void PM_RiotshieldHold(player_state_t *ps)
{
    ps->weaponstate = WEAPON_RIOTSHIELD_HOLD;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    PM_WeaponDebugPrint(ps, "end weapon (riotshield hold)\n");
}

// Tests the spot in front of the player again at each call while attack is held, and acts on the
// newest result once the button is released.
void PM_RiotshieldPlacementStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const bool shield = HasWeapon(weapon) && BG_GetWeaponType(weapon) == WEAPTYPE_RIOTSHIELD;
    bool valid = false;
    if (shield) {
        vec3_t origin, angles;
        valid = BG_RiotShieldPlacementTest(ps, origin, angles, pm->handler, false);
        // The verdict is kept twice, in the shield's model for display and in
        // PWF_PLACEMENT_BLOCKED for other code, so the two have to change together.
        BG_SetRiotShieldBlockedModel(ps, !valid);
        if (valid)
            ps->weapFlags &= ~static_cast<uint64_t>(PWF_PLACEMENT_BLOCKED);
        else
            ps->weapFlags |= PWF_PLACEMENT_BLOCKED;
        // A delay of 1 keeps the hold state going and brings the next test soon. The button must
        // be down in this command and the last one, so a release in either goes on below.
        if (PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ATTACK) && PM_ButtonDown(&pm->oldcmd, WEAP_BUTTON_ATTACK)) {
            ps->weaponDelay = 1;
            return;
        }
        // The blocked model belongs to the hold alone and is taken away before the shield is
        // planted or lowered.
        BG_SetRiotShieldBlockedModel(ps, false);
    }
    // A good spot starts the planting: fireDelay sets when the shield leaves the hand and the fire
    // time how long the whole motion takes.
    if (shield && valid) {
        ps->weaponstate = WEAPON_RIOTSHIELD_START;
        ps->weaponTime = BG_GetFireTime(weapon);
        ps->weaponDelay = BG_GetWeaponDef(weapon)->fireDelay;
        BG_SetWeaponAnim(ps, WEAP_ANIM_FIRE, false);
        BG_RunAnimScriptEvent(pm, ANIM_ET_FIREWEAPON, 0, 1, &pml->holdrand);
        return;
    }
    // A blocked spot, or a weapon that is no longer a shield, lowers it instead. The lowering
    // lasts the weapon's reload time, or no time with empty hands.
    ps->weaponstate = WEAPON_RIOTSHIELD_END;
    ps->weaponTime = HasWeapon(weapon) ? BG_GetReloadTime(weapon) : 0;
    ps->weaponDelay = 0;
    BG_SetWeaponAnim(ps, kAnimShieldLower, false);
    BG_AddPredictableEventToPlayerstate(EV_LOWER_RIOTSHIELD, weapon.weaponData, ps);
}

// Takes one unit of ammunition for the planted shield. weaponTime is left running, so
// WEAPON_RIOTSHIELD_END lasts for the rest of the fire time.
void PM_RiotshieldPlant(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    BG_AddPredictableEventToPlayerstate(EV_DEPLOY_RIOTSHIELD, ps->weapon.weaponData, ps);
    BG_UseAmmo(ps, ps->weapon, 1);
    ps->weaponstate = WEAPON_RIOTSHIELD_END;
}

void PM_RiotshieldStateTimeout(pmove_t *pm, pml_t *pml, int state)
{
    if (state == WEAPON_RIOTSHIELD_PREPARE)
        PM_RiotshieldHold(pm->ps);
    else if (state == WEAPON_RIOTSHIELD_HOLD)
        PM_RiotshieldPlacementStep(pm, pml);
    else if (state == WEAPON_RIOTSHIELD_START)
        PM_RiotshieldPlant(pm);
}

void PM_CheckSprint(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    if (InDeepWater(ps) || !HasWeapon(BG_CommandWeapon(&pm->cmd)) || BusyHand(state) ||
        BusyHand(ps->weaponstateLeft) || (ps->pm_flags & PMF_DIVING))
        return;
    if (BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) ||
        BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_DETONATING) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT))
        return;
    const bool sprinting = (ps->pm_flags & PMF_SPRINTING) != 0;
    // A weapon already in a sprint state is left alone, so a sprint resumed while the weapon comes
    // down waits for the drop to finish. The drop below starts only from the raise or the loop, or
    // it would keep restarting itself.
    if (sprinting && !BG_IsWeaponStateIn(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP))
        PM_StartSprintRaise(ps);
    else if (!sprinting && (state == WEAPON_SPRINT_RAISE || state == WEAPON_SPRINT_LOOP))
        PM_StartSprintDrop(ps);
}

void PM_StartSprintRaise(player_state_t *ps)
{
    const int shift = ClipEmpty(ps) ? kAnimSprintEmptyShift : 0;
    BothHands(ps, WEAPON_SPRINT_RAISE, BG_GetWeaponDef(ps->weapon)->sprintInTime, kAnimSprintIn + shift);
}

void PM_SprintLoop(player_state_t *ps)
{
    const int shift = ClipEmpty(ps) ? kAnimSprintEmptyShift : 0;
    BothHands(ps, WEAPON_SPRINT_LOOP, 0, kAnimSprintLoop + shift);
}

void PM_StartSprintDrop(player_state_t *ps)
{
    const int shift = ClipEmpty(ps) ? kAnimSprintEmptyShift : 0;
    int time = BG_GetWeaponDef(ps->weapon)->sprintOutTime;
    // The perk scales the time and the cast cuts off the fraction: 301 with a multiplier of 0.5
    // gives 150.
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_SPRINTRECOVERY))
        time = static_cast<int>(static_cast<float>(time) * Dvar_GetFloat(perk_sprintRecoveryMultiplier));
    BothHands(ps, WEAPON_SPRINT_DROP, time, kAnimSprintOut + shift);
}

// Decides between starting, leaving and keeping the crawl pose. The order matters: firing ends a
// crawl before standing up or stopping is looked at.
void PM_CheckCrawl(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (CrawlBlocked(pm))
        return;
    const bool moving = pm->cmd.forwardmove || pm->cmd.rightmove;
    const bool prone = (ps->pm_flags & PMF_PRONE) != 0;
    const int state = ps->weaponstate;
    const bool firing = HandWantsFire(pm, false) || (BG_IsDualWieldWeapon(ps->weapon) && HandWantsFire(pm, true));
    // The range ends before WEAPON_CRAWL_OUT, so a way out that has begun is not started again.
    // The true argument selects crawlOutFireTime.
    if (BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_LEFT) && firing) {
        PM_StartCrawlOut(ps, true);
        return;
    }
    // WEAPON_CRAWL_IN is not in this range: a player who gets up during it first reaches a
    // direction state and leaves the crawl from there.
    if (!prone && BG_IsWeaponStateIn(state, WEAPON_CRAWL_FORWARD, WEAPON_CRAWL_LEFT)) {
        PM_StartCrawlOut(ps, false);
        return;
    }
    // WEAPON_CRAWL_OUT counts as crawling here, so a new crawl has to wait until the old one has
    // fully ended.
    if (prone && moving && !firing && !BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_OUT)) {
        PM_StartCrawlIn(ps);
        return;
    }
    // Without input the pose ends, but not while a dive is still holding back the player's
    // movement, since the lack of movement then says nothing about crawling.
    if (prone && !moving && BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_LEFT) && PM_DtpAllowsMovement(pm))
        PM_StartCrawlOut(ps, false);
}

void PM_StartCrawlIn(player_state_t *ps)
{
    BothHands(ps, WEAPON_CRAWL_IN, BG_GetWeaponDef(ps->weapon)->crawlInTime, kAnimCrawlIn + CrawlEmptyShift(ps));
}

void PM_StartCrawlOut(player_state_t *ps, bool firing)
{
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    BothHands(ps, WEAPON_CRAWL_OUT, firing ? def->crawlOutFireTime : def->crawlOutTime,
              kAnimCrawlOut + CrawlEmptyShift(ps));
}

void PM_CrawlStep(pmove_t *pm, bool delayExpired)
{
    (void)delayExpired;
    if (HandWantsFire(pm, false)) {
        PM_StartCrawlOut(pm->ps, true);
        return;
    }
    ChooseCrawlDirection(pm);
}

void PM_CrawlMoveStep(pmove_t *pm, bool delayExpired)
{
    // The server keeps the direction chosen when the crawl began.
    if (pm->localClientNum == -1) {
        if (HandWantsFire(pm, false))
            PM_StartCrawlOut(pm->ps, true);
        return;
    }
    // On a client the direction follows the input, and ChooseCrawlDirection changes something only
    // when the direction differs.
    PM_CrawlStep(pm, delayExpired);
}

void PM_CompleteNightVision(player_state_t *ps)
{
    ASSERT_MSG(BG_IsWeaponStateIn(ps->weaponstate, WEAPON_NIGHTVISION_WEAR, WEAPON_NIGHTVISION_REMOVE), "%s",
               "(ps->weaponstate == WEAPON_NIGHTVISION_WEAR)");
    // May be called while the goggles are still being moved; the weapon becomes ready only once
    // weaponTime has reached 0.
    if (ps->weaponTime != 0)
        return;
    ps->weaponstate = WEAPON_READY;
    BG_SetWeaponAnim(ps, WEAP_ANIM_IDLE, false);
}

void PM_SwimPutAway(player_state_t *ps)
{
    PM_AddEvent(ps, EV_PUTAWAY_WEAPON);
    // On the step that entered the water the animation is set outright. Otherwise it starts only
    // if it is not already the current one, so repeated calls do not restart it.
    if (ps->weapFlags & PWF_ENTERED_WATER)
        BG_SetWeaponAnim(ps, kAnimSwimDrop, false);
    else
        BG_StartWeaponAnimIfNew(ps, kAnimSwimDrop, false);
}

void PM_SwimRaise(player_state_t *ps)
{
    ps->weaponstate = WEAPON_RAISING;
    PM_AddEvent(ps, EV_RAISE_WEAPON);
    BG_SetWeaponAnim(ps, kAnimSwimRaise, false);
}

void PM_MovementStateTimeout(pmove_t *pm, pml_t *pml, int state, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    // The melee states are kept per hand and need to know which hand's pass this is. The other
    // states handled here are run from the right hand's state or set both hands themselves.
    const bool left = ps->leftGunPass != 0;
    switch (state) {
    case WEAPON_MELEE_INIT:
        PM_MeleeFire(ps, left);
        break;
    case WEAPON_MELEE_FIRE:
        PM_CompleteMeleeFire(ps, left);
        break;
    case WEAPON_SPRINT_RAISE:
        PM_SprintLoop(ps);
        break;
    case WEAPON_DTP_IN:
        PM_DtpLoop(ps);
        break;
    case WEAPON_DTP_LOOP:
        if (!DiveBeforeLanding(ps))
            PM_StartDtpOut(ps);
        break;
    case WEAPON_SWIM_IN:
        // Only the step that lowered the weapon puts it away: the one further update after it
        // (the flag already cleared) finds both timers at 0 too.
        if (ps->weapFlags & PWF_ENTERED_WATER)
            PM_SwimPutAway(ps);
        break;
    case WEAPON_SWIM_OUT:
        PM_SwimRaise(ps);
        break;
    case WEAPON_CRAWL_IN:
        PM_CrawlStep(pm, delayExpired);
        break;
    case WEAPON_CRAWL_FORWARD:
    case WEAPON_CRAWL_BACK:
    case WEAPON_CRAWL_RIGHT:
    case WEAPON_CRAWL_LEFT:
        PM_CrawlMoveStep(pm, delayExpired);
        break;
    default:
        break;
    }
}

// Drops any charged shot first, even when the answer turns out to be false. States that go along
// with crawling, such as reloading, are allowed unchanged, while firing and the range from melee
// to detonating refuse.
bool BG_WeaponAllowsProneMove(player_state_t *ps)
{
    PM_ClearChargeShot(ps);
    const int state = ps->weaponstate;
    if (BG_IsWeaponStateIn(state, WEAPON_READY, WEAPON_DROPPING_ALTSWITCH) ||
        BG_IsWeaponStateIn(state, WEAPON_RECHAMBER_START, WEAPON_RECHAMBERING) ||
        BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY) ||
        BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_OUT))
        return true;
    if (state == WEAPON_FIRING || BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_DETONATING) ||
        state == WEAPON_CONT_FIRE_LOOP || BG_IsWeaponStateIn(state, WEAPON_NIGHTVISION_WEAR, WEAPON_NIGHTVISION_REMOVE))
        return false;
    // Any state named in neither list is ended here, so that the movement can begin; the question
    // itself changes the weapon.
    PM_WeaponIdle(ps);
    return true;
}
