#include "cgame/cg_services_predict.h"

#include <cmath>

#include "bgame/bg_pmove.h"
#include "cgame/cg_trace.h"
#include "client/client.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"

namespace {

// The client game's side of the player's sweep: the world as the server traces it, then the
// client entities through the client game's capsule trace (which meets none until the entity
// collision tree exists).
void CG_PmoveTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                   int passEntityNum, int contentMask, IgnoreEntParams *params)
{
    IgnoreEntParams plain;
    if (!params) {
        IgnoreEntParams_InitWithBase(&plain, static_cast<uint32_t>(contentMask));
        params = &plain;
    }
    params->contentmask = static_cast<uint32_t>(contentMask);
    CM_BoxTrace(results, start, end, mins, maxs, contentMask, params);
    if (results->fraction != 1.0f) {
        Trace_SetHit(results, TRACE_HITTYPE_ENTITY, PMOVE_ENTITYNUM_WORLD);
        return;
    }
    CG_TraceCapsule(results, start, mins, maxs, end, passEntityNum, contentMask);
}

// A driver's command for the vehicle simulation. The vehicle a player drives moves with his own
// movement step, from the same command (the vehicle state of the player state); the client has no
// physics vehicle of its own to hand the command to, as the server's row has none.
void CG_PmoveSetVehDriverInputs(int, player_state_t *, const user_cmd_t *) {}

} // namespace


void CG_InitPmoveHandlers()
{
    pmoveHandler_t *handler = &pmoveHandlers[PMOVE_HANDLER_CLIENT];
    *handler = {};
    handler->trace = CG_PmoveTrace;
    handler->setVehDriverInputs = CG_PmoveSetVehDriverInputs;
}

void CG_ShutdownPmoveHandlers()
{
    pmoveHandlers[PMOVE_HANDLER_CLIENT] = {};
}
