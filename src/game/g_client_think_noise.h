#pragma once
// The noise a player's footsteps, jumps and landings make for the AI senses.
#include "game/g_local.h"

enum : int {
    AI_NOISE_NONE = 0,
    AI_NOISE_FOOTSTEP = 2,
    AI_NOISE_FOOTSTEP_LITE = 3,
};

// The AI event kind the player's movement event makes, AI_NOISE_NONE when it makes none.
int G_ClientEventNoise(const game_entity_t *ent, int event);
// Tells the listening actors of the player's enemy teams about a noisy movement event.
void G_BroadcastClientEventNoise(game_entity_t *ent, int event);
