/*
 * Declares script-facing vehicle handlers that share one signature, a `scr_entref_t` in and
 * nothing returned, beside three helpers that other vehicle code can call. The turret methods show
 * the intended use: they turn the entref into an entity with `VEH_GetScriptVehicleSelf`, stop at
 * once on null, and only then read `ent->vehicle`. The main weapon's recoil goes through
 * `VEH_Jolt`, passing zero for both `speedFraction` and `decel`.
 */
#pragma once
// The vehicle script methods that move a vehicle: paths and path offsets, speeds and brakes,
// orientation and physics settings, goals and modes; and the vehicle script functions that are
// not methods (getnumvehicles, getvehicletreadfxarray).
#include "clientscript/scr_entity.h"
#include "universal/q_shared.h"

// The declarations below use the entity only through pointers, so this forward declaration is
// enough for them; code that reads its fields has to include the full definition.
struct game_entity_t;

// The self of a vehicle method: an entity that is a script_vehicle with a record; script errors
// otherwise (null then).
game_entity_t *VEH_GetScriptVehicleSelf(scr_entref_t entref);
// The shared body of setspeed and setspeedimmediate.
void VEH_SetSpeed(game_entity_t *ent);
// Starts a body jolt away along the world direction.
void VEH_Jolt(game_entity_t *ent, const vec3_t dir, float intensity, float speedFraction, float decel);

// A C++ caller gets no result or failure code from a handler, as the return type is void. The
// entref names the self only; a handler that takes script arguments has to read them from the
// script VM by index, so the prototype does not reveal a change in their number or order.
void VehCmd_AttachPath(scr_entref_t entref);
void VehCmd_GetModel(scr_entref_t entref);
void VehCmd_GetAttachPos(scr_entref_t entref);
void VehCmd_StartPath(scr_entref_t entref);
void VehCmd_DrivePath(scr_entref_t entref);
void VehCmd_PathMove(scr_entref_t entref);
void VehCmd_PathMoveClear(scr_entref_t entref);
void VehCmd_PathFixedOffset(scr_entref_t entref);
void VehCmd_PathFixedOffsetClear(scr_entref_t entref);
void VehCmd_PathVariableOffset(scr_entref_t entref);
void VehCmd_PathVariableOffsetClear(scr_entref_t entref);
void VehCmd_GetPathFixedOffset(scr_entref_t entref);
void VehCmd_GetPathVariableOffset(scr_entref_t entref);
void VehCmd_SetDrivePathPhysicsScale(scr_entref_t entref);
void VehCmd_SetSwitchNode(scr_entref_t entref);
// Shares its body with `VehCmd_SetSpeedImmediate`, so an edit to `VEH_SetSpeed` changes both
// script methods.
void VehCmd_SetSpeed(scr_entref_t entref);
void VehCmd_SetSpeedImmediate(scr_entref_t entref);
void VehCmd_GetSpeed(scr_entref_t entref);
void VehCmd_GetSpeedMPH(scr_entref_t entref);
void VehCmd_GetGoalSpeedMPH(scr_entref_t entref);
void VehCmd_SetBrake(scr_entref_t entref);
void VehCmd_GetBrake(scr_entref_t entref);
void VehCmd_GetHandBrake(scr_entref_t entref);
void VehCmd_GetScriptBrake(scr_entref_t entref);
void VehCmd_SetAcceleration(scr_entref_t entref);
void VehCmd_SetDeceleration(scr_entref_t entref);
void VehCmd_ResumeSpeed(scr_entref_t entref);
void VehCmd_SetYawSpeed(scr_entref_t entref);
void VehCmd_SetMaxPitchRoll(scr_entref_t entref);
void VehCmd_SetTurningAbility(scr_entref_t entref);
void VehCmd_SetJitterParams(scr_entref_t entref);
void VehCmd_SetAirResistance(scr_entref_t entref);
void VehCmd_GetSteering(scr_entref_t entref);
void VehCmd_GetThrottle(scr_entref_t entref);
void VehCmd_SetPhysAngles(scr_entref_t entref);
void VehCmd_SetHoverParams(scr_entref_t entref);
void VehCmd_JoltBody(scr_entref_t entref);
void VehCmd_GetWheelSurface(scr_entref_t entref);
void VehCmd_SetNearGoalNotifyDist(scr_entref_t entref);
void VehCmd_SetGoalPos(scr_entref_t entref);
void VehCmd_ClearGoalPos(scr_entref_t entref);
void VehCmd_SetPlaneGoalPos(scr_entref_t entref);
void VehCmd_SetPlaneBarrelRoll(scr_entref_t entref);
void VehCmd_SetGoalYaw(scr_entref_t entref);
void VehCmd_ClearGoalYaw(scr_entref_t entref);
void VehCmd_SetTargetYaw(scr_entref_t entref);
void VehCmd_ClearTargetYaw(scr_entref_t entref);
void VehCmd_SetVehMaxSpeed(scr_entref_t entref);
void VehCmd_SetDefaultPitch(scr_entref_t entref);
void VehCmd_ClearDefaultPitch(scr_entref_t entref);
void VehCmd_GetAngularVelocity(scr_entref_t entref);
void VehCmd_SetAngularVelocity(scr_entref_t entref);
void VehCmd_SetVehVelocity(scr_entref_t entref);
void VehCmd_CancelAIMove(scr_entref_t entref);
void VehCmd_SetVehicleType(scr_entref_t entref);
void VehCmd_GetPhysAcceleration(scr_entref_t entref);
void VehCmd_SetPhysAcceleration(scr_entref_t entref);
void VehCmd_DrawTrajectory(scr_entref_t entref);
void VehCmd_SetRotorSpeed(scr_entref_t entref);
void VehCmd_GetMaxSpeed(scr_entref_t entref);
void VehCmd_SetMantleEnabled(scr_entref_t entref);
void VehCmd_SetVehicleAvoidance(scr_entref_t entref);
void VehCmd_GetVehicleAvoidance(scr_entref_t entref);
void VehCmd_SetPathTransitionTime(scr_entref_t entref);

// Takes no entref because there is no self: these two are called as plain script functions, and
// `VEH_GetScriptVehicleSelf` has nothing to resolve for them.
void GScr_GetNumVehicles();
void GScr_GetVehicleTreadFxArray();
