#pragma once
// The online layer's hook at the end of a client game's start on a new map.

// Called once the client game has started on its map. This program's online layer keeps nothing
// per client map, so the hook changes nothing.
void Live_OnClientMapStart();
