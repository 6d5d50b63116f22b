/*
 * Carries an off-hand grenade or mine from the button press to the raising of the main weapon, and
 * decides whether it may be planted. PM_CheckOffhandRequest picks the weapon, and
 * PM_OffhandStateTimeout then leads it through init, prepare, hold, start and release to
 * PM_EndOffhand. The progress is held in player_state_t: offHandWeapon, the shared weapon state
 * and timers, and PWF_USING_OFFHAND, which tells which weapon is acting. Beside this path,
 * PM_UpdateGrenadeCook runs the fuse down, PM_CheckOffhandCancel breaks a throw off, and the
 * detonate functions set off weapons that have a detonator.
 */
#include "bgame/bg_weapon_offhand.h"

#include <cmath>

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
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_weapon_switch.h"
#include "cgame/cg_debug.h"
#include "game/g_scr_match.h"
#include "game/g_local.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_gameutils.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"

namespace {

constexpr int kDeepWaterLevel = 4;
constexpr int kButtonFrag = 14;
constexpr int kButtonSmoke = 15;
constexpr int kButtonCancel = 49;
// First of four neighbouring buttons, 30 to 33, each of which selects the entry of kThrowVariants
// at its distance from 30.
constexpr int kButtonThrowFirst = 30;
constexpr int kLinkFlagUseWeapons = 4;
constexpr int kPmFlagPrepare = 0x2;
constexpr int kPmFlagPrepareCleared = 0x40000;
constexpr int kAnimPrepare = WEAP_ANIM_GRENADE_PREPARE;
constexpr int kAnimDetonate = 42;
constexpr int kAnimThrowback = 24;
constexpr int kAnimQuickRaise = 26;
constexpr int kAnimEmptyRaise = 28;
constexpr int kAnimQuickDrop = 14;
constexpr int kAnimCancel = 1;
constexpr int kThrowDefault = 55;
// The order is not ascending: button 32 gives 52 and button 33 gives 51.
constexpr int kThrowVariants[4] = {49, 50, 52, 51};
constexpr int kAnimEventPrimeGrenade = 36;
constexpr int kAnimEventRaiseWeapon = 6;
constexpr int kAnimEventDropWeapon = 5;
constexpr int kPlantContentMask = 0x800a31;
constexpr uint32_t kPlantBlockingHit = 0x200;
constexpr int kSurfaceWater = 20;
constexpr uint32_t kContentsWaterThrough = 0x10000;
constexpr int kTacInsertContentMask = 0x810011;
constexpr int kTacInsertBlockingFlags = 0xa0000c;
// Differs from the mask above in the bit 0x4000 alone, which is added when jumping is to block the
// placement.
constexpr int kTacInsertBlockingFlagsJump = 0xa0400c;
constexpr float kPlantTraceLength = 1000.0f;
constexpr int kPlantDebugLevel = 5;
constexpr int kPlantDebugLineMs = 500;
constexpr float kLeanRoll = 16.0f;
constexpr float kLeanDistance = 20.0f;

bool InDeepWater(const player_state_t *ps)
{
    return ps->waterLevel >= kDeepWaterLevel;
}

bool FreshPress(const pmove_t *pm, int button)
{
    return PM_ButtonDown(&pm->cmd, button) && !PM_ButtonDown(&pm->oldcmd, button);
}

bool HeldDown(const pmove_t *pm, int button)
{
    return PM_ButtonDown(&pm->cmd, button) && PM_ButtonDown(&pm->oldcmd, button);
}

bool HasWeapon(Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) != 0;
}

// The planting rules are applied to weapons of the grenade type only; for other types CannotPlant
// reports no obstacle.
bool PlantableGrenade(Weapon weapon)
{
    return HasWeapon(weapon) && BG_GetWeaponType(weapon) == WEAPTYPE_GRENADE;
}

bool OffhandHasAmmo(const player_state_t *ps, Weapon weapon)
{
    return BG_GetAmmoInClip(ps, weapon) > 0 || BG_GetAmmoNotInClip(ps, weapon) > 0;
}

// During a throw the off-hand weapon is the one acting, although the main weapon may still be set
// in ps->weapon.
Weapon WeaponInUse(const player_state_t *ps)
{
    return (ps->weapFlags & PWF_USING_OFFHAND) ? ps->offHandWeapon : ps->weapon;
}

bool OffhandRequestBlocked(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    if (InDeepWater(ps) || (ps->eFlags & EF_TURRET) ||
        (ps->weapFlags & (PWF_WEAPONS_DISABLED | PWF_OFFHAND_DISABLED | PWF_GUIDED_MISSILE_ACTIVE)) ||
        BG_PlayerWeaponsDisabledInVehicle(ps) || (ps->pm_flags & PMF_SPRINTING) || BG_GrenadeFiresOnPress(pm))
        return true;
    // A throw already under way blocks a second one, which is also what the assertion in
    // PM_CheckOffhandRequest relies on.
    if (BG_IsWeaponStateIn(state, WEAPON_DROPPING, WEAPON_DROPPING_ALTSWITCH) ||
        BG_IsWeaponStateIn(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_FORCE_END) ||
        BG_IsWeaponStateIn(state, WEAPON_RIOTSHIELD_PREPARE, WEAPON_RIOTSHIELD_END) ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT) ||
        BG_IsWeaponStateIn(state, WEAPON_LOWREADY_RAISE, WEAPON_LOWREADY_DROP))
        return true;
    return (ps->eFlags2 & EF2_REMOTE_CONTROL) || (ps->linkFlags & kLinkFlagUseWeapons);
}

// A held weapon that cannot be used off-hand is refused like an empty slot.
bool OffhandUsable(player_state_t *ps, Weapon weapon, int slot)
{
    char name[64];
    if (!BG_IsGrenadeOrMine(weapon)) {
        BG_GetWeaponName(weapon, name, sizeof(name));
        Com_PrintError(CON_CHANNEL_ERROR, "[%s] Only grenades and mines are currently supported for off hand use\n",
                       name);
    } else if (!BG_GetWeaponDef(weapon)->offhandClass) {
        BG_GetWeaponName(weapon, name, sizeof(name));
        Com_PrintError(CON_CHANNEL_ERROR, "[%s] No offhand class set\n", name);
    } else {
        return true;
    }
    PM_AddEvent(ps, EV_EMPTY_OFFHAND);
    (void)slot;
    return false;
}

// Takes over the off-hand weapon named by the command, but only if the player holds it and it has
// an off-hand class. In the other cases offHandWeapon keeps its old value.
void TakeCommandOffhand(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = BG_CommandOffhandWeapon(&pm->cmd);
    if (!HasWeapon(weapon) || BG_GetHeldWeaponSlot(ps, weapon) < 0)
        return;
    if (!BG_GetWeaponDef(weapon)->offhandClass) {
        char name[64];
        BG_GetWeaponName(weapon, name, sizeof(name));
        Com_PrintError(CON_CHANNEL_ERROR, "ps->offHandIndex = %d (%s)\n", BG_GetWeaponIndex(weapon), name);
        return;
    }
    ps->offHandWeapon = weapon;
}

// Begins the throwing motion. The grenade leaves the hand when fireDelay has run out, in
// PM_OffhandRelease, while the fire time covers the whole motion.
void StartThrow(player_state_t *ps, Weapon weapon)
{
    ps->weaponstate = WEAPON_OFFHAND_START;
    ps->weaponTime = BG_GetFireTime(weapon);
    ps->weaponDelay = BG_GetWeaponDef(weapon)->fireDelay;
    ps->weapFlags |= PWF_USING_OFFHAND;
    BG_SetWeaponAnim(ps, WEAP_ANIM_FIRE, false);
}

// With several buttons down the last one wins: 30 and 32 together give 52. With none the result is
// kThrowDefault.
int ThrowVariant(const pmove_t *pm)
{
    int variant = kThrowDefault;
    for (int i = 0; i < 4; ++i) {
        if (PM_ButtonDown(&pm->cmd, kButtonThrowFirst + i))
            variant = kThrowVariants[i];
    }
    return variant;
}

bool AnyThrowButton(const pmove_t *pm)
{
    for (int i = 0; i < 4; ++i) {
        if (PM_ButtonDown(&pm->cmd, kButtonThrowFirst + i))
            return true;
    }
    return false;
}

// Asks quietly, so no raise animation plays, and reports the refusal as an event instead. The
// callers have to end or skip the throw themselves.
bool CannotPlant(pmove_t *pm, Weapon weapon)
{
    if (!PlantableGrenade(weapon) || BG_CanPlantWeapon(pm, weapon, true))
        return false;
    BG_AddPredictableEventToPlayerstate(EV_CANNOTPLANT, weapon.weaponData, pm->ps);
    return true;
}

// Adds up the launch speeds and keeps only their direction. Looking 60 degrees down with a speed
// of 100 and a forward speed of 50 gives (50 + 50, 0, -86.6), or about (0.76, 0, -0.65) as a unit
// vector, which is flatter than the view itself.
void LaunchDirection(const player_state_t *ps, const WeaponDef *def, vec3_t dir)
{
    vec3_t forward, right, up;
    AnglesToVectors(ps->viewangles, forward, right, up);
    const vec3_t flat = {forward[0], forward[1], 0.0f};
    vec3_t flatNorm;
    Vec3Copy(flat, flatNorm);
    Vec3Normalize(flatNorm);
    for (int i = 0; i < 3; ++i)
        dir[i] = forward[i] * def->projectileSpeed + flatNorm[i] * def->projectileSpeedForward;
    dir[2] += def->projectileSpeedUp;
    Vec3Normalize(dir);
}

// A trace of a thin line, as both box corners are zero. It goes through the handler of this
// movement run and passes the player's own number, so that the line does not stop at the player.
void Trace(pmove_t *pm, TraceResults *trace, const vec3_t start, const vec3_t end, int mask)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    pmoveHandlers[pm->handler].trace(trace, start, zero, zero, end, pm->ps->clientNum, mask, &pm->traceParams);
}

// Planting on water: only where solid ground lies within the allowed depth below it.
bool WaterPlantAllowed(pmove_t *pm, const TraceResults &hit, const vec3_t start, const vec3_t end)
{
    if (Com_SurfaceTypeFromFlags(static_cast<uint32_t>(hit.sflags)) != kSurfaceWater)
        return true;
    // The depth rule can be switched off, and a surface with this contents bit is exempt from it.
    if (!Dvar_GetBool(bg_disableWeaponPlantingInWater) || (hit.contents & kContentsWaterThrough))
        return true;
    vec3_t water, below;
    // Finds the point where the first trace met the water: from height 60 to -940 with a fraction
    // of 0.05 it lies at 60 - 50 = 10.
    for (int i = 0; i < 3; ++i)
        water[i] = start[i] + (end[i] - start[i]) * hit.fraction;
    Vec3Copy(water, below);
    below[2] -= Dvar_GetFloat(bg_plantInWaterDepth);
    TraceResults ground{};
    // The second trace starts at that point and goes straight down, with bit 0x20 taken out of the
    // mask. A fraction below 1 means that it met ground within the allowed depth.
    Trace(pm, &ground, water, below, kPlantContentMask & ~0x20);
    return ground.fraction < 1.0f;
}

void RefuseAnim(player_state_t *ps, bool quiet)
{
    if (!quiet)
        BG_SetWeaponAnim(ps, kAnimQuickRaise, false);
}

} // namespace

// Turns a new press of one of the two grenade buttons into the start of a throw. The command's
// choice of off-hand weapon is taken over even when neither button was pressed.
void PM_CheckOffhandRequest(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (OffhandRequestBlocked(pm))
        return;
    ASSERT_MSG(!(ps->weapFlags & PWF_USING_OFFHAND), "(!(ps->weapFlags & (1<<1)))");
    TakeCommandOffhand(pm);
    int slot = 0;
    // If both buttons go down in the same command, the lethal slot wins and the other press is
    // dropped.
    if (FreshPress(pm, kButtonFrag))
        slot = OFFHAND_SLOT_LETHAL;
    else if (FreshPress(pm, kButtonSmoke))
        slot = OFFHAND_SLOT_TACTICAL;
    else
        return;
    const Weapon weapon = BG_FindOffhandWeaponForSlot(ps, slot);
    if (!HasWeapon(weapon)) {
        PM_NoOffhandAvailable(ps, slot);
        return;
    }
    if (!OffhandUsable(ps, weapon, slot))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The mark of an earlier blocked attempt has to go before the plant test, since
    // BG_CanPlaceTacticalInsertion refuses as long as it is set.
    if (def->isTacticalInsertion)
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_PLACEMENT_BLOCKED);
    if (CannotPlant(pm, weapon))
        return;
    BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, weapon.weaponData, ps);
    // Must be set before the calls below, because both of them read the weapon from
    // ps->offHandWeapon.
    ps->offHandWeapon = weapon;
    // PM_OffhandPrepare does nothing while a main weapon is in hand. A player holding one
    // therefore goes through WEAPON_OFFHAND_INIT first, while empty hands can prepare the grenade
    // at once.
    if (ps->cursorHintEntIndex != ENTITYNUM_NONE ||
        (HasWeapon(ps->weapon) && ps->weaponstate != WEAPON_OFFHAND_END))
        PM_StartOffhand(ps);
    else
        PM_OffhandPrepare(pm, pml);
}

// In zombies games the weapon's own slot must match. Elsewhere the order of the held weapons
// counts: the first off-hand weapon answers for the lethal slot and the second for the tactical
// one, whatever slot their definitions name.
Weapon BG_FindOffhandWeaponForSlot(const player_state_t *ps, int slot)
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    int skip = slot == OFFHAND_SLOT_TACTICAL && !zombies ? 1 : 0;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (!HasWeapon(held.weapon))
            continue;
        const WeaponDef *def = BG_GetWeaponDef(held.weapon);
        // Weapons whose slot lies outside lethal to equipment are passed over and do not use up
        // the skip.
        if (def->offhandSlot < OFFHAND_SLOT_LETHAL || def->offhandSlot > OFFHAND_SLOT_EQUIPMENT)
            continue;
        if (zombies && def->offhandSlot != slot)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        const bool throwback = slot == OFFHAND_SLOT_LETHAL && BG_HasThrowbackGrenade(ps) &&
                               ps->throwBackGrenadeTimeLeft > 0;
        // An empty weapon still counts if it has a detonator, which can be used without
        // ammunition, or if a grenade is waiting to be thrown back. Otherwise the search ends with
        // no weapon and does not try the next one.
        if (OffhandHasAmmo(ps, held.weapon) || def->hasDetonator || throwback)
            return held.weapon;
        return Weapon{};
    }
    return Weapon{};
}

Weapon BG_FindHeldOffhandForSlot(const player_state_t *ps, int slot)
{
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (HasWeapon(held.weapon) && BG_GetWeaponDef(held.weapon)->offhandSlot == slot)
            return held.weapon;
    }
    return Weapon{};
}

// The hint about missing grenades is given only if the player holds a weapon for that slot;
// without one, the empty event is all that is sent.
void PM_NoOffhandAvailable(player_state_t *ps, int slot)
{
    PM_AddEvent(ps, EV_EMPTY_OFFHAND);
    if (!HasWeapon(BG_FindHeldOffhandForSlot(ps, slot)))
        return;
    if (slot == OFFHAND_SLOT_LETHAL)
        PM_AddEvent(ps, EV_NO_FRAG_GRENADE_HINT);
    else if (slot == OFFHAND_SLOT_TACTICAL)
        PM_AddEvent(ps, EV_NO_SPECIAL_GRENADE_HINT);
}

// Asks for the main weapon to be put away. No time is set here; WEAPON_OFFHAND_INIT leads to
// PM_OffhandPrepare, which waits until ps->weapon is empty.
void PM_StartOffhand(player_state_t *ps)
{
    if (InDeepWater(ps))
        return;
    BG_AddPredictableEventToPlayerstate(EV_WEAPON_SWITCH_STARTED, ps->offHandWeapon.weaponData, ps);
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_USING_OFFHAND);
    ps->weaponstate = WEAPON_OFFHAND_INIT;
    ps->weaponDelay = 0;
    if (HasWeapon(ps->weapon))
        ps->weapFlags |= PWF_OFFHAND_PENDING;
    // A throw that starts here uses the player's own grenade, so an owner left from an earlier
    // throwback must not remain.
    ps->throwBackGrenadeOwner = ENTITYNUM_NONE;
    // Aiming down the sight ends as well, both as an event and in the movement flags, because the
    // weapon being aimed is about to leave the hand.
    PM_AddEvent(ps, EV_RESET_ADS);
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
}

void PM_OffhandPrepare(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->offHandWeapon;
    ASSERT_MSG(HasWeapon(weapon), "(ps->offHandWeapon.weaponIdx != 0)");
    // The state is left unchanged, so the step is tried again at the next timeout until the main
    // weapon is gone.
    if (HasWeapon(ps->weapon) || InDeepWater(ps))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    ps->weaponstate = WEAPON_OFFHAND_PREPARE;
    ps->pm_flags = (ps->pm_flags | kPmFlagPrepare) & ~kPmFlagPrepareCleared;
    ps->weaponTime = def->holdFireTime;
    ps->weaponDelay = 0;
    // A grenade picked up to be thrown back is already live, so it gets its own animation and no
    // event for preparing it.
    if (BG_HasThrowbackGrenade(ps)) {
        BG_SetWeaponAnim(ps, kAnimThrowback, false);
        return;
    }
    // With nothing left to throw, the button works the detonator instead. The detonate state
    // replaces the prepare state set above, together with its timers.
    if (def->hasDetonator && !OffhandHasAmmo(ps, weapon)) {
        ps->weaponstate = WEAPON_OFFHAND_DETONATE;
        ps->weaponTime = def->detonateTime;
        ps->weaponDelay = def->detonateDelay;
        BG_SetWeaponAnim(ps, kAnimDetonate, false);
        return;
    }
    BG_AddPredictableEventToPlayerstate(EV_PREP_OFFHAND, weapon.weaponData, ps);
    BG_SetWeaponAnim(ps, kAnimPrepare, false);
    BG_SetWeaponAnim(ps, kAnimPrepare, true);
    BG_RunAnimScriptEvent(pm, def->offhandClass == OFFHAND_CLASS_GEAR ? kAnimEventRaiseWeapon : kAnimEventPrimeGrenade,
                          0, 1, &pml->holdrand);
}

void PM_OffhandStartHold(player_state_t *ps)
{
    ps->weapFlags |= PWF_USING_OFFHAND;
    ps->weaponstate = WEAPON_OFFHAND_HOLD;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    // The fuse is set to its full time as the hold begins. A throwback grenade keeps the time it
    // has left.
    if (!BG_HasThrowbackGrenade(ps))
        ps->grenadeTimeLeft = BG_GetWeaponDef(ps->offHandWeapon)->fuseTime;
    PM_WeaponDebugPrint(ps, "end weapon (offhand hold)\n");
}

// Repeats while the button is held and starts the throw once it is released. Weapons with
// holdButtonToThrow skip the waiting and go straight on.
void PM_OffhandHoldStep(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->offHandWeapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The player can move or turn while holding, so the spot is tested again at each step and the
    // throw ends as soon as it no longer fits.
    if (CannotPlant(pm, weapon)) {
        PM_EndOffhand(ps);
        return;
    }
    if (!def->holdButtonToThrow && (HeldDown(pm, kButtonFrag) || HeldDown(pm, kButtonSmoke))) {
        if (def->offhandHoldIsCancelable && PM_ButtonDown(&pm->cmd, kButtonCancel)) {
            PM_EndOffhand(ps);
            return;
        }
        // For the smoke class a throw button releases the grenade even though the grenade button
        // is still down. In other cases a delay of 1 keeps the hold going until the next step.
        if (!(def->offhandClass == OFFHAND_CLASS_SMOKE && AnyThrowButton(pm))) {
            ps->weaponDelay = 1;
            return;
        }
    }
    if (def->isHoldUseGrenade) {
        PM_OffhandQuickDrop(pm, pml);
        return;
    }
    const int variant = ThrowVariant(pm);
    // The throw button has done the releasing, so a local client is told to let go of its smoke
    // button too. A client number of -1 has no command buffer to write to.
    if (def->offhandClass == OFFHAND_CLASS_SMOKE && variant != kThrowDefault && pm->localClientNum != -1)
        Cbuf_AddText(pm->localClientNum, "-smoke\n");
    StartThrow(ps, weapon);
    BG_RunAnimScriptEvent(pm, ANIM_ET_FIREWEAPON, 0, 1, &pml->holdrand);
}

void PM_OffhandRelease(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->offHandWeapon;
    ASSERT_MSG(HasWeapon(weapon), "(ps->offHandWeapon.weaponIdx != 0)");
    // In deep water the grenade is dropped, not thrown. PWF_ENTERED_WATER is set along with the
    // swim state because PM_MovementStateTimeout puts the weapon away only when it finds that
    // flag.
    if (InDeepWater(ps)) {
        BG_AddPredictableEventToPlayerstate(EV_GRENADE_DROP, weapon.weaponData, ps);
        ps->weapFlags = (ps->weapFlags & ~static_cast<uint64_t>(PWF_USING_OFFHAND)) | PWF_ENTERED_WATER;
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
        ps->weaponstate = WEAPON_SWIM_IN;
        return;
    }
    // A last test at the moment of release, since the player may have moved during fireDelay. On
    // refusal no ammunition has been used yet.
    if (CannotPlant(pm, weapon)) {
        PM_EndOffhand(ps);
        return;
    }
    BG_AddPredictableEventToPlayerstate(EV_USE_OFFHAND, weapon.weaponData, ps);
    // Throwing back someone's grenade costs nothing. Otherwise one round comes out of the clip,
    // and an empty clip raises the empty event.
    if (!BG_HasThrowbackGrenade(ps)) {
        if (BG_GetAmmoInClip(ps, weapon) > 0)
            BG_UseAmmo(ps, weapon, 1);
        else
            PM_AddEvent(ps, EV_EMPTY_OFFHAND);
    }
    ps->weapFlags |= PWF_USING_OFFHAND;
    ps->weaponstate = WEAPON_OFFHAND;
}

// The common end of every off-hand action, thrown or cancelled. It clears the throwback data and
// both off-hand flags, so that the next throw starts clean.
void PM_EndOffhand(player_state_t *ps)
{
    if (HasWeapon(ps->weapon)) {
        ps->weaponTime = BG_GetWeaponDef(ps->weapon)->quickRaiseTime;
        ps->weaponDelay = 0;
        // An empty clip has its own raise animation for the right hand; the left hand of a
        // dual-wield pair uses the same one in either case.
        BG_SetWeaponAnim(ps, BG_GetAmmoInClip(ps, ps->weapon) ? kAnimQuickRaise : kAnimEmptyRaise, false);
        if (BG_IsDualWieldWeapon(ps->weapon))
            BG_SetWeaponAnim(ps, kAnimQuickRaise, true);
    } else {
        // With no main weapon in hand there is nothing to raise yet. The flag leaves that to a
        // later step, and a delay of 1 makes that step come soon.
        ps->weapFlags |= PWF_RAISE_PENDING;
        ps->weaponTime = 0;
        ps->weaponDelay = 1;
        PM_WeaponDebugPrint(ps, "end weapon (offhand end)\n");
    }
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_USING_OFFHAND | PWF_OFFHAND_PENDING);
    ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
    ps->throwBackGrenadeTimeLeft = 0;
    ps->throwBackGrenadeOwner = ENTITYNUM_NONE;
    ps->weaponstate = WEAPON_OFFHAND_END;
}

// Lets go of the grenade with the drop animation and no release step. WEAPON_OFFHAND follows at
// once, and PM_EndOffhand after quickDropTime.
void PM_OffhandQuickDrop(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ps->weaponTime = BG_GetWeaponDef(ps->offHandWeapon)->quickDropTime;
    ps->weaponDelay = 0;
    BG_SetWeaponAnim(ps, kAnimQuickDrop, false);
    BG_RunAnimScriptEvent(pm, kAnimEventDropWeapon, 0, 1, &pml->holdrand);
    ps->weapFlags |= PWF_USING_OFFHAND;
    ps->weaponstate = WEAPON_OFFHAND;
}

void PM_OffhandStateTimeout(pmove_t *pm, pml_t *pml, int state, bool delayExpired)
{
    player_state_t *ps = pm->ps;
    switch (state) {
    case WEAPON_OFFHAND_INIT:
        PM_OffhandPrepare(pm, pml);
        break;
    case WEAPON_OFFHAND_PREPARE:
        PM_OffhandStartHold(ps);
        break;
    case WEAPON_OFFHAND_HOLD:
        PM_OffhandHoldStep(pm, pml);
        break;
    case WEAPON_OFFHAND_START:
        // The throw waits for its delay. The test for 0 also covers a weapon that has no
        // fireDelay, for which no expiry is reported.
        if (delayExpired || ps->weaponDelay == 0)
            PM_OffhandRelease(pm);
        break;
    case WEAPON_OFFHAND:
        PM_EndOffhand(ps);
        break;
    case WEAPON_OFFHAND_FORCE_END:
        PM_OffhandQuickDrop(pm, pml);
        break;
    case WEAPON_OFFHAND_DETONATE:
    case WEAPON_DETONATING:
        PM_DetonateStep(ps, delayExpired);
        break;
    default:
        break;
    }
}

// Counts the fuse down and returns true in the update where the grenade goes off in the hand. A
// fuse of 3500 with steps of 50 reaches 0 after 70 updates.
bool PM_UpdateGrenadeCook(player_state_t *ps, pml_t *pml)
{
    const Weapon weapon = WeaponInUse(ps);
    // A fuse at or below 0 is not running. The -1 stored after an explosion therefore keeps the
    // same grenade from going off twice.
    if (!HasWeapon(weapon) || !BG_IsGrenadeOrMine(weapon) || ps->grenadeTimeLeft <= 0)
        return false;
    if (BG_GetWeaponDef(weapon)->cookOffHold) {
        // While a host migration is in progress the fuse stands still, so nobody loses a grenade
        // to the waiting time.
        if (G_IsHostMigrationStatusSet())
            return false;
        ps->grenadeTimeLeft -= pml->msec;
    }
    // Sinking into deep water forces a held grenade out of the hand. The ammunition is taken here,
    // because PM_OffhandRelease drops the grenade in deep water without using any.
    if (InDeepWater(ps) && (ps->weapFlags & PWF_USING_OFFHAND) && ps->weaponstate == WEAPON_OFFHAND_HOLD) {
        ps->weaponstate = WEAPON_OFFHAND_START;
        BG_UseAmmo(ps, weapon, 1);
    }
    if (ps->grenadeTimeLeft > 0)
        return false;
    BG_AddPredictableEventToPlayerstate(EV_GRENADE_SUICIDE, ps->offHandWeapon.weaponData, ps);
    ps->grenadeTimeLeft = -1;
    // Read before the zombies branch clears the owner; afterwards the grenade would look like the
    // player's own and cost ammunition.
    const bool throwback = BG_HasThrowbackGrenade(ps);
    if (Com_SessionMode_IsZombiesGame()) {
        PM_WeaponIdle(ps);
        BG_SetWeaponAnim(ps, kAnimCancel, false);
        ps->throwBackGrenadeOwner = ENTITYNUM_NONE;
        ps->throwBackGrenadeTimeLeft = 0;
        // Going idle may leave the player without this weapon, and then there is no ammunition to
        // take from it.
        if (BG_GetHeldWeaponSlot(ps, weapon) < 0)
            return true;
    }
    if (!throwback)
        BG_UseAmmo(ps, weapon, 1);
    return true;
}

// Handles a weapon with a detonator held in the main hand. Attack only has to be down, not newly
// pressed, since a detonation already running is turned away by the state test.
void PM_CheckDetonate(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    if (!HasWeapon(weapon) || !BG_IsGrenadeOrMine(weapon) || !BG_GetWeaponDef(weapon)->hasDetonator)
        return;
    const int state = ps->weaponstate;
    if (BG_IsWeaponStateIn(state, WEAPON_RAISING, WEAPON_RECHAMBERING) ||
        BG_IsWeaponStateIn(state, WEAPON_RELOADING, WEAPON_DETONATING) || state == WEAPON_CONT_FIRE_LOOP ||
        BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT))
        return;
    if (!PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ATTACK))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    ps->weaponstate = WEAPON_DETONATING;
    ps->weaponTime = def->detonateTime;
    ps->weaponDelay = def->detonateDelay;
    BG_SetWeaponAnim(ps, kAnimDetonate, false);
}

// Two moments matter: the event goes out when the delay ends, and the weapon returns to idle when
// the time ends. With a detonateTime of 500 and a detonateDelay of 200, the charge goes off at 200
// and the hand is free at 500.
void PM_DetonateStep(player_state_t *ps, bool delayExpired)
{
    if (delayExpired) {
        const Weapon weapon = WeaponInUse(ps);
        if (HasWeapon(weapon))
            BG_AddPredictableEventToPlayerstate(EV_DETONATE, weapon.weaponData, ps);
    }
    if (ps->weaponTime <= 0)
        PM_WeaponIdle(ps);
}

void PM_CheckOffhandCancel(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const int state = ps->weaponstate;
    const bool cancelPressed = PM_ButtonDown(&pm->cmd, kButtonCancel);
    if (state == WEAPON_OFFHAND_PREPARE && HasWeapon(ps->offHandWeapon)) {
        const WeaponDef *def = BG_GetWeaponDef(ps->offHandWeapon);
        // A weapon thrown by holding is cancelled by letting go of both grenade buttons during the
        // preparation. For the others it takes the cancel button and a definition that permits it.
        const bool cancel = def->holdButtonToThrow
                                ? !PM_ButtonDown(&pm->cmd, kButtonFrag) && !PM_ButtonDown(&pm->cmd, kButtonSmoke)
                                : def->offhandHoldIsCancelable && cancelPressed;
        if (cancel)
            PM_EndOffhand(ps);
    }
    if (state == WEAPON_OFFHAND_INIT && HasWeapon(ps->offHandWeapon)) {
        if (BG_GetWeaponDef(ps->offHandWeapon)->offhandHoldIsCancelable && cancelPressed)
            PM_EndOffhand(ps);
        return;
    }
    // The state is read again, because a cancel just above may have changed it to
    // WEAPON_OFFHAND_END.
    const bool offhand = BG_IsWeaponStateIn(ps->weaponstate, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END);
    const Weapon weapon = offhand ? ps->offHandWeapon : ps->weapon;
    if (!HasWeapon(weapon) || !BG_IsGrenadeOrMine(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Only a cancelable grenade, or a held-to-throw one in the main hand while it fires, is let go.
    if (!def->offhandHoldIsCancelable) {
        const int now = ps->weaponstate;
        const bool considered = !offhand &&
                                (BG_IsWeaponStateIn(now, WEAPON_FIRING, WEAPON_RECHAMBERING) ||
                                 BG_IsWeaponStateIn(now, WEAPON_MELEE_INIT, WEAPON_MELEE_END) ||
                                 now == WEAPON_CONT_FIRE_LOOP) &&
                                def->holdButtonToThrow;
        if (!considered)
            return;
    }
    // A held attack button keeps the grenade in hand, and equipment is not cancelled this way.
    if (PM_ButtonDown(&pm->cmd, WEAP_BUTTON_ATTACK) || (def->offhandHoldIsCancelable && !cancelPressed) ||
        def->offhandSlot == OFFHAND_SLOT_EQUIPMENT)
        return;
    PM_WeaponIdle(ps);
    // Has to follow PM_WeaponIdle, so that the cancel animation is the one that stays.
    BG_SetWeaponAnim(ps, kAnimCancel, false);
}

// True while the fire button is down on a main-hand grenade or mine that is not of the
// holdButtonToThrow kind. Off-hand requests and the riot shield are refused during that time.
bool BG_GrenadeFiresOnPress(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const Weapon weapon = ps->weapon;
    if (!HasWeapon(weapon) || !BG_IsGrenadeOrMine(weapon) || BG_GetWeaponDef(weapon)->holdButtonToThrow)
        return false;
    return PM_ButtonDown(&pm->cmd, BG_GetFireButtonIndex(weapon, pm, false));
}

// Sets the delay to 1 again each time it runs out with the button still down, which holds the
// throw back until release. True means that the step was used up by waiting.
bool PM_GrenadePressStep(pmove_t *pm, bool delayExpired)
{
    if (!delayExpired || !BG_GrenadeFiresOnPress(pm))
        return false;
    pm->ps->weaponDelay = 1;
    return true;
}

// The plant check's trace as a debug line while bullets are debugged at level 5 or more; the
// setting belongs to the game, so without it nothing is drawn.
static void DrawPlantTrace(const vec3_t start, const vec3_t end)
{
    static const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const dvar_t *debugBullets = Dvar_FindVar("g_debugBullets");
    if (debugBullets && Dvar_GetInt(debugBullets) >= kPlantDebugLevel)
        CG_DebugLine(start, end, kBlue, 1, kPlantDebugLineMs);
}

// Tells whether the weapon may be planted where the player is looking. Cheap tests of the player
// come first, then a trace along the launch direction.
bool BG_CanPlantWeapon(pmove_t *pm, Weapon weapon, bool quiet)
{
    player_state_t *ps = pm->ps;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Weapons that are not planted, or that fly upwards at a speed of 1 or more, need no surface
    // and pass at once.
    if (!def->plantable || def->projectileSpeedUp >= 1.0f)
        return true;
    if (ps->groundEntityNum == ENTITYNUM_NONE) {
        RefuseAnim(ps, quiet);
        return false;
    }
    if (ps->eFlags & EF_VEHICLE)
        return false;
    if (def->isTacticalInsertion && !BG_CanPlaceTacticalInsertion(ps, pm)) {
        RefuseAnim(ps, quiet);
        return false;
    }
    vec3_t dir, start, end;
    LaunchDirection(ps, def, dir);
    Vec3Copy(ps->origin, start);
    // The line starts at the eye, including the sideways shift of a lean, so that the test follows
    // what the player sees.
    start[2] += ps->viewHeightCurrent;
    Com_OffsetPositionByLean(start, ps->viewangles[1], ps->leanf, kLeanRoll, kLeanDistance);
    Vec3Mad(start, kPlantTraceLength, dir, end);
    DrawPlantTrace(start, end);
    // Zombies games accept any surface; only the tests above, such as standing on the ground,
    // apply there.
    if (Com_SessionMode_IsZombiesGame())
        return true;
    TraceResults trace{};
    Trace(pm, &trace, start, end, kPlantContentMask);
    const int hit = Trace_GetEntityHitId(&trace);
    // Hitting something other than the world refuses the plant if the surface carries the blocking
    // flag. A trace that hits nothing at all ends up allowed.
    if (hit != ENTITYNUM_WORLD && hit != ENTITYNUM_NONE && (trace.sflags & kPlantBlockingHit))
        return false;
    if (trace.fraction < 1.0f && !WaterPlantAllowed(pm, trace, start, end)) {
        // While the fire button is held on a grenade in the main hand, the raise animation is left
        // out so that it does not disturb the hold.
        if (!quiet && !BG_GrenadeFiresOnPress(pm))
            RefuseAnim(ps, quiet);
        return false;
    }
    return true;
}

// The player must stand on the world itself; standing on any other entity is refused.
bool BG_CanPlaceTacticalInsertion(const player_state_t *ps, pmove_t *pm)
{
    if ((ps->weapFlags & PWF_PLACEMENT_BLOCKED) || ps->groundEntityNum != ENTITYNUM_WORLD)
        return false;
    const int blocking =
        Dvar_GetBool(tu6_player_jump_blocks_tac_insert) ? kTacInsertBlockingFlagsJump : kTacInsertBlockingFlags;
    if (ps->pm_flags & blocking)
        return false;
    TraceResults trace{};
    // Start and end are the same point, so this asks whether the player's own box is free of
    // obstacles where it stands.
    pmoveHandlers[pm->handler].trace(&trace, ps->origin, pm->mins, pm->maxs, ps->origin, ps->clientNum,
                                     kTacInsertContentMask, &pm->traceParams);
    return !trace.startsolid && !trace.allsolid && trace.fraction >= 1.0f;
}

bool BG_HasThrowbackGrenade(const player_state_t *ps)
{
    return ps->throwBackGrenadeOwner != ENTITYNUM_NONE;
}

void BG_AssertOffhandWeapon(Weapon weapon)
{
    if (!HasWeapon(weapon) || BG_GetWeaponDef(weapon)->offhandClass)
        return;
    char name[64];
    BG_GetWeaponName(weapon, name, sizeof(name));
    ASSERT_MSG(false, "Weapon #%d (%s) expected to be offhand weapon or no weapon at all, but is not.",
               BG_GetWeaponIndex(weapon), name);
}

// True from init to the end of the off-hand states while a tactical insertion is the off-hand
// weapon; zombies games always give false.
bool BG_OffhandTacticalInsertion(const player_state_t *ps)
{
    if (Com_SessionMode_IsZombiesGame() || !BG_IsWeaponStateIn(ps->weaponstate, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END))
        return false;
    return HasWeapon(ps->offHandWeapon) && BG_GetWeaponDef(ps->offHandWeapon)->isTacticalInsertion;
}

// Cuts the early states short and begins the throw at once, without the checks of the hold step.
// PM_OffhandRelease still tests for water and for a place to plant.
void BG_ForceOffhandThrow(player_state_t *ps)
{
    const int state = ps->weaponstate;
    if (state != WEAPON_OFFHAND_INIT && state != WEAPON_OFFHAND_PREPARE && state != WEAPON_OFFHAND_HOLD)
        return;
    if (HasWeapon(ps->offHandWeapon))
        StartThrow(ps, ps->offHandWeapon);
}
