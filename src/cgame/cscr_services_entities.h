#pragma once
// The client game's entity services the client script builtins call before the client game
// builds them: client-only entity life, script models, links, model lookup, compass icons and
// the map centre the client keeps.
#include <cstdint>

#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_spawn.h"

// The lowest free client-only entity, marked in use and numbered; null when all are in use.
centity_t *CG_AllocFakeEntity(int localClientNum);
// Makes a client-only entity a script model (type and drawing set-up).
void CG_SetupScriptModelEntity(int localClientNum, centity_t *cent);
void CG_SetCompassIcon(int localClientNum, centity_t *cent, const char *material);
// Links a client entity to a parent at a tag (0: none); CG_ENTITYNUM_NONE removes the link.
void CG_LinkEntityToParent(int localClientNum, int entnum, int parent, unsigned int tag);
// The entity a client entity is linked to, CG_ENTITYNUM_NONE for none.
int CG_GetLinkParent(int localClientNum, int entnum);
const float *CL_GetMapCenter();
// The ragdoll event of a client entity with only its launch velocity set: starts the entity's
// ragdoll when it has none and launches it.
void CG_LaunchEntityRagdoll(int localClientNum, centity_t *cent, const float *velocity);
void CG_SetRippleWave(int localClientNum, const float values[9]);
// A tracer from start to end for a local client.
void CG_DrawBulletTracer(int localClientNum, const float *start, const float *end);
