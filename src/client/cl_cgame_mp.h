// The client's side of the client-game interface: what the client game reads from the
// connection (snapshots, user commands, config strings) and hands back each frame.
#pragma once

struct snapshot_t;

// 1 and the filled snapshot; 0 when the snapshot is no longer held.
int CL_GetSnapshot(int localClientNum, int snapshotNumber, snapshot_t *snapshot);
// The messageNum and serverTime of the latest snapshot.
void CL_GetCurrentSnapshotNumber(int localClientNum, int *snapshotNumber, int *serverTime);

// Starts the client game of the map the game state names: CA_LOADING, the client game's
// start-up with the connection's message number, last executed command and client number,
// then CA_PRIMED.
void CL_InitCGame(int localClientNum);
