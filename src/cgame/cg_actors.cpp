#include "cgame/cg_actors.h"

#include "cgame/cg_ents.h"
#include "cgame/cg_fxtest.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_entities.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"

namespace {

constexpr int kChannelCgame = 20;


// Byte 2 of a word of the type union.
int UnionByte2(const centity_t *cent, int word)
{
    return (static_cast<uint32_t>(cent->nextState.lerp.u.anonymous.data[word]) >> 16) & 0xFF;
}

} // namespace

cg_actor_info_t *CG_GetActorInfo(int localClientNum, int entnum)
{
    centity_t *cent = CG_GetEntity(localClientNum, entnum);
    if (cent->nextState.eType != ET_ACTOR)
        return nullptr;
    const int actorNum = cent->nextState.lerp.u.actor.index.actorNum;
    if (actorNum < 0 || actorNum >= CG_MAX_ACTORS) {
        if (!(cent->renderFlags & CENT_RENDER_ACTOR_REFUSED)) {
            cent->renderFlags |= CENT_RENDER_ACTOR_REFUSED;
            Com_Printf(kChannelCgame, "Actor entity %i names actor %i, not in [0, %i); not drawn\n", entnum, actorNum,
                       CG_MAX_ACTORS);
        }
        return nullptr;
    }
    return &CG_GetLocalClientGlobals(localClientNum)->actorinfo[actorNum];
}

int CG_ActorCorpseIndex(int entnum)
{
    const int index = entnum - CG_ACTOR_CORPSE_FIRST_ENTITY;
    return index >= 0 && index < CG_MAX_ACTOR_CORPSES ? index : -1;
}

int CG_GetActorCallbackIndex(const centity_t *cent)
{
    switch (cent->nextState.eType) {
    case ET_SCRIPTMOVER: return UnionByte2(cent, 7);
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: return UnionByte2(cent, 5);
    default: return 0;
    }
}

void CG_Actor(int localClientNum, centity_t *cent)
{
    if (CG_IsEntityHidden(cent))
        return;
    if (!CG_GetActorInfo(localClientNum, cent->nextState.number))
        return;
    CG_UpdateEntityWaterRipples(localClientNum, cent);
}

void CG_ActorCorpse(int localClientNum, centity_t *cent)
{
    (void)localClientNum;
    if (CG_IsEntityHidden(cent))
        return;
    if (CG_ActorCorpseIndex(cent->nextState.number) < 0 && !(cent->renderFlags & CENT_RENDER_ACTOR_REFUSED)) {
        cent->renderFlags |= CENT_RENDER_ACTOR_REFUSED;
        Com_Printf(kChannelCgame, "Actor corpse entity %i is outside 54 .. 61; not drawn\n", cent->nextState.number);
    }
}

void CG_ActorNewSnapshot(int localClientNum, centity_t *cent)
{
    if (Com_SessionMode_IsZombiesGame() && !Com_LocalClient_IsPrimary(localClientNum))
        return;
    if (!(cent->flags & CENT_FLAG_SPAWN_NOTIFIED) ||
        cent->prevState.u.actor.enemy == cent->nextState.lerp.u.actor.enemy ||
        !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const unsigned int enemy = SL_GetString("enemy", 0);
    CScr_NotifyEntity(localClientNum, cent, enemy, 0);
    SL_RemoveRefToString(enemy);
}
