#pragma once
// The base state (AIS_EXPOSED) of dogs, zombie dogs and big dogs: a dog runs at its enemy, takes
// one of four attack spots around it that no closer dog holds and bites once it is close, facing
// it and with a clear line; a big dog closes to its fight distance and attacks from there.
#include "game/actor.h"

enum : int {
    DOG_ATTACK_SPOTS = 4,
};

bool Actor_Dog_Exposed_Start(actor_t *self, int prevState);
void Actor_Dog_Exposed_Finish(actor_t *self, int nextState);
void Actor_Dog_Exposed_Suspend(actor_t *self, int pushedState);
actor_think_result_t Actor_Dog_Exposed_Think(actor_t *self);
actor_think_result_t Actor_BigDog_Exposed_Think(actor_t *self);

// Degrees in [-180, 180) the dog must turn to face its path's look-ahead (refreshed first when
// the path is new this frame); 0 without a path.
float Actor_GetDeltaTurnYaw(actor_t *self);
// The enemy's position 200 ms ahead (players) or its origin.
void Actor_Dog_PredictedEnemyPos(const game_entity_t *enemy, vec3_t out);
// The path ends farther from the destination than the re-plan distance (15 units in the zombies
// mode, 64 elsewhere).
bool Actor_Dog_DestinationLeftPath(const actor_t *self, const vec3_t destination);
bool Actor_Dog_CanBite(actor_t *self, game_entity_t *enemy);
// Makes the chosen attack spot the code goal; false when the dog cannot bite.
bool Actor_Dog_TakeAttackPosition(actor_t *self, game_entity_t *enemy);
// The direction's spot around the target point that the dog may hold, false when none.
bool Actor_Dog_ChooseAttackSpot(actor_t *self, sentient_t *enemy, const vec3_t target, vec3_t spot);
