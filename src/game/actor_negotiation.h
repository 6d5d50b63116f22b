#pragma once
// The negotiation state: an actor runs the traverse script of the negotiation node its path
// reached, then stands at the link's far end and re-plans from there.
#include "game/actor.h"

bool Actor_Negotiation_Start(actor_t *self, int prevState);
actor_think_result_t Actor_Negotiation_Think(actor_t *self);
// The animation mode the traverse script runs in for the actor's traverse mode.
int Actor_TraverseAnimMode(int traverseMode);
