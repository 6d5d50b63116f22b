/*
 * Carries a weapon from trigger to shot within one player movement step, for one hand at a time.
 * PM_CheckFireButton decides whether the trigger counts, reading the spin and charge that
 * PM_UpdateSpinLerp and PM_UpdateChargeShot keep in the player state. PM_FireWeaponStep then runs
 * the refusals and PM_StartFiring, and once no delay is left it spends ammo, starts the animation
 * and raises the events. leftGunPass picks which hand's time, delay, state and shot count are
 * used, so it has to be set before these calls. Heat and fuel sit in the held-weapon record
 * instead.
 */
#include "bgame/bg_weapon_fire.h"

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
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_shellshock.h"
#include "game/g_vehicle_weapon_utils.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"

namespace {

constexpr int kNoAmmoPenalty = 500;
constexpr int kCannotPlantTime = 500;
constexpr int kJamTime = 2000;
// introShotsFired stops counting here, so intro lengths above this value cannot be told apart by
// PM_ShotFireTime.
constexpr int kMaxIntroShots = 250;
constexpr float kMaxHeat = 100.0f;
constexpr int kMineContents = 0x831;
constexpr int kLinkFlagUseWeapons = 4;
constexpr int kEmpFlag = 0x40;
// Weapons lock on: bit 1 locked, bit 4 target too close, bit 5 not enough clearance.
constexpr int kLockedOn = 1 << 1;
constexpr int kLockTooClose = 1 << 4;
constexpr int kLockNoClearance = 1 << 5;

// Gives the address, so callers can either store a new time or add to what is left. The hand is
// looked up again on each call, so leftGunPass must not change halfway through a shot.
int32_t *PassTime(player_state_t *ps)
{
    return ps->leftGunPass ? &ps->weaponTimeLeft : &ps->weaponTime;
}

int32_t *PassDelay(player_state_t *ps)
{
    return ps->leftGunPass ? &ps->weaponDelayLeft : &ps->weaponDelay;
}

// PM_StartFiring leaves these counts alone for full-auto weapons, so they say something only for
// the other fire types.
uint32_t PassShotCount(const player_state_t *ps)
{
    return ps->leftGunPass ? ps->weaponShotCountLeft : ps->weaponShotCount;
}

// Holds the trigger back only for bolt weapons with a shots-per-rechamber count. With a count of 0
// PM_StartFiring marks the weapon after every shot, but that mark does not stop the trigger here.
// A weapon without a held record needs no rechamber.
bool NeedsRechamberToFire(player_state_t *ps, Weapon weapon, const WeaponDef *def)
{
    if (!def->boltAction || !def->shotsBeforeRechamber)
        return false;
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    return held && held->needsRechamber;
}

// A mine sets down only on soft ground below the player.
bool PM_MineGroundAllows(const player_state_t *ps)
{
    // The trace starts 10 units above the origin, so feet level with or slightly inside the ground
    // still meet the surface, and reaches 50 units below it.
    vec3_t start;
    vec3_t end;
    vec3_t hitPos;
    Vec3Copy(ps->origin, start);
    Vec3Copy(ps->origin, end);
    start[2] += 10.0f;
    end[2] -= 50.0f;
    const int sflags = CM_PointTraceToEndPos(start, end, kMineContents, SURF_TYPE_MASK << SURF_TYPE_SHIFT, hitPos,
                                             nullptr, nullptr);
    switch (Com_SurfaceTypeFromFlags(static_cast<uint32_t>(sflags))) {
    case 6:  // dirt
    case 8:  // foliage
    case 10: // grass
    case 14: // mud
    case 18: // sand
    case 19: // snow
        return true;
    default:
        return false;
    }
}

// The clip cannot feed a shot: reload, or say there is nothing; false ends the shot.
bool PM_CheckWeaponAmmo(pmove_t *pm, pml_t *pml, Weapon weapon, const WeaponDef *def)
{
    // Ammo is counted for the weapon of the hand being fired, while the grenade test and the
    // rechamber mark use the main weapon.
    player_state_t *ps = pm->ps;
    const Weapon hand = BG_GetCurrentHandWeapon(ps);
    const int perShot = BG_AmmoPerShot(ps, hand);
    if (def->unlimitedAmmo || BG_GetAmmoInClip(ps, hand) >= perShot)
        return true;
    const bool grenadeOrMine = BG_IsGrenadeOrMine(weapon);
    // A fully aimed weapon with noADSAutoReload skips both the reload and the no-ammo event and
    // goes on to the idle handling below. Otherwise, with 0 in the clip and 5 in reserve at one
    // round a shot, a reload is tried; with 0 in reserve the event is raised.
    if (!(def->noADSAutoReload && BG_IsFullyAds(ps))) {
        const bool enoughReserve = BG_GetAmmoNotInClip(ps, hand) >= perShot;
        if (enoughReserve) {
            PM_TryBeginReload(pm, pml);
            return false;
        }
        if (!grenadeOrMine)
            PM_AddEvent(ps, ps->leftGunPass ? EV_NOAMMO_LEFT : EV_NOAMMO);
    }
    if (Mantle_IsWeaponUsable(ps))
        return false;
    // Drops the rechamber mark, which would otherwise keep NeedsRechamberToFire holding back the
    // trigger.
    BG_SetHeldWeaponRechamber(ps, weapon, 0);
    BG_StartWeaponAnimIfNew(ps, WEAP_ANIM_IDLE, ps->leftGunPass != 0);
    // Added to the remaining time rather than stored over it, so a wait already running gets
    // longer. Grenades and mines get neither this wait nor the event.
    if (!grenadeOrMine)
        *PassTime(ps) += kNoAmmoPenalty;
    return false;
}

// A weapon that needs a lock says why it will not fire; false ends the shot.
bool PM_CheckLockOn(player_state_t *ps, const WeaponDef *def)
{
    // The order matters: the other two bits count only once the lock bit is set, and one attempt
    // raises at most one hint. Flags of 0x12 (bits 1 and 4) give the too-close hint.
    if (!def->requireLockonToFire)
        return true;
    if (!(ps->weapLockFlags & kLockedOn)) {
        PM_AddEvent(ps, EV_LOCKON_REQUIRED_HINT);
        return false;
    }
    if (ps->weapLockFlags & kLockTooClose) {
        PM_AddEvent(ps, EV_TARGET_TOO_CLOSE_HINT);
        return false;
    }
    if (ps->weapLockFlags & kLockNoClearance) {
        PM_AddEvent(ps, EV_TARGET_NOT_ENOUGH_CLEARANCE);
        return false;
    }
    return true;
}

// Runs before PM_UseShotAmmo, so a jammed shot costs no round. It replaces the fire time
// PM_StartFiring has just set.
void PM_JamWeapon(player_state_t *ps)
{
    const bool left = ps->leftGunPass != 0;
    *BG_WeaponStateField(ps, left) = WEAPON_JAMMED;
    *PassTime(ps) = kJamTime;
    *PassDelay(ps) = kJamTime;
    BG_SetWeaponAnim(ps, WEAP_ANIM_JAMMED, left);
    PM_AddEvent(ps, EV_JAM_WEAPON);
}

void PM_UseShotAmmo(player_state_t *ps, Weapon weapon, const WeaponDef *def)
{
    // A fuel-tank weapon pays through PM_Weapon_CheckForFuelTank instead. An empty clip can get
    // this far with unlimitedAmmo, and then there is nothing to subtract.
    if (def->fuelTankWeapon || (ps->eFlags & EF_TURRET) || BG_GetCurrentClipAmmo(ps) == 0)
        return;
    // The left hand of a dual-wield pair draws from its own clip and returns early, so
    // EF2_CLIP_EMPTY is set only by the clip of the main weapon.
    if (ps->leftGunPass && def->dualWield) {
        const Weapon left = BG_GetDualWieldWeapon(weapon);
        BG_UseAmmo(ps, left, BG_AmmoPerShot(ps, left));
        return;
    }
    BG_UseAmmo(ps, weapon, BG_AmmoPerShot(ps, weapon));
    if (BG_GetAmmoInClip(ps, weapon) == 0)
        ps->eFlags2 |= EF2_CLIP_EMPTY;
}

void PM_StartFireAnim(player_state_t *ps)
{
    const bool left = ps->leftGunPass != 0;
    // The continuous-fire states run their own in, loop and out animations, which a single-shot
    // animation would cut off.
    if (BG_IsWeaponStateIn(*BG_WeaponStateField(ps, left), WEAPON_CONT_FIRE_IN, WEAPON_CONT_FIRE_OUT))
        return;
    if ((ps->weapAnim & ~WEAP_ANIM_TOGGLEBIT) == WEAP_ANIM_MANTLE)
        return;
    // The round has already been spent, so an empty clip here means this shot was the last one.
    // Calling this before PM_UseShotAmmo would lose the last-shot animation; the same holds for
    // PM_AddFireEvent.
    const bool empty = BG_GetCurrentClipAmmo(ps) == 0;
    // The aimed animation starts at three quarters of the way up, so a shot at 0.8 uses it
    // although the sight is not fully raised.
    if (ps->fWeaponPosFrac > 0.75f)
        BG_SetWeaponAnim(ps, empty ? WEAP_ANIM_ADS_LASTSHOT : WEAP_ANIM_ADS_FIRE, left);
    else
        BG_SetWeaponAnim(ps, empty ? WEAP_ANIM_LASTSHOT : WEAP_ANIM_FIRE, left);
}

void PM_AddFireEvent(player_state_t *ps, Weapon weapon)
{
    const bool empty = BG_GetCurrentClipAmmo(ps) == 0;
    int event;
    if (ps->leftGunPass)
        event = empty ? EV_FIRE_WEAPON_LASTSHOT_LEFT : EV_FIRE_WEAPON_LEFT;
    else
        event = empty ? EV_FIRE_WEAPON_LASTSHOT : EV_FIRE_WEAPON;
    // The event carries the charge level, or else the count PM_StartFiring has already raised for
    // this shot, so the first counted shot of a pull sends 1.
    const bool charge = BG_GetWeaponFireType(weapon) == FIRETYPE_CHARGESHOT;
    BG_AddPredictableEventToPlayerstate(event, charge ? ps->chargeShotLevel : PassShotCount(ps), ps);
}

// After the last round of both hands, and neither clip nor reserve left: nothing to fire.
void PM_CheckEmptyAfterShot(player_state_t *ps, Weapon weapon, const WeaponDef *def)
{
    if (def->unlimitedAmmo || (ps->weapFlags & PWF_NO_EMPTY_EVENT))
        return;
    if (BG_GetAmmoInClip(ps, weapon) || BG_GetAmmoNotInClip(ps, weapon))
        return;
    const Weapon left = BG_GetDualWieldWeapon(weapon);
    // Index 0 means there is no left-hand weapon. Where there is one, rounds in its clip keep the
    // event back.
    if (BG_GetWeaponIndex(left) && BG_GetAmmoInClip(ps, left))
        return;
    if (def->hasDetonator || def->guidedMissileType == 5 || def->guidedMissileType == 6)
        return;
    PM_AddEvent(ps, EV_NOAMMO);
}

// The checks before the shot; false when the weapon does not fire.
bool PM_WeaponMayFire(pmove_t *pm, pml_t *pml, Weapon weapon, const WeaponDef *def)
{
    // The ammo check comes last because it acts as well as tests: it can begin a reload, raise an
    // event or add time. Moved earlier, it would do so for shots that water, ground or heat refuse
    // anyway.
    player_state_t *ps = pm->ps;
    if ((ps->waterLevel >= 4 && Dvar_GetBool(player_disableWeaponsInWater)) || def->weaponType == WEAPTYPE_MELEE)
        return false;
    if (def->weaponType == WEAPTYPE_MINE && !PM_MineGroundAllows(ps))
        return false;
    if (def->weaponType == WEAPTYPE_GRENADE && !BG_CanPlantWeapon(pm, weapon, false)) {
        ps->weaponTime = kCannotPlantTime;
        BG_AddPredictableEventToPlayerstate(EV_CANNOTPLANT, weapon.weaponData, ps);
        return false;
    }
    if (BG_WeaponOverheated(ps, weapon))
        return false;
    if (def->guidedMissileType == 6 && ps->groundEntityNum == ENTITYNUM_NONE)
        return false;
    return PM_CheckWeaponAmmo(pm, pml, weapon, def);
}

// The grenade or mine in the main hand is pulled back (or thrown once its delay ran out).
void PM_StartGrenadeFire(pmove_t *pm, pml_t *pml, Weapon weapon, const WeaponDef *def, bool delayExpired)
{
    // Called twice for one throw. The first call pulls back and sets a delay, at which
    // PM_FireWeaponStep stops; the second, with delayExpired set, only plays the throw on the body
    // and leaves the delay alone, so the step goes on to spend the grenade.
    player_state_t *ps = pm->ps;
    if (delayExpired) {
        BG_RunAnimScriptEvent(pm, ANIM_ET_FIREWEAPON, 0, 0, &pml->holdrand);
        return;
    }
    if (BG_GetCurrentClipAmmo(ps) == 0)
        return;
    // The fuse time is set at the pull back, not at the release.
    ps->grenadeTimeLeft = def->fuseTime;
    BG_SetWeaponAnim(ps, WEAP_ANIM_GRENADE_PREPARE, false);
    BG_SetWeaponAnim(ps, WEAP_ANIM_GRENADE_PREPARE, true);
    BG_AddPredictableEventToPlayerstate(EV_PULLBACK_WEAPON, weapon.weaponData, ps);
    ps->weaponDelay = def->holdFireTime;
    // The real fire time is stored by PM_FireWeaponStep when the grenade leaves the hand.
    ps->weaponTime = 0;
    PM_WeaponDebugPrint(ps, "end weapon (start fire)\n");
}

// The time of this shot: the last shots of a clip and the intro shots may have their own.
int PM_ShotFireTime(const player_state_t *ps, Weapon weapon, const WeaponDef *def)
{
    // Read before the round is spent, so the count includes this shot. With fire type 3 and a clip
    // of 3, the shots at 3, 2 and 1 all take lastFireTime; from a clip of 4 the first shot does
    // not. This time wins over the intro time.
    const int clip = BG_GetCurrentClipAmmo(ps);
    const int fireType = BG_GetWeaponFireType(weapon);
    // The burst that empties the clip, or the last two rounds of any other fire type.
    const bool lastShots = (fireType >= 2 && fireType <= 5) ? clip <= fireType : clip <= 2;
    if (def->lastFireTime && lastShots)
        return def->lastFireTime;
    // introShotsFired goes up after the shot, so a length of 3 covers the shots fired at counts 0,
    // 1 and 2, and the fourth gets the normal time.
    if (def->introFireLength && ps->introShotsFired < def->introFireLength)
        return def->introFireTime;
    return BG_GetFireTime(weapon);
}

// Aim-down-sight weapons hold the shot until the sight is up.
int PM_AdsFireDelay(const player_state_t *ps, Weapon weapon, int delay)
{
    float inScale;
    float outScale;
    BG_GetAdsTransTimeScales(weapon, &inScale, &outScale);
    ASSERT((inScale > 0.0f));
    ASSERT((outScale > 0.0f));
    // The scale stretches the time, so it divides the rate. At a rate of 1/256 per time unit,
    // scale 1 and the sight half up, 0.5 x 256 gives a delay of 128; scale 2 gives 256. A longer
    // fire delay is kept.
    const float rate = BG_GetWeaponVariantDef(weapon)->adsTransInRate / inScale;
    const int needed = static_cast<int>((1.0f - ps->fWeaponPosFrac) / rate);
    return std::max(delay, needed);
}

bool PM_ViewHeightSettled(const player_state_t *ps)
{
    // An exact comparison: it holds only once the current height has been set to the target
    // itself, so the firing body animation is skipped during a change of height.
    return ps->viewHeightCurrent == static_cast<float>(ps->viewHeightTarget);
}

// What is common to the spin of the minigun (0..1) and of the jetgun (-1..0).
void PM_SetSpinning(player_state_t *ps, bool spinning)
{
    if (spinning)
        ps->eFlags2 |= EF2_SPINNING;
    else
        ps->eFlags2 &= ~EF2_SPINNING;
}

// A spin time of 0 moves the spin to its end at once.
float SpinStep(int msec, int spinTime)
{
    // The share of the whole spin covered in this step: 50 of a spin time of 1000 gives 0.05.
    return spinTime > 0 ? static_cast<float>(msec) / static_cast<float>(spinTime) : 1.0f;
}

float JetgunSpinStep(int msec, int spinTime)
{
    // Unlike SpinStep, a spin time of 0 still depends on the step length: 0.5 per millisecond, so
    // the full range takes 2.
    return static_cast<float>(msec) * (spinTime > 0 ? 1.0f / static_cast<float>(spinTime) : 0.5f);
}

bool ChargeStateAllowed(int state)
{
    return !(BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) || state == WEAPON_RECHAMBER_START ||
             state == WEAPON_RECHAMBERING || BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY) ||
             BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT) ||
             BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_OUT));
}


// The most bullets the charge may queue.
int PM_ChargeShotMaxLevel(player_state_t *ps, Weapon weapon, const WeaponDef *def)
{
    // The smallest limit wins: 8 rounds in the clip, a queue limit of 5 and 2 of 4 shots already
    // fired since the rechamber give 2. The result can be 0 or less, which PM_UpdateChargeShot
    // clamps before storing.
    int max = std::min(BG_GetAmmoInClip(ps, weapon), Dvar_GetInt(bg_chargeShotMaxBulletsInQueue));
    if (def->boltAction && def->shotsBeforeRechamber)
        max = std::min(max, def->shotsBeforeRechamber - ps->shotsFiredFromChamber);
    if (ps->otherFlags & kEmpFlag)
        max = std::min(max, Dvar_GetInt(bg_chargeShotMaxBulletQueueOnEMP));
    return max;
}

} // namespace

bool BG_IsGrenadeOrMine(Weapon weapon)
{
    const int type = BG_GetWeaponDef(weapon)->weaponType;
    return type == WEAPTYPE_GRENADE || type == WEAPTYPE_MINE;
}

int BG_GetFireButtonIndex(Weapon weapon, const pmove_t *pm, bool left)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Tested before dual wield, so a weapon of this kind ignores the left argument and the swap
    // below.
    if (BG_IsGrenadeOrMine(weapon) && def->hasDetonator &&
        (Com_SessionMode_IsZombiesGame() || !Dvar_GetBool(tu5_uav_ads_fix)))
        return WEAP_BUTTON_LEFT_ATTACK;
    if (!BG_IsDualWieldWeapon(weapon))
        return WEAP_BUTTON_ATTACK;
    // A nonzero local client index swaps the two buttons: left then reads the attack button.
    // PM_LatchFireButtons makes the same swap, and the two must stay in step or a press would be
    // latched for the other hand.
    const bool leftButton = pm->cmd.localClientIndex ? !left : left;
    return leftButton ? WEAP_BUTTON_LEFT_ATTACK : WEAP_BUTTON_ATTACK;
}

// Remembers a fresh press, down now and up in the previous command, so a tap made while the weapon
// is busy is not lost. The flags stay until PM_FireWeaponStep clears both. Full-auto and
// single-shot weapons are not latched.
void PM_LatchFireButtons(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const int fireType = BG_GetWeaponFireType(ps->weapon);
    if (fireType == FIRETYPE_FULLAUTO || fireType == FIRETYPE_SINGLE_SHOT)
        return;
    const bool swapped = pm->cmd.localClientIndex != 0;
    const int rightButton = swapped ? WEAP_BUTTON_LEFT_ATTACK : WEAP_BUTTON_ATTACK;
    const int leftButton = swapped ? WEAP_BUTTON_ATTACK : WEAP_BUTTON_LEFT_ATTACK;
    if (PM_ButtonDown(&pm->cmd, rightButton) && !PM_ButtonDown(&pm->oldcmd, rightButton))
        ps->weapFlags |= PWF_FIRE_PRESSED;
    if (PM_ButtonDown(&pm->cmd, leftButton) && !PM_ButtonDown(&pm->oldcmd, leftButton))
        ps->weapFlags |= PWF_FIRE_PRESSED_LEFT;
}

bool BG_FireButtonNewlyPressed(const player_state_t *ps)
{
    return (ps->weapFlags & (ps->leftGunPass ? PWF_FIRE_PRESSED_LEFT : PWF_FIRE_PRESSED)) != 0;
}

// Compares the shots of this pull with what the fire type allows. Full auto, minigun and jetgun
// take the default and never complete.
bool BG_BurstComplete(const player_state_t *ps, Weapon weapon)
{
    const uint32_t shots = PassShotCount(ps);
    switch (BG_GetWeaponFireType(weapon)) {
    case FIRETYPE_STACKED:
        // The clamp keeps a negative size from becoming a huge unsigned number that no count could
        // reach.
        return shots >= static_cast<uint32_t>(std::max(0, BG_GetClipSize(weapon)));
    case FIRETYPE_CHARGESHOT:
        return shots >= ps->chargeShotLevel;
    case FIRETYPE_SINGLE_SHOT:
        // Single shot is complete as soon as one shot has been counted.
        return shots > 0;
    case 2:
        return shots > 1;
    case 3:
        return shots >= 3;
    case 4:
        return shots >= 4;
    case 5:
        return shots >= 5;
    default:
        return false;
    }
}

bool BG_BurstInProgress(const player_state_t *ps)
{
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const int fireType = BG_GetWeaponFireType(weapon);
    if (fireType == FIRETYPE_FULLAUTO || fireType == FIRETYPE_MINIGUN || fireType == FIRETYPE_JETGUN)
        return false;
    // No shots means the burst has not begun, and running out of ammo ends it early. With fire
    // type 3, two shots fired and rounds left, the burst goes on, and PM_CheckFireButton keeps
    // firing without the button.
    if (!PassShotCount(ps) || !BG_GetTotalAmmo(ps, weapon))
        return false;
    return !BG_BurstComplete(ps, weapon);
}

bool BG_TriggerHeldAfterPull(int state, const pmove_t *pm, const WeaponDef *weapDef, Weapon weapon)
{
    const player_state_t *ps = pm->ps;
    if (BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) ||
        BG_IsWeaponStateIn(state, WEAPON_CRAWL_IN, WEAPON_CRAWL_LEFT) || (ps->weapFlags & PWF_OFFHAND_PENDING))
        return false;
    // The pull is used up when its burst is complete and no new press is latched. Grenades and
    // mines that are held to throw count as pulled whatever their shot count.
    const bool pullDone = (!BG_FireButtonNewlyPressed(ps) && BG_BurstComplete(ps, weapon)) ||
                          (BG_IsGrenadeOrMine(weapon) && weapDef->holdButtonToThrow);
    if (!pullDone || !PM_ButtonDown(&pm->cmd, BG_GetFireButtonIndex(weapon, pm, ps->leftGunPass != 0)))
        return false;
    // The command must still ask for this weapon or its alternate; a request for another weapon is
    // not treated as holding the trigger.
    const uint32_t commandWeapon = pm->cmd.weapon.weaponData;
    if (commandWeapon != weapon.weaponData && commandWeapon != BG_GetAltWeapon(weapon).weaponData)
        return false;
    return BG_GetCurrentClipAmmo(ps) > 0 || weapDef->unlimitedAmmo;
}

// keepState makes this a pure question. Without it, a refusal also returns a firing hand to ready,
// and normally to its idle animation.
bool PM_CheckFireButton(pmove_t *pm, bool delayExpired, bool keepState, bool left)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if ((ps->eFlags2 & EF2_REMOTE_CONTROL) || ps->vehicleState.entity != ENTITYNUM_NONE ||
        def->weaponType == WEAPTYPE_RIOTSHIELD)
        return false;
    bool pressed = PM_ButtonDown(&pm->cmd, BG_GetFireButtonIndex(weapon, pm, left));
    if (def->freezeMovementWhenFiring && ps->groundEntityNum == ENTITYNUM_NONE)
        pressed = false;
    if (def->canUseInVehicle)
        pressed = false;
    // An expired delay or an unfinished burst counts as held, so it fires even after the button
    // test above has been cleared by leaving the ground.
    const bool held = delayExpired || BG_BurstInProgress(ps);
    const int fireType = BG_GetWeaponFireType(weapon);
    // The minigun needs its full spin as well as the button. A charge weapon replaces the button
    // test altogether, because it fires on release, when the button is up.
    if (fireType == FIRETYPE_MINIGUN)
        pressed = pressed && ps->weaponSpinLerp >= 1.0f;
    else if (fireType == FIRETYPE_CHARGESHOT)
        pressed = BG_ChargeShotReadyToFire(pm);
    // A pending rechamber stops everything, a burst in progress included.
    if (!NeedsRechamberToFire(ps, weapon, def) && (pressed || held))
        return true;
    if (keepState)
        return false;
    if (left && def->dualWield) {
        if (ps->weaponstateLeft == WEAPON_FIRING) {
            BG_StartWeaponAnimIfNew(ps, WEAP_ANIM_IDLE, true);
            ps->weaponstateLeft = WEAPON_READY;
        }
    } else if (!left && ps->weaponstate == WEAPON_FIRING) {
        if (!Mantle_IsWeaponUsable(ps))
            BG_StartWeaponAnimIfNew(ps, WEAP_ANIM_IDLE, false);
        ps->weaponstate = WEAPON_READY;
    }
    return false;
}

void PM_FireWeaponStep(pmove_t *pm, pml_t *pml, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!PM_WeaponMayFire(pm, pml, weapon, def))
        return;
    // Ends the charging but keeps chargeShotLevel, which the ammo cost, the fire event and
    // BG_BurstComplete still read for this shot.
    if (BG_GetWeaponFireType(weapon) == FIRETYPE_CHARGESHOT) {
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_CHARGING);
        ps->chargeShotTimer = 0;
    }
    PM_StartFiring(pm, pml, delayExpired);
    // A delay is pending, so nothing has been spent yet. The step comes back here with
    // delayExpired once it has run out.
    if (*PassDelay(ps))
        return;
    // Cleared only now that the delay is over, so a press latched while waiting survives until
    // this point. From here on a refused lock or a jam uses up the press too.
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_FIRE_PRESSED | PWF_FIRE_PRESSED_LEFT);
    // PM_StartFiring has already set the state and fire time, so a shot refused for its lock still
    // takes its time but costs no ammo.
    if (!PM_CheckLockOn(ps, def))
        return;
    if (PM_ButtonDown(&pm->cmd, WEAP_BUTTON_JAM)) {
        PM_JamWeapon(ps);
        return;
    }
    PM_UseShotAmmo(ps, weapon, def);
    if (BG_IsGrenadeOrMine(weapon))
        ps->weaponTime = BG_GetFireTime(weapon);
    ps->introShotsFired = std::clamp(ps->introShotsFired + 1, 0, kMaxIntroShots);
    PM_StartFireAnim(ps);
    if (def->guidedMissileType == 6)
        ps->weapFlags |= PWF_GUIDED_SHOT;
    PM_AddFireEvent(ps, weapon);
    PM_HoldBreathAfterFire(ps);
    PM_AddFireSpread(ps);
    PM_CheckEmptyAfterShot(ps, weapon, def);
}

void PM_StartFiring(pmove_t *pm, pml_t *pml, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    const bool left = ps->leftGunPass != 0;
    int32_t *state = BG_WeaponStateField(ps, left);
    const Weapon weapon = BG_GetCurrentHandWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Starts a new run of intro shots. This must come before PM_ShotFireTime reads the count and
    // before the state becomes WEAPON_FIRING below.
    if (*state != WEAPON_FIRING)
        ps->introShotsFired = 0;
    if (!left && BG_IsGrenadeOrMine(weapon)) {
        PM_StartGrenadeFire(pm, pml, weapon, def, delayExpired);
    } else {
        *PassTime(ps) = PM_ShotFireTime(ps, weapon, def);
        if (def->boltAction && def->shotsBeforeRechamber == 0)
            BG_SetHeldWeaponRechamber(ps, weapon, 1);
        // Only the first shot of a run waits for fireDelay. When the step returns after that delay
        // the state is already WEAPON_FIRING, so the delay is not set again; without this test the
        // shot would never leave.
        if (*state != WEAPON_FIRING && *state != WEAPON_CONT_FIRE_LOOP) {
            *PassDelay(ps) = def->fireDelay;
            const int bullets =
                BG_IsFullyAds(ps) ? def->adsGunKickReducedKickBullets : def->hipGunKickReducedKickBullets;
            // Covers the start delay plus the given number of shots: a fire time of 100, 3 bullets
            // and a delay of 50 give 350.
            ps->weaponRestrictKickTime = BG_GetFireTime(weapon) * bullets + def->fireDelay;
        }
        if (def->adsFire && BG_GetWeaponFireType(weapon) != FIRETYPE_MINIGUN)
            *PassDelay(ps) = PM_AdsFireDelay(ps, weapon, *PassDelay(ps));
        if (def->guidedMissileType == 6)
            ps->weapFlags |= PWF_GUIDED_MISSILE_ACTIVE;
        if (!BG_IsShellshockAnimationActive(ps) && PM_ViewHeightSettled(ps))
            BG_RunAnimScriptEvent(pm, ANIM_ET_FIREWEAPON, 0, 0, &pml->holdrand);
    }
    if (ps->pm_flags & PMF_PRONE)
        ps->pm_flags |= PMF_PRONEMOVE_OVERRIDDEN;
    if (!BG_IsWeaponStateIn(*state, WEAPON_CONT_FIRE_IN, WEAPON_CONT_FIRE_OUT))
        *state = WEAPON_FIRING;
    if (def->boltAction && def->shotsBeforeRechamber) {
        const bool charge = BG_GetWeaponFireType(weapon) == FIRETYPE_CHARGESHOT;
        // A charged shot counts as its level: with 4 shots before a rechamber, 2 already fired and
        // a level of 2, the mark is set.
        ps->shotsFiredFromChamber += charge ? static_cast<int>(ps->chargeShotLevel) : 1;
        if (ps->shotsFiredFromChamber >= def->shotsBeforeRechamber)
            BG_SetHeldWeaponRechamber(ps, weapon, 1);
    }
    uint32_t *shotCount = left ? &ps->weaponShotCountLeft : &ps->weaponShotCount;
    // Counted only when no delay is pending, so a delayed shot counts once, on the call that lets
    // it go. The cap keeps the count within its limit.
    if (*PassDelay(ps) == 0 && BG_GetWeaponFireType(weapon) != FIRETYPE_FULLAUTO)
        *shotCount = std::min<uint32_t>(*shotCount + 1, MAX_WEAPON_SHOT_COUNT);
}

int BG_AmmoPerShot(const player_state_t *ps, Weapon weapon)
{
    // A charge of level 3 costs 3 rounds unless the dvar makes it cost one. At level 0 the cost is
    // 0.
    if (BG_GetWeaponFireType(weapon) == FIRETYPE_CHARGESHOT && !Dvar_GetBool(bg_chargeShotUseOneAmmoForMultipleBullets))
        return static_cast<int>(ps->chargeShotLevel);
    return 1;
}

void BG_GetBarrelRange(const WeaponDef *weapDef, int shot, int *firstBarrel, int *barrelCount)
{
    // Types 0, 1 and 3 use 1, 2 or 4 barrels together, whatever the shot number. Type 2
    // alternates: shot 1 gives barrel 0, shot 2 barrel 1. Types 4 and 5 step through four: shot 1
    // starts at barrel 2 and shot 3 at barrel 0, with one or two barrels a shot.
    switch (weapDef->barrelType) {
    case 0:
    case 1:
    case 3:
        *firstBarrel = 0;
        *barrelCount = weapDef->barrelType == 0 ? 1 : weapDef->barrelType == 1 ? 2 : 4;
        return;
    case 2:
        *firstBarrel = (shot + 1) % 2;
        *barrelCount = 1;
        return;
    case 4:
    case 5:
        *firstBarrel = (shot + 1) % 4;
        *barrelCount = weapDef->barrelType == 4 ? 1 : 2;
        return;
    default:
        ASSERT_MSG(false, "Weapon has unhandled barrel type.");
        *firstBarrel = 0;
        *barrelCount = 1;
        return;
    }
}

bool BG_WeaponOverheated(const player_state_t *ps, Weapon weapon)
{
    if (!BG_GetWeaponDef(weapon)->overheatWeapon)
        return false;
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(const_cast<player_state_t *>(ps), weapon);
    // The lookup takes a non-const player state, hence the cast; the record is only read. The flag
    // matters besides the heat, because it outlasts the peak while the weapon cools.
    return held && (held->overheated || held->heat >= kMaxHeat);
}

float BG_GetWeaponHeat(player_state_t *ps, Weapon weapon)
{
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    return held ? held->heat : 0.0f;
}

// A positive amount heats, a negative one cools. With overheatEndVal at 40, 95 + 10 is held at 100
// and sets the flag; at 50 the weapon is still blocked, and at 40 it is released. The gap keeps it
// from flickering between blocked and ready at the limit.
void BG_AddWeaponHeat(player_state_t *ps, Weapon weapon, float amount)
{
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    if (!held)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    held->heat += amount;
    if (held->heat >= kMaxHeat) {
        held->heat = kMaxHeat;
        held->overheated = 1;
    } else if (held->heat < 0.0f) {
        held->heat = 0.0f;
    }
    if (held->heat <= def->overheatEndVal || !def->overheatWeapon)
        held->overheated = 0;
}

// Counts time used, not time left; a weapon without a held record reads as 0.
int BG_GetWeaponFuel(player_state_t *ps, Weapon weapon)
{
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    return held ? held->fuelTime : 0;
}

void BG_SetWeaponFuel(player_state_t *ps, Weapon weapon, int fuelTime)
{
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon))
        held->fuelTime = fuelTime;
}

void BG_AddWeaponFuel(player_state_t *ps, Weapon weapon, int amount)
{
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon))
        held->fuelTime += amount;
}

void PM_UpdateSpinLerp(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const int fireType = BG_GetWeaponFireType(weapon);
    const bool attack = PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ATTACK);
    if (fireType == FIRETYPE_MINIGUN) {
        // The aim button spins the barrels as well, so the weapon can be kept at full spin without
        // firing.
        const bool spinning = attack || PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ADS);
        PM_SetSpinning(ps, spinning);
        if (spinning)
            ps->weaponSpinLerp += SpinStep(pml->msec, def->spinUpTime);
        else
            ps->weaponSpinLerp -= SpinStep(pml->msec, def->spinDownTime);
        ps->weaponSpinLerp = std::clamp(ps->weaponSpinLerp, 0.0f, 1.0f);
        return;
    }
    if (fireType != FIRETYPE_JETGUN) {
        ps->weaponSpinLerp = 0.0f;
        return;
    }
    // Only the attack button spins the jetgun, and raising, dropping or overheating lets it run
    // down.
    const bool spinning = !BG_IsWeaponStateIn(ps->weaponstate, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH) && attack &&
                          !BG_WeaponOverheated(ps, weapon);
    PM_SetSpinning(ps, spinning);
    if (spinning)
        ps->weaponSpinLerp = std::max(-1.0f, ps->weaponSpinLerp - JetgunSpinStep(pml->msec, def->spinUpTime));
    else
        ps->weaponSpinLerp = std::min(0.0f, ps->weaponSpinLerp + JetgunSpinStep(pml->msec, def->spinDownTime));
    // The spin value is shared with the minigun, so a positive value left by that weapon is
    // brought into this range here.
    ps->weaponSpinLerp = std::clamp(ps->weaponSpinLerp, -1.0f, 0.0f);
}

void PM_ClearChargeShot(player_state_t *ps)
{
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_CHARGING);
    ps->chargeShotTimer = 0;
    ps->chargeShotLevel = 0;
}

void PM_UpdateChargeShot(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    if (BG_GetWeaponFireType(weapon) != FIRETYPE_CHARGESHOT) {
        PM_ClearChargeShot(ps);
        return;
    }
    // Leaves a charge as it is: in a disallowed state, or with the button up, the timer and level
    // just stop growing. The kept flag is what lets BG_ChargeShotReadyToFire see the release.
    if (!ChargeStateAllowed(ps->weaponstate) || !PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ATTACK))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A charge begins only on a fresh press with a round in the clip. Holding the button after a
    // shot does not start another.
    if (!PM_ButtonDown(&pm->oldcmd, WEAP_BUTTON_ATTACK) && BG_GetAmmoInClip(ps, weapon) > 0) {
        ps->weapFlags |= PWF_CHARGING;
        ps->chargeShotLevel = 0;
        ps->chargeShotTimer = 0;
    }
    if (!(ps->weapFlags & PWF_CHARGING))
        return;
    const int max = PM_ChargeShotMaxLevel(ps, weapon, def);
    const int queueTime = Dvar_GetInt(bg_chargeShotQueueTime);
    const uint32_t previous = ps->chargeShotLevel;
    ps->chargeShotTimer += pml->msec;
    // A queue time of 0 charges the full level at once.
    int level = queueTime > 0 ? ps->chargeShotTimer / queueTime + 1 : max;
    if (level >= max) {
        // Time held since the full level: with a queue time of 200 and a maximum of 5, full comes
        // at 800, so a timer of 1100 is 300 past it. Beyond the allowed delay the charge is
        // dropped, level included.
        const int pastFull = ps->chargeShotTimer - queueTime * (max - 1);
        if (Dvar_GetBool(bg_chargeShotDischargeWhenQueueReachesMax) &&
            pastFull > Dvar_GetInt(bg_chargeShotAutoDischargeDelay)) {
            PM_AddEvent(ps, EV_CHARGESHOT_DISCHARGEWEAPON);
            PM_ClearChargeShot(ps);
            return;
        }
        level = max;
    }
    ps->chargeShotLevel = static_cast<uint32_t>(std::max(0, level));
    // Raised once per step, with the level before the increase, even if the step gained several
    // levels.
    if (ps->chargeShotLevel > previous)
        BG_AddPredictableEventToPlayerstate(EV_INC_CHARGESHOT_LEVEL, previous, ps);
}

bool BG_ChargeShotReadyToFire(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    if (!(ps->weapFlags & PWF_CHARGING))
        return false;
    // The normal way to fire: the button was down in the previous command and is up in this one.
    if (!PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ATTACK) && PM_ButtonDown(&pm->oldcmd, WEAP_BUTTON_ATTACK))
        return true;
    // The automatic shot compares with the dvar limit, not with the lower cap of
    // PM_ChargeShotMaxLevel. With a limit of 5 and only 3 rounds in the clip the level stays at 3,
    // so the charge waits for the release.
    const int maxInQueue = Dvar_GetInt(bg_chargeShotMaxBulletsInQueue);
    const int level = static_cast<int>(ps->chargeShotLevel);
    const int fullAt = Dvar_GetInt(bg_chargeShotQueueTime) * (maxInQueue - 1);
    return Dvar_GetBool(bg_chargeShotFireWhenQueueReachesMax) && level > 1 && level >= maxInQueue &&
           ps->chargeShotTimer - fullAt > Dvar_GetInt(bg_chargeShotAutoFireDelay);
}

void PM_UpdateAirburstRangeFinder(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (!BG_GetWeaponDef(ps->weapon)->airburstWeapon)
        return;
    const bool linked = ps->pm_type == PM_NORMAL_LINKED && (ps->linkFlags & kLinkFlagUseWeapons);
    if (linked || (BG_IsFullyAds(ps) && PM_ButtonDown(&pm->cmd, WEAP_BUTTON_AIRBURST_MARK)))
        ps->eFlags2 |= EF2_LASER;
    else
        ps->eFlags2 &= ~EF2_LASER;
}

void PM_Weapon_CheckForAirburstDistance(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (!BG_GetWeaponDef(ps->weapon)->airburstWeapon || !PM_ButtonDown(&pm->cmd, WEAP_BUTTON_AIRBURST_SET))
        return;
    // Stored only in steps with the set button down; otherwise the last distance stays.
    ps->airburstDistance = pm->cmd.airburstMarkDistance;
}

void PM_Weapon_CheckForFuelTank(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const int state = ps->weaponstate;
    if (!def->fuelTankWeapon ||
        !(BG_IsWeaponStateIn(state, WEAPON_FIRING, WEAPON_RECHAMBERING) || state == WEAPON_CONT_FIRE_LOOP))
        return;
    // Fuel time grows by the step length while firing. With a tank life of 5000, 4990 + 20 passes
    // it, so the time is held at 5000, the clip is emptied and the weapon leaves its firing state.
    BG_AddWeaponFuel(ps, weapon, pml->msec);
    if (BG_GetWeaponFuel(ps, weapon) <= def->tankLifeTime)
        return;
    BG_SetWeaponFuel(ps, weapon, def->tankLifeTime);
    BG_SetAmmoInClip(ps, weapon, 0);
    ps->weaponstate = WEAPON_READY;
}

void PM_Weapon_CheckForContinuousFire(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!def->continuousFire || !BG_GetWeaponIndex(pm->cmd.weapon))
        return;
    if (ps->waterLevel >= 4 && Dvar_GetBool(player_disableWeaponsInWater))
        return;
    const int state = ps->weaponstate;
    if (BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_RECHAMBERING) ||
        BG_IsWeaponStateIn(state, WEAPON_MELEE_INIT, WEAPON_DETONATING) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT))
        return;
    // Asked with keepState set, because this function changes the state itself and must not find
    // it reset to ready.
    const bool firing = PM_CheckFireButton(pm, false, true, false) && !BG_WeaponOverheated(ps, weapon);
    if (!firing) {
        // Only the in and loop phases need winding down; an out phase already running is not
        // restarted.
        if (state == WEAPON_CONT_FIRE_IN || state == WEAPON_CONT_FIRE_LOOP) {
            ps->weaponstate = WEAPON_CONT_FIRE_OUT;
            ps->weaponTime = def->contFireOutTime;
            BG_SetWeaponAnim(ps, WEAP_ANIM_CONT_FIRE_OUT, false);
        }
        return;
    }
    // Includes the out phase, so pressing again during it does not restart the in phase until the
    // out phase has ended.
    if (BG_IsWeaponStateIn(state, WEAPON_CONT_FIRE_IN, WEAPON_CONT_FIRE_OUT))
        return;
    ps->weaponstate = WEAPON_CONT_FIRE_IN;
    ps->weaponTime = def->contFireInTime;
    BG_SetWeaponAnim(ps, WEAP_ANIM_CONT_FIRE_IN, false);
}

void PM_ContinuousFireLoop(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // Clears time and delay, so nothing left over from the in phase holds back the first shot of
    // the loop.
    ps->weaponstate = WEAPON_CONT_FIRE_LOOP;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    BG_SetWeaponAnim(ps, WEAP_ANIM_CONT_FIRE_LOOP, false);
}
