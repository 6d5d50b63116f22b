#pragma once
// The entity pass's observer for tests.
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_local.h"
#include "cgame/cg_players.h"
#include "cgame_mp/cg_submit_frame_mp.h" // CG_SubmitFrame, CG_GetSubmittedFrameCount

// Test-only: called once for every entity the entity pass hands to its type handler; null for none.
using CG_EntityHandlerObserver = void (*)(int localClientNum, const centity_t *cent);
void CG_SetEntityHandlerObserverForTest(CG_EntityHandlerObserver observer);
// Tells the observer that the entity pass hands an entity to its type handler.
void CG_NotifyEntityHandled(int localClientNum, const centity_t *cent);
