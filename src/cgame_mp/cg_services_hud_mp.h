#pragma once
// The calls of neighbouring subsystems the HUD needs before those exist.

// Client game: remote control of a vehicle or missile. The only remote-control flag the client
// keeps doubles as its "client game initialised" bit, so nothing here reads as remote control;
// the HUD's hiding also tests the snapshot's remote-control bit.
bool CG_IsRemoteControlling(int localClientNum);
