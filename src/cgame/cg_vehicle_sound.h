#pragma once
// Vehicle sounds on the client: the gear-and-RPM engine model behind the layered engine loops,
// the drive-by sound timed to the vehicle's closest approach, the gunners' fire loops and the
// turrets' rotate loops. The model steps once a frame in fixed 1/60 s steps.
#include <cstdint>

#include "cgame/cg_vehicle.h"

struct VehicleEngine;
struct VehicleEngineSound;

enum : int {
    CG_GEAR_IDLE = 0,
    CG_GEAR_ACCELERATING = 1,
    CG_GEAR_SHIFTING = 2,
    CG_DRIVEBY_ENTRIES = 20,
};

// One 1/60 s step of the engine at throttle x (0 .. 1).
void CG_VehicleEngineStep(const VehicleEngine &engine, CgVehicleEngineState *state, float x, bool wheelSpin);
// The share of an engine loop at the RPM fraction f: a quarter sine in, flat, a quarter sine out.
float CG_VehicleEngineSoundCurve(const VehicleEngineSound &sound, float f);
// The on-load and off-load volumes for the smoothed load.
void CG_VehicleEngineLoadVolumes(const VehicleEngine &engine, float load, float *onVolume, float *offVolume);

// When the vehicle at origin moving by velocity (per second, x and y) passes the listener within
// radius: the time T (ms) the drive-by scheduling measures; false when it does not approach.
bool CG_VehicleDriveByApproach(const float *origin, const float *velocity, const float *listener, float radius,
                               float *approachMs);
// One frame of a drive-by set (0 primary, 1 secondary): schedules on an approach while the
// cool-down has run out, counts down, and returns the entry (0 .. 39) to play now, or -1.
int CG_VehicleDriveByFrame(const VehicleDef *def, int set, CgVehicleDriveBy *driveBy, bool approach, float approachMs);

void CG_UpdateVehicleSounds(int localClientNum, centity_t *cent);
void CG_VehicleTurretSounds(centity_t *cent, int localClientNum);

enum : uint32_t {
    // ClientVehicle::flags: gunner seat 1 .. 4 (this bit shifted by seat - 1) fires at full spin,
    // its turret fire sound started.
    CG_VEH_FLAG_GUNNER_SPIN_FIRING = 1u << 9,
};
struct CgameGlobals;
struct WeaponDef;
// The minigun spin sounds of a player from his spin fraction (previous and current). A rider of a
// gunner seat 1 .. 4 whose weapon is a minigun sounds from the vehicle at the seat: the spin loop
// above snd_minigun_loop_start at the minigun pitches, the start-spin sound when the spin reaches
// 0.2, the stop-spin sound when it leaves full spin; firing at full spin the loop-fire sound every
// frame and once the seat weapon's fire sound, which stops with the loop-fire-end sound when the
// firing does; nothing in the kill camera. Every other player sounds as a minigun turret does.
void CG_UpdateGunnerTurretSounds(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                                 const WeaponDef *weapDef, float previousSpin, float spin);

