#pragma once
// The client game's start-up and shutdown for one local client.

// Set by the client once CG_Init returned, cleared by the full shutdown: the media and sound
// state survive, so the next start-up skips its first-start-up steps.
extern bool cg_mediaLoaded;

void CG_Init(int localClientNum, int serverMessageNum, int serverCommandSequence, int clientNum);
void CG_Shutdown(int localClientNum);
// Unloads the client game for good, after CG_Shutdown.
void CG_ShutdownClientGame();

void CG_UpdateSplitscreenFlags(int localClientNum);
// The server's two script checksums from its game state; a client of a remote server compares
// its own compile of the server scripts with them.
void CG_SetServerScriptChecksums(int checksum0, int checksum1);
