#include "bgame/bg_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/assertive.h"

void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext)
{
    outContext->key = pm;
    outContext->isServer = pm->handler == PMOVE_HANDLER_SERVER;
    outContext->contentMask = PLAYER_TRACE_CONTENTS_ALLOWED;
    outContext->passEntityNum = outContext->isServer ? pm->ps->clientNum : -1;
    outContext->queryKind = GJK_QUERY_KIND_PLAYER;
}

const dvar_t *shieldBlastDamageProtection_30;
const dvar_t *shieldBlastDamageProtection_60;
const dvar_t *shieldBlastDamageProtection_120;
const dvar_t *shieldBlastDamageProtection_180;

// Only the blast protection the server's radius damage reads; the rest of the shield's settings
// come with the riot shield.
void BG_RegisterRiotShieldDvars()
{
    shieldBlastDamageProtection_30 = Dvar_RegisterFloat("shieldBlastDamageProtection_30", 0.4f, 0.0f, 1.0f, 0x2080, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 30-degree arc of the shield.");
    shieldBlastDamageProtection_60 = Dvar_RegisterFloat("shieldBlastDamageProtection_60", 0.2f, 0.0f, 1.0f, 0x2080, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 60-degree arc of the shield.");
    shieldBlastDamageProtection_120 = Dvar_RegisterFloat("shieldBlastDamageProtection_120", 0.1f, 0.0f, 1.0f, 0x2080, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 120-degree arc of the shield.");
    shieldBlastDamageProtection_180 = Dvar_RegisterFloat("shieldBlastDamageProtection_180", 0.0f, 0.0f, 1.0f, 0x2080, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 180-degree arc of the shield.");
}

void BG_SteerMissileAngles(const user_cmd_t *, int, vec3_t)
{
}
