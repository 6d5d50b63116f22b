#pragma once
// The shared-game state the animation system reads: the game time and the two hooks the client
// side sets on animation goals and times. The server's state sets neither, so the animation
// system calls no hook on the server.
#include "bgame/bg_services_game.h"

// The calling thread's shared-game state (bgs); null while the thread runs none.
bgs_t *BG_GetCurrentState();
// Makes state the calling thread's shared-game state (null: none).
void BG_SetCurrentState(bgs_t *state);
