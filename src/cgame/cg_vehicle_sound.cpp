/*
 * Turns a vehicle's motion, riders and weapons into tyre, engine, gun, drive-by and turret sounds.
 * CG_UpdateVehicleSounds runs the ground, engine, gun and drive-by parts in that order, while
 * turret rotation and the spin of a rider's gun have entry points of their own. What must outlast
 * a frame (rpm, load, last surfaces, firing and rotating bits, drive-by timers) sits in the
 * entity's ClientVehicle block. Loops are asked for again every frame, and start and end sounds
 * come from a stored bit changing. The engine and drive-by steps advance a fixed sixtieth of a
 * second per call, not the elapsed time.
 */
#include "cgame/cg_vehicle_sound.h"

#include "cgame/cg_player_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapon_sounds.h"
#include "cgame/cg_vehicle.h"
#include "sound/snd_queue.h"
#include "sound/snd_banks.h"
#include "universal/com_filters.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDriveByFrameMs = 16.666668f;
constexpr float kHalfPi = 3.14159f * 0.5f;
// Lifts the emit point of the tyre and engine loops above the entity's origin; turret rotation and
// drive-by sounds use the origin unraised.
constexpr float kSoundHeight = 5.0f;
// The tyre loops: how fast their attenuation follows the volume, and how long a change of
// surface fades the new surface's loop in and the old one's out.
constexpr float kGroundAttenuationRate = 4.0f;
constexpr int kGroundSurfaceFadeMs = 500;
constexpr int kFireTypeFullAuto = 0;
constexpr int kFireTypeMinigun = 7;

// No handle is kept: the caller repeats the request each frame, and a loop that is no longer asked
// for is left to end by itself.
void PlayLoop(int localClientNum, int entnum, const float *origin, uint32_t aliasId, float volume, float pitch)
{
    SND_PlaybackBundle(aliasId, 0, volume, CG_MakeSoundEntHandle(localClientNum, entnum), origin, nullptr, false, false,
                       pitch, 0.0f, volume, 0.0f);
}

void PlayOnce(int localClientNum, int entnum, const float *origin, uint32_t aliasId)
{
    CG_PlaySoundAlias(localClientNum, entnum, origin, false, 0, 1.0f, aliasId);
}

void StopSound(int localClientNum, int entnum, uint32_t aliasId)
{
    CG_StopSoundAlias(localClientNum, entnum, aliasId);
}

void PlayGroundLoop(int localClientNum, int entnum, const float *origin, uint32_t aliasId, float volume, int fadeMs)
{
    const int32_t playback = SND_PlaybackBundle(aliasId, fadeMs, volume, CG_MakeSoundEntHandle(localClientNum, entnum),
                                                origin, nullptr, false, false, 1.0f, 0.0f, volume, 0.0f);
    // A negative playback leaves nothing to adjust. A negative fade marks the loop of the surface
    // being left, whose attenuation stays as it was while it fades out.
    if (playback < 0 || fadeMs < 0)
        return;
    SND_SetPlaybackAttenuation(playback, volume);
    SND_SetPlaybackAttenuationRate(playback, kGroundAttenuationRate);
}

// A null or empty name gives 0, which callers treat as no sound, so optional names in a definition
// need no check of their own.
uint32_t AliasOf(const char *name)
{
    return name && name[0] ? SND_GetAliasId(name) : 0;
}

void PlayOnceByName(int localClientNum, const centity_t *cent, const float *origin, const char *name)
{
    if (const uint32_t alias = AliasOf(name))
        PlayOnce(localClientNum, cent->nextState.number, origin, alias);
}

void LoopByName(int localClientNum, const centity_t *cent, const float *origin, const char *name, float volume)
{
    if (const uint32_t alias = AliasOf(name))
        PlayLoop(localClientNum, cent->nextState.number, origin, alias, volume, 1.0f);
}

// Rpm gained or lost in one step; maxRpms must be above 0. Braking grows with r and is cancelled
// at full throttle. At half of maxRpms with brakingCoeff 0.5, braking is 0.25: x = 1 gives the
// full maxTorque * ratio * kStep, x = 0.2 holds the rpm and x = 0 loses a quarter of the full
// step.
float GearRpmStep(const VehicleEngine &engine, float r, float x, float ratio)
{
    const float braking = r / engine.maxRpms * engine.brakingCoeff;
    return ((braking + 1.0f) * x - braking) * engine.maxTorque * ratio * kStep;
}

// The forward speed of a vehicle without a physics body: its facing along its velocity.
float ForwardSpeed(const centity_t *cent)
{
    vec3_t forward;
    AnglesToVectors(cent->pose.angles, forward, nullptr, nullptr);
    return Vec3Dot(forward, cent->nextState.lerp.pos.trDelta);
}

// Plays one set of loops (onload or offload) at engine fraction f. The curve decides how much of
// each loop is heard, so loops with overlapping windows blend as f moves.
void PlayEngineLoops(int localClientNum, const centity_t *cent, const VehicleEngine &engine,
                     const VehicleEngineSound *sounds, float f, float volume, const float *origin)
{
    for (int i = 0; i < VEH_ENGINE_SOUNDS; ++i) {
        const VehicleEngineSound &sound = sounds[i];
        if (!sound.alias)
            continue;
        // The loop plays at its natural pitch when pitchScale * f equals pitchRef: with pitchScale
        // 1 and pitchRef 0.5, f = 0.75 gives 1.5. A scale or reference of 0 turns pitch bending
        // off and avoids the division.
        const float pitch = engine.pitchScale > 0.0f && sound.pitchRef > 0.0f ? engine.pitchScale * f / sound.pitchRef : 1.0f;
        PlayLoop(localClientNum, cent->nextState.number, origin, sound.alias,
                 CG_VehicleEngineSoundCurve(sound, f) * volume, pitch);
    }
}

// The tyres' loops: "<sound>_<surface>" at the volumes the physics vehicle gives. A loop whose
// surface changed since the last frame fades in while the old surface's loop plays out.
void GroundLoop(int localClientNum, const centity_t *cent, const float *origin, const char *sound, int surfaceType,
                float volume, int fadeMs)
{
    const char *surface = Com_SurfaceTypeToName(surfaceType);
    if (!surface)
        return;
    char name[128];
    std::snprintf(name, sizeof(name), "%s_%s", sound, surface);
    const uint32_t alias = AliasOf(name);
    if (!alias)
        return;
    PlayGroundLoop(localClientNum, cent->nextState.number, origin, alias, volume, fadeMs);
}

// The three names, ground.volume and groundSurface share one index, so their order must stay the
// same. groundSurface holds the surface last played for that sound, or -1 for none.
void GroundSounds(int localClientNum, const centity_t *cent, const VehicleDef *def, const CgNitrousGroundSounds &ground,
                  const float *origin)
{
    const char *const sounds[CG_GROUND_SOUNDS] = {def->wheelRoadNoiseSnd, def->wheelSlidingSnd, def->wheelPeelingOutSnd};
    int32_t *const playing = cent->vehicle->groundSurface;
    for (int i = 0; i < CG_GROUND_SOUNDS; ++i) {
        if (!sounds[i] || !sounds[i][0] || !Com_SurfaceTypeToName(ground.surface) || ground.volume[i] <= 0.0f) {
            // Not asked for this frame: the loop fades out on its own.
            playing[i] = -1;
            continue;
        }
        // A loop that starts from silence (-1) has nothing to blend with and starts without a
        // fade. Going from surface 5 to 7 asks for 5 with a fade of -500 and for 7 with 500.
        const bool changed = playing[i] >= 0 && playing[i] != ground.surface;
        if (changed)
            GroundLoop(localClientNum, cent, origin, sounds[i], playing[i], ground.volume[i], -kGroundSurfaceFadeMs);
        GroundLoop(localClientNum, cent, origin, sounds[i], ground.surface, ground.volume[i],
                   changed ? kGroundSurfaceFadeMs : 0);
        // Stored at once, so the fading pair is issued for a single frame; the next frame asks for
        // the same surface with fade 0.
        playing[i] = ground.surface;
    }
}

// The engine model of an occupied vehicle (active) or a standing tank (passive).
void RunEngine(int localClientNum, centity_t *cent, const VehicleDef *def, const float *origin, bool active)
{
    const VehicleEngine &engine = def->engine;
    ClientVehicle *veh = cent->vehicle;
    if (!veh || !(engine.maxRpms > 0.0f))
        return;
    // Throttle from speed: with maxSpeed 400, both 100 forward and 100 backward give 0.25, so
    // reversing revs the engine too. The min caps forward speed only; Clamp01 bounds a fast
    // reverse before the rpm step.
    float x = def->maxSpeed > 0.0f ? std::fabs(std::min(def->maxSpeed, ForwardSpeed(cent)) / def->maxSpeed) : 0.0f;
    if (active)
        CG_NitrousVehicleEngineThrottle(cent, veh->engine.engaged != 0, &x);
    // Must be set before the step, which reads it to decide whether the gear may go up.
    veh->engine.mayShiftUp = CG_NitrousVehicleMayShiftUp(cent) ? 1 : 0;
    CG_VehicleEngineStep(engine, &veh->engine, Clamp01(x), CG_NitrousVehicleWheelSpin(cent));
    // Read before the new throttle overwrites it, since the load of a physics vehicle is the
    // difference between the two.
    const float previousX = veh->engine.throttle;
    veh->engine.throttle = x;
    const float r = veh->engine.rpm;
    // Maps 0 .. maxRpms onto idleRpms .. maxRpms for the sound only; the stored rpm stays as it
    // was. With idle 1000 and maximum 6000, r = 3000 is heard as 3500, so f is about 0.58.
    const float rpm = std::min(r, engine.maxRpms) / engine.maxRpms * (engine.maxRpms - engine.idleRpms) + engine.idleRpms;
    const float f = rpm / engine.maxRpms;
    // The load follows the throttle's change whenever a physics vehicle drives the body, also for a
    // standing tank whose throttle comes from its speed.
    const float loadTarget = cent->nitrousVeh ? x - previousX : (rpm - r) / engine.maxRpms;
    // Moves the load by a share of the remaining gap per call: a loadSmooting of 0.1 covers a
    // tenth of it, 1 jumps straight to the target. Without physics the target is the idle offset,
    // which shrinks to 0 as r reaches maxRpms.
    veh->engine.load += (loadTarget - veh->engine.load) * engine.loadSmooting;
    float onVolume = 0.0f, offVolume = 0.0f;
    CG_VehicleEngineLoadVolumes(engine, veh->engine.load, &onVolume, &offVolume);
    PlayEngineLoops(localClientNum, cent, engine, engine.onload, f, onVolume, origin);
    PlayEngineLoops(localClientNum, cent, engine, engine.offload, f, offVolume, origin);
}

// The world position of a seat's barrel from its vehicle-local position.
void SeatBarrelPosition(const ClientVehicle *veh, int seat, float *out)
{
    // Seat 0 is the vehicle's own gun; the gunner arrays start at seat 1, hence the seat - 1 here
    // and in SeatWeapon.
    const float *local = seat == 0 ? veh->barrelPos : veh->gunnerBarrelPos[seat - 1];
    // Origin plus the local offset along the vehicle's axes: a local (10, 0, 5) ends at origin +
    // 10 * axis[0] + 5 * axis[2].
    Vec3Copy(veh->origin, out);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(out, local[i], veh->axis[i], out);
}

// Seat 0 follows the weapon in the entity's current state, while gunner seats are fixed by the
// definition. The result can be null, so callers test it.
const WeaponDef *SeatWeapon(const centity_t *cent, const VehicleDef *def, int seat)
{
    return BG_GetKnownWeaponDef(seat == 0 ? cent->nextState.weapon : BG_MakeWeapon(def->gunnerWeaponIndex[seat - 1]));
}

// Counts the driver too: two gunners give 3, seats 0 to 2. The clamp keeps seat - 1 inside the
// gunner arrays whatever the definition says.
int SeatCount(const VehicleDef *def)
{
    return 1 + std::clamp(static_cast<int>(def->numberOfGunners), 0, static_cast<int>(CG_VEHICLE_GUNNERS));
}

// Covers seat 0 as well as the gunners. One bit per seat in gunnerFiring remembers whether the
// loop was running last frame, which gives one start sound, a loop while firing and one end sound.
void GunnerFireLoops(int localClientNum, centity_t *cent, const VehicleDef *def, bool inVehicle)
{
    ClientVehicle *veh = cent->vehicle;
    // A rider whose weapons the vehicle took sounds its automatic guns himself.
    const bool riderSounds = CG_RiderSoundsVehicleFire(localClientNum, cent->nextState.number);
    for (int seat = 0; seat < SeatCount(def); ++seat) {
        const WeaponDef *weapon = SeatWeapon(cent, def, seat);
        if (!weapon || (weapon->fireType != kFireTypeFullAuto && weapon->fireType != kFireTypeMinigun))
            continue;
        if (riderSounds && weapon->fireType == kFireTypeFullAuto) {
            // Clears the bit without an end sound, so no stale end is heard here if the rider
            // stops sounding this gun himself.
            veh->gunnerFiring &= static_cast<uint8_t>(~(1u << seat));
            continue;
        }
        vec3_t position;
        SeatBarrelPosition(veh, seat, position);
        const uint8_t bit = static_cast<uint8_t>(1u << seat);
        if (CG_VehicleSeatIsFiring(cent, seat)) {
            if (!(veh->gunnerFiring & bit))
                PlayOnceByName(localClientNum, cent, position, inVehicle ? weapon->fireSoundPlayer : weapon->fireSound);
            LoopByName(localClientNum, cent, position, inVehicle ? weapon->loopFireSoundPlayer : weapon->loopFireSound,
                       1.0f);
            veh->gunnerFiring |= bit;
        } else if (veh->gunnerFiring & bit) {
            PlayOnceByName(localClientNum, cent, position,
                           inVehicle ? weapon->loopFireEndSoundPlayer : weapon->loopFireEndSound);
            veh->gunnerFiring &= static_cast<uint8_t>(~bit);
        }
    }
}

void DriveBySounds(int localClientNum, centity_t *cent, const VehicleDef *def, const float *listenerOrigin)
{
    ClientVehicle *veh = cent->vehicle;
    // A first apex of 0 in both sets marks a vehicle without drive-by sounds and spares it the
    // approach test.
    if (!def->driveBySounds[0].apex && !def->driveBySounds[CG_DRIVEBY_ENTRIES].apex)
        return;
    vec3_t listener = {listenerOrigin[0], listenerOrigin[1], 0.0f};
    const float radius[2] = {def->pDriveBySoundRadius, def->sDriveBySoundRadius};
    for (int set = 0; set < 2; ++set) {
        float approachMs = 0.0f;
        const bool approach = CG_VehicleDriveByApproach(cent->pose.origin, cent->nextState.lerp.pos.trDelta, listener,
                                                        radius[set], &approachMs);
        // Called even without an approach, because the cool-down and a pending delay have to keep
        // counting. The returned entry indexes the whole driveBySounds array, not the set.
        const int entry = CG_VehicleDriveByFrame(def, set, &veh->driveBy[set], approach, approachMs);
        if (entry >= 0 && def->driveBySounds[entry].alias)
            PlayOnce(localClientNum, cent->nextState.number, cent->pose.origin, def->driveBySounds[entry].alias);
    }
}

} // namespace

// Advances the rpm by one step through three states: idle, accelerating in a gear, and shifting,
// where the rpm drops before the climb resumes. x is the throttle, 0 to 1.
void CG_VehicleEngineStep(const VehicleEngine &engine, CgVehicleEngineState *state, float x, bool wheelSpin)
{
    if (!(engine.maxRpms > 0.0f))
        return;
    float r = state->rpm;
    const int gears = std::clamp(static_cast<int>(engine.numGears), 0, static_cast<int>(VEH_GEARS));
    // An engine without gears has no states: the rpm follows the throttle directly, so x = 0.5
    // with maxRpms 6000 gives 3000, and never falls below idle.
    if (gears == 0) {
        state->rpm = std::max(engine.maxRpms * x, engine.idleRpms);
        return;
    }
    // The stored gear is fitted to this definition before it is used as an index.
    state->gear = std::clamp(static_cast<int>(state->gear), 0, gears - 1);
    // Bound before the switch: an upshift below changes state->gear, but this step still works
    // with the old gear's limits and the next one takes the new gear's.
    const VehicleGear &gear = engine.gears[state->gear];
    switch (state->gearState) {
    case CG_GEAR_ACCELERATING:
        if (x == 0.0f) {
            state->gearState = CG_GEAR_IDLE;
            break;
        }
        r += GearRpmStep(engine, r, x, gear.ratio);
        // While shifting up is not allowed or the wheels spin, the rpm may run past the gear's
        // maximum, up to the clamp at the end.
        if (r > gear.maxRPM && state->mayShiftUp && !wheelSpin) {
            r = gear.maxRPM;
            // Past the last gear there is nothing to shift into. With loopLastGear the rpm falls
            // back to that gear's minRPM and climbs again; without it the rpm is held at maxRPM.
            if (state->gear + 1 < gears) {
                ++state->gear;
                state->gearState = CG_GEAR_SHIFTING;
            } else if (engine.loopLastGear) {
                state->gearState = CG_GEAR_SHIFTING;
            }
        }
        break;
    case CG_GEAR_SHIFTING:
        if (x == 0.0f) {
            state->gearState = CG_GEAR_IDLE;
            break;
        }
        // The fall slows as the rpm drops: at maxRpms with maxTorque 600 it is 100 rpm a step, at
        // half that 50. It ends at the minRPM of the gear just entered.
        r -= r / engine.maxRpms * 10.0f * engine.maxTorque * kStep;
        if (r < gear.minRPM) {
            r = gear.minRPM;
            state->gearState = CG_GEAR_ACCELERATING;
        }
        break;
    default:
        // Leaving idle takes more than 0.1 while entering it takes exactly 0, so a trembling
        // throttle does not flip the state. The rpm itself starts to climb on the next call.
        if (x > 0.1f) {
            state->gearState = CG_GEAR_ACCELERATING;
            break;
        }
        // Idle uses a fixed ratio of 2 in place of a gear's and drops back to first gear, so the
        // next start begins there.
        r += GearRpmStep(engine, r, x, 2.0f);
        state->gear = 0;
        state->gearState = CG_GEAR_IDLE;
        break;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    state->rpm = std::clamp(r, engine.idleRpms, std::max(engine.idleRpms, engine.maxRpms));
}

// Volume 0 to 1 over f: a quarter sine up, a flat 1, a quarter sine down, 0 outside. With a
// fade-in from 0.2 to 0.4, f = 0.3 gives about 0.71. When one loop's fade-out spans another's
// fade-in, their squares add up to 1, so loudness stays even. An empty ramp fails its range test,
// so there is no division by 0.
float CG_VehicleEngineSoundCurve(const VehicleEngineSound &sound, float f)
{
    if (f >= sound.fadeInStart && f < sound.fadeInEnd)
        return std::sin((f - sound.fadeInStart) / (sound.fadeInEnd - sound.fadeInStart) * kHalfPi);
    if (f >= sound.fadeInEnd && f <= sound.fadeOutStart)
        return 1.0f;
    if (f > sound.fadeOutStart && f < sound.fadeOutEnd)
        return std::sin((1.0f - (f - sound.fadeOutStart) / (sound.fadeOutEnd - sound.fadeOutStart)) * kHalfPi);
    return 0.0f;
}

void CG_VehicleEngineLoadVolumes(const VehicleEngine &engine, float load, float *onVolume, float *offVolume)
{
    // Load 0 sits in the middle at 0.5. With loadScale 2, a load of 0.1 gives 0.7: an on-load
    // window of 0.4 to 0.8 then yields 0.75, an off-load window of 0.5 to 0.9 yields 0.5. Without
    // valid windows the on-load set plays alone at full volume.
    const float g = Clamp01(engine.loadScale * load + 0.5f);
    const float inSpan = engine.onLoadFadeInEnd - engine.onLoadFadeInStart;
    const float outSpan = engine.offLoadFadeOutEnd - engine.offLoadFadeOutStart;
    *onVolume = inSpan > 0.0f
                    ? (std::clamp(g, engine.onLoadFadeInStart, engine.onLoadFadeInEnd) - engine.onLoadFadeInStart) / inSpan
                    : 1.0f;
    *offVolume = outSpan > 0.0f ? 1.0f - (std::clamp(g, engine.offLoadFadeOutStart, engine.offLoadFadeOutEnd) -
                                          engine.offLoadFadeOutStart) /
                                             outSpan
                                : 0.0f;
}

bool CG_VehicleDriveByApproach(const float *origin, const float *velocity, const float *listener, float radius,
                               float *approachMs)
{
    // The path over the next 100 s as a segment, t from 0 to 1; its line against the circle.
    const float dx = 100.0f * velocity[0], dy = 100.0f * velocity[1];
    const float ox = origin[0] - listener[0], oy = origin[1] - listener[1];
    const float a = dx * dx + dy * dy;
    // A standing vehicle has no path and would divide by 0 below; a set without a radius has no
    // circle to cross.
    if (!(a > 0.0f) || !(radius > 0.0f))
        return false;
    const float b = 2.0f * (ox * dx + oy * dy);
    const float c = ox * ox + oy * oy - radius * radius;
    const float disc = b * b - 4.0f * a * c;
    if (!(disc >= 0.0f))
        return false;
    const float root = std::sqrt(disc);
    const float t1 = (-b - root) / (2.0f * a), t2 = (-b + root) / (2.0f * a);
    // Both crossings must lie ahead. A listener already inside the circle makes t1 zero or
    // negative, and one already passed makes both negative.
    if (!(t1 > 0.0f && t2 > 0.0f))
        return false;
    *approachMs = ((1.0f - t2) + (1.0f - t1)) / 2.0f * 100.0f * 1000.0f;
    return true;
}

// Steps one set's timers and returns the entry to play now, or -1. An entry is first chosen, then
// waits out its delay, then blocks new choices for its cool-down.
int CG_VehicleDriveByFrame(const VehicleDef *def, int set, CgVehicleDriveBy *driveBy, bool approach, float approachMs)
{
    const VehicleDriveBySound *entries = def->driveBySounds + set * CG_DRIVEBY_ENTRIES;
    if (driveBy->coolDown <= 0.0f) {
        if (approach) {
            // Only the first entry whose apex exceeds approachMs is considered, so the order of
            // the entries matters.
            for (int i = 0; i < CG_DRIVEBY_ENTRIES; ++i) {
                if (static_cast<float>(entries[i].apex) <= approachMs)
                    continue;
                const int entry = set * CG_DRIVEBY_ENTRIES + i;
                // A waiting entry gives way only to a shorter apex. The same entry found again
                // next frame keeps its running delay instead of restarting it. Apex 3000 against
                // approachMs 2500 waits 500 ms, about 30 calls.
                if (driveBy->pending < 0 || entries[i].apex < def->driveBySounds[driveBy->pending].apex) {
                    driveBy->pending = entry;
                    driveBy->delay = static_cast<float>(entries[i].apex) - approachMs;
                }
                break;
            }
        }
    } else {
        driveBy->coolDown = std::max(0.0f, driveBy->coolDown - kDriveByFrameMs);
    }
    if (driveBy->pending < 0 || driveBy->pending >= VEH_DRIVEBY_SOUNDS)
        return -1;
    driveBy->delay -= kDriveByFrameMs;
    if (driveBy->delay > 0.0f)
        return -1;
    const int entry = driveBy->pending;
    // The set stays quiet for twice the apex: 3000 gives 6000 ms, about 360 calls. Clearing
    // pending below keeps the entry from being returned again.
    driveBy->coolDown = 2.0f * static_cast<float>(def->driveBySounds[entry].apex);
    driveBy->pending = -1;
    return entry;
}

void CG_UpdateVehicleSounds(int localClientNum, centity_t *cent)
{
    const PixNamedEventScope event("CG_UpdateVehicleSounds");
    const VehicleDef *def = CG_GetVehicleDef(cent);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!def || !cent->vehicle || !cgameGlob)
        return;
    const int number = cent->nextState.number;
    // A valid client attached in whatever seat counts, so a gunner alone also keeps the engine
    // running.
    bool occupied = false;
    for (const cg_client_info_t &ci : cgameGlob->clientinfo)
        occupied = occupied || (ci.infoValid && ci.attachedVehEntNum == number);
    vec3_t origin;
    Vec3Copy(cent->pose.origin, origin);
    origin[2] += kSoundHeight;
    const bool moving = Vec3LengthSq(cent->prevState.pos.trDelta) != 0.0f;
    // Tests attachment only, not the seat, so it is also true while the local player rides as a
    // gunner.
    const bool localDriver = cgameGlob->clientinfo[cgameGlob->clientNum % CG_MAX_CLIENTS].attachedVehEntNum == number;
    CgNitrousGroundSounds ground;
    if ((moving || occupied) && CG_NitrousVehicleGroundSounds(cent, localDriver, &ground)) {
        GroundSounds(localClientNum, cent, def, ground, origin);
    } else {
        // Forgets the surfaces, so the next loop starts plainly instead of fading from a surface
        // left long ago.
        for (int32_t &surface : cent->vehicle->groundSurface)
            surface = -1;
    }
    const VehicleEngine &engine = def->engine;
    // A gearless engine whose first gear has minRPM 0 skips the engine model: its first on-load
    // loop plays at fixed volume and pitch, occupied or not.
    if (engine.onload[0].alias && engine.numGears == 0 && engine.gears[0].minRPM == 0.0f)
        PlayLoop(localClientNum, number, origin, engine.onload[0].alias, 1.0f, 1.0f);
    else if (occupied || def->type == VEH_TYPE_TANK)
        RunEngine(localClientNum, cent, def, origin, occupied);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // Picks the player variants of the gun sounds, for a local view locked to this very vehicle,
    // whatever the seat.
    const bool inVehicle = (static_cast<uint32_t>(ps.eFlags) & EF_VEHICLE) && ps.viewlocked_entNum == number;
    GunnerFireLoops(localClientNum, cent, def, inVehicle);
    DriveBySounds(localClientNum, cent, def, ps.origin);
}

void CG_VehicleTurretSounds(centity_t *cent, int localClientNum)
{
    const VehicleDef *def = CG_GetVehicleDef(cent);
    ClientVehicle *veh = cent->vehicle;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!def || !veh || !cgameGlob)
        return;
    const ClientEntityPoseVehicle &pose = cent->pose.u.vehicle;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The player variants are for the one who turns the turret: the local player in the driver's
    // seat of this vehicle, not a gunner riding it.
    const bool inTurret = (static_cast<uint32_t>(ps.eFlags) & EF_VEHICLE) &&
                          ps.viewlocked_entNum == cent->nextState.number && ps.vehiclePos == 0;
    if (const WeaponDef *weapon = BG_GetWeaponDef(cent->nextState.weapon); weapon && cent->nextState.weapon.weaponData) {
        const float pitch = CG_ShortToAngle(pose.turretPitch), yaw = CG_ShortToAngle(pose.turretYaw);
        const float dp = AngleDelta(pitch, veh->prevTurretPitch), dy = AngleDelta(yaw, veh->prevTurretYaw);
        // Combined turn in degrees since the last call, not per second, so the thresholds below
        // apply per frame.
        const float c = std::sqrt(dp * dp + dy * dy);
        veh->prevTurretPitch = pitch;
        veh->prevTurretYaw = yaw;
        // Shifts the history one place up and drops the oldest sample. The ranges overlap, so the
        // copy has to run from the back.
        std::copy_backward(veh->turretSpeeds, veh->turretSpeeds + CG_VEHICLE_TURRET_SPEEDS - 1,
                           veh->turretSpeeds + CG_VEHICLE_TURRET_SPEEDS);
        veh->turretSpeeds[0] = c;
        // e is 1 when the last two samples are both fast, 2 when just one is and 0 when neither
        // is.
        const int fast = (veh->turretSpeeds[0] > 0.5f) + (veh->turretSpeeds[1] > 0.5f);
        const int e = fast == 2 ? 1 : fast == 1 ? 2 : 0;
        const bool rotating = veh->flags & CG_VEH_FLAG_TURRET_ROTATING;
        const char *loop = inTurret ? weapon->rotateLoopSoundPlayer : weapon->rotateLoopSound;
        // Two fast samples start the loop and two slow ones stop it, so a single odd frame does
        // not make it stutter: 0.6, 0.6 starts, a following 0.2 keeps it going, and a second 0.2
        // ends it.
        if (c > 0.01f && (e == 1 || (rotating && e == 2))) {
            veh->flags |= CG_VEH_FLAG_TURRET_ROTATING;
            LoopByName(localClientNum, cent, cent->pose.origin, loop, 1.0f);
        } else if (rotating && e == 0) {
            LoopByName(localClientNum, cent, cent->pose.origin, loop, 1.0f);
            veh->flags &= ~CG_VEH_FLAG_TURRET_ROTATING;
            PlayOnceByName(localClientNum, cent, cent->pose.origin,
                           inTurret ? weapon->rotateStopSoundPlayer : weapon->rotateStopSound);
        }
    }
    for (int gunner = 0; gunner + 1 < SeatCount(def); ++gunner) {
        const WeaponDef *weapon = SeatWeapon(cent, def, gunner + 1);
        if (!weapon || !weapon->rotateLoopSound || !weapon->rotateLoopSound[0])
            continue;
        const float pitch = CG_ShortToAngle(pose.gunnerAngles[gunner][0]), yaw = CG_ShortToAngle(pose.gunnerAngles[gunner][1]);
        // The yaw difference wraps around, so turning from 359 to 1 counts as 2 degrees and not
        // 358.
        const float dy = AngleDelta(yaw, veh->prevGunnerAngles[gunner][1]);
        const float dp = pitch - veh->prevGunnerAngles[gunner][0];
        veh->prevGunnerAngles[gunner][0] = pitch;
        veh->prevGunnerAngles[gunner][1] = yaw;
        const float c = std::sqrt(dy * dy + dp * dp) * 5.988024f;
        // Volume follows the turning speed relative to rotRate and tops out at 1; a rotRate of 0
        // means full volume at whatever speed.
        const float volume = def->rotRate != 0.0f ? Clamp01(std::fabs(c / def->rotRate)) : 1.0f;
        const uint32_t bit = CG_VEH_FLAG_GUNNER_ROTATING << gunner;
        if (c > 0.0f) {
            LoopByName(localClientNum, cent, cent->pose.origin, weapon->rotateLoopSound, volume);
            // Movement too faint to be heard does not arm the stop sound, which would otherwise
            // follow a near-silent loop.
            if (volume > 0.05f)
                veh->flags |= bit;
        } else if (veh->flags & bit) {
            PlayOnceByName(localClientNum, cent, cent->pose.origin, weapon->rotateStopSound);
            veh->flags &= ~bit;
        }
    }
}

namespace {

constexpr float kStartSpin = 0.2f;

// The vehicle and gunner seat (1 .. 4) a rider sits in, or null when he rides no gunner seat of a
// vehicle of the snapshot.
centity_t *GunnerSeatVehicle(int localClientNum, const centity_t *rider, int *seat)
{
    if (!(static_cast<uint32_t>(rider->nextState.lerp.eFlags) & EF_VEHICLE))
        return nullptr;
    const cg_client_info_t *ci = CG_GetClientInfoForPlayerEnt(localClientNum, rider->nextState.number);
    if (!ci || ci->attachedVehSeat < 1 || ci->attachedVehSeat > CG_VEHICLE_GUNNERS || ci->attachedVehEntNum < 0 ||
        ci->attachedVehEntNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return nullptr;
    centity_t *vehicle = CG_GetEntity(localClientNum, ci->attachedVehEntNum);
    // An entity missing from the next snapshot may hold old state, so its rider is handled as if
    // on no vehicle.
    if (!vehicle || !(vehicle->flags & CENT_FLAG_NEXT_VALID))
        return nullptr;
    *seat = ci->attachedVehSeat;
    return vehicle;
}

} // namespace

// Sounds the spinning gun of one rider, cent, at the seat's barrel and on the vehicle's entity.
// The spin and loop sounds come from weapDef, the first shot from the seat's own weapon.
void CG_UpdateGunnerTurretSounds(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                                 const WeaponDef *weapDef, float previousSpin, float spin)
{
    if (!cgameGlob || !cent || !weapDef || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    int seat = 0;
    centity_t *vehicle = GunnerSeatVehicle(localClientNum, cent, &seat);
    // Riders outside a gunner seat take the plain minigun path. The kill cam test comes after
    // this, so here it silences vehicle seats only.
    if (!vehicle) {
        CG_UpdateMinigunTurretSounds(localClientNum, cgameGlob, cent, weapDef, previousSpin, spin);
        return;
    }
    if (cgameGlob->inKillCam)
        return;
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    if (!def || seat >= SeatCount(def))
        return;
    const WeaponDef *seatWeapon = SeatWeapon(vehicle, def, seat);
    if (!seatWeapon || seatWeapon->fireType != kFireTypeMinigun)
        return;
    vec3_t origin;
    Vec3Copy(vehicle->pose.origin, origin);
    // Without a vehicle block the entity's origin stands in for the barrel; the spin sounds still
    // play, but the firing part below needs the block and is skipped.
    if (vehicle->vehicle)
        SeatBarrelPosition(vehicle->vehicle, seat, origin);
    if (!Vec3IsFinite(origin))
        return;
    // The rider's own view hears the player variants.
    const bool player = cent->nextState.number == cgameGlob->predictedPlayerState.clientNum;
    if (CG_DvarFloat("snd_minigun_loop_start", 0.12f) < spin) {
        const char *loop = player ? weapDef->spinLoopSoundPlayer : weapDef->spinLoopSound;
        const float pitch = weapDef->applySpinPitch ? CG_MinigunSpinPitch(spin) : 1.0f;
        if (const uint32_t alias = AliasOf(loop))
            PlayLoop(localClientNum, vehicle->nextState.number, origin, alias, 1.0f, pitch);
    }
    // Fires on the upward crossing only: 0.15 to 0.25 plays it, 0.25 to 0.3 does not.
    if (previousSpin < kStartSpin && spin >= kStartSpin)
        PlayOnceByName(localClientNum, vehicle, origin, player ? weapDef->startSpinSoundPlayer : weapDef->startSpinSound);
    // Needs the last spin to be exactly 1, so a barrel released before full speed makes no stop
    // sound.
    if (previousSpin == 1.0f && spin < 1.0f)
        PlayOnceByName(localClientNum, vehicle, origin, player ? weapDef->stopSpinSoundPlayer : weapDef->stopSpinSound);
    ClientVehicle *veh = vehicle->vehicle;
    if (!veh)
        return;
    const uint32_t bit = CG_VEH_FLAG_GUNNER_SPIN_FIRING << (seat - 1);
    const char *turretFire = player ? seatWeapon->fireSoundPlayer : seatWeapon->fireSound;
    const bool firing = static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_FIRING;
    // The fire loop waits for full spin. If spin dips while the trigger is held, neither branch
    // runs: the loop is not asked for, but the bit stays, so no end sound or second first shot
    // follows.
    if (firing && spin >= 1.0f) {
        LoopByName(localClientNum, vehicle, origin, player ? weapDef->loopFireSoundPlayer : weapDef->loopFireSound, 1.0f);
        if (!(veh->flags & bit)) {
            PlayOnceByName(localClientNum, vehicle, origin, turretFire);
            veh->flags |= bit;
        }
    } else if (!firing && (veh->flags & bit)) {
        PlayOnceByName(localClientNum, vehicle, origin,
                       player ? weapDef->loopFireEndSoundPlayer : weapDef->loopFireEndSound);
        // The first-shot sound may still be playing when the trigger is released, so it is cut as
        // the end sound takes over.
        if (const uint32_t alias = AliasOf(turretFire); alias)
            StopSound(localClientNum, vehicle->nextState.number, alias);
        veh->flags &= ~bit;
    }
}
