#pragma once
// The vehicle side of local player prediction: the client game's row of the shared vehicle
// movement's handlers (which definition, where the wheels are, the physics record and the
// collision model of the vehicle the predicted player drives), and the vehicle entity moved to
// where the predicted player state put it.
#include "bgame/bg_player_state.h"

// Installs row 0 of the vehicle movement handlers at client-game start; shutdown puts back the
// row that was there before.
void CG_InitVehicleMoveHandlers();
void CG_ShutdownVehicleMoveHandlers();

// After a prediction: the driven vehicle entity takes the predicted vehicle state, so it is drawn
// where the driver is predicted to have moved it.
void CG_PredictPlayerVehicle(int localClientNum, const player_state_t *ps);

// After each replayed command: a rider of the vehicle the replay moves sits at his seat's tag on
// that vehicle as the command left it (the vehicle state of the predicted player), as the server's
// link seats him after every frame, so the next command's movement sees him where the server's
// does. False (and the origin untouched) when the replay moves no vehicle he rides or the vehicle
// has no model with the seat's tag.
bool CG_SeatRiderOnPredictedVehicle(int localClientNum, int entnum, player_state_t *ps);
