#pragma once
// The queue that turns client trigger touches into "trigger" notifies of the client scripts: at
// most one notify per trigger each frame, the rest wait for the next; a full queue notifies at
// once.
#include "cgame/cg_local.h"

void CG_QueueTriggerNotify(centity_t *trigger, centity_t *other);
void CG_TouchTrigger(centity_t *trigger, centity_t *other);
// True when some notify was held back for the next frame.
bool CG_ProcessTriggerNotifies();
int CG_GetQueuedTriggerNotifyCount();
// Empties the queue and its counters (client-game start-up and shutdown).
void CG_ClearTriggerNotifies();
