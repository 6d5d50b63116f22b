#pragma once
// The entity pass's observer for tests, and the hand-over of the frame's scene.
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_local.h"
#include "cgame/cg_players.h"

// Test-only: called once for every entity the entity pass hands to its type handler; null for none.
using CG_EntityHandlerObserver = void (*)(int localClientNum, const centity_t *cent);
void CG_SetEntityHandlerObserverForTest(CG_EntityHandlerObserver observer);
// Tells the observer that the entity pass hands an entity to its type handler.
void CG_NotifyEntityHandled(int localClientNum, const centity_t *cent);

// Hands the frame's view and scene to the client and the renderer; counts the frames handed over.
void CG_SubmitFrame(int localClientNum);
int CG_GetSubmittedFrameCount(int localClientNum);
