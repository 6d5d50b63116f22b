#pragma once
// The server's half of the weapon view state: each client's persistent gun position, sway and
// kick, and the aim angles of a command, along the gun for iron sights.
#include "universal/q_shared.h"

struct game_client_t;
struct user_cmd_t;

// Runs the weapon view for one command of msec before the move and sets the client's aim angles:
// the view angles plus the aim offset, turned by the gun angles for iron-sight aiming.
void G_UpdateClientWeaponAim(game_client_t *client, const user_cmd_t *cmd, int msec);
// A client connecting into the slot starts with the gun at rest.
void G_ResetClientWeaponView(int clientNum);
void G_ClearWeaponViewStates();
