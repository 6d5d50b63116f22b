/*
 * Draws missile entities each frame and runs what goes with them: flight effects and sounds, the
 * model shown when a missile can be picked up, compass and grenade indicators, and the sensor
 * grenade's scan and lasers. CG_Missile drives it all, first updating the rest time, then the
 * model instance, then the effects bolted to that instance's bones, and last the scene and the
 * sensor. Between frames the centity carries the state: effect handles, the started flag, the last
 * missile time and the rest time. The sensor keeps none of its own and works out its phase from
 * the launch time and the clock.
 */
#include "cgame/cg_ents_missile.h"

#include <algorithm>
#include <cmath>

#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "EffectsCore/fx_lifecycle.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_trace.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_vector.h"
#include "xanim/dobj_utils.h"

namespace {

constexpr int kGuidedJavelin = 3;
constexpr int kGuidedDrone = 7;
constexpr int kExplosionNapalmBlob = 8;
// Compared with a squared length, so a speed of 0.001 or less counts as at rest.
constexpr float kRestSpeedSq = 1e-6f;
constexpr int kSensorTraceContents = 0x280E833;
// The sensor's media effects: friendly and enemy scans, the targeting laser.
constexpr int kSensorScanFriendly = 5;
constexpr int kSensorScanEnemy = 6;
constexpr int kSensorTargeting = 7;
constexpr float kMaxSensorMs = 3600000.0f;
constexpr float kMinSensorLaserRadius = 0.001f;
constexpr int kGuidedBallistic = 4;
constexpr int kRetrieveModel = 2;
// Bit 8 of the weapon flags: a retrieved missile goes back into a clip holding one more.
constexpr uint64_t kWeapFlagsRetrieveExtra = 1u << 8;


bool LinkedToParent(const centity_t *cent)
{
    return cent->linkInfo && cent->linkInfo->linkEnt != ENTITYNUM_NONE;
}

// A bone of the missile's instance; -1 when it has none of that name.
int MissileBone(int localClientNum, const centity_t *cent, const char *tag)
{
    int bone = 254;
    if (!CG_GetDObjBoneIndex(localClientNum, cent->nextState.number, tag, &bone))
        return -1;
    return bone;
}

// Bolts the effect to the named bone and returns its handle. 0 means nothing was spawned, and
// StopFlightEffects skips such a handle.
int SpawnOnTag(int localClientNum, const centity_t *cent, const FxEffectDef *def, const char *tag, int time)
{
    if (!def || !CG_EffectsRunning(localClientNum))
        return 0;
    const int bone = MissileBone(localClientNum, cent, tag);
    if (bone < 0)
        return 0;
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    return static_cast<int>(
        FX_SpawnBoltedEffect(localClientNum, def, time, cent->nextState.number, bone, cent->pose.origin, axis, -1));
}

// Handles are zeroed even when effects are not running, so a stale one is never used later. The
// started flag is left alone: a restart sets it again, and CG_KillEntityTrailEffects clears it
// itself.
void StopFlightEffects(int localClientNum, centity_t *cent)
{
    for (int32_t *handle : {&cent->trailEffect, &cent->explosionEffect}) {
        if (*handle && CG_EffectsRunning(localClientNum))
            FX_ThroughWithEffectHandle(localClientNum, static_cast<FxUniqueHandle>(*handle), false);
        *handle = 0;
    }
}

void StartFlightEffects(int localClientNum, centity_t *cent, const WeaponDef *def, int time)
{
    // Set whether or not an effect really spawns, so a missile without the bone or the effect does
    // not try again, and replay its ignition sound, each frame.
    cent->flags |= CENT_FLAG_FLIGHT_EFFECTS_STARTED;
    cent->trailEffect = SpawnOnTag(localClientNum, cent, def->projTrailEffect, "tag_fx", time);
    if (def->projIgnitionSound && *def->projIgnitionSound)
        CG_PlaySoundAliasByName(localClientNum, cent->nextState.number, cent->pose.origin, false, 0, 1.0f,
                                def->projIgnitionSound);
    // This type carries its explosion effect along in flight, so the handle is kept to be stopped
    // together with the trail.
    if (def->projExplosionType == kExplosionNapalmBlob)
        cent->explosionEffect = SpawnOnTag(localClientNum, cent, def->projExplosionEffect, "tag_origin", time);
    if (def->weaponType == WEAPTYPE_BOMB)
        CG_CompassAddArtillery(localClientNum, cent->pose.origin);
}

void UpdateRestTime(centity_t *cent, const WeaponDef *def, int time, int launch)
{
    if (!def->retrievable)
        return;
    // Records the first frame at rest or stuck to a parent. Later frames leave the time alone, so
    // the wait in CG_ShowRetrieveModel counts from that moment.
    if (!cent->restStartTime && (Vec3LengthSq(cent->prevState.pos.trDelta) <= kRestSpeedSq || LinkedToParent(cent)))
        cent->restStartTime = time;
    // A rest time older than the launch belongs to an earlier flight: resting since 5000 with a
    // launch at 8000 resets it to 0.
    if (cent->restStartTime < launch)
        cent->restStartTime = 0;
}

// An integer dvar in milliseconds, held to 0 .. one hour.
int SensorMilliseconds(const dvar_t *dvar)
{
    return dvar ? std::clamp(Dvar_GetInt(dvar), 0, static_cast<int>(kMaxSensorMs)) : 0;
}

// A missing dvar or a value that is not finite reads as 0, so it cannot spread into trace ends or
// distances.
float SensorFloat(const dvar_t *dvar)
{
    const float value = dvar ? Dvar_GetFloat(dvar) : 0.0f;
    return std::isfinite(value) ? value : 0.0f;
}

// Fills targets in ascending client order and returns how many there are. The array needs room for
// CG_MAX_CLIENTS entries.
int SensorTargets(int localClientNum, const centity_t *sensor, int owner, int ownerTeam, int *targets)
{
    const float range = SensorFloat(cg_sensorGrenadeRange);
    int count = 0;
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        if (i == owner)
            continue;
        const centity_t *target = CG_GetEntity(localClientNum, i);
        if (!(target->flags & CENT_FLAG_NEXT_VALID) ||
            (static_cast<uint32_t>(target->nextState.lerp.eFlags) & EF_DEAD))
            continue;
        const int team = CG_GetLocalClientGlobals(localClientNum)->clientinfo[i].team;
        // Team 0 never counts as a shared team, so without teams everyone but the owner can be a
        // target.
        if (team != 0 && team == ownerTeam)
            continue;
        if (Vec3DistanceSq(target->pose.origin, sensor->pose.origin) > range * range)
            continue;
        targets[count++] = i;
    }
    return count;
}

} // namespace

// Decides from times alone what to do with the flight effects. Once started, they restart only if
// the clock has run back below the last frame's time.
CgFlightEffects CG_MissileFlightEffectsStep(bool started, int time, int lastMissileTime, int launchTime,
                                            int guidedMissileType, int ignitionDelay)
{
    if (started)
        return time < lastMissileTime ? CgFlightEffects::Restart : CgFlightEffects::None;
    // Only these two types wait for the ignition delay. Launched at 1000 with a delay of 500, they
    // get None at 1499 and Start at 1500; other types start on their first frame.
    const bool delayed = guidedMissileType == kGuidedJavelin || guidedMissileType == kGuidedDrone;
    if (!delayed || time - launchTime >= ignitionDelay)
        return CgFlightEffects::Start;
    return CgFlightEffects::None;
}

// Splits the active time evenly among the targets and returns whose turn it is. With 1000 ms and 3
// targets a slot lasts 333 ms: 332 gives slot 0, 333 gives slot 1, and 999 would give 3 but is
// held to 2.
int CG_SensorGrenadeSlot(int p, int activeTime, int count)
{
    if (count <= 0)
        return 0;
    const int slotLength = activeTime / count;
    // More targets than milliseconds would make the slot length 0 and the division below fail.
    if (slotLength <= 0)
        return count - 1;
    return std::min(p / slotLength, count - 1);
}

void CG_SensorGrenadeLasers(int localClientNum, centity_t *cent, int time, const WeaponDef *weaponDef)
{
    (void)weaponDef;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The owner's number lies above the low four bits: 0x35 gives owner 3. It indexes clientinfo
    // below, hence the range check.
    const int owner = cent->nextState.lerp.faction.teamAndOwnerIndex >> 4;
    if (owner == ENTITYNUM_NONE || owner >= CG_MAX_CLIENTS)
        return;
    // A period of 0 would never pulse; the console can give it any value.
    const int period = SensorMilliseconds(cg_sensorGrenadePulsePeriodMs);
    if (period <= 0)
        return;
    const int launch = cent->nextState.lerp.u.missile.launchTime;
    // The phase within the pulse period, now and at the previous frame. The subtraction is done in
    // 64 bits so it cannot overflow.
    const int p = static_cast<int>((static_cast<int64_t>(time) - launch) % period);
    const int q = static_cast<int>((static_cast<int64_t>(cgameGlob->oldTime) - launch) % period);
    const int ownerTeam = cgameGlob->clientinfo[owner].team;
    const int localTeam = cgameGlob->clientinfo[cgameGlob->clientNum].team;
    // A phase that dropped means a new period began. With a period of 1000 and launch at 0, going
    // from 1990 to 2010 takes the phase from 990 to 10, which is a pulse.
    const bool pulsed = p < q;
    if (pulsed) {
        // An owner without a team is friendly only to himself.
        const bool friendly = ownerTeam ? ownerTeam == localTeam : owner == cgameGlob->clientNum;
        const FxEffectDef *scan = cgMedia.effects[friendly ? kSensorScanFriendly : kSensorScanEnemy];
        // The first row points straight up, so a grenade at rest scans upright however it landed.
        // A moving one has the effect bolted to it instead.
        const float up[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
        if (scan && Vec3LengthSq(cent->prevState.pos.trDelta) > kRestSpeedSq)
            SpawnOnTag(localClientNum, cent, scan, "tag_origin", time);
        else if (scan && CG_EffectsRunning(localClientNum))
            FX_SpawnOrientedEffect(localClientNum, scan, time, cent->pose.origin, up);
    }
    const int active = SensorMilliseconds(cg_sensorGrenadeLaserActiveTimeMs);
    // Lasers show only during the first part of each period; the scan effect above does not depend
    // on this.
    if (p >= active)
        return;
    int targets[CG_MAX_CLIENTS];
    const int count = SensorTargets(localClientNum, cent, owner, ownerTeam, targets);
    if (!count)
        return;
    const int slot = CG_SensorGrenadeSlot(p, active, count);
    // -1 marks a previous frame outside the active window, so whichever slot comes now counts as
    // new.
    const int previousSlot = q < active ? CG_SensorGrenadeSlot(q, active, count) : -1;
    const centity_t *target = CG_GetEntity(localClientNum, targets[slot]);
    const uint32_t targetFlags = static_cast<uint32_t>(target->nextState.lerp.eFlags);
    const dvar_t *offset = (targetFlags & EF_PRONE)       ? cg_sensorGrenadeProneZOffset
                           : (targetFlags & EF_CROUCHING) ? cg_sensorGrenadeCrouchZOffset
                                                          : cg_sensorGrenadeZOffset;
    vec3_t end;
    Vec3Copy(target->pose.origin, end);
    end[2] += SensorFloat(offset);
    TraceResults trace{};
    CG_TracePointDefaultFilter(&trace, cent->pose.origin, end, cent->nextState.number, kSensorTraceContents, true,
                               nullptr);
    // The line is clear if the trace got all the way or was stopped by the target itself; anything
    // else in between hides the target.
    if (trace.fraction < 1.0f && !(trace.hitType == TRACE_HITTYPE_ENTITY && trace.hitId == targets[slot]))
        return;
    // Sound, ping and targeting effect play as a slot begins, not on each frame of it. With three
    // targets in 1000 ms, going from phase 330 to 345 moves from slot 0 to 1 and plays them.
    if (pulsed || previousSlot < slot) {
        CG_PlaySoundAliasByName(localClientNum, cent->nextState.number, cent->pose.origin, false, 0, 1.0f,
                                "fly_sensor_alert");
        if (owner == cgameGlob->clientNum)
            CG_CompassSensorGrenadePing(localClientNum, targets[slot], time, false);
        const FxEffectDef *targeting = cgMedia.effects[kSensorTargeting];
        if (targeting && CG_EffectsRunning(localClientNum)) {
            vec3_t dir, axis[3];
            Vec3Sub(end, cent->pose.origin, dir);
            Vec3Normalize(dir);
            // Builds a right-handed basis with the effect's forward along the beam: any
            // perpendicular serves as up, and up cross forward gives the left row.
            Vec3Copy(dir, axis[0]);
            Vec3Perpendicular(axis[0], axis[2]);
            Vec3Cross(axis[2], axis[0], axis[1]);
            FX_SpawnOrientedEffect(localClientNum, targeting, time, cent->pose.origin, axis);
        }
    }
    // The laser to the target, fading across its slot when asked to.
    const float slotLength = static_cast<float>(active) / static_cast<float>(count);
    float alpha = 1.0f;
    // The table keeps the switch as a float: any value but 0 turns it on.
    if (SensorFloat(cg_sensorGrenadeRampAlpha) != 0.0f && slotLength > 0.0f)
        alpha = std::clamp(1.0f - (static_cast<float>(p) - slotLength * static_cast<float>(slot)) / slotLength, 0.0f, 1.0f);
    float radius = SensorFloat(cg_sensorGrenadeLaserRadius);
    // A radius dvar that is missing, 0 or negative still gives a thin beam.
    if (!(radius >= kMinSensorLaserRadius))
        radius = kMinSensorLaserRadius;
    CG_LaserDrawBeam(cgameGlob->refdef.vieworg, cent->pose.origin, end, 0.0f, alpha, radius);
}

void CG_Missile(int localClientNum, centity_t *cent)
{
    if (CG_IsEntityHidden(cent))
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int time = cgameGlob->time;
    const int launch = cent->nextState.lerp.u.missile.launchTime;
    if (time < launch)
        return;
    // Written back to the entity, so code called later with this centity reads the checked weapon
    // too.
    cent->nextState.weapon = BG_KnownWeaponOrNone(cent->nextState.weapon);
    const WeaponDef *def = BG_GetWeaponDef(cent->nextState.weapon);
    if (!def)
        return;
    // Must run before the model is chosen, since CG_ShowRetrieveModel reads the rest time set
    // here.
    UpdateRestTime(cent, def, time, launch);
    if (def->projectileSound && *def->projectileSound)
        CG_PlaySoundAliasByName(localClientNum, cent->nextState.number, cent->pose.origin, false, 0, 1.0f,
                                def->projectileSound);
    const Weapon weapon = cent->nextState.weapon;
    // The instance is brought up to date before the effects step, because effects are bolted to
    // its bones.
    DObj *obj = CG_ShowRetrieveModel(def, localClientNum, cent, weapon)
                    ? CG_UpdateEntityDObj(localClientNum, cent->nextState.number, ET_MISSILE,
                                          def->worldModel[kRetrieveModel], def->projectileModel)
                    : CG_UpdateEntityDObj(localClientNum, cent->nextState.number, ET_MISSILE, def->projectileModel,
                                          nullptr);
    const CgFlightEffects step =
        CG_MissileFlightEffectsStep((cent->flags & CENT_FLAG_FLIGHT_EFFECTS_STARTED) != 0, time, cent->lastMissileTime,
                                    launch, def->guidedMissileType, def->projIgnitionDelay);
    // The old effects must be stopped first, as starting overwrites their handles. A restart
    // starts them again in the same frame without waiting for the ignition delay.
    if (step == CgFlightEffects::Restart)
        StopFlightEffects(localClientNum, cent);
    if (step != CgFlightEffects::None)
        StartFlightEffects(localClientNum, cent, def, time);
    // Stored after the step has compared it, and before the early return, so it advances even
    // without a model instance.
    cent->lastMissileTime = time;
    if (!obj)
        return;
    // Replaces the pose angles, so it has to come before the entity is added to the scene.
    if (def->guidedMissileType == kGuidedBallistic)
        CG_CalcMissileAngles(cent, localClientNum);
    vec3_t lighting;
    Vec3Copy(cent->pose.origin, lighting);
    // Lighting is taken 4 units above the origin rather than at it.
    lighting[2] += 4.0f;
    const uint32_t renderFlags = Demo_IsPlaying() ? Demo_GetLockHighlightFlags(cent) : 0;
    CG_AddEntityDObjToScene(localClientNum, cent, obj, renderFlags, lighting, 0.0f);
    CG_AddGrenadeIndicator(localClientNum, cent);
    CG_CompassAddEntity(localClientNum, cent);
    if (def->isLaserSensor)
        CG_SensorGrenadeLasers(localClientNum, cent, time, def);
}

// True when the missile has rested long enough and the local player owns the weapon but is short
// of ammo for it.
bool CG_ShowRetrieveModel(const WeaponDef *weaponDef, int localClientNum, const centity_t *cent, Weapon weapon)
{
    if (!weaponDef->retrievable || !weaponDef->worldModel || !weaponDef->worldModel[kRetrieveModel] ||
        !cent->restStartTime)
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (!BG_PlayerHasWeapon(&ps, weapon))
        return false;
    // A player with one round left still sees the hint if the flag is set, as the limit is then 2.
    const int limit = (ps.weapFlags & kWeapFlagsRetrieveExtra) ? 2 : 1;
    if (BG_GetTotalAmmo(&ps, weapon) >= limit)
        return false;
    static DvarLookup s_hint{"cg_retrieveHintTime"};
    static DvarLookup s_hintStuck{"cg_retrieveHintTimeStuck"};
    const dvar_t *hint = Dvar_FindCached(LinkedToParent(cent) ? &s_hintStuck : &s_hint);
    const int wait = hint ? Dvar_GetInt(hint) : 0;
    // Strictly greater: at rest since 5000 with a wait of 2000, the model changes at 7001. A
    // missing dvar means no wait.
    return static_cast<int64_t>(cgameGlob->time) - cent->restStartTime > wait;
}

// Turns the missile along its path. The direction of travel is the distance covered in 5 ms on
// each snapshot's trajectory, blended by the frame's interpolation; without both snapshots the
// pose stays as it was.
void CG_CalcMissileAngles(centity_t *cent, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob->snap || !cgameGlob->nextSnap)
        return;
    vec3_t a0, a1, b0, b1;
    BG_EvaluateTrajectoryFast(&cent->prevState.pos, cgameGlob->snap->serverTime, a0);
    BG_EvaluateTrajectoryFast(&cent->prevState.pos, cgameGlob->snap->serverTime + 5, a1);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->nextSnap->serverTime, b0);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->nextSnap->serverTime + 5, b1);
    const float f = cgameGlob->frameInterpolation;
    vec3_t dir;
    for (int i = 0; i < 3; ++i) {
        const float prev = a1[i] - a0[i];
        // A plain linear blend: steps of 2 and 6 with a fraction of 0.25 give 3.
        dir[i] = prev + ((b1[i] - b0[i]) - prev) * f;
    }
    const float prevRoll = cent->prevState.apos.trBase[2];
    const float nextRoll = cent->nextState.lerp.apos.trBase[2];
    Vec3ToAngles(dir, cent->pose.angles);
    // A direction carries no roll, so roll is blended from the two states and written after
    // Vec3ToAngles has filled the angles.
    cent->pose.angles[2] = prevRoll + (nextRoll - prevRoll) * f;
}

// Clearing the flag lets CG_Missile start the effects afresh if the entity is drawn as a missile
// again.
void CG_KillEntityTrailEffects(int localClientNum, centity_t *cent)
{
    StopFlightEffects(localClientNum, cent);
    cent->flags &= ~CENT_FLAG_FLIGHT_EFFECTS_STARTED;
}
