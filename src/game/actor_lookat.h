#pragma once
// The state callbacks of states with no behaviour of their own for finishing, suspending,
// resuming or being touched; and the head look-at that turns the head toward a point within yaw
// limits with a speed controller.
#include "game/actor.h"

void Actor_Generic_Finish(actor_t *self, int nextState);
void Actor_Generic_Suspend(actor_t *self, int pushedState);
bool Actor_Generic_Resume(actor_t *self, int poppedState);
void Actor_Generic_Touch(actor_t *self, game_entity_t *other);

void Actor_LookAtInit(actor_t *self);
void Actor_SetLookAtAnimNodes(actor_t *self, const uint16_t *nodes);
// The body of "setlookat": the script error without the anim nodes.
void Actor_SetLookAt(actor_t *self, const vec3_t point, float speed);
void Actor_SetLookAtYawLimits(actor_t *self, float first, float second, float seconds);
void Actor_StopLookAt(actor_t *self, float speed);
void Actor_UpdateLookAt(actor_t *self);
// A limit's value now, on its way to its target.
float Actor_LookAtLimit(const actor_t *self, int limit);
