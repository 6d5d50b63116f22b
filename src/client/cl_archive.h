#pragma once
// The client archive: what the client predicted for the server times of its own commands, the
// base the message layer completes a player-state delta from. The lookups are declared with the
// other services of the network protocol (cl_services_netproto.h).
struct PlayerVehicleState;
struct player_state_t;

// The client game's predicted player for the server time of the packet just written; advances
// the archive unless the last entry already has that time.
void CL_ArchivePlayerPrediction(int localClientNum, int serverTime, const player_state_t *predicted);
// The predicted vehicle into the slot the next player entry takes (written first).
void CL_ArchiveVehiclePrediction(int localClientNum, int serverTime, const PlayerVehicleState *vehicle);
