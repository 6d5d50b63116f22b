#pragma once
// Turret and vehicle entities each frame: the turret's aim, barrel recoil, overheat cue, minigun
// spin and placement feedback; the vehicle's pose controllers, sounds, physics-event notifies and
// the "hidden" notify.
#include "cgame/cg_local.h"

struct DObj;

// The entity pass's handlers of the two types.
void CG_Turret(int localClientNum, centity_t *cent);
void CG_Vehicle(int localClientNum, centity_t *cent);

enum : uint32_t {
    // centity_t::flags: the turret's overheat cue has played.
    CENT_FLAG_TURRET_OVERHEAT = 1u << 13,
};

// The turret block's bone slots are looked up again.
void CG_ResetTurretPose(centity_t *cent);
void CG_UpdateTurretPose(DObj *obj, centity_t *cent);
// The firing turret's recoil offset at time (ms): -1 .. 0 every 0.15 s.
float CG_TurretBarrelOffset(int time);
void CG_TurretOverheat(int localClientNum, DObj *obj, centity_t *cent);
bool CG_IsLocalPlayerPlacingTurret(int localClientNum, const centity_t *cent);
// One frame of a minigun's spin fraction (0 .. 1), up while it fires or spins.
float CG_MinigunSpinStep(float fraction, bool up, int frametime, int spinUpTime, int spinDownTime);
void CG_UpdateMinigunSpin(centity_t *cent, int localClientNum);
// The turret the local player is locked to and looks through the sight of, in first person: it is
// not drawn.
bool CG_IsTurretHiddenFromItsUser(int localClientNum, const centity_t *cent);
// A vehicle's render flags: 4, the theater's lock-on highlight in film playback, and the infrared
// flags while its eFlags2 bit 29 asks for them.
uint32_t CG_VehicleRenderFlags(int localClientNum, centity_t *cent);
// The vehicle was visible in the current snapshot, so hiding it now notifies "hidden".
bool CG_VehicleHiddenNotifyDue(const centity_t *cent);
void CG_VehicleNotifyPhysicsEvents(int localClientNum, centity_t *cent);
// How often the vehicle runs the client touch triggers this frame: once, and once more for the
// local player locked into it with his weapons disabled there.
int CG_VehicleTouchTriggerPasses(int localClientNum, const centity_t *cent);
