/*
 * Stops an actor or clears its movement history; the near-goal and far movements do nothing.
 */
#include "game/actor_services_movement.h"

#include <cstring>

#include "game/actor.h"
#include "universal/com_vector.h"

namespace {

constexpr int ENT_ANIM_MOVE_FLAGS = 0x18000000;

} // namespace

void Actor_MoveStop(actor_t *self)
{
    Vec3Clear(self->Physics.vVelocity);
    Vec3Clear(self->Physics.prevanimdelta);
}

void Actor_MoveNearGoal(actor_t *)
{
}

void Actor_MoveFar(actor_t *)
{
}

void Actor_ResetMoveState(actor_t *self)
{
    self->moveHistoryIndex = 0;
    std::memset(self->moveHistory, 0, sizeof(self->moveHistory));
    // Clears just the two masked bits; the entity's other flags stay.
    self->ent->s.lerp.eFlags &= ~ENT_ANIM_MOVE_FLAGS;
}
