#pragma once
// The flight model of a helicopter a player flies: the driver's sticks turned into body
// accelerations, tilt and yaw every 50 ms frame, the height-mesh lock, soft and predicted
// collisions, and the flight dvars.
#include "universal/q_shared.h"

struct game_entity_t;
struct user_cmd_t;
struct dvar_t;

extern const dvar_t *vehHelicopterYawAltitudeControls;
extern const dvar_t *vehHelicopterLookaheadTime;
extern const dvar_t *vehHelicopterMinHeightLockOffset;
extern const dvar_t *vehHelicopterMaxHeightLockOffset;
extern const dvar_t *g_vehicleDebug;
extern const dvar_t *vehHelicopterDefaultPitch;

// Indices of vehHelicopterYawAltitudeControls.
enum : int {
    HELI_CONTROLS_STICK_BOTH = 0,
    HELI_CONTROLS_BUMPERS_YAW = 1,
    HELI_CONTROLS_BUMPERS_ALTITUDE = 2,
};

// The four control axes, each -1..1.
struct heli_axes_t {
    float forward;
    float side;
    float up;
    float yaw;
};

void HELI_RegisterDvars();
// One frame of the flight model for a helicopter whose driver seat holds a player.
void HELI_UpdatePlayerControl(game_entity_t *ent);
// The tilt taken from the current pitch and roll, its velocity zeroed.
void HELI_ResetTilt(game_entity_t *ent);
// "veh_predictedcollision" when the bounds would hit something within the look-ahead time.
void HELI_CheckPredictedCollision(game_entity_t *ent);
// The stick bytes conditioned: dead zones, and a diagonal no longer than a straight push.
heli_axes_t HELI_ConditionSticks(int forward, int side, int up, int yaw);
// The up and yaw stick bytes the command gives under the altitude and yaw scheme.
void HELI_UpAndYawBytes(const user_cmd_t *cmd, int scheme, int *up, int *yaw);
// The player's view clamp around the vehicle's turret spans (free look).
void HELI_ClampViewToTurretSpans(game_entity_t *player, const game_entity_t *vehicle);
