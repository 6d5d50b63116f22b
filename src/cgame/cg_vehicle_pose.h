#pragma once
// The vehicle's bone overrides each frame before its model instance is skinned: turret and
// gunner angles, steering, wheel spin and heights, body roll, antenna sway, rotor spin, the
// minigun barrel and the parts to hide, all written into the pose's vehicle block.
#include <cstdint>

#include "cgame/cg_vehicle.h"
#include "qcommon/cm_traceresults.h"
#include "vehicle/vehicle_def.h"

struct DObj;

inline constexpr float CG_ROTOR_MAX_SPEED = 4000.0f;

// The rotor speed (degrees a second) a target byte asks for.
float CG_VehicleTargetRotorSpeed(uint8_t target);
// One frame of a rotor toward its target: 50 a second below 500, 200 above, within 0 .. 4000.
void CG_VehicleRotorStep(CgPoseRotor *rotor, float target, int frametime);
// The jolt's bounce height t ms after its start (0 outside 1,500 ms).
float CG_VehicleJoltBounce(int t);
// One step of an antenna tip toward its rest position on a spring of length L.
void CG_VehicleAntennaStep(const vec3_t base, const vec3_t restDir, const VehicleAntenna &antenna, float dt,
                           float *tip, float *velocity);

// The wheel heights (trace fractions) and surfaces under the present wheel tags, traced again
// only when the pose moved; returns whether it traced.
bool CG_VehicleTraceWheels(CgVehicleWheelCache *cache, const ClientEntityPose &pose, const vec3_t tagPos[6],
                           const bool present[6], int passEntityNum);

void CG_Vehicle_PreControllers(int localClientNum, DObj *obj, centity_t *cent);
bool CG_GetVehicleWheelBoneIndex(int localClientNum, centity_t *cent, int wheelIndex, int *boneIndex);
// The bone's position in the base pose of the instance's first model; (0, 0, 0) and false without
// an instance or for a bone it does not have.
bool CG_GetVehicleBoneBasePosition(int localClientNum, const centity_t *cent, int boneIndex, vec3_t pos);
