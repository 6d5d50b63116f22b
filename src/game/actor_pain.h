#pragma once
// The pain state: a hurt actor plays its species' pain script and leaves the state when the
// script ends; the attacker it saw is reported to its team once.
#include "game/actor.h"

bool Actor_IsInPain(const actor_t *self);
bool Actor_Pain_Start(actor_t *self, int prevState);
void Actor_Pain_Finish(actor_t *self, int nextState);
actor_think_result_t Actor_Pain_Think(actor_t *self);
