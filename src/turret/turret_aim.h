#pragma once
// How a turret turns its gun toward wanted angles within its turn speeds and convergence, scans
// its yaw arc when it has nothing to aim at, and how an automatic turret picks its target by its
// type: a sentry engages enemy sentients, then list targets and script targets; a TOW turret the
// level's target list; a microwave turret only rests. Nothing here fires.
#include "game/g_local.h"

struct TurretInfo;
struct WeaponDef;

void Turret_AutoThink(game_entity_t *turret);
void Turret_SentryThink(game_entity_t *turret, TurretInfo *info);
void Turret_TowThink(game_entity_t *turret, TurretInfo *info);

void Turret_TrackAngles(game_entity_t *turret, float pitch, float yaw, bool limit);
void Turret_GetTurnRates(const game_entity_t *turret, const float *wanted, float *pitchSpeed, float *yawSpeed);
void Turret_StartScanning(const WeaponDef *def, game_entity_t *turret, float distance);
void Turret_StopScanning(game_entity_t *turret);
void Turret_UpdateScanning(game_entity_t *turret);
// The scan's limit on the side the turret scans toward.
float Turret_ScanLimit(const TurretInfo *info, bool towardMin);

bool Turret_GetAnglesToPoint(game_entity_t *turret, const vec3_t point, vec3_t flashOrigin, vec3_t angles);
void Turret_LeadPoint(const player_state_t *ps, vec3_t point);
bool Turret_GetAimPointForSentient(game_entity_t *turret, const sentient_t *sentient, vec3_t aimPoint,
                                   vec3_t tagOrigin, vec3_t angles);
void Turret_SetTargetPosition(game_entity_t *turret, const vec3_t point, bool lock, const vec3_t angles);
bool Turret_AimAtPoint(game_entity_t *turret, const vec3_t point, bool lock, vec3_t angles);
void Turret_SetTargetEntity(game_entity_t *turret, game_entity_t *target);
void Turret_ClearTarget(game_entity_t *turret);
bool Turret_AimAtSentient(const sentient_t *sentient, game_entity_t *turret, bool lock, int missTime, vec3_t angles);
bool Turret_TrackSentient(int missTime, const sentient_t *sentient, game_entity_t *turret, bool lock);
bool Turret_TrackEntity(game_entity_t *turret, game_entity_t *target, bool lock);
bool Turret_IsSightBlocked(const vec3_t start, const vec3_t end, int ignore1, int ignore2, const game_entity_t *turret);
bool Turret_CanTarget(game_entity_t *turret, game_entity_t *target, float *distanceSquared);
game_entity_t *Turret_FindTowTarget(game_entity_t *turret);
game_entity_t *Turret_FindSentryEntityTarget(game_entity_t *turret);
sentient_t *Turret_FindSentryEnemy(game_entity_t *turret);
