#pragma once
#include <cstdint>

// The client game's start-up and shutdown for one local client.

// Set by the client once CG_Init returned, cleared by the full shutdown: the media and sound
// state survive, so the next start-up skips its first-start-up steps.
extern bool cg_mediaLoaded;

void CG_Init(int localClientNum, int serverMessageNum, int serverCommandSequence, int clientNum);
void CG_Shutdown(int localClientNum);
// Unloads the client game for good, after CG_Shutdown.
void CG_ShutdownClientGame();
// Start-up, before the scripts load: a zombies map of a remote server brings its mode group's
// addon entities and brush models, which a server in this process loads with its map itself.
// Nothing while an addon is loaded.
void CG_LoadAddonMapEnts(bool localServer, const char *mapName);
// A map restart on the primary local client: the client script instance goes down and starts
// again with the map's client scripts, the client-side map entities are spawned again and the
// game type's and level's entry functions run again. Without loaded scripts only the entities
// are spawned again.
void CG_RestartClientScripts(int localClientNum);

// Takes the game's flags word of the server's game state (bit 9 hides the standard HUD menus).
void CG_UpdateSplitscreenFlags(int localClientNum);
// The client's side of the client-field agreement, run when its registrations are laid out:
// the server's hash in the game state must equal the client's, else the connection drops
// ("EXE_CLIENT_FIELD_MISMATCH"). Nothing during demo playback or without an active client.
void CG_CheckClientFieldRegistrations(uint32_t clientFieldCount);
