#pragma once
// The multiplayer client game's questions about its own globals.
#include "cgame_mp/cg_hud_globals_mp.h"

// The HUD state of a local client; null where the client game has no records (the dedicated
// server).
CgHudGlobals *CG_GetHudGlobals(int localClientNum);
// Zeroes the HUD state of every local client.
void CG_ClearHudGlobals();

// The match runs its hardcore HUD: bit 9 of the match's UI visibility flags.
bool CG_IsHardcoreMode(int localClientNum);
// The client's player is a member of the local private party (by id).
bool CG_IsClientInLocalParty(int localClientNum, int clientNum);
// Remote control of a vehicle or missile. The only remote-control flag the client keeps doubles as
// its "client game initialised" bit, so nothing reads as remote control here; the HUD's hiding
// also tests the snapshot's remote-control bit.
bool CG_IsRemoteControlling(int localClientNum);
// The client game's own per-client values kept across a host migration: its time and seven HUD
// and shell-shock timers, which are not told apart; the time goes on with the snapshots here, so
// nothing is carried over.
void CG_SaveMigrationState(int localClientNum);
void CG_RestoreMigrationState(int localClientNum);
