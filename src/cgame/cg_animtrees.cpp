#include "cgame/cg_animtrees.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_state.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "xanim/xanim.h"

anim_data_t cg_bgsAnim;

void *Hunk_AllocXAnimClient(int size)
{
    // The trees are freed at every client-game shutdown, so they come from the zone rather than
    // from a hunk that nothing on the client side clears.
    return Z_Malloc(size, "Hunk_AllocXAnimClient", TRACK_ANIMATION);
}

void Hunk_FreeXAnimClient(void *p, int)
{
    Z_Free(p, TRACK_ANIMATION);
}

void CG_FreeAnimList(XAnim_s *anims)
{
    if (!anims)
        return;
    XAnimFreeList(anims);
    Hunk_FreeXAnimClient(anims, 0);
}

void CG_BindSharedGameAnimData(CgameGlobals *cgameGlob)
{
    cgameGlob->bgs.animData = &cg_bgsAnim;
    cgameGlob->bgs.animUser = 0;
    cgameGlob->bgs.animTreeAlloc = Hunk_AllocXAnimClient;
}

void CG_ClearAnimData()
{
    cg_bgsAnim = anim_data_t{};
}

namespace {

// With the server in this process the session's tree and the map's compiled player script are
// already loaded; the client side reads the same records (its own copy of the table, with the
// client's sound callback in place of the server's).
bool TakeServerAnimData()
{
    if (!sv_running || !Dvar_GetBool(sv_running) || !SV_IsGameRunning())
        return false;
    const anim_data_t *server = BG_GetServerAnimData();
    if (!server || !server->animList)
        return false;
    cg_bgsAnim = *server;
    CG_BindAnimScriptSounds(&cg_bgsAnim);
    return true;
}

XAnimTree_s *NewTree(XAnim_s *anims)
{
    return anims ? XAnimCreateTree(anims, Hunk_AllocXAnimClient) : nullptr;
}

void FreeTree(XAnimTree_s *&tree)
{
    if (!tree)
        return;
    XAnimFreeTree(tree, Hunk_FreeXAnimClient);
    tree = nullptr;
}

} // namespace

void CG_LoadAnimTrees(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgameGlob || !cgs)
        return;
    CG_BindSharedGameAnimData(cgameGlob);
    // The server's records are taken at every start-up: a map change on the server replaces them,
    // and without a running server game there are none (the players then stay without trees).
    if (!TakeServerAnimData())
        CG_ClearAnimData();
    XAnim_s *anims = cg_bgsAnim.animList;
    const int maxClients = Com_GetMaxClients();
    for (int i = 0; i < maxClients; ++i)
        cgameGlob->bgs.clientinfo[i].pXAnimTree = NewTree(anims);
    for (clientinfo_t &corpse : cgs->corpseinfo)
        corpse.pXAnimTree = NewTree(anims);
    if (Com_SessionMode_IsZombiesGame()) {
        for (cg_actor_info_t &corpse : cgs->actorCorpseInfo)
            corpse.first = -1;
        return;
    }
    for (cg_actor_info_t &corpse : cgs->actorCorpseInfo)
        corpse.first = -1;
    CG_CreateActorAnimTrees(localClientNum);
}

void CG_CreateActorAnimTrees(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgameGlob || !cgs || Com_SessionMode_IsZombiesGame())
        return;
    // The default definition's animations; a map without them leaves the actors without trees.
    const AnimStateDef *def = BG_GetAnimStateDefForAiType(0);
    XAnim_s *actorAnims = def ? def->anims : nullptr;
    if (!actorAnims)
        return;
    for (cg_actor_info_t &actor : cgameGlob->actorinfo) {
        if (!actor.pAnimTree)
            actor.pAnimTree = NewTree(actorAnims);
    }
    for (cg_actor_info_t &corpse : cgs->actorCorpseInfo) {
        if (!corpse.pAnimTree)
            corpse.pAnimTree = NewTree(actorAnims);
    }
}

void CG_FreeAnimTrees(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgameGlob || !cgs)
        return;
    for (clientinfo_t &info : cgameGlob->bgs.clientinfo)
        FreeTree(info.pXAnimTree);
    for (clientinfo_t &corpse : cgs->corpseinfo)
        FreeTree(corpse.pXAnimTree);
    for (cg_actor_info_t &actor : cgameGlob->actorinfo)
        FreeTree(actor.pAnimTree);
    for (cg_actor_info_t &corpse : cgs->actorCorpseInfo)
        FreeTree(corpse.pAnimTree);
}
