#pragma once
// The map's client-side entities: client-only ("fake") entities allocated and freed for the map and
// the client scripts, the spawn of one map entity on the client (script models and origins marked
// client-side, destructibles, client triggers and the volumes client code tests against), and the
// spawn pass over the map's entity text at start-up and map restart.
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"

struct SpawnVar;

enum : int {
    CG_MAX_OCCLUSION_OVERRIDES = 32,
};

// A client trigger's bits of centity_t::flags beside CENT_FLAG_CLIENT_TRIGGER,
// CG_CENT_FLAG_CYLINDER_TRIGGER and CENT_FLAG_TRIGGER_TOUCH_SCRIPT (fires at every touch): an
// oriented box.
inline constexpr uint32_t CENT_FLAG_TRIGGER_BOX = 1u << 20;

struct cg_occlusion_override_t {
    vec3_t mins;
    vec3_t maxs;
};
extern int32_t num_occlusion_overrides;
extern cg_occlusion_override_t occlusion_overrides[CG_MAX_OCCLUSION_OVERRIDES];

// Spawns one map entity on the client.
void CG_CallSpawn(int localClientNum, const SpawnVar *spawnVar);
// The first free client-only entity, set up for use; all 768 in use is a drop error after the list.
centity_t *CG_Spawn(int localClientNum);
// Frees a client-only entity (index 0..767) at once: its effect, barrier pieces, link, model
// instance and in-use bit. An index not in use is ignored.
void CG_FreeFakeEntity(int localClientNum, int fakeIndex);
void CG_FreeAllClientEntities(int localClientNum);
// Copies the spawn variables into the entity: its own fields, then the client scripts' entity fields.
void CG_ParseSpawnFields(const SpawnVar *spawnVar, int localClientNum, centity_t *cent, bool skipModel);
void CG_MakeScriptMoverFromSpawn(centity_t *cent);
bool CG_PointInGravityVolume(const vec3_t point);
// Releases the class and target names of a client-only entity.
void CG_ClearSpawnStrings(centity_t *cent);
void CG_PrintClientEntities(int localClientNum);
const char *CG_GetClientEntityKindName(const centity_t *cent);
// The precached model of that name (any case), -1 when none.
int CG_FindModelIndex(const char *name, int localClientNum);

// One pass over the map's entity text: every block but the world's spawns.
void CG_SpawnClientEntities(int localClientNum);
// Frees the client-only entities and the volumes; with respawn the map's spawn again.
void CG_ResetClientEntities(int localClientNum, bool respawn);
// How many client-only entities the map's spawn pass left in use.
int CG_GetMapFakeEntCount(int localClientNum);
