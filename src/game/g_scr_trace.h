#pragma once
// The script's questions to the collision world: what a line or a moving box hits (with the
// result array of fraction, position, entity, normal and surface type), whether a line of sight
// is clear, whether a spawn box would land on a live player or a vehicle, and how deep the water is.
#include "clientscript/scr_entity.h"
#include "qcommon/cm_traceresults.h"

// The result array of a trace from start to end, in its order: "fraction", "position", "entity"
// (when withEntity; undefined for the world or nothing), "normal" (the unit direction of the path
// for a miss) and "surfacetype" ("none" for a miss).
void GScr_AddTraceResult(const TraceResults &trace, const vec3_t start, const vec3_t end, bool withEntity);

void GScr_GroundTrace();
void GScr_BulletTracePassed();
void GScr_PlayerBulletTrace();
void GScr_SightTracePassed();
void GScr_WorldTrace();
void GScr_PhysicsTrace();
void GScr_PlayerPhysicsTrace();
void GScr_PositionWouldTelefrag();
void GScr_BoundsWouldTelefrag();
void GScr_GetWaterHeight();
void ScrCmd_PlayerSightTrace(scr_entref_t entref);
void ScrCmd_HeliTurretSightTrace(scr_entref_t entref);
void ScrCmd_HeliTurretDogTrace(scr_entref_t entref);
void ScrCmd_DepthInWater(scr_entref_t entref);
void ScrCmd_DepthOfPlayerInWater(scr_entref_t entref);
