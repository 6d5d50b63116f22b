#pragma once
// The behaviours behind the per-species state table: exposed, bad place, death, pain, scripted
// and custom animation and negotiation. Until they exist an actor accepts every
// state and stands where it is.
struct actor_t;
struct game_entity_t;
#include "game/actor.h"

bool Actor_Behaviour_Start(actor_t *self, int prevState);
void Actor_Behaviour_Finish(actor_t *self, int nextState);
void Actor_Behaviour_Suspend(actor_t *self, int pushedState);
bool Actor_Behaviour_Resume(actor_t *self, int poppedState);
actor_think_result_t Actor_Behaviour_Think(actor_t *self);
void Actor_Behaviour_Touch(actor_t *self, game_entity_t *other);

// What the post-think asks of the animation.
void Actor_UpdateAnimState(actor_t *self, actorInfo_t *info);
