#include "game/g_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_services_game.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

void G_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                    int passEntityNum, int contentMask, IgnoreEntParams *params)
{
    CM_BoxTrace(results, start, end, mins, maxs, contentMask, params);
    // The world is all a trace meets yet.
    if (results->fraction < 1.0f || results->startsolid) {
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = ENTITYNUM_WORLD;
    }
}

static bool G_PmoveGetEntityOrigin(int localClientNum, int entityNum, vec3_t outOrigin, vec3_t outAngles)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT || !g_entities[entityNum].r.inuse)
        return false;
    Vec3Copy(g_entities[entityNum].r.currentOrigin, outOrigin);
    Vec3Copy(g_entities[entityNum].r.currentAngles, outAngles);
    return true;
}

static bool G_PmoveGetEntityVelocity(int localClientNum, int entityNum, vec3_t outVelocity)
{
    ASSERT((entityNum < MAX_GENTITY_COUNT));
    // No entity moves with a velocity of its own yet.
    Vec3Clear(outVelocity);
    return true;
}

static Weapon G_PmoveGetViewWeapon(const player_state_t *ps)
{
    return ps->weapon;
}

static void G_PmoveSetVehDriverInputs(int localClientNum, player_state_t *ps, const user_cmd_t *cmd)
{
}

// Other players never count as ground.
static bool G_PmoveCanStandOn(int localClientNum, int entityNum)
{
    return entityNum < 0 || entityNum >= MAX_GENTITY_CLIENTS;
}

void G_InitPmoveHandlers()
{
    pmoveHandler_t *handler = &pmoveHandlers[PMOVE_HANDLER_SERVER];
    *handler = {};
    handler->trace = G_TraceCapsule;
    handler->getEntityOrigin = G_PmoveGetEntityOrigin;
    handler->getEntityVelocity = G_PmoveGetEntityVelocity;
    handler->getViewWeapon = G_PmoveGetViewWeapon;
    handler->setVehDriverInputs = G_PmoveSetVehDriverInputs;
    handler->canStandOn = G_PmoveCanStandOn;
}

bool G_WeaponDebugPrefix(int clientNum)
{
    const dvar_t *debugDvar = Dvar_FindVar("g_debugPlayerAnimScript");
    if (!debugDvar || !BG_IsServerState() || Dvar_GetInt(debugDvar) != clientNum)
        return false;
    Com_Printf(CON_CHANNEL_ANIM, "(%i) ", G_GetTime());
    return true;
}
