#pragma once
// What the physics frame asks of the xdolls: none exist until they are built.

// Advances every live xdoll by msec of game time.
void XDoll_Update(int msec);
