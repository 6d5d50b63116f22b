/*
 * Describes one moving player to the convex-shape collision by filling its client record from the
 * pmove record.
 */
#include "bgame/bg_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/assertive.h"

void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext)
{
    // The collision contexts are looked up by this address, so a player keeps his context only
    // while his pmove_t stays in place.
    outContext->key = pm;
    outContext->isServer = pm->handler == PMOVE_HANDLER_SERVER;
    outContext->contentMask = PLAYER_TRACE_CONTENTS_ALLOWED;
    // Only the server handler takes the player's number; other handlers get -1 as the pass entity.
    outContext->passEntityNum = outContext->isServer ? pm->ps->clientNum : -1;
    outContext->queryKind = GJK_QUERY_KIND_PLAYER;
}
