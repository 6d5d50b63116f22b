#pragma once
// The server's side of the shared player model: the model hooks of level_bgs, and the per-frame
// model and animation update of each player.
struct bgs_t;
struct game_entity_t;

// Binds the server's model hooks into the shared-game state.
void G_BindPlayerModelHooks(bgs_t *state);
// A player in play: its client information takes the view, then its model instance is rebuilt
// when needed and its animation and aim blend advanced.
void G_UpdatePlayerModel(game_entity_t *ent);
// A player's instance built again from its client information (refreshed first), as its frames
// build it: a saved game's load and a restore of entity history. A player without a body or
// information gets none.
void G_RebuildPlayerDObj(game_entity_t *ent);
