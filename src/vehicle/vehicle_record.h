#pragma once
// The server's record of a script vehicle (the entity's `vehicle`): its definition, motion and
// speed state, the bones of the tags it uses, the eleven seats and the physics vehicle it drives.
#include <cstdint>

#include "game/sentient_info.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_path.h"

struct NitrousVehicle;
struct sentient_t;

enum : int {
    MAX_VEHICLES = 16,
    VEH_NUM_WHEELS = 6,
    VEH_MAX_SEATS = 11,
    VEH_NUM_ENTRY_POINTS = 5,
    VEH_NUM_GUNNERS = 4,
    VEH_POS_DRIVER = 0,
    VEH_POS_MIN_GUNNER = 1,
    VEH_POS_MAX_GUNNER = 4,
    VEH_POS_MIN_PASSENGER = 5,
    VEH_POS_MAX_PASSENGER = 10,
    VEH_ENTNUM_RESERVED = 1022,
    VEH_SIGHT_RECORDS = 72, // one per sentient slot of the level
};

enum : uint32_t {
    VEH_FLAG_MOVING_TO_GOAL = 0x1,
    VEH_FLAG_ON_PATH = 0x2,
    VEH_FLAG_GOAL_ON_PATH = 0x4,
    VEH_FLAG_AVOIDANCE = 0x8,
    VEH_FLAG_MANTLE = 0x10,
    VEH_FLAG_GAS_FIRING = 0x80,
    VEH_FLAG_DONT_EJECT_OCCUPANTS_ON_DEATH = 0x100,
    VEH_FLAG_COLLMAP_BOUNDS = 0x200,
    VEH_FLAG_WIDE_RADIUS = 0x400,
    VEH_FLAG_SCRIPT_BRAKE = 0x800,
    VEH_FLAG_CHECK_FOR_PREDICTED_CRASH = 0x1000,
    VEH_FLAG_AIRCRAFT_COLLISION_ENABLED = 0x2000,
};

// Motion state of the goal, attitude and driven models.
struct vehicle_physic_t {
    vec3_t origin;
    vec3_t prevOrigin;
    vec3_t angles;
    vec3_t prevAngles;
    vec3_t maxAngleVel;
    float yawAccel;
    float yawDecel;
    vec3_t mins;
    vec3_t maxs;
    vec3_t vel;
    vec3_t bodyVel;
    vec3_t rotVel;
    vec3_t accel;
    float maxPitchAngle;
    float maxRollAngle;
    float wheelZVel[VEH_NUM_WHEELS];
    float wheelZPos[VEH_NUM_WHEELS];
    int32_t wheelSurfType[VEH_NUM_WHEELS];
    float wheelRestZ[VEH_NUM_WHEELS];
    float tiltPitchFrac;
    float tiltRollFrac;
    float groundHeight;
    // A plane's goal curve (setplanegoalpos).
    float curveLength;
    int32_t curveIndex; // -1: none
    float curveTime;
    float curveStep;
};

// The player-flown helicopter's and plane's own state: the body acceleration (forward, right,
// up), the tilt and its velocity in world x and y, the hover jitter's step, offset and smoothed
// offset (pitch, yaw, roll), and the plane's roll, pitch and yaw steps.
struct vehicle_flight_t {
    vec3_t bodyAccel;
    vec2_t tilt;
    vec2_t tiltVel;
    vec3_t jitterStep;
    vec3_t jitterOffset;
    vec3_t jitterSmoothed;
    float rollRate;
    float pitchRate;
    float yawRate;
};

// The main turret and each gunner weapon.
struct vehicle_turret_t {
    int32_t fireTime;
    int32_t barrelIndex;
    float barrelLength;
    uint32_t turretFlags;
    float heat;
    float onTargetRange;
    int32_t overheated;
    int32_t burstCount;
    int32_t rotationState;
};

struct vehicle_gunner_target_t {
    int32_t hasTarget;
    int32_t targetEnt;
    vec3_t targetPos;
    vec3_t targetOffset;
};

// The script jitter of the body (setjitterparams).
struct vehicle_jitter_t {
    int32_t jitterPeriodMin; // ms
    int32_t jitterPeriodMax; // ms
    int32_t jitterEndTime;   // ms, 0: pick the next jitter at once
    vec3_t jitterOffsetRange;
};

// A plane's barrel roll (setplanebarrelroll).
struct vehicle_barrel_roll_t {
    int32_t active;
    float totalAngle; // turns x +-360 degrees
    float duration;   // seconds
    float elapsed;
    int32_t turns;
};

struct vehicle_hover_t {
    float hoverRadius;
    float hoverSpeed;
    float hoverAccel;
    vec3_t hoverOffset;
};

struct vehicle_jolt_t {
    float joltPitch;
    float joltRoll;
    float joltTimeLeft;
    float joltWavePhase;
    float joltSpeedCap;
    float joltDecel;
};

struct vehicle_seat_t {
    int32_t _occupantEntNum; // ENTITYNUM_NONE empty, VEH_ENTNUM_RESERVED held by script
};

struct vehicle_gunner_tags_t {
    int32_t turret;
    int32_t barrel;
    int32_t flash;
    int32_t flashA;
};

// The ground trace each wheel made last: the id of the geometry it hit (-1: none), the surface
// flags and normal found on it then, and the fraction.
struct vehicle_wheel_trace_t {
    int32_t hitId;
    float fraction;
    int32_t surfaceFlags;
    vec3_t normal;
};

// pathOffsetFlags.
enum : uint32_t {
    VEH_PATH_OFFSET_MOVE = 0x1,
    VEH_PATH_OFFSET_FIXED = 0x2,
    VEH_PATH_OFFSET_VARIABLE = 0x4,
};

// The offsets path following adds to the path point (pathmove, pathfixedoffset, pathvariableoffset).
struct vehicle_path_offset_t {
    uint32_t pathOffsetFlags;
    vec3_t pathMoveTransform[4]; // axis rows and origin
    vec3_t pathFixedOffset;
    vec3_t pathVariableOffsetRange;
    vec3_t pathVariableOffset;       // at the start of the period
    vec3_t pathVariableOffsetTarget; // at its end
    float pathVariableOffsetTime;    // period, seconds
    float pathVariableOffsetElapsed;
};

// Offsets from the path blended out when path following starts (setpathtransitiontime).
struct vehicle_path_transition_t {
    float timeLeft;
    float totalTime;
    vec3_t originOffset;
    vec3_t anglesOffset;
};

// What the vehicle sentient knows of the others and the state of its enemy choice.
struct vehicle_threat_t {
    int32_t sightTraceCount;
    int32_t hasAwareEnemy;
    int32_t threatUpdateTime;
    sentient_info_t sightInfo[VEH_SIGHT_RECORDS];
};

struct scr_vehicle_t {
    vehicle_pathpos_t pathPos;
    vehicle_path_offset_t pathOffset;
    vehicle_physic_t phys;
    int32_t entNum; // ENTITYNUM_NONE: the record is free
    int16_t defIndex;
    int32_t team;
    uint32_t flags;
    int32_t moveMode;
    vehicle_turret_t turret;
    float turretRotScale;
    vehicle_jitter_t jitter;
    vehicle_hover_t hover;
    vehicle_turret_t gunners[VEH_NUM_GUNNERS];
    uint16_t lookAtText[2];
    int32_t speedMode;
    float manualSpeed;
    float manualAccel;
    float manualDecel;
    float speed;
    vec3_t velocity;
    float maxSpeedOverride;
    float maxDragSpeed;
    float turningAbility;
    int32_t hasTurretTarget;
    int32_t hasTargetYaw;
    int32_t hasGoalYaw;
    int32_t stopAtGoal;
    int32_t stopping;
    int32_t turretTargetEnt;
    int32_t lookAtEnt; // entity number the vehicle keeps facing; ENTITYNUM_NONE: none
    vec3_t turretTargetPos;
    vec3_t turretTargetOffset;
    float targetYaw;
    vec3_t goalPosition;
    float goalYaw;
    float lastDesiredYaw;
    float yawOvershoot;
    int32_t yawSlow;
    vehicle_path_transition_t pathTransition;
    int32_t hasDefaultPitch;
    float defaultPitch;
    vehicle_barrel_roll_t barrelRoll;
    vehicle_gunner_target_t gunnerTargets[VEH_NUM_GUNNERS];
    float nearGoalNotifyDist;
    vehicle_jolt_t jolt;
    int32_t playerTag;
    int32_t popoutTag;
    int32_t bodyTag;
    int32_t turretTag;
    int32_t turretBaseTag;
    int32_t barrelTag;
    int32_t flashTags[4];
    vehicle_gunner_tags_t gunnerTags[VEH_NUM_GUNNERS];
    int32_t wheelBones[VEH_NUM_WHEELS]; // -1: no such wheel
    int32_t seatBones[VEH_MAX_SEATS];
    int32_t enterBones[VEH_NUM_ENTRY_POINTS];
    int32_t turretTargetVisible;
    vehicle_seat_t seats[VEH_MAX_SEATS];
    float modelSwapDelay;
    int32_t oneExhaust;
    float deathQuakeScale;
    float deathQuakeDuration;
    float deathQuakeRadius;
    int32_t addToCompass;
    NitrousVehicle *nitrousVehicle;
    vehicle_wheel_trace_t wheelTraces[VEH_NUM_WHEELS];
    float heliHeightLockOffset;
    vehicle_flight_t flight;
    float driveBySoundTime0;
    float driveBySoundTime1;
    sentient_t *sentient;
    float fovCosine;
    float fovCosineBusy;
    float maxSightDistSqrd;
    int32_t sightLatency;
    float highlyAwareRadius;
    int32_t ignoreCloseFoliage;
    vehicle_threat_t threat;
    float minigunSpin; // 0..1, shared by the main weapon and every gunner minigun
    float cameraSpring; // the driver camera's distance beyond its range, sprung by the speed
};

// The level's vehicle records.
extern scr_vehicle_t g_vehicles[MAX_VEHICLES];
