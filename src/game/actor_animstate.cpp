/*
 * Remembers for each actor index the anim state last applied to its tree, and passes it through
 * BG_UpdateEntityAnimState at every update.
 */
#include "game/actor_animstate.h"

#include "bgame/bg_actor_animstate.h"
#include "game/actor.h"
#include "game/g_local.h"
#include "qcommon/com_sessionmode.h"

namespace {

AnimStateApplied s_applied[MAX_ACTORS];

} // namespace

XAnim_s *Actor_GetAnimStateDefAnims(int aiTypeIndex)
{
    if (const AnimStateDef *def = BG_GetAnimStateDefForAiType(aiTypeIndex))
        return def->anims;
    return Com_SessionMode_IsZombiesGame() ? nullptr : BG_GetDogAnims();
}

void Actor_ResetAnimState(const actor_t *actor)
{
    s_applied[Actor_GetIndex(actor)] = {};
}

void Actor_UpdateAnimState(actor_t *self, actorInfo_t *)
{
    game_entity_t *ent = self->ent;
    AnimStateInfo info{ent->pAnimTree, s_applied[Actor_GetIndex(self)]};
    BG_UpdateEntityAnimState(-1, &ent->s, &info);
    // Stored back so that the actor's next update starts from what this one applied.
    s_applied[Actor_GetIndex(self)] = info.applied;
}
