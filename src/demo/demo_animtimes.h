#pragma once
// The animation-time block of a film's snapshot: where each player body's torso and legs
// animations stand, the destructibles' states and, in zombies games, the actors' and actor
// corpses' animation times, so that a keyframe or a clip starts the bodies where they were.
#include <cstdint>

struct msg_t;

enum : int {
    DEMO_ANIM_TIME_BITS = 16,
    DEMO_CORPSE_ANIM_INDEX_BITS = 6,
};

// Writes the block from the client game's current scene.
void Demo_WriteAnimTimes(msg_t *msg, int localClientNum);
// Reads the block into the client game and the playback record; false when the block is cut
// short or names what cannot be (the film is then refused).
bool Demo_ReadAnimTimes(msg_t *msg, int localClientNum);

// A time in [0, 1] to its 16-bit value and back.
uint32_t Demo_QuantizeAnimTime(float time);
float Demo_UnquantizeAnimTime(uint32_t bits);
