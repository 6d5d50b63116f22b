#pragma once
// The actors' side of the anim states: the anims an actor's tree is built from (its AI type's
// anim-state definition, or outside the zombies mode the dogs' list) and the per-think update
// that turns the entity's state word into animation.
struct XAnim_s;
struct actor_t;
struct actorInfo_t;

XAnim_s *Actor_GetAnimStateDefAnims(int aiTypeIndex);
// The actor's applied state forgotten (a new tree).
void Actor_ResetAnimState(const actor_t *actor);
// What the post-think asks of the animation.
void Actor_UpdateAnimState(actor_t *self, actorInfo_t *info);
