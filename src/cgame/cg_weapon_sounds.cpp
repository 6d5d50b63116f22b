/*
 * Turns weapon events and per-frame weapon state into sound requests, script notifies, rumble and
 * compass records for a local client. Shots enter through CG_SndWeaponFire, which marks the
 * shooter and then plays the shot, burst layer and casing. Spin, breath, charge and sonar
 * functions are polled and find their edges by comparing previous with current values or by
 * reading small tables here, indexed by local client. Those tables hold the fire loops, the laser
 * switch and the breath timers, and CG_InitWeaponSounds must clear them at start. View-model notes
 * fan out from one handler to script, the weapon's sound map, the generic note handlers and the
 * laser switch.
 */
#include "cgame/cg_weapon_sounds.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_notetracks.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_bullet_whizby.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cscr_entities.h"
#include "cgame_mp/cg_compass_icons.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/dvar.h"
#include "sound/snd_queue.h"
#include "sound/snd_banks.h"
#include "universal/com_filters.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xanim.h"
#include "xanim/xanim_clientnotify.h"

namespace {

// CG_PlayNoteTrackSoundMap reads this many entries from the key array and the value array without
// a terminator, so both must hold at least 20.
constexpr int kSoundMapPairs = 20;
// For the minigun this is the edge whose upward crossing plays the start-spin sound. For the
// jetgun it is the upper limit below which a rise from rest may still play it.
constexpr float kStartSpin = 0.2f;
constexpr float kMinPitch = 0.1f;
constexpr float kMaxPitch = 2.0f;
// A previous spin below this tiny value counts as standing still, so the test does not depend on
// the spin being exactly zero.
constexpr float kJetgunRest = 0.0000153f;
// Used together with kJetgunFull: the start-spin sound survives a drop only if the previous spin
// was above kJetgunFull and the new one is still above this.
constexpr float kJetgunNearFull = 0.8f;
constexpr float kJetgunFull = 0.99998f;


// Breath state of one local client, with times in milliseconds. The defaults mean not holding and
// nothing pending, and both a reset and the start-up assign them as a whole.
struct HoldBreath {
    // Negative means not holding; zero or more is the time held so far. Zeroing this field would
    // therefore read as a hold in progress.
    int32_t holdTime = -1;
    // The heartbeat plays once holdTime exceeds this: 0 for a hold begun while delay is still
    // running, kHeartbeatThreshold otherwise.
    int32_t threshold = 0;
    // Counts down every update, holding or not. While it is positive, neither the breath-in nor
    // the breath-out notify is sent, which keeps quick taps from repeating them.
    int32_t delay = 0;
    // Approaches 1 while holding and drops straight to 0 on release; any nonzero value selects the
    // hold-breath duck.
    float lerp = 0.0f;
};
HoldBreath s_breath[MAX_LOCAL_CLIENTS];

constexpr uint64_t kWeapFlagHoldingBreath = 4;
constexpr uint64_t kWeapFlagChargeShot = 1ull << 26;
// The one game duck category nothing else sets each frame: the listener keeps 5 and 6.
constexpr int kDuckHoldBreath = 4;
constexpr int kHeartbeatThreshold = 1000;
constexpr float kWhizbySpread = 30.0f;
constexpr float kWhizbyRange = 1000.0f;
constexpr int kFakeFireCompassMs = 50;
// Inclusive: an entity of type 20 still takes the notify itself, while type 21 falls back to the
// level.
constexpr int kLastNotifiedEntityType = 20;
bool s_laserOff[MAX_LOCAL_CLIENTS];
// Entities whose loop-fire sound runs (the first firing frame played the start-fire sound).
uint8_t s_fireLoop[MAX_LOCAL_CLIENTS][CG_MAX_ENTITIES];

void StopNamed(const char *name, uint32_t entHandle)
{
    if (!name || !name[0])
        return;
    SND_StopSoundAliasOnEnt(entHandle, SND_GetAliasId(name));
}

// Alias 0 means no sound, so callers pass lookup results on unchecked. A position that is not
// finite is dropped here before it reaches the sound system.
void PlayAlias(uint32_t aliasId, uint32_t entHandle, const float *origin)
{
    if (!aliasId || !origin || !Vec3IsFinite(origin))
        return;
    SND_PlayAliasId(aliasId, 0, 1.0f, entHandle, origin, nullptr, false);
}

void PlayNamed(const char *name, uint32_t entHandle, const float *origin)
{
    if (name && name[0])
        PlayAlias(SND_GetAliasId(name), entHandle, origin);
}

// The pitch can only be set on a running playback, so this starts the sound itself instead of
// going through PlayAlias and keeps the returned handle. A negative handle gets no pitch. The
// origin must not be null.
void PlayPitched(const char *name, uint32_t entHandle, const float *origin, float pitch)
{
    if (!name || !name[0] || !Vec3IsFinite(origin))
        return;
    const uint32_t aliasId = SND_GetAliasId(name);
    const int32_t playback = SND_Playback(aliasId, 0, 1.0f, entHandle, origin, nullptr, false, false);
    if (playback >= 0)
        SND_SetPlaybackPitch(playback, pitch);
}

void PlayAtLocalPlayer(int localClientNum, uint32_t aliasId)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const int clientNum = cgameGlob->predictedPlayerState.clientNum;
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return;
    PlayAlias(aliasId, CG_MakeSoundEntHandle(localClientNum, clientNum), cgameGlob->predictedPlayerState.origin);
}

// A last-shot sound wins over everything, the kill camera included. If the weapon has none for
// this view, the last shot falls through to the kill-camera or ordinary fire sound.
uint32_t ShotAlias(const WeaponShotSound &shot, const WeaponDef *def, bool player, bool killcam)
{
    const char *lastShot = player ? def->lastShotSoundPlayer : def->lastShotSound;
    if (shot.lastShot && lastShot && lastShot[0])
        return SND_GetAliasId(lastShot);
    if (killcam)
        return player ? BG_GetWeaponKillcamFireSoundPlayer(shot.weapon) : BG_GetWeaponKillcamFireSound(shot.weapon);
    return player ? BG_GetWeaponFireSoundPlayer(shot.weapon) : BG_GetWeaponFireSound(shot.weapon);
}

void PlayShellCasing(const WeaponShotSound &shot, const WeaponDef *def, bool player, const CgameGlobals *cgameGlob,
                     const centity_t *cent)
{
    const char *casing = player ? def->shellCasingPlayer : def->shellCasing;
    if (!casing || !casing[0])
        return;
    // Used for casings from anything but a player and when the ground surface has no name, so the
    // alias always has a suffix.
    const char *surface = "default";
    if (cent && cent->nextState.eType == ET_PLAYER) {
        const char *ground = Com_SurfaceTypeToName(cgameGlob->predictedPlayerState.groundSurfaceType);
        if (ground && ground[0])
            surface = ground;
    }
    char alias[256];
    // The surface is part of the alias name: a casing "shell" on "default" asks for
    // "shell_default". A result over 255 characters is cut to fit the buffer.
    std::snprintf(alias, sizeof(alias), "%s_%s", casing, surface);
    PlayNamed(alias, static_cast<uint32_t>(shot.soundEnt), shot.origin);
}

// The player variants are used for the client's own entity in first person, for the turret or
// vehicle the predicted player is locked to, and for every entity during the kill camera.
bool UsesPlayerVariants(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    const int number = cent->nextState.number;
    if (cgameGlob->snap && !cgameGlob->renderingThirdPerson && number == cgameGlob->snap->ps.clientNum)
        return true;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if ((ps.eFlags & EF_TURRET_OR_VEHICLE) && ps.viewlocked_entNum == number)
        return true;
    return cgameGlob->inKillCam != 0;
}

// Where a minigun sounds from: the entity, or for a rider the vehicle at the seat's tag; false for a
// gunner seat without a minigun, or a position that is not finite.
bool MinigunSoundSource(int localClientNum, const centity_t *cent, int *entnum, vec3_t origin)
{
    *entnum = cent->nextState.number;
    Vec3Copy(cent->pose.origin, origin);
    if (!(cent->nextState.lerp.eFlags & EF_VEHICLE))
        return Vec3IsFinite(origin);
    const cg_client_info_t *ci = CG_GetClientInfoForPlayerEnt(localClientNum, *entnum);
    if (!ci || ci->attachedVehEntNum < 0 || ci->attachedVehEntNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return Vec3IsFinite(origin);
    // Only seats 1 to VEH_GUNNERS are tested for a minigun. An occupant of any other seat passes
    // straight on to the vehicle's position.
    if (ci->attachedVehSeat >= 1 && ci->attachedVehSeat <= VEH_GUNNERS) {
        const Weapon seatWeapon = CG_GetClientWeapon(cent->nextState.clientNum, localClientNum);
        if (!BG_IsKnownWeapon(seatWeapon) || BG_GetWeaponFireType(seatWeapon) != FIRETYPE_MINIGUN)
            return false;
    }
    *entnum = ci->attachedVehEntNum;
    Vec3Copy(CG_GetEntity(localClientNum, *entnum)->pose.origin, origin);
    // The vehicle's origin is already in place as the fallback; the seat tag is asked for only
    // when the vehicle has a model object.
    if (CG_GetEntityDObj(localClientNum, *entnum))
        CG_GetPlayerVehicleSeatTag(ci, localClientNum, origin, nullptr);
    return Vec3IsFinite(origin);
}

// Finds the start and end of firing by comparing EF_FIRING with the entity's entry in s_fireLoop.
// The first firing call plays both the start and the loop sound, later ones the loop alone, and
// the first call without the flag plays the end sound once. The entity number and client index
// must already be in range, as the caller checks.
void MinigunFireSounds(int localClientNum, const centity_t *cent, const WeaponDef *def, bool player,
                       uint32_t handle, const float *origin)
{
    const int number = cent->nextState.number;
    uint8_t &loop = s_fireLoop[localClientNum][number];
    if (cent->nextState.lerp.eFlags & EF_FIRING) {
        if (!loop) {
            PlayNamed(player ? def->startFireSoundPlayer : def->startFireSound, handle, origin);
            loop = 1;
        }
        PlayNamed(player ? def->loopFireSoundPlayer : def->loopFireSound, handle, origin);
    } else if (loop) {
        loop = 0;
        PlayNamed(player ? def->loopFireEndSoundPlayer : def->loopFireEndSound, handle, origin);
    }
}

// "laser_on" and "laser_off" are prefixes, matched without case.
void LaserNote(int localClientNum, const char *noteName)
{
    // The two prefixes cannot be confused: "laser_off" differs from "laser_on" at the eighth
    // character, which is within the compared length.
    if (!I_strnicmp(noteName, "laser_on", 8))
        s_laserOff[localClientNum] = false;
    else if (!I_strnicmp(noteName, "laser_off", 9))
        s_laserOff[localClientNum] = true;
}

void NotifyLevelNoteTrack(int localClientNum, const char *noteName)
{
    // Checked before anything is pushed, so no arguments are left waiting when the client script
    // system is not running.
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    Scr_AddString(SCRIPTINSTANCE_CLIENT, noteName);
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    // SL_GetString takes a reference on the name; the matching release below must follow the
    // notify, which still needs the string.
    const unsigned int name = SL_GetString("notetrack", 0);
    Scr_NotifyLevelClient(localClientNum, name);
    SL_RemoveRefToString(name);
}

void NotifyPlayer(int localClientNum, const CgameGlobals *cgameGlob, const char *name)
{
    const int clientNum = cgameGlob->predictedPlayerState.clientNum;
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return;
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const unsigned int notify = SL_GetString(name, 0);
    CScr_NotifyEntity(localClientNum, CG_GetEntity(localClientNum, clientNum), notify, 0);
    SL_RemoveRefToString(notify);
}

// Fractions of a millisecond are cut off: 1.5 gives 1500 and 0.0004 gives 0. Infinity and NaN also
// give 0, since converting them to an integer is undefined.
int32_t SecondsToMs(float seconds)
{
    return std::isfinite(seconds) ? static_cast<int32_t>(seconds * 1000.0f) : 0;
}

void StartHolding(int localClientNum, const CgameGlobals *cgameGlob, HoldBreath &breath, int frame)
{
    breath.holdTime = 0;
    // The player took a new breath before the last delay ran out. No breath-in notify is sent and
    // the threshold is 0, so the heartbeat starts in this same update if the frame time is
    // positive.
    if (breath.delay > 0) {
        breath.holdTime = frame;
        breath.threshold = 0;
        return;
    }
    NotifyPlayer(localClientNum, cgameGlob, "playerbreathinsound");
    breath.threshold = kHeartbeatThreshold;
    breath.holdTime = frame;
    // Arms the delay together with the notify, so a release or new hold within this time does not
    // send another breath sound.
    breath.delay = SecondsToMs(Dvar_GetFloat(player_breath_snd_delay));
}

// Runs on every update without the holding flag, not just on the release itself. The notifies
// depend on holdTime being non-negative, and setting it to -1 below makes later calls silent.
void Release(int localClientNum, const CgameGlobals *cgameGlob, HoldBreath &breath, int frame)
{
    if (breath.holdTime >= 0) {
        breath.holdTime += frame;
        // The gasp ignores the delay and does not arm it. With a limit of 4000 ms, a hold of 4100
        // gasps, while one of 3000 breathes out, or stays silent if the delay is still running.
        if (breath.holdTime > SecondsToMs(Dvar_GetFloat(player_breath_hold_time))) {
            NotifyPlayer(localClientNum, cgameGlob, "playerbreathgaspsound");
        } else if (breath.delay <= 0) {
            NotifyPlayer(localClientNum, cgameGlob, "playerbreathoutsound");
            breath.delay = SecondsToMs(Dvar_GetFloat(player_breath_snd_delay));
        }
    }
    breath.holdTime = -1;
    breath.threshold = 0;
    breath.lerp = 0.0f;
}

// The numbers are weapon states and the range is inclusive; 9 and 10 do not match. They must stay
// in step with the weapon state numbering.
bool IsRechamberOrReload(int weaponState)
{
    return weaponState == 7 || weaponState == 8 || (weaponState >= 11 && weaponState <= 18);
}

// "fake_fire" on the shooter, or on the level with the origin when the shooter is no entity of a
// type that takes notifies.
void NotifyFakeFire(int localClientNum, const centity_t *cent, const vec3_t origin)
{
    const bool onEntity = cent && cent->nextState.eType <= kLastNotifiedEntityType;
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const unsigned int name = SL_GetString("fake_fire", 0);
    // Only the level notify carries the origin.
    if (onEntity) {
        CScr_NotifyEntity(localClientNum, cent, name, 0);
    } else {
        Scr_AddVector(SCRIPTINSTANCE_CLIENT, origin);
        Scr_NotifyLevelClient(localClientNum, name);
    }
    SL_RemoveRefToString(name);
}

} // namespace

void CG_InitWeaponSounds()
{
    // Registering again finds the same dvar; the tables are cleared on every start.
    Dvar_RegisterBool("snd_autoSim", true, 0x80, "turn on client side simulation of automatic gun sounds");
    CG_ClearAutoSims();
    std::memset(s_fireLoop, 0, sizeof(s_fireLoop));
    std::memset(s_laserOff, 0, sizeof(s_laserOff));
    // Assigned from the defaults rather than cleared with memset, because a holdTime of 0 means
    // holding and the next update would send a breath-out notify.
    for (HoldBreath &breath : s_breath)
        breath = HoldBreath{};
}

void CG_SndWeaponFire(const WeaponShotSound &shot)
{
    const PixNamedEventScope event("CG_SndWeaponFire");
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(shot.localClientNum);
    if (!cgameGlob || !BG_IsKnownWeapon(shot.weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(shot.weapon);
    const bool player = shot.firstPerson || shot.isPlayer;
    const bool killcam = cgameGlob->inKillCam != 0;
    const uint32_t alias = ShotAlias(shot, def, player, killcam);
    // A layer of 0 makes the second PlayAlias below do nothing.
    const uint32_t layer = shot.burstFirstShot ? BG_GetWeaponStartFireSound(shot.weapon, player) : 0;
    const int entnum = CG_SoundEntIndex(static_cast<uint32_t>(shot.soundEnt));
    centity_t *cent = nullptr;
    // In first person the predicted entity stands in for the snapshot one. The cast only lets both
    // share a pointer: CG_MarkEntityFiring, which takes it as non-const, is skipped for
    // first-person shots.
    if (entnum >= 0 && entnum < CG_MAX_ENTITIES)
        cent = shot.firstPerson ? const_cast<centity_t *>(&cgameGlob->predictedPlayerEntity)
                                : CG_GetEntity(shot.localClientNum, entnum);
    // The view model marks the shooter's own first-person shot.
    if (shot.fakeFire)
        CG_FakeFireWhizby(shot, def);
    else if (!shot.firstPerson && cent)
        CG_MarkEntityFiring(cent, !def->boltAction, shot.leftHand, shot.lastShot);
    // A weapon with only loop sounds has no shot alias but still needs its burst layer and casing.
    // Firing markers and fake-fire handling were done above, so a wholly silent weapon gets those
    // too.
    const bool loops = (def->loopFireSound && def->loopFireSound[0]) ||
                       (def->loopFireSoundPlayer && def->loopFireSoundPlayer[0]);
    if (!alias && !loops)
        return;
    PlayAlias(alias, static_cast<uint32_t>(shot.soundEnt), shot.origin);
    PlayAlias(layer, static_cast<uint32_t>(shot.soundEnt), shot.origin);
    PlayShellCasing(shot, def, shot.firstPerson, cgameGlob, cent);
}

void CG_FakeFireWhizby(const WeaponShotSound &shot, const WeaponDef *weaponDef)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(shot.localClientNum);
    if (!cgameGlob || !Vec3IsFinite(shot.origin))
        return;
    vec3_t origin;
    // Each axis is shifted separately by up to 30 units, so repeated fake shots from one spot do
    // not pass along the same line.
    for (int i = 0; i < 3; ++i)
        origin[i] = shot.origin[i] + CG_RandomFloatRange(-kWhizbySpread, kWhizbySpread);
    const float *view = cgameGlob->refdef.vieworg;
    vec3_t dir;
    Vec3Sub(view, origin, dir);
    const int entnum = CG_SoundEntIndex(static_cast<uint32_t>(shot.soundEnt));
    const centity_t *cent = entnum >= 0 && entnum < CG_MAX_SNAPSHOT_ENTITIES ? CG_GetEntity(shot.localClientNum, entnum)
                                                                               : nullptr;
    const bool valid = cent && (cent->flags & CENT_FLAG_NEXT_VALID);
    // An owner of -1 fails the range test below, so an entity missing from the next snapshot
    // produces the level notify but no near miss.
    const int owner = valid ? cent->nextState.clientNum : -1;
    if (valid)
        CG_CompassAddFakeFire(shot.localClientNum, owner, entnum, origin, dir, kFakeFireCompassMs);
    NotifyFakeFire(shot.localClientNum, valid ? cent : nullptr, origin);
    const float dx = origin[0] - view[0];
    const float dy = origin[1] - view[1];
    const int self = cgameGlob->clientNum;
    // Distance is horizontal only and compared squared: offsets of 600 and 800 give exactly
    // 1,000,000 and still pass, whatever the height. The compass record and notify above are not
    // limited by it. The client checks also guard the clientinfo lookups that follow.
    if (dx * dx + dy * dy > kWhizbyRange * kWhizbyRange || owner < 0 || owner >= CG_MAX_CLIENTS || self < 0 ||
        self >= CG_MAX_CLIENTS)
        return;
    const int team = cgameGlob->clientinfo[owner].team;
    // On team 0 sharing a team does not make players friends, so everyone but the client itself
    // counts as an enemy there.
    const bool enemy = team != cgameGlob->clientinfo[self].team || (team == 0 && owner != self);
    const float chance = CG_DvarFloat("cg_fakefireWizbyChance", 0.2f);
    // The masked random value runs from 0 to 32767. A chance of 0.2 gives a limit of about 6553.6,
    // so roughly one shot in five passes; 0 lets none through and 1 lets all through.
    if (!enemy || !(static_cast<float>(CG_Rand() & 0x7FFF) < chance * 32768.0f))
        return;
    vec3_t unit;
    Vec3Copy(dir, unit);
    // A shot exactly at the view has no direction, so it makes no near-miss sound.
    if (Vec3Normalize(unit) > 0.0f)
        CG_BulletWhizby(shot.localClientNum, weaponDef, unit, origin, view);
}

float CG_SpinPitchBetween(float start, float end, float spin)
{
    const float pitch = start + spin * (end - start);
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // ends up at the minimum pitch.
    if (!(pitch >= kMinPitch))
        return kMinPitch;
    return pitch > kMaxPitch ? kMaxPitch : pitch;
}

// With the fallback values 0.69 and 1.0, a spin of 0.5 gives 0.69 + 0.5 * 0.31 = 0.845.
float CG_MinigunSpinPitch(float spin)
{
    return CG_SpinPitchBetween(CG_DvarFloat("snd_minigun_pitch_start", 0.69f),
                               CG_DvarFloat("snd_minigun_pitch_end", 1.0f), spin);
}

void CG_UpdateMinigunTurretSounds(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                                  const WeaponDef *weapDef, float previousSpin, float spin)
{
    const PixNamedEventScope event("CG_UpdateMinigunTurretSounds");
    if (!cgameGlob || !cent || !weapDef || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    const int number = cent->nextState.number;
    if (number < 0 || number >= CG_MAX_ENTITIES)
        return;
    const bool player = UsesPlayerVariants(cgameGlob, cent);
    int source = number;
    vec3_t origin;
    if (!MinigunSoundSource(localClientNum, cent, &source, origin))
        return;
    // The sound is tied to the source, which is the vehicle for a rider, while the fire-loop entry
    // stays keyed to the rider's own entity number.
    const uint32_t handle = CG_MakeSoundEntHandle(localClientNum, source);
    if (CG_DvarFloat("snd_minigun_loop_start", 0.12f) < spin) {
        const float pitch = weapDef->applySpinPitch ? CG_MinigunSpinPitch(spin) : 1.0f;
        PlayPitched(player ? weapDef->spinLoopSoundPlayer : weapDef->spinLoopSound, handle, origin, pitch);
    }
    // Comparing both spins makes this fire once per crossing: 0.15 to 0.25 plays it, and 0.25 to
    // 0.35 on the next call does not. The caller must therefore pass the last call's spin as
    // previousSpin.
    if (previousSpin < kStartSpin && spin >= kStartSpin)
        PlayNamed(player ? weapDef->startSpinSoundPlayer : weapDef->startSpinSound, handle, origin);
    // Full spin is tested as exactly 1.0, so a barrel that slows down before reaching it plays no
    // stop sound.
    if (previousSpin == 1.0f && spin < 1.0f)
        PlayNamed(player ? weapDef->stopSpinSoundPlayer : weapDef->stopSpinSound, handle, origin);
    MinigunFireSounds(localClientNum, cent, weapDef, player, handle, origin);
}

void CG_UpdateJetgunSounds(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                           const WeaponDef *weapDef, float previousSpin, float spin)
{
    const PixNamedEventScope event("CG_UpdateJetgunSounds");
    if (!cgameGlob || !cent || !weapDef || cgameGlob->inKillCam || localClientNum < 0 ||
        localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    const int number = cent->nextState.number;
    if (number < 0 || number >= CG_MAX_ENTITIES)
        return;
    const bool player = UsesPlayerVariants(cgameGlob, cent);
    const uint32_t handle = CG_MakeSoundEntHandle(localClientNum, number);
    const float *origin = cent->pose.origin;
    const float loopStart = CG_DvarFloat("snd_jetgun_loop_start", 0.06f);
    if (loopStart < spin) {
        const float pitch = weapDef->applySpinPitch
                                ? CG_SpinPitchBetween(CG_DvarFloat("snd_jetgun_pitch_start", 1.0f),
                                                      CG_DvarFloat("snd_jetgun_pitch_end", 1.13f), spin)
                                : 1.0f;
        PlayPitched(player ? weapDef->spinLoopSoundPlayer : weapDef->spinLoopSound, handle, origin, pitch);
    } else if (previousSpin > loopStart) {
        // Reached only on the call where the spin drops out of the loop range: with a start of
        // 0.06, going from 0.07 to 0.05 plays it, and 0.05 to 0.04 does not.
        PlayNamed(player ? weapDef->stopSpinSoundPlayer : weapDef->stopSpinSound, handle, origin);
    }
    const char *startSpin = player ? weapDef->startSpinSoundPlayer : weapDef->startSpinSound;
    // From rest, 0 to 0.05 plays the start sound, but a jump from 0 to 0.25 does not. A falling
    // spin stops it, except on the first small drop from full: 1.0 to 0.95 leaves it running, then
    // 0.95 to 0.9 stops it.
    if (previousSpin < kJetgunRest && spin > previousSpin && spin < kStartSpin)
        PlayNamed(startSpin, handle, origin);
    else if (spin < previousSpin && !(spin > kJetgunNearFull && previousSpin > kJetgunFull))
        StopNamed(startSpin, handle);
}

void CG_PlayNoteTrackSoundMap(const char *noteName, int localClientNum, const WeaponDef *weapDef)
{
    if (!noteName || !weapDef || !weapDef->notetrackSoundMapKeys || !weapDef->notetrackSoundMapValues)
        return;
    // The keys are string ids, so the note is looked up once and compared by number. An id of 0
    // means the note is not a known string; leaving here also keeps it from matching empty
    // entries.
    const unsigned int note = SL_FindString(noteName);
    if (!note)
        return;
    // The scan does not stop at a match, so one note can play several aliases.
    for (int i = 0; i < kSoundMapPairs; ++i) {
        if (weapDef->notetrackSoundMapKeys[i] != note)
            continue;
        const char *alias = SL_ConvertToString(weapDef->notetrackSoundMapValues[i]);
        if (!alias || !alias[0])
            continue;
        PlayAtLocalPlayer(localClientNum, SND_GetAliasId(alias));
        // The rumble is found by the alias's own name, so a sound gets a rumble simply by sharing
        // its name with one.
        if (CG_GetRumbleIndex(localClientNum, alias) >= 0)
            CG_PlayRumbleOnLocalPlayer(localClientNum, alias);
    }
}

void CG_HandleViewModelNoteTrack(int localClientNum, const player_state_t *ps, bool firstPerson, const char *noteName)
{
    // An "end" note is dropped whole, matched without case, so it reaches neither script nor the
    // sound map.
    if (!ps || !noteName || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !I_stricmp(noteName, "end"))
        return;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    NotifyLevelNoteTrack(localClientNum, noteName);
    if (BG_IsKnownWeapon(weapon))
        CG_PlayNoteTrackSoundMap(noteName, localClientNum, BG_GetWeaponDef(weapon));
    const int clientNum = ps->clientNum;
    if (clientNum >= 0 && clientNum < CG_MAX_CLIENTS) {
        CG_NoteTrackSound(localClientNum, clientNum, ps->origin, noteName, true);
        CG_NoteTrackRumble(localClientNum, clientNum, noteName);
    }
    if (firstPerson)
        LaserNote(localClientNum, noteName);
}

void CG_ProcessViewModelNoteTracks(int localClientNum, const player_state_t *ps, bool firstPerson)
{
    XAnimClientNotifyList *list = XAnimGetClientNotifyList();
    if (!list || !ps)
        return;
    // Bounded by the array size as well as by count, so a count larger than the array cannot read
    // past it.
    for (int i = 0; i < list->count && i < XANIM_CLIENT_NOTIFY_COUNT; ++i) {
        const char *name = list->notifies[i].GetNoteName();
        if (name)
            CG_HandleViewModelNoteTrack(localClientNum, ps, firstPerson, name);
    }
}

bool CG_IsLaserOff(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && s_laserOff[localClientNum];
}

void CG_SetLaserOff(int localClientNum, bool off)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_laserOff[localClientNum] = off;
}

void CG_UpdateHoldBreath(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    HoldBreath &breath = s_breath[localClientNum];
    const int frame = cgameGlob->frametime;
    // Counted down before the hold is examined, so a delay that runs out this frame no longer
    // suppresses a breath notify.
    if (breath.delay > 0)
        breath.delay -= frame;
    if (cgameGlob->predictedPlayerState.weapFlags & kWeapFlagHoldingBreath) {
        breath.lerp = ProportionalApproach(1.0f, breath.lerp, Dvar_GetFloat(player_breath_snd_lerp),
                                           static_cast<float>(frame) * 0.001f);
        // Only the first update of a hold gets here, as StartHolding makes holdTime non-negative.
        if (breath.holdTime < 0)
            StartHolding(localClientNum, cgameGlob, breath, frame);
        if (breath.holdTime > breath.threshold)
            PlayAtLocalPlayer(localClientNum, SND_GetAliasId("wpn_sniper_heartbeat"));
        breath.holdTime += frame;
    } else {
        Release(localClientNum, cgameGlob, breath, frame);
    }
    // Set on every update, so the release frame, where lerp has just become 0, already returns the
    // duck to "default".
    SND_SetDuck(kDuckHoldBreath, breath.lerp != 0.0f ? "vrn_hold_breath" : "default", 1.0f);
}

void CG_ResetHoldBreath(int localClientNum)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_breath[localClientNum] = HoldBreath{};
}

void CG_PlayChargeShotLoop(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || CG_IsEmpActive(localClientNum))
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The charge timer must be running as well as the flag set, and the loop pauses while the
    // weapon is in one of the states listed in IsRechamberOrReload.
    if ((ps.weapFlags & kWeapFlagChargeShot) && ps.chargeShotTimer && !IsRechamberOrReload(ps.weaponstate))
        PlayAtLocalPlayer(localClientNum, SND_GetAliasId("wpn_metalstormsnp_charge_loop"));
}

void CG_PlaySonarPulse(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const float seconds = CG_DvarFloat("cg_sonarAttachmentPulseInterval", 2.0f);
    const int interval = SecondsToMs(seconds);
    // Guards the divisions below; an interval of zero, below one millisecond, negative or not
    // finite turns the pulse off.
    if (interval <= 0)
        return;
    const int previous = cgameGlob->time - cgameGlob->frametime;
    // Pulses when the frame crosses a multiple of the interval, so no timer is stored: at 2000 ms,
    // moving from 3994 to 4010 changes the quotient from 1 to 2. A frame spanning several
    // multiples still pulses once.
    if (cgameGlob->time / interval != previous / interval)
        PlayAtLocalPlayer(localClientNum, SND_GetAliasId("wpn_metalstormsnp_mms"));
}

