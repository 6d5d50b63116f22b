#pragma once
// The script builtins that create server entities at run time (by class name, collision models,
// turrets, timed effects), give them models and remove them, with the one-shot gib and launch.
#include "clientscript/scr_vm.h"
#include "game/g_local.h"

// Sets the model from its name, rebuilds the model instance (movers and planes take its contents
// and bounds) and links the entity: the core of "setmodel".
void G_SetEntityModel(game_entity_t *ent, const char *modelName);

void GScr_Spawn();
void GScr_SpawnCollision();
void GScr_SpawnVehicle();
void GScr_SpawnTurret();
void GScr_SpawnTimedFx();
void ScrCmd_SpawnNapalmGroundFlame(scr_entref_t entref);
void ScrCmd_Delete(scr_entref_t entref);
void ScrCmd_SetModel(scr_entref_t entref);
void ScrCmd_SetEnemyModel(scr_entref_t entref);
void ScrCmd_Gib(scr_entref_t entref);
void ScrCmd_ShootUp(scr_entref_t entref);
