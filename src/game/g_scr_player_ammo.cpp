/*
 * Gives scripts access to a player's ammo, weapon state, heat and spread, nearly all of it kept in
 * the player state and its held-weapon entries. Start ammo is worked out by
 * G_GetStartAmmoShortfall and handed out by G_GivePlayerStartAmmo, which walks the weapon's
 * alternate and dual-wield partners. The state queries each pass a small test on weaponstate to
 * AddBoolState. The overheating builtins first pick whose gun is meant: the vehicle seat's, the
 * turret's or the player's own.
 */
#include "game/g_scr_player_ammo.h"

#include <algorithm>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_weapon.h"
#include "qcommon/com_sessionmode.h"
#include "turret/turret.h"
#include "vehicle/vehicle_record.h"
#include "universal/q_shared.h"
#include "bgame/bg_entity_state.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Exclusive bound: 63 is the largest spread accepted.
constexpr int kMaxSpreadOverride = 64;
constexpr int kSpreadOverridden = 2;
constexpr int kSpreadReset = 1;
constexpr float kSpreadResetScale = 255.0f;
// Heat at which a held weapon counts as overheated, and the step PlayerCmd_SetWeaponOverheating
// moves it by.
constexpr float kFullHeat = 100.0f;
constexpr int kWeaponNameSize = 1024;

player_state_t *Ps(scr_entref_t entref)
{
    return &GScr_GetPlayerEntityForMethod(entref)->client->ps;
}

Weapon WeaponArg(unsigned int arg)
{
    return Scr_RegisteredWeapon(Scr_GetString(kInst, arg));
}

// start(w) and max(w): counted in clips where the weapon says so.
int ClipRelative(Weapon weapon, int count)
{
    // With a clip of 30, a count of 3 means 90 rounds for a clip-relative weapon and 3 rounds for
    // another.
    return BG_GetWeaponDef(weapon)->ammoCountClipRelative ? count * BG_GetClipSize(weapon) : count;
}

int StartAmmo(Weapon weapon)
{
    return ClipRelative(weapon, BG_GetWeaponDef(weapon)->startAmmo);
}

int MaxAmmo(Weapon weapon)
{
    return ClipRelative(weapon, BG_GetWeaponDef(weapon)->maxAmmo);
}

void FillClip(player_state_t *ps, Weapon weapon, int times)
{
    for (int i = 0; i < times; ++i)
        G_FillClipFromReserve(ps, weapon);
}

// One weapon's share of the start ammo: add the shortfall, or fill the clip when nothing is short.
void GiveShortfall(game_entity_t *player, Weapon weapon, bool noFill)
{
    player_state_t *ps = &player->client->ps;
    const int shortfall = G_GetStartAmmoShortfall(ps, weapon);
    const bool dualWield = BG_IsDualWieldWeapon(weapon);
    if (shortfall > 0) {
        // The add call gets the fill wish as its last argument, so a dual-wield weapon needs just
        // one more pass here, against two in the branch below where nothing is added.
        G_AddAmmoToPlayer(player, weapon, shortfall, !noFill);
        if (!noFill && dualWield)
            FillClip(ps, weapon, 1);
    } else if (!noFill) {
        FillClip(ps, weapon, dualWield ? 2 : 1);
    }
}

float Fraction(int have, int of)
{
    // The cast keeps the division from truncating: 45 of 90 gives 0.5, not 0. Callers rule out a
    // divisor of zero or less, and the result is not capped, so 120 of 90 gives about 1.33.
    return have > 0 ? static_cast<float>(have) / static_cast<float>(of) : 0.0f;
}

void AddBoolState(scr_entref_t entref, bool (*test)(int))
{
    Scr_AddBool(kInst, test(Ps(entref)->weaponstate));
}

// Both ends are included. The state tests built on this depend on the order of the weapon state
// enum: a state inserted between two bounds joins that group.
bool Between(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

bool IsMeleeState(int s)
{
    return Between(s, WEAPON_MELEE_INIT, WEAPON_MELEE_END);
}

bool IsFiringState(int s)
{
    // Rechambering and melee count as firing too, so PlayerCmd_IsFiring is true whenever
    // PlayerCmd_IsMeleeing is.
    return s == WEAPON_FIRING || s == WEAPON_RECHAMBER_START || s == WEAPON_RECHAMBERING ||
           s == WEAPON_CONT_FIRE_LOOP || IsMeleeState(s);
}

bool IsSwitchState(int s)
{
    return Between(s, WEAPON_RAISING, WEAPON_DROPPING_ALTSWITCH);
}

bool IsReloadState(int s)
{
    return Between(s, WEAPON_RELOADING, WEAPON_RELOAD_QUICK_EMPTY);
}

bool IsGrenadeState(int s)
{
    return Between(s, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END);
}

// The turret the player works, with its record; null when it has none.
TurretInfo *UsedTurret(const player_state_t *ps)
{
    // The number is checked against the entity array before it is used as an index. Callers still
    // test the result, since the record pointer itself may be null.
    if (!(ps->eFlags & EF_TURRET) || ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= MAX_GENTITY_COUNT)
        return nullptr;
    return g_entities[ps->viewlocked_entNum].pTurretInfo;
}

// Lowers the clip of a dual-wield partner of the current weapon to a full clip.
void FillPartnerClip(player_state_t *ps)
{
    const Weapon partner = BG_GetDualWieldWeapon(ps->weapon);
    if (!BG_GetWeaponIndex(partner))
        return;
    if (!BG_GetHeldWeapon(ps, partner)) {
        char name[kWeaponNameSize];
        BG_GetWeaponName(partner, name, sizeof(name));
        Scr_Errorf(kInst, "Trying to give player ammo for weapon %s that they are not holding", name);
        return;
    }
    BG_SetAmmoInClip(ps, partner, BG_GetClipSize(partner));
}

} // namespace

int G_GetStartAmmoShortfall(const player_state_t *ps, Weapon weapon)
{
    int have = BG_GetAmmoNotInClip(ps, weapon);
    // Outside zombies the loaded clip counts towards the start ammo; in zombies only the reserve
    // does.
    if (!Com_SessionMode_IsZombiesGame())
        have += BG_GetAmmoInClip(ps, weapon);
    const uint32_t owner = BG_GetAmmoOwnerWeapon(weapon).weaponData;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        const Weapon other = held.weapon;
        // Looks for other held weapons that draw on the same pool. The weapon itself is skipped,
        // as its own clip was dealt with above.
        if (!BG_GetWeaponIndex(other) || BG_GetAmmoOwnerWeapon(other).weaponData != owner ||
            other.weaponData == weapon.weaponData)
            continue;
        // The pool must also cover the other weapon's start ammo, so only what that weapon has
        // beyond it counts. With pool 60 and own clip 30, another weapon with clip 20 and start
        // ammo 60 brings 90 down to 50.
        have += BG_GetAmmoInClip(ps, other) - StartAmmo(other);
    }
    // A negative sum is raised to 0, so the shortfall never exceeds the weapon's own start ammo.
    // Start ammo 90 and 50 in hand gives 40; 120 in hand gives -30, which GiveShortfall treats as
    // nothing short.
    return StartAmmo(weapon) - std::max(have, 0);
}

void G_GivePlayerStartAmmo(game_entity_t *player, Weapon weapon, bool noFill)
{
    player_state_t *ps = &player->client->ps;
    // Bounds the walk by the number of weapons, in case the links form a ring that does not lead
    // back to the first weapon.
    int guard = BG_GetNumWeapons();
    Weapon remembered = {};
    Weapon current = weapon;
    for (;;) {
        GiveShortfall(player, current, noFill);
        Weapon next = BG_GetAltWeapon(current);
        // A dual-wield weapon continues to its partner instead of its alternate, so the alternate
        // is remembered and served after the loop. For A paired with B and an alternate C on A,
        // the order is A, B, C, provided B has no alternate to replace C.
        if (BG_IsDualWieldWeapon(current)) {
            if (BG_GetWeaponIndex(next))
                remembered = next;
            next = BG_GetDualWieldWeapon(current);
        }
        if (--guard < 0 || !BG_GetWeaponIndex(next) || next.weaponData == weapon.weaponData)
            break;
        // The walk ends at a weapon the player does not hold, except that a dual-wield one is let
        // through without a held entry.
        if (!BG_GetHeldWeapon(ps, next) && !BG_IsDualWieldWeapon(next))
            break;
        current = next;
    }
    if (BG_GetWeaponIndex(remembered))
        GiveShortfall(player, remembered, noFill);
}

void PlayerCmd_GiveStartAmmo(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const Weapon weapon = WeaponArg(0);
    if (BG_PlayerHasWeapon(&player->client->ps, weapon))
        G_GivePlayerStartAmmo(player, weapon, false);
}

void PlayerCmd_GiveMaxAmmo(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player_state_t *ps = &player->client->ps;
    const Weapon weapon = WeaponArg(0);
    if (!BG_PlayerHasWeapon(ps, weapon))
        return;
    // Only the reserve is measured, not the clip: a pool limit of 240 with 200 in reserve gives 40
    // rounds. The 0 passed below asks for no clip fill, the same value GiveShortfall passes for
    // noFill.
    const int missing = BG_GetMaxPoolAmmo(ps, weapon, Weapon{}) - BG_GetAmmoNotInClip(ps, weapon);
    if (missing > 0)
        G_AddAmmoToPlayer(player, weapon, missing, 0);
}

void PlayerCmd_GetFractionStartAmmo(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const Weapon weapon = WeaponArg(0);
    const int start = BG_PlayerHasWeapon(ps, weapon) ? StartAmmo(weapon) : 0;
    // A weapon the player lacks, or one with no start ammo, reports 1.0, so a script sees nothing
    // missing. Otherwise the reserve alone is compared; rounds in the clip do not count.
    Scr_AddFloat(kInst, start <= 0 ? 1.0f : Fraction(BG_GetAmmoNotInClip(ps, weapon), start));
}

void PlayerCmd_GetFractionMaxAmmo(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const Weapon weapon = WeaponArg(0);
    if (!BG_PlayerHasWeapon(ps, weapon)) {
        Scr_AddFloat(kInst, 1.0f);
        return;
    }
    // A clip-only weapon is measured by its clip, since that is where PlayerCmd_SetWeaponAmmoStock
    // puts its rounds; a clip size of 0 reports 1.0 instead of dividing by it.
    if (BG_WeaponIsClipOnly(weapon)) {
        const int clipSize = BG_GetClipSize(weapon);
        Scr_AddFloat(kInst, clipSize > 0 ? Fraction(BG_GetAmmoInClip(ps, weapon), clipSize) : 1.0f);
        return;
    }
    const int max = MaxAmmo(weapon);
    Scr_AddFloat(kInst, max <= 0 ? 1.0f : Fraction(BG_GetAmmoNotInClip(ps, weapon), max));
}

void PlayerCmd_SetWeaponAmmoClip(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = Scr_RegisteredWeapon(name);
    const int count = Scr_GetInt(kInst, 1);
    // Index 0 means no weapon, so the call ends before the held-weapon lookup and its error.
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_AddInt(kInst, 0);
        return;
    }
    if (!BG_GetHeldWeapon(ps, weapon)) {
        char fullName[kWeaponNameSize];
        BG_GetWeaponName(weapon, fullName, sizeof(fullName));
        Scr_Errorf(kInst, "Trying to give player ammo for weapon %s that they are not holding", fullName);
        return;
    }
    // For a clip of 30, a count of 50 stores 30 and -5 stores 0.
    BG_SetAmmoInClip(ps, weapon, std::clamp(count, 0, BG_GetClipSize(weapon)));
    if (BG_IsDualWieldWeapon(weapon))
        FillPartnerClip(ps);
}

void PlayerCmd_SetWeaponAmmoStock(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const Weapon weapon = WeaponArg(0);
    // Negative counts become 0 here, so both branches below need only an upper limit.
    const int count = std::max(Scr_GetInt(kInst, 1), 0);
    if (!BG_GetWeaponIndex(weapon))
        return;
    // Stock means the clip for a clip-only weapon, which must be held to have one. Other weapons
    // go to the pool, capped at its maximum, with no held entry asked for.
    // PlayerCmd_GetWeaponAmmoStock makes the same split.
    if (BG_WeaponIsClipOnly(weapon)) {
        if (BG_GetHeldWeapon(ps, weapon))
            BG_SetAmmoInClip(ps, weapon, std::min(count, BG_GetClipSize(weapon)));
        return;
    }
    BG_SetAmmoInPool(ps, weapon, std::min(count, BG_GetMaxPoolAmmo(ps, weapon, Weapon{})));
}

void PlayerCmd_GetWeaponAmmoClip(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const Weapon weapon = WeaponArg(0);
    Scr_AddInt(kInst, BG_PlayerHasWeapon(ps, weapon) ? BG_GetAmmoInClip(ps, weapon) : 0);
}

void PlayerCmd_GetWeaponAmmoStock(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const Weapon weapon = WeaponArg(0);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_AddInt(kInst, 0);
        return;
    }
    Scr_AddInt(kInst, BG_WeaponIsClipOnly(weapon) ? BG_GetAmmoInClip(ps, weapon) : BG_GetAmmoNotInClip(ps, weapon));
}

void PlayerCmd_AnyAmmoForWeaponModes(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = Scr_RegisteredWeapon(name);
    Scr_ReportWeaponNameError(BG_GetWeaponIndex(weapon) != 0, name);
    int total = BG_GetTotalAmmo(ps, weapon);
    const Weapon alt = BG_GetAltWeapon(weapon);
    // The alternate mode's ammo counts too, so an empty rifle with one round in its alternate
    // still answers 1.
    if (BG_GetWeaponIndex(alt))
        total += BG_GetTotalAmmo(ps, alt);
    Scr_AddInt(kInst, total != 0);
}

void PlayerCmd_IsFiring(scr_entref_t entref)
{
    AddBoolState(entref, IsFiringState);
}

void PlayerCmd_IsMeleeing(scr_entref_t entref)
{
    AddBoolState(entref, IsMeleeState);
}

void PlayerCmd_IsSwitchingWeapons(scr_entref_t entref)
{
    AddBoolState(entref, IsSwitchState);
}

void PlayerCmd_IsReloading(scr_entref_t entref)
{
    AddBoolState(entref, IsReloadState);
}

void PlayerCmd_IsThrowingGrenade(scr_entref_t entref)
{
    AddBoolState(entref, IsGrenadeState);
}

void PlayerCmd_HasAGrenadePulledBack(scr_entref_t entref)
{
    const int s = Ps(entref)->weaponstate;
    // Narrows the grenade range: the detonate state and the states from WEAPON_OFFHAND_FORCE_END
    // on are part of a throw but not of holding one back.
    Scr_AddInt(kInst, IsGrenadeState(s) && s != WEAPON_OFFHAND_DETONATE && s < WEAPON_OFFHAND_FORCE_END);
}

void PlayerCmd_GetCurrentWeaponSpinLerp(scr_entref_t entref)
{
    const player_state_t *ps = Ps(entref);
    Scr_AddFloat(kInst, BG_GetWeaponIndex(ps->weapon) ? ps->weaponSpinLerp : 0.0f);
}

void PlayerCmd_SetCurrentWeaponSpinLerp(scr_entref_t entref)
{
    Ps(entref)->weaponSpinLerp = Scr_GetFloat(kInst, 0);
}

void PlayerCmd_IsWeaponOverheating(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const bool wantHeat = Scr_GetNumParam(kInst) && Scr_GetInt(kInst, 0);
    // A seat's gun is the vehicle's: its heat lives in the vehicle record.
    if (BG_PlayerWeaponsDisabledInVehicle(ps)) {
        const vehicle_turret_t *gun = G_GetVehicleSeatTurret(ps);
        if (!gun)
            Scr_AddInt(kInst, 0);
        else if (wantHeat)
            Scr_AddFloat(kInst, gun->heat);
        else
            Scr_AddBool(kInst, gun->overheated != 0);
        return;
    }
    if (ps->eFlags & EF_TURRET) {
        const TurretInfo *turret = UsedTurret(ps);
        if (turret)
            Scr_AddBool(kInst, turret->overheating != 0);
        else
            Scr_AddInt(kInst, 0);
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, ps->weapon);
    // Gathers the tests for a real weapon, a type that overheats and a held entry, so the reads of
    // held below happen only when it is not null.
    const bool overheats = BG_GetWeaponIndex(ps->weapon) && def->overheatWeapon && held;
    // The optional argument changes the answer from yes or no to the heat itself. For yes or no,
    // heat of 100 counts as overheated even when the flag is not set.
    if (wantHeat)
        Scr_AddFloat(kInst, overheats ? held->heat : 0.0f);
    else
        Scr_AddInt(kInst, overheats && (held->overheated || held->heat >= kFullHeat));
}

void PlayerCmd_SetWeaponOverheating(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const int overheating = Scr_GetInt(kInst, 0);
    const float heat = Scr_GetFloat(kInst, 1);
    if (BG_PlayerWeaponsDisabledInVehicle(ps)) {
        if (vehicle_turret_t *gun = G_GetVehicleSeatTurret(ps))
            gun->heat = heat;
        return;
    }
    if (ps->eFlags & EF_TURRET) {
        if (TurretInfo *turret = UsedTurret(ps))
            turret->overheating = overheating != 0;
        return;
    }
    // Heat is changed in two steps through BG_AddWeaponHeat. For a heat argument of 60,
    // overheating adds 100 and then -40, while cooling adds -100 and then 60.
    BG_AddWeaponHeat(ps, ps->weapon, overheating ? kFullHeat : -kFullHeat);
    BG_AddWeaponHeat(ps, ps->weapon, overheating ? heat - kFullHeat : heat);
}

void PlayerCmd_SetWeaponHeatPercent(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const Weapon weapon = WeaponArg(0);
    const float heat = Scr_GetFloat(kInst, 1);
    // An unknown weapon or one not held leaves this null and the call does nothing. Only the heat
    // is written, not the overheated flag, yet a value of 100 or more still reads as overheated
    // for a weapon type that overheats.
    if (PlayerHeldWeapon *held = BG_GetWeaponIndex(weapon) ? BG_GetHeldWeapon(ps, weapon) : nullptr)
        held->heat = heat;
}

void PlayerCmd_WeaponPlayEjectBrass(scr_entref_t entref)
{
    BG_AddPredictableEventToPlayerstate(EV_EJECT_BRASS, 0, Ps(entref));
}

void PlayerCmd_GetLockOnRadius(scr_entref_t entref)
{
    Scr_AddInt(kInst, BG_GetWeaponDef(Ps(entref)->weapon)->lockOnRadius);
}

void PlayerCmd_GetLockOnSpeed(scr_entref_t entref)
{
    Scr_AddInt(kInst, BG_GetWeaponDef(Ps(entref)->weapon)->lockOnSpeed);
}

void PlayerCmd_PlayerAds(scr_entref_t entref)
{
    Scr_AddFloat(kInst, Ps(entref)->fWeaponPosFrac);
}

void PlayerCmd_SetSpreadOverride(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const int spread = Scr_GetInt(kInst, 0);
    // Accepted values are 1 to 63. A value outside leaves the present override and its state as
    // they were.
    if (spread <= 0) {
        Scr_ParamError(kInst, 0, "setspreadoverride: spread must be > 0");
        return;
    }
    if (spread >= kMaxSpreadOverride) {
        Scr_ParamErrorf(kInst, 0, "setspreadoverride: spread must be < %d", kMaxSpreadOverride);
        return;
    }
    ps->spreadOverride = spread;
    ps->spreadOverrideState = kSpreadOverridden;
}

void PlayerCmd_ResetSpreadOverride(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    // The state is what ends the override; the old spread number stays in spreadOverride.
    ps->spreadOverrideState = kSpreadReset;
    ps->aimSpreadScale = kSpreadResetScale;
}
