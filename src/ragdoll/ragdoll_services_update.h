#pragma once
// What the physics frame asks of the ragdolls: no ragdoll exists on the dedicated server until
// the ragdoll system is built.

// Advances every live ragdoll by msec of game time.
void Ragdoll_Update(int msec);
