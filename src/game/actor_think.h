#pragma once
// The actor's think every 50 ms: the settings' gate, the senses, the state thinks (again after
// each state change), the move's follow-up, what others see of the actor and the next think.
#include "game/actor.h"

void ActorThink(game_entity_t *ent);
void Actor_PreThink(actor_t *self);
// A path whose nodes all ride one mover moves with it since the mover's last step.
void Actor_CarryPathOnMover(actor_t *self);
actor_think_result_t Actor_ThinkState(actor_t *self);
// The end of a state think: the move, the animation, the path and the node claims.
void Actor_PostThink(actor_t *self);
// Draws the path's segments (ai_showPaths).
void Actor_DrawPath(const actor_t *self);
bool Actor_UpdateActorInfo(game_entity_t *ent);
void Actor_RegisterMover(game_entity_t *ent);
void Actor_UpdateGoalNotifies(actor_t *self);
// Whether the actor stands in its goal (and its path ends there).
bool Actor_InGoal(const actor_t *self);
void Actor_Touch(game_entity_t *self, game_entity_t *other, int touched);
// The handler's bone controller: while the turn interpolation runs, the model's origin tag turns
// about the vertical by the interpolation's fraction of its turn scale.
void Actor_BoneController(const game_entity_t *ent, int *partBits);
