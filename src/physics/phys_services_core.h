#pragma once
// What the main loop asks of the physics integration.

// Advances the physics worlds to the given server time.
void Phys_RunToTime(int time);
