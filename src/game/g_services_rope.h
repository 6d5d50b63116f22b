#pragma once
// What the client scripts ask of the server game's named ropes before the server game names them.

// The rope index of the rope the level names so (a script string), -1 for none.
int G_RopeIndexForName(unsigned int name);
