#pragma once
// What the main loop and the server ask of the physics integration.

// Advances the physics worlds to the given server time.
void Phys_RunToTime(int time);
// The time the physics worlds have been run to.
int Phys_GetTime();
