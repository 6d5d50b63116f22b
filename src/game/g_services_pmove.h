#pragma once
// What player movement asks of the server game before the client think and the server's entity
// traces exist: the server's row of the movement callbacks and the animation-script trace test.
// Traces meet the world only (no entity is clipped yet); no vehicle, turret or mover exists.
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

// Fills row 1 of pmoveHandlers with the server's callbacks (at game start).
void G_InitPmoveHandlers();

// The server's capsule trace of a box.
void G_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                    int passEntityNum, int contentMask, IgnoreEntParams *params);

// True, after printing "(time) " on the animation channel, when the server game runs and the
// dvar g_debugPlayerAnimScript names this client.
bool G_WeaponDebugPrefix(int clientNum);
