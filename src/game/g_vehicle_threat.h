#pragma once
// What a sentient vehicle sees of the other sentients and which of them it takes as its enemy:
// the sight cone follows the main turret, at most one new sight line a frame goes to the stalest
// nearby sentient, a vehicle target is seen at its near surface, and enemies are rated by
// awareness, distance and bias as the AI actors rate them.
#include "universal/q_shared.h"

struct game_entity_t;
struct scr_vehicle_t;
struct sentient_info_t;
struct sentient_t;

// Once a frame while nobody drives the vehicle: one sight test at most, then the close knowledge.
void Vehicle_UpdateSight(scr_vehicle_t *veh);
// At the threat interval: the sentient's enemy by script weight and threat.
void Vehicle_UpdateThreat(scr_vehicle_t *veh);
// Whether the vehicle sees the entity within the cone (cosine, 0: none) and distance (squared, 0:
// none); the vehicle's knowledge changes only when the result also holds for its own limits.
bool VEH_CanSeeEntity(scr_vehicle_t *veh, game_entity_t *ent, float fovCosine, float maxDistSqrd);
bool VEH_CanSeeEntityNow(scr_vehicle_t *veh, game_entity_t *ent);
// The last result while it is not older than the latency, else a fresh test.
bool VEH_CanSeeSentientCached(scr_vehicle_t *veh, sentient_t *other, int latency);
// Seen within the window by the last result while that is recent, else a fresh test.
bool VEH_SeenSentientRecently(scr_vehicle_t *veh, sentient_t *other, int windowMs);
// The line of sight from the eye to the target, ignoring the vehicle and the target entity.
bool Vehicle_SightTrace(scr_vehicle_t *veh, const vec3_t target, const vec3_t eye, int targetEntNum);
// The other sentient left play: its record is cleared and it stops being the enemy.
void VEH_ForgetSentient(scr_vehicle_t *veh, const sentient_t *other);
sentient_info_t *VEH_GetSightInfo(scr_vehicle_t *veh, const sentient_t *other);
