#pragma once
// What the snapshot pipeline asks of the respawn of the local player and the per-type entity
// handlers not built yet: those place nothing of their own.
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_local.h"
#include "cgame/cg_players.h"

void CG_Respawn(int localClientNum, bool keepEventHistory);

// The per-type handlers of the entity pass.
void CG_Turret(int localClientNum, centity_t *cent);
void CG_Vehicle(int localClientNum, centity_t *cent);

// Test-only: called once for every entity a handler above receives; null for none.
using CG_EntityHandlerObserver = void (*)(int localClientNum, const centity_t *cent);
void CG_SetEntityHandlerObserverForTest(CG_EntityHandlerObserver observer);
// Tells the observer that the entity pass hands an entity to its type handler.
void CG_NotifyEntityHandled(int localClientNum, const centity_t *cent);

// Hands the frame's view and scene to the client and the renderer; counts the frames handed over.
void CG_SubmitFrame(int localClientNum);
int CG_GetSubmittedFrameCount(int localClientNum);
