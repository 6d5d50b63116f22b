#pragma once
// A player's looping automatic-fire sounds (start, loop while firing, end) and the local player's
// sights raise and lower sounds, from the player handler each frame.
struct centity_t;

void CG_UpdateLoopingFireSounds(int localClientNum, centity_t *cent);
void CG_CheckAdsSounds(int localClientNum, centity_t *cent);
// Forgets which loops play and which sights change was sounded.
void CG_ResetPlayerSounds();
