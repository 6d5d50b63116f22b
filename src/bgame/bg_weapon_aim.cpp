/*
 * Turns a player's buttons, weapon and stance into aiming state, and that state into zoom, spread
 * and recoil. The aim bit in pm_flags is decided first, and the sight fraction fWeaponPosFrac then
 * moves towards 0 or 1 according to it. Breath, zoom, anti-quick-scope and spread steps read that
 * fraction, so they depend on it being current. Nearly all state lives in player_state_t and is
 * advanced by the step's milliseconds or seconds. Spread is kept as a scale from 0 to 255, while
 * its minimum and maximum are worked out separately from weapon, stance height and perks.
 */
#include "bgame/bg_weapon_aim.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_random.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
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
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_reload.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_def.h"

namespace {

// With this bit in linkFlags a linked, frozen or dead player may still aim, and the sight fraction
// snaps between 0 and 1 instead of moving at a rate.
constexpr int kLinkFlagUseWeapons = 4;
// Without this bit in otherFlags the aim bit is not set, whatever the movement type's rule
// answers.
constexpr int kOtherFlagsAdsAllowed = 1 << 2;
constexpr int kAttachmentVariableZoom = 29;
constexpr int kZoomDebounceMs = 40;
// Top of the aimSpreadScale range. Spread rates are fractions of the full range per second, so
// they are multiplied by this before they are applied.
constexpr float kSpreadScaleMax = 255.0f;
// Added per second while off the ground: 2.56 * 255 is about 653 units, so from zero the scale is
// full after roughly 0.4 seconds in the air.
constexpr float kAirSpreadAdd = 2.56f;

// The handler may substitute another weapon for the one in ps->weapon; a handler without the
// callback falls back to the latter. The flag and fraction steps use this choice, while zoom,
// breath and spread read ps->weapon directly.
Weapon PM_ViewWeapon(const pmove_t *pm)
{
    const pmoveHandler_t &handler = pmoveHandlers[pm->handler];
    return handler.getViewWeapon ? handler.getViewWeapon(pm->ps) : pm->ps->weapon;
}

bool InVehicle(const player_state_t *ps)
{
    return (ps->eFlags & EF_VEHICLE) != 0;
}

bool HasOverlayReticle(Weapon weapon)
{
    return BG_GetAdsOverlayReticle(weapon) != 0;
}

// One source is enough: the player's own perk bits or a perk that comes with the weapon.
bool PM_PlayerOrViewWeaponHasPerk(const player_state_t *ps, Weapon weapon, int perk)
{
    return BG_HasPerk(ps->perks, perk) || BG_WeaponHasPerk(weapon, perk);
}

// The movement type's rule; 1 true, 0 false, -1 no answer yet.
int AdsRuleForMoveType(const pmove_t *pm, const pml_t *pml)
{
    const player_state_t *ps = pm->ps;
    const bool useWeapons = (ps->linkFlags & kLinkFlagUseWeapons) != 0;
    switch (ps->pm_type) {
    case PM_NORMAL_LINKED:
        if (useWeapons)
            return 1;
        // A linked player near the ground is refused outright; otherwise the answer is left to the
        // later weapon and state tests.
        return pml->almostGroundPlane ? 0 : -1;
    case PM_NOCLIP:
    case PM_UFO:
    case PM_SPECTATOR:
    case PM_FROZEN:
    case PM_DEAD:
    case PM_DEAD_LINKED:
        if (useWeapons)
            return 1;
        // A remote-control vehicle user goes on to the ordinary tests although the movement type
        // would refuse him; everyone else in these types gets a plain no.
        return InVehicle(ps) && (ps->eFlags2 & EF2_REMOTE_CONTROL) ? -1 : 0;
    default:
        return -1;
    }
}

// Weapon states whose animation owns the weapon's position, so the sight may not come up during
// them.
bool AdsBlockedByState(const player_state_t *ps, Weapon weapon)
{
    const int state = ps->weaponstate;
    if (BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_RIOTSHIELD_END) || state == WEAPON_RAISING ||
        state == WEAPON_DROPPING || state == WEAPON_DROPPING_QUICK ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT))
        return true;
    // Switching to or from an alternate mode blocks the sight too, unless that mode exists only
    // while aiming, where blocking would make it unusable.
    return (state == WEAPON_RAISING_ALTSWITCH || state == WEAPON_DROPPING_ALTSWITCH) && !BG_WeaponAltIsAdsOnly(weapon);
}

// A reload keeps the sight down unless the weapon reloads aimed.
bool AdsBlockedByReload(const player_state_t *ps, const WeaponDef *def, Weapon weapon)
{
    if (def->reloadWhileAds)
        return false;
    const int state = ps->weaponstate;
    const bool segmented = BG_WeaponHasSegmentedReload(weapon);
    // A whole-clip reload gives the sight back for its tail. With adsReloadTransTime 300, a reload
    // with 1000 ms left blocks, and one with 300 ms left no longer does, so the sight rises while
    // the reload finishes.
    if (state == WEAPON_RELOADING && !segmented && ps->weaponTime > def->adsReloadTransTime)
        return true;
    // Round-by-round reloads, and reloads in a vehicle, have no such tail during these states; the
    // sight waits for the end state tested below.
    if ((segmented || InVehicle(ps)) && BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_START_INTERUPT))
        return true;
    return state == WEAPON_RELOAD_END && ps->weaponTime > def->adsReloadTransTime;
}

// Tells whether the aim bit counts at this moment. A rechamber or a leaning vehicle passenger
// suppresses it without clearing the bit, so the sight comes back by itself once the condition
// ends.
bool AdsWantedByAimBit(const player_state_t *ps, const WeaponDef *def)
{
    if (!def->rechamberWhileAds &&
        (ps->weaponstate == WEAPON_RECHAMBER_START || ps->weaponstate == WEAPON_RECHAMBERING))
        return false;
    if (InVehicle(ps) && BG_IsWeaponStateIn(ps->vehiclePos, 1, 4) && ps->leanf > 0.0f)
        return false;
    return (ps->pm_flags & PMF_SIGHT_AIMING) != 0;
}

// Goes by the animation type's name. An index outside the name table, or an entry without a name,
// counts as not a sniper.
bool IsSniperAnimType(const WeaponDef *def)
{
    const int type = def->playerAnimType;
    if (type < 0 || type >= g_playerAnimTypeNamesCount || !g_playerAnimTypeNames[type])
        return false;
    return !I_stricmp(g_playerAnimTypeNames[type], "sniper") ||
           !I_stricmp(g_playerAnimTypeNames[type], "rearclipsniper");
}

// Signed change of the sight fraction per millisecond: positive on the way in, negative on the way
// out, so the caller only has to add it.
float AdsRatePerMs(const player_state_t *ps, Weapon weapon, const WeaponDef *def, bool in)
{
    if (InVehicle(ps)) {
        // In a vehicle the weapon's own timing is ignored: a full raise or lower takes 500 ms at
        // position 0 and 300 ms at the others.
        const float rate = ps->vehiclePos == 0 ? 1.0f / 500.0f : 1.0f / 300.0f;
        return in ? rate : -rate;
    }
    float inScale;
    float outScale;
    BG_GetAdsTransTimeScales(weapon, &inScale, &outScale);
    ASSERT((inScale > 0.0f));
    ASSERT((outScale > 0.0f));
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // The scales stretch time, so they divide the rate: a scale of 2 makes the move take twice as
    // long. Both must be positive, or the rate would be infinite or change direction.
    float rate = in ? variant->adsTransInRate / inScale : -variant->adsTransOutRate / outScale;
    // The perk multiplier also stretches time: 0.5 doubles the rate. Sniper animation types are
    // left out of the perk.
    if (PM_PlayerOrViewWeaponHasPerk(ps, weapon, PERK_FASTADS) && !IsSniperAnimType(def)) {
        const float multiplier = Dvar_GetFloat(perk_weapAdsMultiplier);
        ASSERT_MSG(((multiplier > 0.f)), "((weapAdsMultiplier > 0.f))\n\tweapAdsMultiplier = %g", multiplier);
        rate /= multiplier;
    }
    return rate;
}

// The exit delay keeps a released sight up for player_adsExitDelay ms.
bool ApplyAdsExitDelay(pmove_t *pm, bool want)
{
    player_state_t *ps = pm->ps;
    const int delay = Dvar_GetInt(player_adsExitDelay);
    // The delay applies only to a released sight that is fully up. In every other case the
    // deadline is cleared, so the next release starts a fresh one.
    if (!BG_IsFullyAds(ps) || want || delay < 1) {
        ps->adsDelayTime = 0;
        return want;
    }
    // Zero means no deadline is running. With a delay of 200, a release at server time 1000 stores
    // 1200; the sight stays wanted until then and falls from 1200 on.
    if (!ps->adsDelayTime)
        ps->adsDelayTime = pm->cmd.serverTime + delay;
    if (pm->cmd.serverTime < ps->adsDelayTime)
        return true;
    ps->adsDelayTime = 0;
    return false;
}


// Milliseconds of breath. The dvars are in seconds, and the perk's extra time is added once even
// if both player and weapon carry the perk.
int HoldBreathTime(const player_state_t *ps)
{
    float hold = Dvar_GetFloat(player_breath_hold_time) * 1000.0f;
    if (BG_HasPerk(ps->perks, PERK_HOLDBREATH) || BG_WeaponHasPerk(ps->weapon, PERK_HOLDBREATH))
        hold += Dvar_GetFloat(perk_extraBreath) * 1000.0f;
    return static_cast<int>(hold);
}

int GaspTime()
{
    return static_cast<int>(Dvar_GetFloat(player_breath_gasp_time) * 1000.0f);
}

bool IsItemWeapon(const WeaponDef *def)
{
    return def->weaponClass == WEAPCLASS_ITEM;
}

// A client setting: absent on the dedicated server.
bool UseWeaponBasedVariableZoom()
{
    // Shared code runs on the server thread and the main thread: each keeps its own lookup.
    thread_local DvarLookup s_lookup{"cg_useWeaponBasedVariableZoom"};
    // Without the dvar the answer is false, and zooming then uses the counter in the player state
    // rather than the step stored with the weapon.
    const dvar_t *dvar = Dvar_FindCached(&s_lookup);
    return dvar && Dvar_GetBool(dvar);
}

// Maps one draw from the caller's seed onto the span from min to max. Results depend on the order
// of draws, so adding or swapping calls changes every later value drawn from the same seed.
float RandomInRange(float min, float max, int32_t *seed)
{
    return min + BG_RandomFloatFromSeed(seed) * (max - min);
}

// The override ratio divides by the distance between the stance's minimum and maximum; equal
// ends, or a zero ratio, end the override instead.
float SpreadOverrideRatio(const player_state_t *ps, float min, float max)
{
    if (max == min)
        return 0.0f;
    // Where the override lies in the stance's range: override 18 with minimum 2 and maximum 10
    // gives 16 / 8 = 2, twice the normal span.
    return (static_cast<float>(ps->spreadOverride) - min) / (max - min);
}

// Bounds for one random kick, pitch and yaw drawn independently. It lets hip view kick and hip gun
// kick share the dual-wield choice below.
struct KickRanges {
    float pitchMin;
    float pitchMax;
    float yawMin;
    float yawMax;
};

KickRanges HipViewKick(const WeaponDef *def)
{
    return {def->hipViewKickPitchMin, def->hipViewKickPitchMax, def->hipViewKickYawMin, def->hipViewKickYawMax};
}

KickRanges HipGunKick(const WeaponDef *def)
{
    return {def->hipGunKickPitchMin, def->hipGunKickPitchMax, def->hipGunKickYawMin, def->hipGunKickYawMax};
}

// Adds the ends pairwise, so two guns kicking 1 to 2 and 3 to 5 give 4 to 7 from a single draw.
KickRanges SumRanges(const KickRanges &a, const KickRanges &b)
{
    return {a.pitchMin + b.pitchMin, a.pitchMax + b.pitchMax, a.yawMin + b.yawMin, a.yawMax + b.yawMax};
}

// The hip kick of a dual-wield weapon follows the guns that fire: both summed, the left alone, or
// the right.
KickRanges DualWieldHipRanges(const player_state_t *ps, KickRanges (*ranges)(const WeaponDef *))
{
    // ps->weapon stands for the right gun here; its partner is looked up only for dual-wield
    // weapons. When neither state is firing, the right gun's ranges are used.
    const WeaponDef *right = BG_GetWeaponDef(ps->weapon);
    if (!right->dualWield)
        return ranges(right);
    const WeaponDef *left = BG_GetWeaponDef(BG_GetDualWieldWeapon(ps->weapon));
    const bool rightFires = ps->weaponstate == WEAPON_FIRING;
    const bool leftFires = ps->weaponstateLeft == WEAPON_FIRING;
    if (rightFires && leftFires)
        return SumRanges(ranges(right), ranges(left));
    return leftFires ? ranges(left) : ranges(right);
}

// Raises the pitch with the charge level, then caps it. At level 3 with an increase of 0.1, a
// pitch of 10 becomes 10 + 0.1 * 3 * 10 = 13. Levels 0 and 1 and other fire types pass through
// uncapped.
float ChargeShotKickPitch(const player_state_t *ps, Weapon weapon, float pitch)
{
    if (BG_GetWeaponFireType(weapon) != FIRETYPE_CHARGESHOT || ps->chargeShotLevel <= 1)
        return pitch;
    pitch += Dvar_GetFloat(bg_chargeShotViewKickIncreasePerBullet) * static_cast<float>(ps->chargeShotLevel) * pitch;
    return std::min(pitch, Dvar_GetFloat(bg_chargeShotMaxViewKick));
}

// Lengthens a kick that is too short without turning it: pitch 0.3 and yaw 0.4 have length 0.5, so
// a minimum of 1 doubles both. A zero kick has no direction and stays zero, which also avoids
// dividing by zero.
void RaiseToMinMagnitude(float *pitch, float *yaw, float minMagnitude)
{
    const float magnitude = std::sqrt(*pitch * *pitch + *yaw * *yaw);
    if (magnitude <= 0.0f || magnitude >= minMagnitude)
        return;
    const float scale = minMagnitude / magnitude;
    *pitch *= scale;
    *yaw *= scale;
}

// Works out the share of aimed kick to take away, from 0 up to the weapon's limit. The weapon's
// rate is handed back too, because the caller lowers the minimum kick by it.
float AdsRecoilReduction(const player_state_t *ps, Weapon weapon, const WeaponDef *def, int lastKickTime,
                         bool newShot, float previous, float *rate)
{
    float limit;
    BG_GetAdsRecoilReduction(weapon, rate, &limit);
    if (*rate <= 0.0f)
        return 0.0f;
    // Each new shot adds the rate; otherwise the share fades with the time since the last kick.
    // From 0.3, after 500 ms at a return rate of 0.2 per second, 0.2 is left.
    float reduction =
        newShot ? previous + *rate
                : previous - static_cast<float>(ps->commandTime - lastKickTime) * 0.001f * def->adsRecoilReturnRate;
    reduction = std::min(std::max(reduction, 0.0f), limit);
    ASSERT((reduction >= 0));
    // The limit is applied after the floor of zero, so a negative limit could still pull the value
    // below it; this last step stops that.
    return std::max(reduction, 0.0f);
}

} // namespace

// The exact comparison works because the fraction is either assigned 1 or clamped to it, never
// left just short by rounding at the end of the move.
bool BG_IsFullyAds(const player_state_t *ps)
{
    return ps->fWeaponPosFrac == 1.0f;
}

bool BG_CanAimDownSight(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // A definite answer from the movement type wins over every test below, including the
    // otherFlags bit. That is why PM_UpdateAdsFlag tests the bit again.
    const int rule = AdsRuleForMoveType(pm, pml);
    if (rule >= 0)
        return rule == 1;
    if (!(ps->otherFlags & kOtherFlagsAdsAllowed))
        return false;
    const Weapon weapon = PM_ViewWeapon(pm);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!def->aimDownSight)
        return false;
    // Deep water takes the sight away only when the dvar says so; linked players are exempt.
    if (ps->pm_type != PM_NORMAL_LINKED && ps->waterLevel >= 4 && Dvar_GetBool(player_disableWeaponsInWater))
        return false;
    if (AdsBlockedByState(ps, weapon) || (ps->pm_flags & PMF_MANTLE) || (ps->weapFlags & PWF_NO_ADS))
        return false;
    // Some weapons may not aim with an empty clip. The count comes from the clip's owner, so
    // alternate modes look at the clip they share.
    return !(def->noAdsWhenMagEmpty && BG_GetAmmoInClip(ps, weapon) == 0);
}

void PM_UpdateAdsFlag(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // Cleared first, so every early return below leaves the player not aiming; the bit has to be
    // earned again on each call.
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
    bool can = BG_CanAimDownSight(pm, pml);
    const bool ads = PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ADS);
    const Weapon weapon = PM_ViewWeapon(pm);
    // Off consoles, button 1 without the left attack button cancels the sight. Holding the breath
    // button with an overlay scope is the exception, so steadying a scope does not drop it.
    if (!Com_IsConsoleClientPlatform() && PM_ButtonDown(&pm->cmd, 1) &&
        !PM_ButtonDown(&pm->cmd, WEAP_BUTTON_LEFT_ATTACK) &&
        (!HasOverlayReticle(weapon) || !PM_ButtonDown(&pm->cmd, WEAP_BUTTON_HOLD_BREATH))) {
        PM_AddEvent(ps, EV_RESET_ADS);
        can = false;
    }
    // Only a player in play aims; the client predicts from a state the network gave it, where the
    // move type and link may allow weapons to one who is not.
    if (!ads || !can || !(ps->otherFlags & kOtherFlagsAdsAllowed))
        return;
    // While prone, a sight still on its way up, or one without an overlay, gives way to movement:
    // with the button already held in the last command, moving drops the aim. A fresh press, or
    // lying still, sets the aim and marks the prone movement as overridden.
    if ((ps->pm_flags & PMF_PRONE) && (!BG_IsFullyAds(ps) || !HasOverlayReticle(weapon))) {
        const bool moving = pm->cmd.forwardmove || pm->cmd.rightmove;
        if (PM_ButtonDown(&pm->oldcmd, WEAP_BUTTON_ADS) && moving)
            return;
        ps->pm_flags |= PMF_SIGHT_AIMING | PMF_PRONEMOVE_OVERRIDDEN;
        return;
    }
    ps->pm_flags |= PMF_SIGHT_AIMING;
}

void PM_ExitAds(player_state_t *ps)
{
    // Leaves fWeaponPosFrac alone, so the sight would lower at its normal rate; callers that need
    // it gone at once set the fraction to 0 themselves.
    PM_AddEvent(ps, EV_RESET_ADS);
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
}

void PM_UpdateAdsFraction(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = PM_ViewWeapon(pm);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The missile camera takes over the view, so the sight drops in one step. Clearing the delay
    // keeps an old deadline from holding it up afterwards.
    if ((ps->eFlags2 & EF2_GUIDED_MISSILE_CAMERA) && ps->fWeaponPosFrac > 0.0f) {
        PM_ExitAds(ps);
        ps->fWeaponPosFrac = 0.0f;
        ps->adsDelayTime = 0;
    }
    // Linked players allowed to use weapons skip all timing. This comes before the aimDownSight
    // test, so the fraction follows the aim bit even for a weapon without a sight.
    if (ps->linkFlags & kLinkFlagUseWeapons) {
        const bool aiming = (ps->pm_flags & PMF_SIGHT_AIMING) != 0;
        ps->fWeaponPosFrac = aiming ? 1.0f : 0.0f;
        if (aiming)
            ps->adsDelayTime = 0;
        return;
    }
    // A hit throws the player out of an overlay scope at once. The code runs on, but with the aim
    // bit cleared the sight normally stays down for this step.
    if (Dvar_GetBool(player_scopeExitOnDamage) && ps->damageCount && HasOverlayReticle(weapon)) {
        PM_ExitAds(ps);
        ps->fWeaponPosFrac = 0.0f;
    }
    if (!def->aimDownSight) {
        ps->fWeaponPosFrac = 0.0f;
        ps->adsDelayTime = 0;
        return;
    }
    bool want = !AdsBlockedByReload(ps, def, weapon) && AdsWantedByAimBit(ps, def);
    const bool stackedTrigger = BG_GetWeaponFireType(weapon) == FIRETYPE_STACKED && BG_FireButtonNewlyPressed(ps);
    // A weapon that fires aimed holds its sight up while a shot is pending, even if the button was
    // released or a reload would block it; otherwise the shot could leave with the sight half
    // lowered.
    if (def->adsFire && (ps->weaponstate == WEAPON_FIRING || ps->weaponstate == WEAPON_CONT_FIRE_LOOP) &&
        (ps->weaponDelay > 0 || stackedTrigger))
        want = true;
    // Applied last so that the delay judges the final wish, including the firing override above.
    want = ApplyAdsExitDelay(pm, want);
    const float target = want ? 1.0f : 0.0f;
    if (ps->fWeaponPosFrac == target)
        return;
    const float rate = AdsRatePerMs(ps, weapon, def, want);
    // With a rate of 0.004 per ms, a 50 ms step moves the fraction by 0.2. The clamp makes 0.9 +
    // 0.2 land on exactly 1, the value BG_IsFullyAds compares with.
    ps->fWeaponPosFrac = std::clamp(ps->fWeaponPosFrac + static_cast<float>(pml->msec) * rate, 0.0f, 1.0f);
}

void PM_UpdateVariableZoom(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    if (!BG_WeaponHasVariableZoom(weapon))
        return;
    // More than 40 ms must pass between a press and its release, and between that release and the
    // next press, so a bouncing button does not skip steps.
    const bool debounced = pm->cmd.serverTime - ps->adsPrevZoomSelectTime > kZoomDebounceMs;
    const bool zoomButton = PM_ButtonDown(&pm->cmd, WEAP_BUTTON_MELEE_ZOOM);
    // The latch turns a held button into a single step: it is set here and must be released below
    // before another press counts.
    if (!ps->adsZoomLatchState && debounced && zoomButton && BG_IsFullyAds(ps)) {
        PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
        // Taken before the step is advanced, so the level being left is still known together with
        // the time of the change.
        ps->adsPrevZoomSelect = held ? held->zoomStep : 0;
        ps->adsPrevZoomSelectTime = pm->cmd.serverTime;
        if (!UseWeaponBasedVariableZoom()) {
            ++ps->adsZoomSelect;
        } else if (held) {
            const int steps = Dvar_GetInt(cg_adsZoomToggleStyle) ? 2 : 4;
            // Cycles through the levels: with two steps 0, 1, 0 and with four 0, 1, 2, 3, 0. The
            // step is stored with the held weapon, so it survives switching away while the weapon
            // is kept.
            held->zoomStep = (held->zoomStep + 1) % steps;
        }
        ps->adsZoomLatchState = 1;
        PM_AddEvent(ps, EV_SCOPE_ZOOM);
        return;
    }
    // The latch opens only with the button up and the overlay scope fully raised; the release
    // restarts the debounce time as well.
    if (debounced && !zoomButton && BG_IsFullyAdsWithOverlay(ps)) {
        ps->adsZoomLatchState = 0;
        ps->adsPrevZoomSelectTime = pm->cmd.serverTime;
    }
}

bool BG_HasMultipleZoomLevels(const player_state_t *ps)
{
    return BG_WeaponHasVariableZoom(ps->weapon);
}

// Zooming needs the sight fully up; during the raise a press is ignored rather than queued.
bool BG_CanChangeZoom(const player_state_t *ps)
{
    return BG_HasMultipleZoomLevels(ps) && BG_IsFullyAds(ps);
}

bool BG_IsFullyAdsWithOverlay(const player_state_t *ps)
{
    return HasOverlayReticle(ps->weapon) && ps->fWeaponPosFrac >= 1.0f;
}

// Runs one timer for both phases: it counts up while breath is held and down afterwards. The
// resulting holdBreathScale eases towards 0 while holding, rises above 1 for a gasp scale over 1,
// and returns to 1 at rest.
void PM_UpdateHoldBreath(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    const int hold = HoldBreathTime(ps);
    const int gasp = GaspTime();
    // No breath time, or an airburst weapon, turns the feature off and resets its state. Past this
    // point hold is above zero, which the division by hold + gasp relies on.
    if (hold <= 0 || def->airburstWeapon) {
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_HOLD_BREATH);
        ps->holdBreathScale = 1.0f;
        ps->holdBreathTimer = 0;
        return;
    }
    const bool quickScoped = Dvar_GetBool(bg_aqs) && ps->quickScopeTimer;
    // Losing any condition ends the hold at once. A new hold starts only at timer zero, so a
    // player who lets go early must recover fully first; a hold already running keeps its flag
    // while the timer climbs.
    if (!BG_IsFullyAds(ps) || IsItemWeapon(def) || !def->holdBreathToSteady ||
        !PM_ButtonDown(&pm->cmd, WEAP_BUTTON_HOLD_BREATH) || quickScoped)
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_HOLD_BREATH);
    else if (ps->holdBreathTimer == 0)
        ps->weapFlags |= PWF_HOLD_BREATH;
    const bool holding = (ps->weapFlags & PWF_HOLD_BREATH) != 0;
    ps->holdBreathTimer = std::max(0, ps->holdBreathTimer + (holding ? pml->msec : -pml->msec));
    // Out of breath: with hold 4000 and gasp 1000 the timer jumps from just past 4000 to 5000, and
    // breath can be held again only after those 5 seconds have run down.
    if (holding && ps->holdBreathTimer > hold) {
        ps->holdBreathTimer = hold + gasp;
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_HOLD_BREATH);
    }
    const bool stillHolding = (ps->weapFlags & PWF_HOLD_BREATH) != 0;
    float goal;
    float rate;
    if (stillHolding) {
        goal = 0.0f;
        rate = Dvar_GetFloat(player_breath_hold_lerp);
    } else {
        // The penalty shrinks with the timer. With a gasp scale of 4.5 the goal is 4.5 at a full
        // timer, 2.75 at half and 1 at zero.
        goal = (Dvar_GetFloat(player_breath_gasp_scale) - 1.0f) * static_cast<float>(ps->holdBreathTimer) /
                   static_cast<float>(hold + gasp) + 1.0f;
        rate = Dvar_GetFloat(player_breath_gasp_lerp);
    }
    // Weighted by the sight fraction, so the effect is absent from the hip (1) and complete when
    // fully aimed (the goal itself).
    const float target = (goal - 1.0f) * ps->fWeaponPosFrac + 1.0f;
    ps->holdBreathScale = ProportionalApproach(target, ps->holdBreathScale, rate, pml->frametime);
}

// Firing through an overlay scope ends the hold and uses up breath, so the player cannot steady
// again straight away.
void PM_HoldBreathAfterFire(player_state_t *ps)
{
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!BG_IsFullyAds(ps) || !HasOverlayReticle(weapon) || IsItemWeapon(def))
        return;
    const int hold = HoldBreathTime(ps);
    // The timer moves on by the delay but not past the hold time: 3500 with a delay of 1000 and a
    // hold of 4000 becomes 4000. A timer already at or beyond the hold time is left as it is, so a
    // gasp is not cut short.
    if (ps->holdBreathTimer < hold) {
        const int delay = static_cast<int>(Dvar_GetFloat(player_breath_fire_delay) * 1000.0f);
        ps->holdBreathTimer = std::min(ps->holdBreathTimer + delay, hold);
    }
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_HOLD_BREATH);
}

// fractionBefore must be the sight fraction from before PM_UpdateAdsFraction ran in this step;
// comparing the two tells a rising sight from a falling one.
void PM_UpdateQuickScope(pmove_t *pm, pml_t *pml, float fractionBefore)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!BG_GetWeaponVariantDef(weapon)->antiQuickScope || def->antiQuickScopeTime <= 0.0f) {
        ps->quickScopeTimer = 0;
        ps->quickScopeScale = 1.0f;
        return;
    }
    const int full = static_cast<int>(def->antiQuickScopeTime * 1000.0f);
    const float fraction = ps->fWeaponPosFrac;
    // A falling or lowered sight has no penalty time, a rising one is kept at the full time, and
    // the countdown begins only once the sight is fully up.
    if (fraction < fractionBefore || fraction < 0.001f)
        ps->quickScopeTimer = 0;
    else if (fraction < 1.0f)
        ps->quickScopeTimer = full;
    else
        ps->quickScopeTimer = std::max(0, ps->quickScopeTimer - pml->msec);
    // The penalty fades with the timer and grows with the fraction: half the time left, scale 3
    // and a full sight give 0.5 * 2 * 1 + 1 = 2.
    const float goal = (static_cast<float>(ps->quickScopeTimer) / static_cast<float>(full)) *
                           (def->antiQuickScopeScale - 1.0f) * fraction +
                       1.0f;
    ps->quickScopeScale =
        ProportionalApproach(goal, ps->quickScopeScale, Dvar_GetFloat(player_breath_gasp_lerp), pml->frametime);
    if (ps->quickScopeScale < 1.0f)
        ps->quickScopeScale = 1.0f;
}

// Extra spread per second while the timer still stands at its full value, that is, while the sight
// is rising. A quickScopeScale of 1.5 with a multiplier of 4 adds 2. Spread already above the
// weapon's limit gets nothing more.
float BG_QuickScopeSpreadAdd(const player_state_t *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    const int full = static_cast<int>(def->antiQuickScopeTime * 1000.0f);
    if (!Dvar_GetBool(bg_aqs) || ps->quickScopeScale <= 1.0f || ps->aimSpreadScale > def->antiQuickScopeSpreadMax ||
        ps->quickScopeTimer != full)
        return 0.0f;
    return (ps->quickScopeScale - 1.0f) * def->antiQuickScopeSpreadMultiplier;
}

// A rider who may fire moves at his vehicle's speed, measured against the vehicle's top speed.
static void PM_VehicleSpreadSpeed(const pmove_t *pm, float *speed, float *fullSpeed)
{
    // Writes the outputs only when every lookup succeeds; otherwise the caller's values for a
    // player on foot stay in force.
    const player_state_t *ps = pm->ps;
    if (!BG_WeaponsAllowedInVehicle(ps))
        return;
    const pmoveHandler_t &handler = pmoveHandlers[pm->handler];
    vec3_t velocity;
    VehicleDef *vehicle = nullptr;
    // The short-circuit order matters: both callbacks are checked for null before either is
    // called, and the vehicle pointer is tested only after its lookup.
    if (!handler.getEntityVelocity || !handler.getVehicleInfo ||
        !handler.getEntityVelocity(pm->localClientNum, ps->viewlocked_entNum, velocity) ||
        !handler.getVehicleInfo(pm->localClientNum, ps->viewlocked_entNum, &vehicle) || !vehicle)
        return;
    *speed = Vec2Length(velocity);
    *fullSpeed = vehicle->maxSpeed;
}

// What turning, moving and being in the air add to the hip spread, per second.
static float PM_HipSpreadAdd(pmove_t *pm, pml_t *pml, const WeaponDef *def)
{
    player_state_t *ps = pm->ps;
    float add = BG_QuickScopeSpreadAdd(ps);
    const float dt = pml->frametime;
    if (def->hipSpreadTurnAdd != 0.0f) {
        for (int axis = 0; axis < 2; ++axis) {
            // View angles are counted in 65536 steps per turn. Going from 65530 to 10 reads as
            // -359.91 degrees; normalising makes it the real 0.09, so crossing the wrap does not
            // burst the spread.
            const float delta = AngleNormalize180(static_cast<float>(pm->cmd.angles[axis] - pm->oldcmd.angles[axis]) *
                                                  (360.0f / 65536.0f));
            // Divided by the step time because the caller multiplies by it again: what counts is
            // the angle turned, not how many steps it took.
            add += std::fabs(delta) * 0.01f * def->hipSpreadTurnAdd / dt;
        }
    }
    if (def->hipSpreadMoveAdd != 0.0f && (pm->cmd.forwardmove || pm->cmd.rightmove)) {
        float speed = Vec2Length(ps->velocity);
        float fullSpeed = static_cast<float>(ps->speed);
        PM_VehicleSpreadSpeed(pm, &speed, &fullSpeed);
        // Measured as a share of full speed: 100 out of 200 with a move add of 4 gives 2 per
        // second. Slow movement under the threshold is free, and a zero full speed is kept out of
        // the division.
        if (speed > Dvar_GetFloat(bg_aimSpreadMoveSpeedThreshold) && fullSpeed > 0.0f)
            add += speed * def->hipSpreadMoveAdd / fullSpeed;
    }
    if (ps->groundEntityNum == ENTITYNUM_NONE)
        add += kAirSpreadAdd;
    return add;
}

// Moves aimSpreadScale up or down for this step. Additions and decay do not mix: the scale decays
// only in steps where nothing adds to it, or when the sight is up.
void PM_UpdateAimSpreadScale(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float dt = pml->frametime;
    float decay = def->hipSpreadDecayRate;
    // A weapon without a decay rate has no growing spread; the scale is pinned at zero, since it
    // could never come back down.
    if (decay == 0.0f) {
        ps->aimSpreadScale = 0.0f;
        return;
    }
    float min = def->hipSpreadStandMin;
    float max = def->hipSpreadMax;
    // Stance changes the decay and the limits only on the ground or when linked. In the air the
    // standing limits hold and recovery is halved.
    if (ps->groundEntityNum != ENTITYNUM_NONE || ps->pm_type == PM_NORMAL_LINKED) {
        if (ps->eFlags & EF_PRONE) {
            decay *= def->hipSpreadProneDecay;
            min = def->hipSpreadProneMin;
            max = def->hipSpreadProneMax;
        } else if (ps->eFlags & EF_CROUCHING) {
            decay *= def->hipSpreadDuckedDecay;
            min = def->hipSpreadDuckedMin;
            max = def->hipSpreadDuckedMax;
        }
    } else {
        decay *= 0.5f;
    }
    const float ratio = SpreadOverrideRatio(ps, min, max);
    float s = ps->aimSpreadScale;
    // While the temporary override runs, the scale only shrinks. Dividing by the ratio fits the
    // decay to the override's wider or narrower span, so the spread shrinks at the weapon's normal
    // pace.
    if (ps->spreadOverrideState == 1 && ratio != 0.0f) {
        s -= dt * decay / ratio * kSpreadScaleMax;
    } else if (!BG_IsFullyAds(ps) || (Dvar_GetBool(bg_aqs) && ps->quickScopeTimer)) {
        const float add = PM_HipSpreadAdd(pm, pml, def);
        if (dt * add > 0.0f)
            s += dt * add * kSpreadScaleMax;
        else
            s -= dt * decay * kSpreadScaleMax;
    } else {
        if (Dvar_GetBool(adsZeroSpread))
            s = 0.0f;
        s -= dt * decay * kSpreadScaleMax;
    }
    // The override ends once the spread fits the normal range, and the scale is converted to it.
    // With ratio 2, a scale of 200 would be 400 and the override goes on; at 120 it becomes 240
    // and ends. A zero ratio ends it with scale 0.
    if (ps->spreadOverrideState == 1 && (ratio == 0.0f || s * ratio < kSpreadScaleMax)) {
        ps->spreadOverrideState = 0;
        s *= ratio;
    }
    ps->aimSpreadScale = std::clamp(s, 0.0f, kSpreadScaleMax);
}

// Each hip shot widens the spread by a fraction of the full range: a fire add of 0.2 adds 51 of
// 255, stopping at the top.
void PM_AddFireSpread(player_state_t *ps)
{
    if (BG_IsFullyAds(ps))
        return;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    ps->aimSpreadScale = std::min(ps->aimSpreadScale + def->hipSpreadFireAdd * kSpreadScaleMax, kSpreadScaleMax);
}

void BG_GetWeaponSpread(const player_state_t *ps, Weapon weapon, float *minSpread, float *maxSpread)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // State 2 fixes the spread outright: stance, attachments and perks have no say.
    if (ps->spreadOverrideState == 2) {
        *minSpread = static_cast<float>(ps->spreadOverride);
        *maxSpread = static_cast<float>(ps->spreadOverride);
        return;
    }
    // Blends by the current eye height rather than the stance flags, so the spread slides while
    // the player moves between stances.
    const float h = ps->viewHeightCurrent;
    if (h > 40.0f) {
        const float standing = static_cast<float>(Dvar_GetInt(player_standingViewHeight));
        // With a standing height of 60, a height of 50 lies halfway between the ducked and the
        // standing values.
        const float c = (h - 40.0f) / (standing - 40.0f);
        *minSpread = def->hipSpreadDuckedMin + (def->hipSpreadStandMin - def->hipSpreadDuckedMin) * c;
        *maxSpread = def->hipSpreadDuckedMax + (def->hipSpreadMax - def->hipSpreadDuckedMax) * c;
    } else {
        // Height 11 gives the prone values and 40 the ducked ones, so both branches meet at 40
        // without a jump.
        const float c = (h - 11.0f) / 29.0f;
        *minSpread = def->hipSpreadProneMin + (def->hipSpreadDuckedMin - def->hipSpreadProneMin) * c;
        *maxSpread = def->hipSpreadProneMax + (def->hipSpreadDuckedMax - def->hipSpreadProneMax) * c;
    }
    const int clip = BG_GetClipSize(weapon);
    // Stacked weapons apply the accuracy factor once for each round of clip size beyond the first:
    // 0.8 with a clip size of 3 gives 0.64.
    if (BG_GetWeaponFireType(weapon) == FIRETYPE_STACKED && clip > 1) {
        const float decay = std::pow(BG_GetStackFireAccuracyDecay(weapon), static_cast<float>(clip - 1));
        *minSpread *= decay;
        *maxSpread *= decay;
    }
    // Replaces the maximum after the stacked factor but before the scales below, so attachments
    // and perks still act on the override.
    if (ps->spreadOverrideState == 1)
        *maxSpread = static_cast<float>(ps->spreadOverride);
    float minScale;
    float maxScale;
    BG_GetHipSpreadScales(weapon, &minScale, &maxScale);
    *minSpread *= minScale;
    *maxSpread *= maxScale;
    // Zombies uses a different perk, and it helps only until the sight is fully up; in other modes
    // the accuracy perk does not look at the sight.
    const bool perk = Com_SessionMode_IsZombiesGame()
                          ? PM_PlayerOrViewWeaponHasPerk(ps, weapon, PERK_DEADSHOT) && !BG_IsFullyAds(ps)
                          : PM_PlayerOrViewWeaponHasPerk(ps, weapon, PERK_BULLETACCURACY);
    if (perk) {
        const float multiplier = Dvar_GetFloat(perk_weapSpreadMultiplier);
        *minSpread *= multiplier;
        *maxSpread *= multiplier;
    }
}

// Draws view pitch, view yaw, gun pitch and gun yaw in that order from one seed; keep the order,
// or kicks computed elsewhere from the same seed stop matching.
void BG_CalcWeaponRecoil(const player_state_t *ps, float gunKick[2], vec3_t viewKick, int *lastKickTime, bool newShot,
                         float *recoilReduction, int32_t *seed)
{
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const bool aimed = BG_IsFullyAds(ps);
    float reduced = 1.0f;
    // While the restriction time runs, all kick is cut to a percentage: 50 becomes a factor of
    // 0.5.
    if (ps->weaponRestrictKickTime > 0)
        reduced = (aimed ? def->adsGunKickReducedKickPercent : def->hipGunKickReducedKickPercent) * 0.01f;
    // Must be read before the gun kick is added at the end, since it asks whether the gun had no
    // pitch kick before this shot.
    const bool gasWithoutPitch = def->weaponType == 4 && gunKick[0] == 0.0f;
    float reduction = 0.0f;
    float pitch;
    float yaw;
    if (aimed) {
        float rate = 0.0f;
        // Needs the previous kick's time and reduction, so both are overwritten only after this
        // branch. A hip shot stores a reduction of zero.
        reduction = AdsRecoilReduction(ps, weapon, def, *lastKickTime, newShot, *recoilReduction, &rate);
        const float keep = 1.0f - reduction;
        pitch = ChargeShotKickPitch(
            ps, weapon, RandomInRange(def->adsViewKickPitchMin * keep, def->adsViewKickPitchMax * keep, seed));
        yaw = RandomInRange(def->adsViewKickYawMin * keep, def->adsViewKickYawMax * keep, seed);
        // The floor is lowered by the reduction rate as well; at its full height it would push a
        // reduced kick back up.
        RaiseToMinMagnitude(&pitch, &yaw, (1.0f - rate) * def->adsViewKickMinMagnitude);
    } else {
        const KickRanges ranges = DualWieldHipRanges(ps, HipViewKick);
        pitch = ChargeShotKickPitch(ps, weapon, RandomInRange(ranges.pitchMin, ranges.pitchMax, seed));
        yaw = RandomInRange(ranges.yawMin, ranges.yawMax, seed);
        RaiseToMinMagnitude(&pitch, &yaw, def->hipViewKickMinMagnitude);
    }
    *recoilReduction = reduction;
    *lastKickTime = ps->commandTime;
    // The pitch's sign is dropped so the view always kicks the same way, upwards, and the roll
    // leans against the yaw by half of it.
    viewKick[0] = gasWithoutPitch ? -0.001f : -std::fabs(pitch) * reduced;
    viewKick[1] = yaw * reduced;
    viewKick[2] = yaw * reduced * -0.5f;
    // The gun uses its aimed ranges as soon as the sight leaves the hip, while the view kick above
    // changes over only when the sight is fully up.
    const KickRanges gun = ps->fWeaponPosFrac > 0.0f
                               ? KickRanges{def->adsGunKickPitchMin, def->adsGunKickPitchMax, def->adsGunKickYawMin,
                                            def->adsGunKickYawMax}
                               : DualWieldHipRanges(ps, HipGunKick);
    gunKick[0] += RandomInRange(gun.pitchMin, gun.pitchMax, seed) * reduced;
    gunKick[1] += RandomInRange(gun.yawMin, gun.yawMax, seed) * reduced;
}

// Charged shots let the view return to centre more slowly. At level 3 with a reduction of 0.1 per
// bullet, 30 percent is taken off, but the result does not go below the dvar's minimum. Levels
// under 2 keep the weapon's speed.
float BG_ChargeShotCenterSpeed(const player_state_t *ps, Weapon weapon)
{
    const float center = BG_GetAdsViewKickCenterSpeed(weapon);
    if (ps->chargeShotLevel < 2)
        return center;
    const float reduction =
        Dvar_GetFloat(bg_chargeShotCenterSpeedReductionPerBullet) * static_cast<float>(ps->chargeShotLevel);
    return std::max(Dvar_GetFloat(bg_chargeShotMinCenterSpeed), center - reduction * center);
}

bool BG_WeaponHasAlternateScope(Weapon)
{
    return false;
}

bool BG_WeaponHasVariableZoom(Weapon weapon)
{
    WeaponAttachment *attachments[WEAPON_MAX_ATTACHMENTS];
    BG_GetWeaponAttachments(weapon, attachments);
    // Empty entries are skipped rather than ending the search, so the attachment is found in
    // whichever place it sits.
    for (const WeaponAttachment *attachment : attachments) {
        if (attachment && attachment->attachmentType == kAttachmentVariableZoom)
            return true;
    }
    return false;
}

int BG_GetWeaponZoomLevel(const player_state_t *ps, Weapon weapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, weapon);
    return slot >= 0 ? ps->heldWeapons[slot].zoomStep : 0;
}
