#include "cgame/cscr_methods.h"

#include "bgame/bg_pmove.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_debug.h"
#include "client/client.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_localclients.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;

// getentnum: the number of self (developer only; self is not resolved).
void CScr_GetEntNum(scr_entref_t entref)
{
    Scr_AddInt(kInst, entref.entnum);
}

// getentitynumber: the entity's number; for the local player that of the predicted state.
void CScr_GetEntityNumber(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(entref.client);
    if (cgameGlob && cent == &cgameGlob->predictedPlayerEntity) {
        Scr_AddInt(kInst, cgameGlob->predictedPlayerState.clientNum);
        return;
    }
    Scr_AddInt(kInst, cent->nextState.number);
}

void AddTypeIs(scr_entref_t entref, int eType)
{
    if (const centity_t *cent = CScr_GetSelf(entref))
        Scr_AddBool(kInst, cent->nextState.eType == eType);
}

void CScr_IsPlayer(scr_entref_t entref)
{
    AddTypeIs(entref, ET_PLAYER);
}

void CScr_IsAI(scr_entref_t entref)
{
    AddTypeIs(entref, ET_ACTOR);
}

// getstance(local client): the local player's predicted stance.
void CScr_GetStance(scr_entref_t)
{
    const int localClientNum = CScr_GetLocalClientInGameArg(0);
    if (localClientNum < 0)
        return;
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!ps)
        return;
    if (ps->pm_flags & PMF_PRONE)
        Scr_AddString(kInst, "prone");
    else if (ps->pm_flags & PMF_DUCKED)
        Scr_AddString(kInst, "crouch");
    else
        Scr_AddString(kInst, "stand");
}

constexpr int kUnlimited = 0x7FFFFFFF;

// Common methods.
const CScrBuiltinDef s_commonMethods[] = {
    {"print", 0, 1, kUnlimited, {.method = CScr_PrintMethod}, BUILTIN_DEVELOPER_ONLY},
    {"getentnum", 0, 0, 0, {.method = CScr_GetEntNum}, BUILTIN_DEVELOPER_ONLY},
    {"getentitynumber", 0, 0, 0, {.method = CScr_GetEntityNumber}, BUILTIN_ANY},
    {"settargethighlight", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"isplayer", 0, 0, 0, {.method = CScr_IsPlayer}, BUILTIN_ANY},
    {"isai", 0, 0, 0, {.method = CScr_IsAI}, BUILTIN_ANY},
    {"setwatchstyle", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"getstance", 0, 1, 1, {.method = CScr_GetStance}, BUILTIN_ANY},
    {"getcontrollertype", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"getwiiuremotepointerposition", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"cincaptureenablealpha", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"cincapturedisablealpha", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
};

// Multiplayer methods. Its getstance is never reached: the common row of the name wins.
const CScrBuiltinDef s_mpMethods[] = {
    {"getstance", 0, 0, 0, {.method = CScr_GetStance}, BUILTIN_ANY},
};

BuiltinMethod FindMethod(std::span<const CScrBuiltinDef> table, const char **pName, int *developer, int *minArgs,
                         int *maxArgs)
{
    const CScrBuiltinDef *row = Scr_FindBuiltinRow(table, pName, developer, minArgs, maxArgs);
    return row ? row->handler.method : nullptr;
}

} // namespace

void CScr_EmptyFunction()
{
}

void CScr_EmptyMethod(scr_entref_t)
{
}

std::span<const CScrBuiltinDef> CScr_GetMethodTable(bool multiplayer)
{
    if (multiplayer)
        return s_mpMethods;
    return s_commonMethods;
}

BuiltinMethod CScr_GetMethodMP(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    return FindMethod(s_mpMethods, pName, developer, minArgs, maxArgs);
}

BuiltinMethod CScr_GetMethod(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    if (BuiltinMethod handler = FindMethod(s_commonMethods, pName, developer, minArgs, maxArgs))
        return handler;
    return CScr_GetMethodMP(pName, developer, minArgs, maxArgs);
}

centity_t *CScr_GetSelf(scr_entref_t entref)
{
    if (entref.classnum != CLASS_NUM_ENTITY) {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    // The script system makes client entity references only below this; a local client other
    // than the one is refused like a bad argument.
    if (entref.entnum >= CSCR_MAX_ENTITIES || entref.client >= MAX_LOCAL_CLIENTS) {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(entref.client);
    if (cgameGlob && entref.entnum == CG_GetClientNum(entref.client))
        return &cgameGlob->predictedPlayerEntity;
    return CG_GetEntity(entref.client, entref.entnum);
}

int CScr_GetLocalClientNumArg(unsigned int index)
{
    const int localClientNum = Scr_GetInt(kInst, index);
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS) {
        Scr_Errorf(kInst, "Trying to get a local client index for a client '%d' that is not a local client.",
                   localClientNum);
        return -1;
    }
    return localClientNum;
}

int CScr_GetLocalClientInGameArg(unsigned int index)
{
    const int localClientNum = CScr_GetLocalClientNumArg(index);
    if (localClientNum < 0)
        return -1;
    if (!CL_IsLocalClientInGame(localClientNum) || !CG_GetLocalClientGlobals(localClientNum)) {
        Scr_Errorf(kInst, "Local client %d is not in game.", localClientNum);
        return -1;
    }
    return localClientNum;
}
