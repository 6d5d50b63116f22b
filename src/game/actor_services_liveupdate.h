#pragma once
// What the level editor's live update asks of the AI besides the actor of an entity and its
// start: the refresh, shut-down and removal notify. None of them changes a running actor here.

struct SpawnVar;
struct VelmoorCommand;
struct actor_t;
struct game_entity_t;

// Applies changed spawn vars to a running actor.
void Actor_Refresh(actor_t *actor);
void Actor_Shutdown(actor_t *actor);
// The script notify an actor gets before the editor removes it.
void Actor_NotifyRemoved(actor_t *actor);
