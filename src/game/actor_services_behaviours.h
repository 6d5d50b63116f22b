#pragma once
// The behaviours behind the per-species state table: exposed, bad place, pain, scripted and
// custom animation and negotiation. Until they exist an actor accepts every state and walks to
// its goal, and pain plays the pain script once.
struct actor_t;
struct game_entity_t;
#include "game/actor.h"

bool Actor_Behaviour_Start(actor_t *self, int prevState);
void Actor_Behaviour_Finish(actor_t *self, int nextState);
actor_think_result_t Actor_Behaviour_Think(actor_t *self);
// Pain: the species' pain script, and back to the state below once it ended.
bool Actor_PainBehaviour_Start(actor_t *self, int prevState);
actor_think_result_t Actor_PainBehaviour_Think(actor_t *self);

// What the post-think asks of the animation.
void Actor_UpdateAnimState(actor_t *self, actorInfo_t *info);
