/*
 * Resets and looks up the multiplayer script record that lives inside each local client's
 * CgameGlobals. Builtins reach it by client number through CScr_MPState, or by script argument
 * through CScr_MPStateArg, which adds the script error. The record belongs to the client game, so
 * callers must handle null.
 */
#include "cgame/cscr_mp_state.h"

#include <cstring>

#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_mp_common.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame/cscr_mp_queries.h"
#include "client/client.h"
#include "clientscript/scr_vm_errors.h"

void CScr_ResetMPState(CScrMPState *state)
{
    std::memset(state, 0, sizeof(*state));
    // Zero would name entity 0, so the entity fields are set after the memset.
    state->extraCamEntity = ENTITYNUM_NONE;
    for (CScrObjective &objective : state->objectives) {
        objective.entNum = ENTITYNUM_NONE;
        objective.secondEntNum = ENTITYNUM_NONE;
    }
}

CScrMPState *CScr_MPState(int localClientNum)
{
    CgameGlobals *cgameGlob = localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS
                                  ? CG_GetLocalClientGlobals(localClientNum)
                                  : nullptr;
    return cgameGlob ? &cgameGlob->scriptMP : nullptr;
}

CScrMPState *CScr_MPStateArg(unsigned int index, int *localClientNum)
{
    const int lc = CScr_GetLocalClientNumArg(index);
    if (lc < 0)
        return nullptr;
    CScrMPState *state = CScr_MPState(lc);
    if (!state) {
        Scr_Errorf(SCRIPTINSTANCE_CLIENT, "Local client %d is not in game.", lc);
        return nullptr;
    }
    if (localClientNum)
        *localClientNum = lc;
    return state;
}

void CScr_ResetMultiplayerScriptState()
{
    CScr_ClearPhysicsGravityTable();
    CScr_ResetClientFieldScriptState();
    for (int lc = 0; lc < MAX_LOCAL_CLIENTS; ++lc) {
        if (CScrMPState *state = CScr_MPState(lc))
            CScr_ResetMPState(state);
    }
}

// Returns -2 after an error when self is no local player, -1 when no active client's snapshot
// follows that player, else the client number.
int CScr_PlayerOnlyLocalClient(scr_entref_t entref, const char *notPlayerError)
{
    if (entref.classnum != CLASS_NUM_ENTITY || entref.entnum >= CG_MAX_CLIENTS ||
        CG_LocalClientNumFromClientNum(entref.entnum) < 0) {
        Scr_Error(SCRIPTINSTANCE_CLIENT, notPlayerError, false);
        return -2;
    }
    for (int lc = 0; lc < MAX_LOCAL_CLIENTS; ++lc) {
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(lc);
        // The snapshot pointer is tested first because ps is read through it.
        if (CL_LocalClient_IsActive(lc) && cgameGlob && cgameGlob->snap &&
            cgameGlob->snap->ps.clientNum == entref.entnum)
            return lc;
    }
    return -1;
}
