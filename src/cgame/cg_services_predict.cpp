#include "cgame/cg_services_predict.h"

#include <cmath>

#include "bgame/bg_pmove.h"
#include "cgame/cg_services_trace.h"
#include "client/client.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"

namespace {

ClientActive *ActiveClient(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return CL_GetLocalClientGlobals(localClientNum);
}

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

int AngleToShort(float degrees)
{
    return static_cast<int>(std::lround(degrees * 65536.0f / 360.0f)) & 0xFFFF;
}

} // namespace

__attribute__((weak)) int CL_GetCurrentCmdNumber(int localClientNum)
{
    const ClientActive *cl = ActiveClient(localClientNum);
    return cl ? cl->cmdNumber : 0;
}

__attribute__((weak)) int CL_GetUserCmd(int localClientNum, int cmdNumber, user_cmd_t *ucmd)
{
    const ClientActive *cl = ActiveClient(localClientNum);
    ASSERT(ucmd);
    if (!cl)
        return 0;
    if (cmdNumber > cl->cmdNumber)
        Com_Error(ERR_DROP, "\x15" "CL_GetUserCmd: %i >= %i", cmdNumber, cl->cmdNumber);
    if (cmdNumber <= cl->cmdNumber - CLIENT_CMD_BACKUP)
        return 0;
    *ucmd = cl->cmds[cmdNumber & (CLIENT_CMD_BACKUP - 1)];
    return 1;
}

__attribute__((weak)) void CL_AdjustUserCmdAngles(int localClientNum, int cmdNumber, const vec3_t delta)
{
    ClientActive *cl = ActiveClient(localClientNum);
    if (!cl)
        return;
    for (int i = 0; i < 3; ++i)
        cl->viewangles[i] += delta[i];
    const int first = cmdNumber > cl->cmdNumber - CLIENT_CMD_BACKUP ? cmdNumber : cl->cmdNumber - CLIENT_CMD_BACKUP + 1;
    for (int number = first; number <= cl->cmdNumber; ++number) {
        user_cmd_t &cmd = cl->cmds[number & (CLIENT_CMD_BACKUP - 1)];
        for (int i = 0; i < 3; ++i)
            cmd.angles[i] = (cmd.angles[i] + AngleToShort(delta[i])) & 0xFFFF;
    }
}

__attribute__((weak)) void CL_SetStance(int, int) {}

__attribute__((weak)) void CL_SetPredictedPlayerInfo(int, const vec3_t, const vec3_t, int, int) {}

__attribute__((weak)) void CL_SetPredictedVehicleInfo(int, const PlayerVehicleState *) {}

void CG_PickupEvent(int, Weapon, bool) {}

void CG_InitPmoveHandlers()
{
    pmoveHandler_t *handler = &pmoveHandlers[PMOVE_HANDLER_CLIENT];
    *handler = {};
    handler->trace = CG_PmoveTrace;
}

void CG_ShutdownPmoveHandlers()
{
    pmoveHandlers[PMOVE_HANDLER_CLIENT] = {};
}
