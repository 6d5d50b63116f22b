#pragma once
// The kill camera: started and ended by the snapshots, it follows the entity that killed the
// player (its kind decides the placement) and looks at the victim. Each frame it copies the
// poses of both, places the view for the kind, and eases the view for 300 ms after the followed
// entity changes.
#include "universal/q_shared.h"

struct cg_dof_t;
struct VehicleDef;

// Kinds of followed entity (killCamEntityType).
enum : int {
    KC_NO_ENTITY = 0,
    KC_HELICOPTER = 1,
    KC_DESTRUCTIBLE = 2,
    KC_SCRIPTED = 3,
    KC_EXPLOSIVE = 4,
    KC_PROJECTILE = 5,
    KC_ROCKET = 6,
    KC_GUIDED_ROCKET = 7,
    KC_ACTOR = 8,
    KC_ARTILLERY = 9,
    KC_VEHICLE = 10,
    KC_TURRET = 11,
};

// How a followed missile rests (killCamEntityRestState).
enum : int {
    KC_ENT_MOVING = 0,
    KC_ENT_ON_ENTITY = 1,
    KC_ENT_STUCK_GROUND = 2,
    KC_ENT_STUCK_WALL = 3,
};

enum : int {
    KC_LERP_MSEC = 300,
};

// At each new next snapshot: starts and ends the kill camera and picks what it follows.
void CG_UpdateKillCamState(int localClientNum);
// Classifies the entity the kill camera is to follow; 1023 when it is not followed.
int CG_UpdateKillCamEntity(int localClientNum, int entityNum);

// The kill camera runs (or the demo player builds a highlight-reel kill camera).
bool CG_KillCamRuns(int localClientNum);
bool CG_IsKillCamActive(int localClientNum);
void CG_UpdateKillCamTracking(int localClientNum);
void CG_UpdateKillCamLerp(int localClientNum);
void CG_SetKillCamEarlyViewOrigin(int localClientNum);
void CG_GetKillCamTargetOrigin(int localClientNum, vec3_t origin);
void CG_GetKillCamEntityOriginAndAngles(int localClientNum, vec3_t angles, vec3_t origin);

// The axis looking from camera to target; the distance between them.
float CG_KillCamLookAtAxis(const vec3_t target, const vec3_t camera, vec3_t axis[3]);
// The axis that keeps both the target and the second point in view when they are close together
// as seen from the camera; the distance from the camera to the target.
float CG_KillCamBlendLookAxis(const vec3_t target, const vec3_t second, const vec3_t camera, vec3_t axis[3]);
// A camera position near the wanted one that the camera's box can reach from the start; false
// when none was found (out is then the last start).
bool CG_KillCamClipCameraPosition(const vec3_t wanted, vec3_t out, const vec3_t start, int ignoreEntNum);

void CG_SetHeliKillCamDof(cg_dof_t *dof, float distance);
void CG_SetScriptedKillCamDof(cg_dof_t *dof, float distance);
void CG_SetDestructibleKillCamDof(cg_dof_t *dof, float distance);
void CG_SetTurretKillCamDof(cg_dof_t *dof, float distance);
void CG_SetVehicleKillCamDof(const VehicleDef *info, cg_dof_t *dof, float distance);

// Places the view for the kind of followed entity.
void CG_CalcKillCamView(int kind, int localClientNum);
// The vehicle definition of the vehicle camera; null when the index names none.
const VehicleDef *CG_GetKillCamVehicleDef(int localClientNum);
void CG_GetTurretKillCamOriginAndAngles(vec3_t angles, int localClientNum, vec3_t origin);
float CG_GetTurretKillCamHeightIncrease(int localClientNum);
float CG_GetTurretKillCamFov(int localClientNum);
float CG_GetTurretKillCamBackOffset(int localClientNum);
