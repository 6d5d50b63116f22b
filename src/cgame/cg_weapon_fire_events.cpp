/*
 * Carries out a weapon's fire event on the client, from choosing the weapon to recoil, tracing
 * bullets, sound, compass blip, shake and rumble. CG_FireWeapon is the centre: it settles the
 * weapon first, then whether the shot is the viewer's own, and both answers steer the steps after
 * it. Charge levels per entity and recoil state per local client persist between shots in static
 * tables, which CG_ClearEntityChargeShotLevels resets together. Fake fire takes a shorter path
 * that starts just a sound simulation, and CG_PullbackWeaponEffects plays the preparation effects
 * on the local view model.
 */
#include "cgame/cg_weapon_fire_events.h"

#include "cgame/cg_bullet_sim.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_random.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame/cg_weapon_vehicle.h"
#include "cgame/cg_weapons.h"
#include "cgame_mp/cg_compass_icons.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr int kPerkRateOfFire = 52;
constexpr int kWeaponClassTurret = 7;
// Covers two bits, one of them the spectating bit below, so a test against this mask passes when
// either is set.
constexpr int kOtherFlagsViewer = 0x6;
constexpr int kOtherFlagsSpectating = 0x2;
constexpr int kLinkFlagsKeepWeapon = 0x4;
constexpr int kCompassBlipMs = 200;
constexpr int kViewModelEntityBase = 1792;

// The charge level of an entity's latest charged shot, 0 when there is none. Levels are stored as
// bytes, so CG_FireWeapon caps them at 255.
uint8_t s_chargeLevel[MAX_LOCAL_CLIENTS][CG_MAX_ENTITIES];

// The client's own kick of its weapon's recoil: the gun kick the view model leans on and the
// recoil reduction the weapon's ADS settings keep between shots.
struct FireKickState {
    float gunKick[2];
    int32_t lastKickTime;
    float recoilReduction;
};
FireKickState s_kick[MAX_LOCAL_CLIENTS];

bool IsBurst(int fireType)
{
    // Charge-shot weapons count as bursts here, so an event parameter of 1 marks a first shot for
    // them too.
    return BG_IsBurstFireType(fireType) || fireType == FIRETYPE_CHARGESHOT;
}

bool IsLastShot(int event)
{
    return event == EV_FIRE_WEAPON_LASTSHOT || event == EV_FIRE_WEAPON_LASTSHOT_LEFT;
}

// A fire event's weapon: none does nothing; an index the weapon table does not hold is a drop
// error in the caller's name.
bool UsableEventWeapon(Weapon weapon, const char *caller)
{
    const int index = static_cast<int>(BG_GetWeaponIndex(weapon));
    if (!index)
        return false;
    if (index >= BG_GetNumWeapons() || !BG_GetWeaponVariantDef(weapon)) {
        Com_Error(ERR_DROP, "\x15%s: weapon >= BG_GetNumWeapons()", caller);
        return false;
    }
    return BG_IsKnownWeapon(weapon);
}

// The shot's recoil on the view: the weapon's kick, added to the kick velocity the view eases out.
void ApplyFireRecoil(int localClientNum, CgameGlobals *cgameGlob, const player_state_t *ps, bool flashPending)
{
    if (!BG_IsKnownWeapon(ps->weapon))
        return;
    FireKickState &kick = s_kick[localClientNum];
    // The seed starts from the command time, so the same command gives the same random kick. It is
    // a local copy because the generator changes it.
    int32_t seed = ps->commandTime;
    BG_SeedRandom(&seed);
    vec3_t viewKick = {};
    BG_CalcWeaponRecoil(ps, kick.gunKick, viewKick, &kick.lastKickTime, !flashPending, &kick.recoilReduction, &seed);
    // The kick is added to the velocity already there, so quick shots build on each other.
    for (int i = 0; i < 3; ++i)
        cgameGlob->kickAVel[i] += viewKick[i];
}

} // namespace

int CG_GetEntityChargeShotLevel(int localClientNum, int entnum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return 0;
    return s_chargeLevel[localClientNum][entnum];
}

int CG_TakeEntityChargeShotLevel(int localClientNum, int entnum)
{
    // A level other than 0 also proves that both indices passed the range check, which is why the
    // write below needs no check of its own.
    const int level = CG_GetEntityChargeShotLevel(localClientNum, entnum);
    if (level)
        s_chargeLevel[localClientNum][entnum] = 0;
    return level;
}

void CG_ClearEntityChargeShotLevels()
{
    std::memset(s_chargeLevel, 0, sizeof(s_chargeLevel));
    // The recoil state goes too, so no gun kick or kick time carries over into what follows.
    std::memset(s_kick, 0, sizeof(s_kick));
}

// Walks from the weapon to its alternate once for each level above the first: level 1 keeps the
// weapon and level 3 takes two steps. A weapon without an alternate is returned as it is. The
// result can be an unknown weapon when a step finds nothing, so the caller has to check it.
Weapon CG_GetChargeShotWeapon(const CgameGlobals *cgameGlob, int level, Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (!variant || !variant->altWeapon || !variant->altWeapon[0])
        return weapon;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    // The level comes with the event; a chain of alternates is never longer than the shot count.
    const int steps = level - 1 < MAX_WEAPON_SHOT_COUNT ? level - 1 : MAX_WEAPON_SHOT_COUNT;
    for (int step = 0; step < steps && BG_IsKnownWeapon(weapon); ++step) {
        if (BG_GetWeaponInventoryType(weapon) != WEAPINVENTORY_ALTMODE) {
            weapon = BG_GetAltWeapon(weapon);
            continue;
        }
        // The switch target is worked out from the player's own state, which fits when the view is
        // the player's own. In demos, while spectating and in an entity killcam, the last recorded
        // alt-mode switch is used instead.
        const bool ownView = !Demo_IsPlaying() && !(ps->otherFlags & kOtherFlagsSpectating) &&
                             !(cgameGlob->inKillCam && cgameGlob->killCamEntityType);
        Weapon primary{};
        if (ownView) {
            primary = CG_GetAltModeSwitchTarget(cgameGlob, ps, weapon);
            // The recorded weapon is accepted as a substitute only if its alternate is the weapon
            // being left; otherwise it belongs to some other pair.
            if (!BG_GetWeaponIndex(primary) &&
                BG_GetAltWeapon(ps->lastWeaponAltModeSwitch).weaponData == weapon.weaponData)
                primary = ps->lastWeaponAltModeSwitch;
        } else {
            primary = ps->lastWeaponAltModeSwitch;
        }
        weapon = primary;
    }
    return weapon;
}

void CG_CheckOutOfAmmoAfterFire(player_state_t *ps, int localClientNum)
{
    const Weapon weapon = ps->weapon;
    if ((ps->linkFlags & kLinkFlagsKeepWeapon) || !BG_IsKnownWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Applies to clip-only weapons with no rounds left anywhere. A weapon with a detonator stays,
    // since it is still needed after its last charge is thrown, and two offhand slots are exempt
    // as well.
    if (!def->clipOnly || BG_GetAmmoInClip(ps, weapon) > 0 || BG_GetTotalAmmo(ps, weapon) > 0 || def->hasDetonator ||
        def->offhandSlot == 3 || def->offhandSlot == 4)
        return;
    // The spent weapon is taken before the switch, so the switch starts from an inventory without
    // it.
    BG_TakePlayerWeapon(ps, weapon);
    CG_SwitchFromEmptyWeapon(localClientNum);
}

void CG_FireWeapon(int localClientNum, centity_t *cent, int event, int eventParm, const char *tagName,
                   Weapon overrideWeapon, player_state_t *ps, bool leftHand)
{
    const PixNamedEventScope profile("CG_FireWeapon");
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || !cent || !ps)
        return;
    // An override with a weapon index wins over the weapon in the entity's state.
    Weapon weapon = BG_GetWeaponIndex(overrideWeapon) ? overrideWeapon : cent->nextState.weapon;
    if (!UsableEventWeapon(weapon, "CG_FireWeapon"))
        return;
    if (!tagName)
        tagName = "tag_flash";
    const int number = cent->nextState.number;
    // For a plain fire event of a charge-shot weapon the parameter is the charge level. The weapon
    // is exchanged before its definition is read, so everything below, from bullets to sound, uses
    // the charged version.
    if (BG_GetWeaponFireType(weapon) == FIRETYPE_CHARGESHOT && event == EV_FIRE_WEAPON && eventParm > 0) {
        weapon = CG_GetChargeShotWeapon(cgameGlob, eventParm, weapon);
        if (!BG_IsKnownWeapon(weapon))
            return;
        if (number >= 0 && number < CG_MAX_ENTITIES)
            s_chargeLevel[localClientNum][number] = static_cast<uint8_t>(eventParm > 255 ? 255 : eventParm);
    }
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const player_state_t &viewer = cgameGlob->nextSnap->ps;
    // Two separate questions: isPlayer asks whether the shooter is the player viewed in the next
    // snapshot, firstPerson whether the shooter is one of the local clients. In a killcam the
    // second holds only for the entity being followed.
    bool isPlayer = (viewer.otherFlags & kOtherFlagsViewer) && viewer.clientNum == number;
    const int eType = cent->nextState.eType;
    bool firstPerson = eType == ET_PLAYER && CG_LocalClientNumFromClientNum(number) >= 0;
    if (firstPerson && CG_IsKillCamActive(localClientNum) && cgameGlob->killCamFollowedEntityNum != number)
        firstPerson = false;
    const bool vehicleView = CG_IsOwnVehicleWeaponEvent(cent, ps, event);
    const bool turretView =
        eType == ET_TURRET && (ps->eFlags & EF_TURRET) && ps->viewlocked_entNum == number;
    // A shot from the player's own vehicle seat or turret counts as both, although the firing
    // entity is the vehicle or turret.
    if (vehicleView || turretView) {
        isPlayer = true;
        firstPerson = true;
    }
    // Comes after the seat test because a free demo camera overrides all of it: nobody's weapon is
    // then seen from the inside.
    if (Demo_IsPlaying() && Demo_IsFreeCamera()) {
        isPlayer = false;
        firstPerson = false;
    }
    // A missing dvar counts as enabled.
    const dvar_t *clientSideBullets = CG_FindDvar("sv_clientSideBullets");
    if ((!clientSideBullets || Dvar_GetBool(clientSideBullets)) && def->weaponType == WEAPTYPE_BULLET)
        CG_SimulateBulletFire(ps, localClientNum, cent, tagName, weapon, event, isPlayer || firstPerson);
    const bool onTurret = (ps->eFlags & EF_TURRET) != 0;
    if (isPlayer && cent->pose.eType != ET_HELICOPTER && !onTurret) {
        const viewModelInfo_t *info = CG_GetViewModelInfo(localClientNum);
        // The pose is refreshed before the muzzle tag is looked up further down, so sound origin
        // and direction match where the view model stands now.
        if (info && info->viewModelDObj)
            CG_UpdateViewModelPose(localClientNum, info->viewModelDObj);
        // Reads the right-hand flag before CG_MarkEntityFiring below can set it, so it tells of an
        // earlier flash still waiting to be drawn. Moving this after the marking would make the
        // present shot look like a pending one.
        ApplyFireRecoil(localClientNum, cgameGlob, ps, (cent->flags & CENT_FLAG_FIRED_RIGHT) != 0);
    }
    CG_VehicleWeaponFired(localClientNum, cent, ps, event, tagName);
    const bool lastShot = IsLastShot(event);
    if (firstPerson && def->weaponClass != kWeaponClassTurret && !cgameGlob->inKillCam &&
        !(ps->otherFlags & kOtherFlagsSpectating))
        CG_MarkEntityFiring(cent, !def->boltAction && def->fireType != FIRETYPE_JETGUN, leftHand, lastShot);
    // Repeated outside the marking, so entities that were not marked also carry a correct
    // last-shot bit.
    if (lastShot)
        cent->flags |= CENT_FLAG_LAST_SHOT;
    else
        cent->flags &= ~CENT_FLAG_LAST_SHOT;
    // These types do not rely on the firing markers; their flash and brass start at once, on the
    // entity's own model.
    if (eType == ET_VEHICLE || eType == ET_TURRET || eType == ET_HELICOPTER) {
        CG_PlayMuzzleFlash(localClientNum, number, weapon, false, tagName);
        CG_EjectWeaponBrass(localClientNum, cent, weapon, CG_GetBrassTagForEvent(event), false, lastShot);
    }
    vec3_t origin;
    vec3_t direction;
    // In the player's vehicle the tag is on the vehicle, so the view model is used only for shots
    // outside it.
    CG_GetWeaponTagOrientation(localClientNum, cent, tagName, isPlayer && !vehicleView, origin, direction);
    const bool burstFirstShot = IsBurst(def->fireType) && eventParm == 1;
    CG_MarkRocketFired(cent, localClientNum);
    const bool rateOfFire =
        BG_HasPerk(ps->perks, kPerkRateOfFire) || BG_WeaponHasPerk(BG_GetViewmodelWeapon(ps), kPerkRateOfFire);
    CG_WeaponFireSingle(localClientNum, CG_MakeSoundEntHandle(localClientNum, number), weapon, isPlayer,
                        firstPerson, leftHand, lastShot, origin, direction, tagName ? SL_FindString(tagName) : 0,
                        rateOfFire, event == EV_FIRE_WEAPON_SCRIPTED, burstFirstShot);
    // Grenades and mines leave no blip, and the compass is told whether the weapon is silenced.
    if (eType == ET_PLAYER && def->weaponType != WEAPTYPE_GRENADE && def->weaponType != WEAPTYPE_MINE)
        CG_CompassPlayerFired(localClientNum, cent, cent->pose.origin, kCompassBlipMs, BG_WeaponIsSilenced(weapon));
    // Duration and radius must both be set for the camera to shake.
    if (def->cameraShakeDuration && def->cameraShakeRadius)
        CG_ShakeCamera(localClientNum, def->cameraShakeScale, def->cameraShakeDuration, cent->pose.origin,
                       static_cast<float>(def->cameraShakeRadius));
    CG_PlayFireRumble(cent, localClientNum, weapon, isPlayer || firstPerson, false);
    // Stays last because it can take the weapon from the player state, which the recoil step above
    // still reads.
    if (isPlayer)
        CG_CheckOutOfAmmoAfterFire(ps, localClientNum);
}

void CG_StartFakeFireSim(int localClientNum, uint32_t soundEnt, Weapon weapon, const float *origin,
                         const float *direction, int shotCount)
{
    WeaponShotSound shot = CG_MakeShotSound(localClientNum, soundEnt, weapon, origin, direction);
    // The shot limit and the fake-fire mark must be set before the ping, which hands the
    // description to the sound simulation.
    shot.shotLimit = shotCount;
    shot.fakeFire = 1;
    CG_SndPingAutoSim(shot);
}

void CG_FakeFireWeapon(int localClientNum, centity_t *cent, int eventParm, const float *origin, int shotCount)
{
    if (!cent || !origin)
        return;
    Weapon weapon = BG_MakeWeapon(0);
    // The parameter is the raw weapon data, not a table index. When it holds no weapon, the
    // entity's current one is used.
    weapon.weaponData = static_cast<uint32_t>(eventParm);
    if (!BG_GetWeaponIndex(weapon))
        weapon = cent->nextState.weapon;
    if (!UsableEventWeapon(weapon, "CG_FakeFireWeapon"))
        return;
    // Fake fire has no aim, so the shot gets a random heading from 0 to 359 degrees with level
    // pitch.
    const vec3_t angles = {0.0f, static_cast<float>(I_rand() % 360), 0.0f};
    vec3_t forward;
    vec3_t right;
    vec3_t up;
    AnglesToVectors(angles, forward, right, up);
    CG_StartFakeFireSim(localClientNum, CG_MakeSoundEntHandle(localClientNum, cent->nextState.number), weapon, origin,
                        forward, shotCount);
}

void CG_PullbackWeaponEffects(int localClientNum, const centity_t *cent, Weapon weapon, bool local)
{
    if (!cent || cent->nextState.eType != ET_PLAYER || !local)
        return;
    if (!BG_IsKnownWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // View models are numbered after the entities' base by local client: client 0 has 1792, client
    // 1 has 1793.
    const int viewModel = kViewModelEntityBase + localClientNum;
    if (def->tagFlash_preparationEffect)
        CG_PlayBoltedEffect(localClientNum, def->tagFlash_preparationEffect, viewModel, "tag_flash");
    if (def->tagFx_preparationEffect)
        CG_PlayBoltedEffect(localClientNum, def->tagFx_preparationEffect, viewModel, "tag_fx");
}
