#pragma once
// The movements an actor following its path is given: standing, the approach to its goal and the
// run along the path. Until the movement animations exist, standing drops the actor's motion and
// the others leave it as it is.
struct actor_t;

void Actor_MoveStop(actor_t *self);
void Actor_MoveNearGoal(actor_t *self);
void Actor_MoveFar(actor_t *self);
// The move history and the two movement flags of the entity start over.
void Actor_ResetMoveState(actor_t *self);
