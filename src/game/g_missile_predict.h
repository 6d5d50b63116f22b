#pragma once
// Runs a missile's flight ahead in 50 ms frames, without moving it, to tell where it comes to
// rest: the same trace as its real flight and a simplified bounce.
#include "game/g_local.h"

// The explode time (bouncing and following bounces) or the last step's time; 0 when the flight
// meets the sky or starts a later step inside solid, landPos then (0, 0, 0). landTime gets the
// time of the step in which it landed, else the explode time.
int G_PredictMissile(game_entity_t *ent, int duration, vec3_t landPos, bool allowBounce, int *landTime);
