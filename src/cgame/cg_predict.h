#pragma once
// Local player prediction: each frame the predicted player state starts from the next snapshot's
// and replays, through the same player movement the server runs, every user command the server
// has not acknowledged yet. A replay that lands elsewhere than the last frame's prediction did
// becomes the predicted error, which the view spreads over cg_errorDecay milliseconds. Without
// prediction (demo playback, following another player, cg_nopredict) the state is interpolated
// between the two snapshots.
#include "bgame/bg_pmove.h"
#include "cgame/cg_local.h"

// The frame's prediction: the predicted state, the predicted entity and what the client is told.
void CG_UpdatePredictedPlayer(int localClientNum);
void CG_PredictPlayerState(int localClientNum);
void CG_InterpolatePlayerState(int localClientNum, bool grabAngles);
bool CG_UsesViewAngleClamp(const snapshot_t *snapshot);
void CG_InterpolateViewAngleClamp(int localClientNum, player_state_t *ps);
// lastPredicted from the predicted state, or zeroed.
void CG_SaveLastPredicted(int localClientNum);
void CG_ClearLastPredicted(int localClientNum);
void CG_RegisterPredictMemory();
// The items of the next snapshot the predicted player may pick up, built for each new one.
void CG_BuildItemList(int localClientNum, const snapshot_t *nextSnap);
void CG_ClearItemList();
int CG_GetItemListLocalClient();
// Forgets the item list and the pickups predicted (at client-game shutdown).
void CG_ShutdownPrediction();
// Predicts the pickup of an item the player walks over: hidden, with the pickup notice.
void CG_TouchItem(centity_t *cent, int localClientNum);
// The movement record of the local client (tests read what the last replay left in it).
const pmove_t *CG_GetPredictMove(int localClientNum);

// Row 0 of the movement handlers (the client game's side): the client game's capsule trace.
void CG_InitPmoveHandlers();
void CG_ShutdownPmoveHandlers();
