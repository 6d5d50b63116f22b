#pragma once
// The client's own physics vehicles: a vehicle entity whose definition uses the physics model
// gets a physics vehicle once, is placed from it while this client drives it (or a server of
// this process simulates it), and otherwise is placed between its snapshots while its physics
// vehicle is pulled toward them.
#include "bgame/bg_entity_state.h"
#include "universal/q_shared.h"

struct CgameGlobals;
struct centity_t;

// The entity pass's physics-vehicle step: true when the entity was placed by it (the rest of the
// position pass is skipped).
bool CG_PlaceNitrousVehicle(int localClientNum, centity_t *cent);
// Where a physics vehicle held to its path is pulled: the primary local client's entity placed
// between its snapshots, and the yaw the entity has now. False when the entity has no physics
// vehicle there or no sane place.
bool CG_VehiclePathTarget(int entityNum, vec3_t origin, vec3_t angles, float *currentYaw);

void CG_CreateNitrousVehicle(centity_t *cent, int localClientNum, CgameGlobals *cgameGlob);
void CG_UpdateNitrousVehicle(CgameGlobals *cgameGlob, centity_t *cent, int time);
void CG_ControlNitrousVehicleLocally(CgameGlobals *cgameGlob, centity_t *cent, int time);
bool CG_NitrousVehicleLocalControl(CgameGlobals *cgameGlob, centity_t *cent);
bool CG_IsLocalPlayerDrivingVehicle(const centity_t *cent);
// The trajectory between the current snapshot's (from) and the next one's (to) at the fraction;
// its time is the physics time at that fraction.
void CG_LerpTrajectory(trajectory_t *out, const trajectory_t *to, const CgameGlobals *cgameGlob,
                       const trajectory_t *from, float fraction, bool isAngles);
// The local player's vehicle state from the body of the physics vehicle he views from, while no
// server runs in this process; false (and no longer physics-driven) otherwise.
bool CG_NitrousVehicleIntoPredictedState(int localClientNum, int viewlockedEntNum);
bool CG_PredictedVehicleIsPhysicsDriven(int localClientNum);
// The physics vehicle's events since the last frame, as client-script notifies on the entity;
// the events of a vehicle a server of this process simulates are that server's.
void CG_NotifyNitrousVehicleEvents(int localClientNum, centity_t *cent);
// What the vehicle's looks and sounds read of its physics vehicle. The forward speed: the
// physics vehicle's, else the velocity along the facing.
float CG_NitrousVehicleForwardSpeed(const centity_t *cent, const vec3_t forward);
// The top speed the camera spring measures against: the physics vehicle's, else the fallback.
float CG_NitrousVehicleTopSpeed(const centity_t *cent, float fallback);
// The physics vehicle of the entity the local player views from holds its throttle above half.
bool CG_ViewedNitrousVehicleAccelerates(int localClientNum);
// A "horse" vehicle's physics vehicle follows the view (its heading state is 0).
bool CG_NitrousVehicleFollowsView(const centity_t *cent);
// The wheels' surfaces of the last contacts into the client vehicle record (motorcycles: the
// front and back wheels); false without a physics vehicle.
bool CG_NitrousVehicleWheelSurfaces(centity_t *cent);
// One physics wheel as the wheel bones show it: how far its suspension is compressed (units), its
// steering yaw and its spin (degrees). False without a physics vehicle or that wheel.
struct CgNitrousWheel {
    float suspension;
    float steer;
    float spin;
};
bool CG_NitrousVehicleWheel(const centity_t *cent, int wheel, CgNitrousWheel *out);
// The engine may shift up without a physics vehicle, or with one that is player-driven or a boat
// whose engine follows its speed; the wheels spin while it peels out.
bool CG_NitrousVehicleMayShiftUp(const centity_t *cent);
// The throttle an occupied vehicle's engine runs at from its networked throttle and the physics
// vehicle's speed against its top speed; false (x untouched) without a physics vehicle.
bool CG_NitrousVehicleEngineThrottle(const centity_t *cent, bool engaged, float *x);
bool CG_NitrousVehicleWheelSpin(const centity_t *cent);
// The tyres' loops of a wheeled, tracked or floating vehicle with a physics vehicle: the surface
// of the first wheel in contact, and the road noise, slide and peel-out volumes (the last two for
// the local driver only; 0 for none). False when the vehicle makes no ground sounds.
enum { CG_GROUND_ROAD, CG_GROUND_SLIDE, CG_GROUND_PEEL_OUT, CG_GROUND_SOUNDS };
struct CgNitrousGroundSounds {
    int surface;
    float volume[CG_GROUND_SOUNDS];
};
bool CG_NitrousVehicleGroundSounds(const centity_t *cent, bool localDriver, CgNitrousGroundSounds *out);
// What a "horse" physics vehicle's controls read of the primary local client's camera: the view's
// pitch and yaw, the camera's yaw, and whether the camera's idle recentre is due. False where no
// client game runs.
struct CgHorseCamera {
    float viewPitch;
    float viewYaw;
    float cameraYaw;
    bool recentre;
};
bool CG_NitrousHorseCamera(CgHorseCamera *out);
// The camera's idle recentre timer lowered by its delay.
void CG_NitrousHorseRecentre();
// The physics vehicle's pose changed outside the physics (a new client vehicle record).
void CG_NitrousVehicleMarkMoved(centity_t *cent);
// The entity lets go of its physics vehicle (under the physics critical section).
void CG_ReleaseNitrousVehicle(centity_t *cent);
// The launch of a vehicle entity's physics vehicle: the impulse pushes the body at the point.
void CG_LaunchVehicle(int localClientNum, centity_t *cent, const float *point, const float *impulse, bool absolute);
