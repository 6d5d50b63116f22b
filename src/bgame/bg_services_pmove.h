#pragma once
// What player movement asks of the movement parts not built yet: the convex-shape collision's
// client record and the dvar tables of those parts.
#include <cstdint>

#include "bgame/bg_animscript.h"
#include "bgame/bg_player_view.h"
#include "riotshield/bg_riotshield.h"
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct pmove_t;
struct pml_t;
struct player_state_t;
struct user_cmd_t;

enum : int {
    // The convex-shape collision's query kind of players.
    GJK_QUERY_KIND_PLAYER = 3,
};

// The convex-shape collision's description of one moving character (for players: its pmove
// record), filled per command.
struct gjk_collision_client_t {
    const void *key;
    int32_t isServer;
    int32_t contentMask;
    int32_t passEntityNum;
    int32_t queryKind;
};

// The convex-shape collision of players.
void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext);
// Dvars the shared-game registration takes from these parts.
struct dvar_t;
