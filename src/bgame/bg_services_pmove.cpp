#include "bgame/bg_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "universal/com_vector.h"
#include "universal/assertive.h"

void BG_UpdatePlayerConditions(pmove_t *pm)
{
}

int BG_RunAnimScriptEvent(pmove_t *pm, int event, int isContinue, int force, int32_t *seed)
{
    // No animation script is loaded: no command plays.
    return -1;
}

int BG_PlayMoveTypeAnim(pmove_t *pm, int state, int moveType, int force)
{
    return -1;
}

const anim_rule_cmd_t *BG_PickEventCommand(const player_state_t *ps, int event, int32_t *seed)
{
    return nullptr;
}

void BG_StartBodyPartAnim(player_state_t *ps, int animIndex, int bodyPart, int duration, int setTimer, int isContinue,
                          int force)
{
}

void BG_VehicleMove(pmove_t *pm, pml_t *pml)
{
}

void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext)
{
    outContext->key = pm;
    outContext->isServer = pm->handler == PMOVE_HANDLER_SERVER;
    outContext->contentMask = PLAYER_TRACE_CONTENTS_ALLOWED;
    outContext->passEntityNum = outContext->isServer ? pm->ps->clientNum : -1;
    outContext->queryKind = GJK_QUERY_KIND_PLAYER;
}

void BG_RegisterRiotShieldDvars()
{
}

void BG_RegisterVehicleAnimDvars()
{
}

void BG_RegisterWindDvars()
{
}

void BG_SteerMissileAngles(const user_cmd_t *, int, vec3_t)
{
}
