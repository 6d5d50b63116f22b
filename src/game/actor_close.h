#pragma once
// Crowding: the one close entity an actor steps away from, friendly players pushing actors aside,
// the sideways slide of a moving actor around what blocks it, and pile-up chains of actors queued
// behind one blocked actor.
#include "game/actor.h"

enum : int {
    ACTOR_AVOID_RIGHT = 0x8000000,
    ACTOR_AVOID_LEFT = 0x10000000,
    ACTOR_AVOID_FLAGS = ACTOR_AVOID_RIGHT | ACTOR_AVOID_LEFT,
    FL_OBSTACLE = 0x4000000,
};

void Actor_UpdateCloseEnt(actor_t *self);
void Actor_CheckPlayerPush(actor_t *self, game_entity_t *player);
void Actor_FindCloseActor(actor_t *self);
bool Actor_ShouldMoveAwayFromCloseEnt(const actor_t *self);
bool Actor_MoveAwayFromCloseEnt(actor_t *self);
bool Actor_MoveWithCloseEnt(actor_t *self);
bool Actor_IsHitEntityBlocking(const actor_t *self, int entnum);
int Actor_SetAvoidVelocity(actor_t *self, int side, float speed);
float Actor_GetPushDirFromPlayer(const game_entity_t *player, const actor_t *self, float *dir);
bool Actor_TryAvoidMove(actor_t *self, const game_entity_t *closeEnt, int sideFlag, float minDistSq, float minGainSq);
bool Actor_ClaimCloseEntForOthers(actor_t *self);
void Actor_UpdatePileUp(actor_t *self);
void Actor_ClearPileUp(actor_t *self);
