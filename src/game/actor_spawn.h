#pragma once
// Actors coming into the world and leaving it: the per-type set-up of the zombies mode, spawning
// an "actor_" entity, its start and its release, and making room in a full pool.
#include <cstdint>

#include "game/g_local.h"
#include "game/g_spawnvars.h"

struct actor_t;
struct XAnim_s;

enum : int {
    FILEDATA_ACTOR_TYPE_SCRIPT = 0,
};

enum : int32_t {
    ACTOR_SPAWNFLAG_SPAWNER = 0x1,
    ACTOR_SPAWNFLAG_FORCE = 0x2,
    ACTOR_SPAWNFLAG_UNDELETABLE = 0x4,
};

// One actor type's scripts, kept on the hunk under the type name (the classname after "actor_").
struct actor_type_script_t {
    const char *main;
    const char *precache; // cleared once it has run
    const char *spawner;
    uint8_t aiTypeIndex;
};

// Registered by the script load for each type; the name is copied.
void Actor_RegisterTypeScript(const char *typeName, actor_type_script_t *record);
actor_type_script_t *Actor_FindTypeScript(const char *classname);

// The actor records and their size, handed to level.actors and to the server at game start.
actor_t *G_GetActors();
int G_GetActorSize();
// The entity release's and the game shutdown's frees of actors.
void G_FreeActor(game_entity_t *ent);
void G_FreeAllActors();

void Actor_ClearPool();
void Actor_SetupTypes(bool precacheOnly);
bool Actor_Spawn(game_entity_t *ent, const SpawnVar *spawnVar);
actor_t *Actor_Alloc();
void Actor_LinkIndex(game_entity_t *ent);
void Actor_Init(actor_t *self);
void Actor_Start(actor_t *self);
bool Actor_DropToFloor(game_entity_t *ent);
void Actor_DropPointToFloor(vec3_t point);
void Actor_DeleteExpendable();
// With every actor slot taken: a forced spawn (spawn flag 2) deletes the farthest deletable actor
// and answers true; any other spawn is refused (false).
bool Actor_MakeRoom(int32_t spawnflags);
// Before an actor entity is taken: true while the pool has a free slot; with the pool full it
// reports the failed allocation and makes room as Actor_MakeRoom does.
bool Actor_EnsureFreeSlot(int32_t spawnflags);
void Actor_Free(actor_t *actor);
// The level editor's live update: a changed actor is initialised again from its type script; one
// it removes lets go of its script and path and is told "death" before the entity goes.
void Actor_Refresh(actor_t *actor);
void Actor_Shutdown(actor_t *actor);
void Actor_NotifyRemoved(actor_t *actor);
void ActorSpawner_Think(game_entity_t *ent);
