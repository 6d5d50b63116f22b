#pragma once
// The client archive: what the client predicted for the server times of its own commands, the
// base the message layer completes a player-state delta from.
struct PlayerVehicleState;
struct player_state_t;

// The client game's predicted player for the server time of the packet just written; advances
// the archive unless the last entry already has that time.
void CL_ArchivePlayerPrediction(int localClientNum, int serverTime, const player_state_t *predicted);
// The predicted vehicle into the slot the next player entry takes (written first).
void CL_ArchiveVehiclePrediction(int localClientNum, int serverTime, const PlayerVehicleState *vehicle);
// The client's prediction archive (cl_archive.cpp): the predicted origin, velocity, bobCycle and
// movementDir (or the vehicle state) it made for a server time, from the newest entry not after
// it; false when no entry is that old.
bool CL_GetPredictedPlayerInformationForServerTime(int localClientNum, int serverTime, player_state_t *ps);
bool CL_GetPredictedVehicleForServerTime(int localClientNum, int serverTime, PlayerVehicleState *vehicle);
// The slot of that entry; 0 and false when none.
bool CL_FindClientArchiveIndex(int localClientNum, int serverTime, int *index);
