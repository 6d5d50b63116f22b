#pragma once
// The console variables of the dynamic entities: the client's pushes, explosions, spawned extras,
// constraints and pieces, and the two the server reads for radius damage and split-screen culling.
#include "qcommon/dvar.h"

extern const dvar_t *dynEnt_bulletForce;
extern const dvar_t *dynEnt_explodeForce;
extern const dvar_t *dynEnt_explodeUpbias;
extern const dvar_t *dynEnt_explodeSpinScale;
extern const dvar_t *dynEnt_explodeMinForce;
extern const dvar_t *dynEnt_explodeMaxEnts;
extern const dvar_t *dynEnt_spawnedLimit;
extern const dvar_t *tu6_dynEnt_disable_rb_collision;
extern const dvar_t *tu6_dynEnt_small_cylinder_dimension;
extern const dvar_t *tu6_dynEnt_small_cylinder_max_avel;
extern const dvar_t *dynEntPieces_velocity;
extern const dvar_t *dynEntPieces_angularVelocity;
extern const dvar_t *dynEntPieces_impactForce;
extern const dvar_t *dynEnt_damageRadiusScale;
extern const dvar_t *dynEnt_shouldCullEntitiesForSplitscreen;

// The client game's registration (it runs in the dedicated server too).
void DynEnt_RegisterDvars();
// The game's registration: "dynEnt_damageRadiusScale" and "dynEnt_shouldCullEntitiesForSplitscreen".
void DynEntSv_RegisterDvars();

// "dynEnt_bulletForce" and "dynEnt_explodeForce", the pushes physics objects take from hits; their
// defaults before the client game has registered them.
float DynEnt_BulletForce();
float DynEnt_ExplodeForce();
