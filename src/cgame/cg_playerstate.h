#pragma once
// The local player's state between frames: the events of its two rings played once each
// whether prediction or the server raised them, damage turned into view kick and direction
// indicators, and the per-life reset of a respawn.
#include "cgame/cg_local.h"

void CG_TransitionPlayerState(int localClientNum, const player_state_t *ps, const PlayerStateTransition *transition);
void CG_CheckPlayerstateEvents(const player_state_t *ps, int localClientNum, const PlayerStateTransition *transition);
void CG_DamageFeedback(int localClientNum, int yawByte, int pitchByte, int damage);
void CG_Respawn(int localClientNum, bool keepEventHistory);
void CG_ClearPlayerStateTransition(PlayerStateTransition *transition);
void CG_StorePlayerStateTransition(const player_state_t *ps, PlayerStateTransition *transition);
void CL_DebugPrintViewAngles(int localClientNum);
