#pragma once
// What the level editor's live update asks of the AI: an entity's actor, its start, refresh,
// shut-down and removal notify, and the path-node handler with its selection. No actor or path
// node exists in the dedicated server here.

struct SpawnVar;
struct VelmoorCommand;
struct actor_t;
struct game_entity_t;

// The entity's actor, null when it has none.
actor_t *Actor_Get(game_entity_t *ent);
void Actor_Init(actor_t *actor);
// Applies changed spawn vars to a running actor.
void Actor_Refresh(actor_t *actor);
void Actor_Shutdown(actor_t *actor);
// The script notify an actor gets before the editor removes it.
void Actor_NotifyRemoved(actor_t *actor);
void Path_LiveUpdateNode(const VelmoorCommand *command, const SpawnVar *spawnVar);
void Path_ClearLiveUpdateSelection();
