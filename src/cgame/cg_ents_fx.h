#pragma once
// Effect entities: a one-shot effect started again whenever the server changes its start time,
// and a looping effect repeated at its period while the player is within its cull distance.
#include "cgame/cg_local.h"

// Whether the local client's effects system runs (a client without one spawns no effects).
bool CG_EffectsRunning(int localClientNum);
// An effect entity that left the snapshot: its effect, while it still runs, stops (is killed
// with effects creation on); handle and trigger time are cleared.
void CG_StopEntityEffect(int localClientNum, centity_t *cent);
// The per-frame handler of ET_FX and ET_LOOP_FX entities.
void CG_AddFxEntity(centity_t *cent, int localClientNum);
// The entity's effect started at time at its pose; the handle, 0 when none started.
int CG_SpawnEntityEffect(int localClientNum, centity_t *cent, int time);
void CG_Fx(centity_t *cent, int localClientNum);
void CG_LoopFx(centity_t *cent, int localClientNum);
// A jump in a film: waits for queued effect spawns, lets the looping entity effects spawn again at
// the new time and rewinds the effects system to time.
void CG_ResetEffects(int localClientNum, int time);
