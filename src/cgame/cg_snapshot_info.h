#pragma once
// The client, actor and match records the client game keeps from each snapshot: clientinfo,
// actorinfo, the match values, the scoreboard order and the per-team counts. Every index and
// team comes from the server and is checked before use.
#include "cgame/cg_local.h"

// Before the client states of a new snapshot: no places, no team bits.
void CG_ResetSnapshotClientLists(int localClientNum);
// Copies a snapshot's client state into the client game's record and the shared game's record
// of the client (identity, team, model and attachments) that the player's body is built from.
void CG_UpdateClientInfo(int localClientNum, const client_state_t *clientState);
// A client no longer in the snapshots: both records are cleared, the animation trees stay with
// nothing playing, and his body is freed.
void CG_ForgetClientInfo(int localClientNum, int clientNum);
void CG_UpdateActorInfo(int localClientNum, const actorState_t *actorState);
void CG_SetMatchState(const match_state_t *matchState, int localClientNum);
void CG_UpdateClientScore(int localClientNum, const client_state_t *clientState, cg_client_info_t *clientInfo);
void CG_UpdateTeamCounts(int localClientNum);
bool CG_ShouldResetPlayerState(const snapshot_t *nextSnap, int localClientNum);
// The player-state member whose change tells the client game the player respawned.
int CG_PlayerStateSpawnKey(const player_state_t *ps);
