#pragma once
// The zombie's scripted and custom animation states in the per-species state table. Until they
// exist an actor accepts the state and walks to its goal.
struct actor_t;
struct game_entity_t;
#include "game/actor.h"

bool Actor_Behaviour_Start(actor_t *self, int prevState);
void Actor_Behaviour_Finish(actor_t *self, int nextState);
actor_think_result_t Actor_Behaviour_Think(actor_t *self);

// What the post-think asks of the animation.
void Actor_UpdateAnimState(actor_t *self, actorInfo_t *info);
