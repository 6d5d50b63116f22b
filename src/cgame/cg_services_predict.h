#pragma once
// What the prediction asks of the client game's own services not built yet; the client's
// command calls are the client's (cl_cgame).
#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"

#include "client/cl_cgame.h"

// Row 0 of the movement handlers (the client game's side): the client game's capsule trace.
void CG_InitPmoveHandlers();
void CG_ShutdownPmoveHandlers();
