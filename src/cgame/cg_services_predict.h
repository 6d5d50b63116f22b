#pragma once
// What the prediction asks of the client connection and of the client game's world traces before
// those exist. The client's calls keep their own names and are weak definitions over the
// client's command ring, so the client's own ones take their place when they are linked in.
#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"

// The number of the client's newest user command.
int CL_GetCurrentCmdNumber(int localClientNum);
// 1 and a copy of the command from the ring of 128; 0 for one more than 127 behind; a command
// from the future is a drop error.
int CL_GetUserCmd(int localClientNum, int cmdNumber, user_cmd_t *ucmd);
// Adds the delta (degrees) to the client's view angles and to the stored commands' angles from
// cmdNumber to the newest.
void CL_AdjustUserCmdAngles(int localClientNum, int cmdNumber, const vec3_t delta);
// The input stance request: 0 stand, 1 crouch, 2 prone.
void CL_SetStance(int localClientNum, int stance);
// The prediction's results handed to the client.
void CL_SetPredictedPlayerInfo(int localClientNum, const vec3_t origin, const vec3_t velocity, int bobCycle,
                               int movementDir);
void CL_SetPredictedVehicleInfo(int localClientNum, const PlayerVehicleState *vehicleState);

// The pickup of an item's weapon: its sound and notice (the event handlers' call).
void CG_PickupEvent(int localClientNum, Weapon weapon, bool predicted);

// Row 0 of the movement handlers (the client game's side): the client game's capsule trace.
void CG_InitPmoveHandlers();
void CG_ShutdownPmoveHandlers();
