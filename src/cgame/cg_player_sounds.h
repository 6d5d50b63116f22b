#pragma once
// A player's looping automatic-fire sounds (start, loop while firing, end) and the local player's
// sights raise and lower sounds, from the player handler each frame.
struct centity_t;

// A rider whose vehicle took his weapons sounds the vehicle's automatic guns instead.
void CG_UpdateLoopingFireSounds(int localClientNum, centity_t *cent);
// Whether a rider of the vehicle whose weapons it took sounds its guns (the vehicle's own fire
// loops then stay quiet, so that no gun sounds twice).
bool CG_RiderSoundsVehicleFire(int localClientNum, int vehicleNum);
void CG_CheckAdsSounds(int localClientNum, centity_t *cent);
// Forgets which loops play and which sights change was sounded.
void CG_ResetPlayerSounds();
