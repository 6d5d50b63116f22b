#pragma once
// Client services the network protocol uses. A dedicated server has no local client.
#include "client/client.h"

// Adds one out-of-band send of a local client to its connection's traffic profile while the
// client's profiling is on (nothing without client connections).
void CL_ProfileOutOfBand(int localClientNum, int bytes);
void CL_ProfileOutOfBandPacket(int localClientNum, int size);
// Updates the statistics of the local client's four profile streams (its channel's and its
// out-of-band ones, each way) and prints them or, inside a render frame, draws them.
void CL_ShowNetProfile(int localClientNum, bool print);

struct player_state_t;
struct PlayerVehicleState;

// The client's prediction archive (cl_archive.cpp): the predicted origin, velocity, bobCycle and
// movementDir (or the vehicle state) it made for a server time, from the newest entry not after
// it; false when no entry is that old.
bool CL_GetPredictedPlayerInformationForServerTime(int localClientNum, int serverTime, player_state_t *ps);
bool CL_GetPredictedVehicleForServerTime(int localClientNum, int serverTime, PlayerVehicleState *vehicle);
// The slot of that entry; 0 and false when none.
bool CL_FindClientArchiveIndex(int localClientNum, int serverTime, int *index);
