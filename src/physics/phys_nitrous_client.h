#pragma once
// A client's own copy of a physics vehicle: its render transform with the visual error left by
// snapshot corrections decaying away, the correction toward each snapshot, the local driver's
// prediction, and the vehicle debug display both sides draw after the physics step.
#include "universal/q_shared.h"

struct NitrousVehicle;
struct user_cmd_t;

// What a snapshot says of the vehicle: its pose and velocities, how far it lies ahead of the
// client's physics time, and the networked driver input.
struct nitrous_snapshot_t {
    vec3_t origin;
    vec3_t angles;
    vec3_t velocity;
    vec3_t angularVelocity;
    float timeOffset; // seconds
    float steer;
    int throttle; // 16-bit
};

// The local player's predicted vehicle state; reset: the body is moved to it.
struct nitrous_prediction_t {
    bool reset;
    vec3_t origin;
    vec3_t angles;
    vec3_t velocity;
    vec3_t angularVelocity;
};

// False without a physics object. raw: the physics pose without the smoothing errors.
bool NitrousVehicle_GetRenderTransform(NitrousVehicle *vehicle, vec3_t origin, vec3_t angles, int timeMs, bool raw);
void NitrousVehicle_CorrectFromSnapshot(NitrousVehicle *vehicle, const nitrous_snapshot_t *snapshot);
void NitrousVehicle_ApplyLocalPrediction(NitrousVehicle *vehicle, const user_cmd_t *cmd, const vec3_t viewAngles,
                                         const nitrous_prediction_t *predicted);
// Active: the vehicle has a body. Locally simulated: a server game of this process simulates it
// (the client shares the server's record), so its body already is the server's.
bool NitrousVehicle_IsActive(const NitrousVehicle *vehicle);
bool NitrousVehicle_IsLocallySimulated(const NitrousVehicle *vehicle);
// Kind 0 only: wakes a paused vehicle, then pushes its body with the force at the world point
// ((0, 0, 0): at the centre of mass). absolute: the point was given as such, not as an offset.
void NitrousVehicle_Launch(int kind, NitrousVehicle *vehicle, const vec3_t point, const vec3_t force, bool absolute);
// The debug display of every vehicle that asks for it (phys_drawNitrousVehicle or its own flag).
void NitrousVehicle_DrawDebugAll();
