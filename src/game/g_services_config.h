#pragma once
// What the common dvars ask of the server game before it exists: its shared dvars.

// The path-connection switches the engine reads before the game starts.
void G_RegisterSharedDvars();
