/*
 * Turns fire events into weapon sounds, either at once or through two fixed pools, one of
 * simulations and one of pending shots. CG_WeaponFireSingle picks the route; a ping claims or
 * refreshes a simulation, and CG_UpdateAutoSims later moves its due shots into the pending pool,
 * thins them out and plays those of an earlier frame. The frame counter ties these steps together,
 * as it stamps queued shots and decides when they are old enough. The pools are shared by all
 * local clients while time and view come from client 0, so the update belongs once in a frame, not
 * once per client.
 */
#include "cgame/cg_autosims.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapon_sounds.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

AutoFireSim cg_autoSims[CG_AUTO_SIMS];
CgPendingShot cg_pendingShots[CG_PENDING_SHOTS];

namespace {

// Above zero, because a stamp of 0 marks a free pending slot and stamps are copied from this
// counter.
constexpr int kFrameCounterStart = 5;
constexpr int kFireTypeChargeShot = 8;
constexpr int kChargeShotBurst = 8;
constexpr int kWeaponClassTurret = 7;
// In radians, to compare directly with what acos returns.
constexpr float kMaskAngle = 0.5235988f;
constexpr uint32_t kListenerBit = 1u << 20;

int s_frameCounter = kFrameCounterStart;
int s_lastUpdateTime;

// The tag is part of the match, so one shooter firing the same weapon from two tags gets two
// simulations.
bool SameShooter(const WeaponShotSound &a, const WeaponShotSound &b)
{
    return a.soundEnt == b.soundEnt && a.weapon.weaponData == b.weapon.weaponData && a.flashTag == b.flashTag;
}

// Shots in a burst of the fire type; 0 for fire types without bursts.
int BurstLength(int fireType)
{
    // For these types the number is itself the burst length: fire type 3 gives 3 shots.
    if (fireType >= 2 && fireType <= 5)
        return fireType;
    return fireType == kFireTypeChargeShot ? kChargeShotBurst : 0;
}

int FireInterval(const WeaponShotSound &shot)
{
    int interval = BG_GetFireTime(shot.weapon);
    if (shot.rateOfFirePerk) {
        // With the default multiplier 100 ms becomes 75, and 50 ms becomes 37.5, rounded to 38. A
        // multiplier that gives no finite product leaves the interval unscaled, as such a value
        // cannot be converted to an integer.
        const float scaled = static_cast<float>(interval) * CG_DvarFloat("perk_weapRateMultiplier", 0.75f);
        interval = std::isfinite(scaled) ? static_cast<int>(std::lround(scaled)) : interval;
    }
    return interval;
}

// The shooter stopped firing: a player or an actor without its firing flag, unless this was the
// clip's last round.
bool ShooterStopped(const AutoFireSim &sim)
{
    if (sim.shot.lastShot)
        return false;
    const int entnum = CG_SoundEntIndex(static_cast<uint32_t>(sim.shot.soundEnt));
    // A handle without a valid entity counts as still firing; the silence limit then ends the
    // simulation.
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return false;
    const centity_t *cent = CG_GetEntity(sim.shot.localClientNum, entnum);
    const int eType = cent->nextState.eType;
    return (eType == ET_PLAYER || eType == ET_ACTOR) && !(cent->nextState.lerp.eFlags & EF_FIRING);
}

// Takes the first free slot; with all of them taken the shot is dropped.
void QueueShot(const WeaponShotSound &shot)
{
    for (CgPendingShot &pending : cg_pendingShots) {
        if (!pending.stamp) {
            pending.stamp = s_frameCounter;
            pending.shot = shot;
            return;
        }
    }
}

void AdvanceSim(AutoFireSim &sim, int dt)
{
    sim.silenceTime += dt;
    // Exactly 200 ms of silence still keeps the simulation; it ends on the first frame beyond
    // that.
    if (sim.silenceTime > CG_AUTO_SIM_SILENCE_MS || ShooterStopped(sim)) {
        sim.used = 0;
        return;
    }
    const int burst = BurstLength(BG_GetWeaponFireType(sim.shot.weapon));
    // A finished burst keeps its slot but stays quiet, until a ping resets burstShots or the
    // silence limit frees it.
    if (burst && sim.burstShots >= burst)
        return;
    if (sim.shot.fakeFire && sim.burstShots >= sim.shot.shotLimit) {
        sim.used = 0;
        return;
    }
    if (!sim.fireNow)
        sim.timeSinceShot += dt;
    if (sim.timeSinceShot < sim.fireInterval && !sim.fireNow)
        return;
    // The timer restarts from zero, so one frame yields at most one shot and the remainder is
    // lost: with a 75 ms interval and 16 ms frames the shot comes at 80 ms.
    sim.timeSinceShot = 0;
    QueueShot(sim.shot);
    ++sim.burstShots;
    sim.fireNow = 0;
    // Fake fire feeds itself: each shot counts as a sign of life, and shotLimit ends the burst.
    if (sim.shot.fakeFire)
        sim.silenceTime = 0;
}

float AngleBetween(const vec3_t a, const vec3_t b)
{
    const float lengths = Vec3Length(a) * Vec3Length(b);
    // A shot right at the view origin has no direction; angle 0 lets it mask farther shots on
    // every side.
    if (lengths <= 0.0f)
        return 0.0f;
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    return std::acos(Clamp(Vec3Dot(a, b) / lengths, -1.0f, 1.0f));
}

// A nearer shot of the same weapon masks a farther one from within 30 degrees of it.
void MaskPendingShots(const vec3_t viewOrigin)
{
    for (int i = 0; i < CG_PENDING_SHOTS; ++i) {
        // Masking clears the stamp, so a shot masked earlier in this pass can no longer mask
        // others.
        if (!cg_pendingShots[i].stamp)
            continue;
        vec3_t toI;
        Vec3Sub(cg_pendingShots[i].shot.origin, viewOrigin, toI);
        for (int j = 0; j < CG_PENDING_SHOTS; ++j) {
            if (j == i || !cg_pendingShots[j].stamp ||
                cg_pendingShots[j].shot.weapon.weaponData != cg_pendingShots[i].shot.weapon.weaponData)
                continue;
            vec3_t toJ;
            Vec3Sub(cg_pendingShots[j].shot.origin, viewOrigin, toJ);
            // The strict comparison means two shots at equal distance never mask each other. The
            // break limits each nearer shot to one masked shot per pass.
            if (Vec3LengthSq(toI) < Vec3LengthSq(toJ) && AngleBetween(toI, toJ) < kMaskAngle) {
                cg_pendingShots[j].stamp = 0;
                break;
            }
        }
    }
}

// Shots queued before this frame. Every earlier stamp goes too, so that frames without this
// step (a pause) leave no slot taken for good.
void PlayQueuedShots()
{
    for (CgPendingShot &pending : cg_pendingShots) {
        // A shot stamped 9 waits while the counter is 9 (9 > 8) and plays when it reaches 10 (9 >
        // 9 fails).
        if (!pending.stamp || pending.stamp > s_frameCounter - 1)
            continue;
        pending.stamp = 0;
        CG_SndWeaponFire(pending.shot);
    }
}

} // namespace

void CG_SndPingAutoSim(const WeaponShotSound &shot)
{
    const PixNamedEventScope event("CG_SndPingAutoSim");
    if (!BG_IsKnownWeapon(shot.weapon))
        return;
    AutoFireSim *freeSlot = nullptr;
    for (AutoFireSim &sim : cg_autoSims) {
        if (!sim.used) {
            if (!freeSlot)
                freeSlot = &sim;
            continue;
        }
        if (!SameShooter(sim.shot, shot))
            continue;
        sim.silenceTime = 0;
        // Tests the stored shot, before the new one replaces it below.
        if (sim.shot.fakeFire)
            sim.burstShots = 0;
        // The pings counted so far tell whether the last burst is over; if so, this ping opens a
        // new one and both counts restart.
        if (BG_IsBurstComplete(shot.weapon, sim.pings)) {
            sim.burstShots = 0;
            sim.pings = 0;
        }
        ++sim.pings;
        // Later replays take the newest origin and direction, while fireInterval keeps the value
        // the simulation started with.
        sim.shot = shot;
        return;
    }
    if (!freeSlot) {
        Com_Printf(CON_CHANNEL_SOUND, "WARNING: ran out of automatic sims???\n");
        CG_SndWeaponFire(shot);
        return;
    }
    const int interval = FireInterval(shot);
    freeSlot->shot = shot;
    freeSlot->silenceTime = 0;
    freeSlot->timeSinceShot = interval;
    freeSlot->fireInterval = interval;
    freeSlot->burstShots = 0;
    freeSlot->pings = 1;
    freeSlot->used = 1;
    // Makes the next update queue the first shot without waiting for the interval.
    freeSlot->fireNow = 1;
}

// Shots already in the pending queue are not touched and can still play.
void CG_StopAutoSims(uint32_t soundEnt)
{
    for (AutoFireSim &sim : cg_autoSims) {
        if (static_cast<uint32_t>(sim.shot.soundEnt) == soundEnt)
            sim.used = 0;
    }
}

void CG_UpdateAutoSims()
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    if (!cgameGlob)
        return;
    // Must come before any queueing, so that this frame's stamps equal the counter and wait until
    // the next update.
    ++s_frameCounter;
    const int dt = cgameGlob->time - s_lastUpdateTime;
    // Stored before the pause check, so time passing during a pause is not charged to the
    // simulations afterwards.
    s_lastUpdateTime = cgameGlob->time;
    if (CG_DvarInt("cl_paused", 0))
        return;
    for (AutoFireSim &sim : cg_autoSims) {
        if (sim.used)
            AdvanceSim(sim, dt);
    }
    if (CG_DvarBool("snd_autosim_window", true))
        MaskPendingShots(cgameGlob->refdef.vieworg);
    PlayQueuedShots();
}

void CG_ClearAutoSims()
{
    std::memset(cg_autoSims, 0, sizeof(cg_autoSims));
    std::memset(cg_pendingShots, 0, sizeof(cg_pendingShots));
    s_frameCounter = kFrameCounterStart;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Starting from the current time keeps the next update's dt to the time since this call.
    s_lastUpdateTime = cgameGlob ? cgameGlob->time : 0;
}

// The weapon's definition is read without a test, so the caller must pass a weapon that has one;
// CG_WeaponFireSingle checks this first.
WeaponShotSound CG_MakeShotSound(int localClientNum, uint32_t soundEnt, Weapon weapon, const float origin[3],
                                 const float direction[3])
{
    WeaponShotSound shot{};
    shot.localClientNum = localClientNum;
    shot.soundEnt = static_cast<int32_t>(soundEnt);
    shot.weapon = weapon;
    Vec3Copy(origin, shot.origin);
    Vec3Copy(direction, shot.direction);
    shot.turretClass = BG_GetWeaponDef(weapon)->weaponClass == kWeaponClassTurret;
    return shot;
}

void CG_WeaponFireSingle(int localClientNum, uint32_t soundEnt, Weapon weapon, bool isPlayer, bool firstPerson,
                         bool leftHand, bool lastShot, const float origin[3], const float direction[3],
                         uint32_t flashTag, bool rateOfFirePerk, bool scripted, bool burstFirstShot)
{
    const PixNamedEventScope event("CG_WeaponFireSingle");
    if (!BG_IsKnownWeapon(weapon))
        return;
    WeaponShotSound shot = CG_MakeShotSound(localClientNum, soundEnt, weapon, origin, direction);
    shot.flashTag = flashTag;
    shot.isPlayer = isPlayer;
    shot.firstPerson = firstPerson;
    shot.leftHand = leftHand;
    shot.lastShot = lastShot;
    shot.rateOfFirePerk = rateOfFirePerk;
    shot.burstFirstShot = burstFirstShot;
    const int fireType = BG_GetWeaponFireType(weapon);
    const bool automatic = fireType != FIRETYPE_SINGLE_SHOT && fireType != kFireTypeChargeShot;
    // The tests below run in order and a later one overrides an earlier one: demo playback puts
    // even first-person automatic fire back on a simulation, but the listener's first burst shot
    // still plays at once.
    bool useSim = automatic && CG_DvarBool("snd_autoSim", true);
    if (!shot.turretClass && firstPerson && !(soundEnt & kListenerBit))
        useSim = false;
    if (Demo_IsPlaying() && automatic)
        useSim = true;
    if (burstFirstShot && (soundEnt & kListenerBit))
        useSim = false;
    // Such a weapon is played directly whatever useSim says, so its shot never reaches a
    // simulation here.
    if (!firstPerson && BG_IsBurstFireType(fireType) && BG_GetWeaponStartFireSound(weapon, false)) {
        CG_SndWeaponFire(shot);
        return;
    }
    if (useSim && !scripted)
        CG_SndPingAutoSim(shot);
    else
        CG_SndWeaponFire(shot);
}
