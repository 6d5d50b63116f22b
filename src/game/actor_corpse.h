#pragma once
// Dying and corpses: the death state lets go of the node, plays the death script and finishes
// the death; the dead actor becomes a body-queue entity of type ET_ACTOR_CORPSE in one of at most
// eight corpse slots, the least visible one recycled; and the tilt of actors and corpses to the
// ground's slope.
#include "game/actor.h"

enum : int {
    DEATH_SUBSTATE_DYING = 200,
    DEATH_SUBSTATE_DIED = 201,
    BODY_QUEUE_FIRST = 54,
    BODY_QUEUE_COUNT = 8,
};

bool Actor_Death_Start(actor_t *self, int prevState);
actor_think_result_t Actor_Death_Think(actor_t *self);
// Always 0: the caller frees the old actor entity.
int Actor_BecomeCorpse(game_entity_t *ent);
game_entity_t *G_GetBodyQueueEntity();
int G_GetActorCorpseIndex(const game_entity_t *ent);
void Actor_FreeCorpse(game_entity_t *ent);
// The slot limit follows "ai_corpseCount" (at least one slot).
void ActorCorpse_Frame();
// A slot for a new corpse: a free one, else the least visible corpse's, freed.
int Actor_TakeCorpseSlot();

// The pitch and roll of the ground under a point for a yaw, from short traces in front of, behind
// and beside it; a roll is only looked for on ground flatter than 30 degrees. With height, the
// ground's height relative to the point (0 where the point already stands on something).
void Corpse_GetGroundSlope(const game_entity_t *pass, int mask, const vec3_t origin, float yaw, float *pitch,
                           float *roll, float *height);
void Actor_UpdatePitch(game_entity_t *ent, bool smooth);
void Actor_UpdatePitchAndRoll(game_entity_t *ent, bool smooth);
// Whether an alignment blend runs at the time (a run-out positive duration ends it).
bool Actor_GroundAlignBlendActive(actor_ground_align_t *align, int time);
