#include "cgame/cg_animtrees.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_state.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_mp_common.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "universal/com_hunk.h"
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

void *Hunk_AllocAnimStateDefClient(int size)
{
    return Hunk_AllocLow(size, "Hunk_AllocAnimStateDefClient", TRACK_ANIMATION);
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

CgServerAnimTreeSession::CgServerAnimTreeSession(int user)
{
    Scr_BeginLoadAnimTrees(SCRIPTINSTANCE_SERVER, user);
}

CgServerAnimTreeSession::~CgServerAnimTreeSession()
{
    if (Scr_IsAnimTreeLoading(SCRIPTINSTANCE_SERVER))
        Scr_EndLoadAnimTrees(SCRIPTINSTANCE_SERVER);
}

void CG_BindSharedGameAnimData(CgameGlobals *cgameGlob)
{
    cgameGlob->bgs.animData = &cg_bgsAnim;
    cgameGlob->bgs.animUser = 0;
    cgameGlob->bgs.animTreeAlloc = Hunk_AllocXAnimClient;
}

namespace {

// The player anim list this client game built itself (no server in the process), freed with its
// animation data.
XAnim_s *s_clientPlayerAnims;
// The list the load being run made, kept while it may still fail.
XAnim_s *s_playerListMade;

void *AllocPlayerAnimList(int size)
{
    s_playerListMade = static_cast<XAnim_s *>(Hunk_AllocXAnimClient(size));
    return s_playerListMade;
}

} // namespace

void CG_ClearAnimData()
{
    if (s_clientPlayerAnims) {
        CG_FreeAnimList(s_clientPlayerAnims);
        s_clientPlayerAnims = nullptr;
        // The script system's names of the client's trees pointed into the list's load.
        Scr_ClearAnimTreesForClient(SCR_XANIM_CLIENT);
    }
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
    // The copy is the client side's: its reload animations carry the client's notify flag.
    BG_MarkReloadAnims(&cg_bgsAnim.animScriptData, 0);
    return true;
}

// Without a server in the process the client side loads and builds the player animation script
// for its own side: anim user 0, the client's tree allocator. A load that fails frees the list it
// made.
void LoadClientAnimScript(CgameGlobals *cgameGlob, const char *mapName)
{
    CG_ClearAnimData();
    CG_BindAnimScriptSounds(&cg_bgsAnim);
    const CScrClientSharedGame side(cgameGlob);
    s_playerListMade = nullptr;
    cgameGlob->bgs.animTreeAlloc = AllocPlayerAnimList;
    try {
        CgServerAnimTreeSession session(SCR_XANIM_CLIENT);
        BG_LoadPlayerAnimScript(mapName, true);
        BG_BuildPlayerAnims(mapName);
    } catch (...) {
        cgameGlob->bgs.animTreeAlloc = Hunk_AllocXAnimClient;
        XAnim_s *made = s_playerListMade;
        s_playerListMade = nullptr;
        cg_bgsAnim = anim_data_t{};
        if (made)
            CG_FreeAnimList(made);
        throw;
    }
    cgameGlob->bgs.animTreeAlloc = Hunk_AllocXAnimClient;
    s_clientPlayerAnims = cg_bgsAnim.animList;
    s_playerListMade = nullptr;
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

void CG_LoadAnimTrees(int localClientNum, const char *mapName)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgameGlob || !cgs)
        return;
    CG_BindSharedGameAnimData(cgameGlob);
    // A server in the process has loaded the session's tree and script on its own thread, whose
    // script instance the client does not enter: the client side takes the server's records at
    // every start-up (a map change on the server replaces them; without a running server game
    // there are none and the players stay without trees). Alone, it loads its own.
    if (cgs->localServer) {
        if (!TakeServerAnimData())
            CG_ClearAnimData();
    } else {
        LoadClientAnimScript(cgameGlob, mapName);
    }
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
