#pragma once
// The client's ropes of the map's rope entities: made again at every reset of the rope system,
// each hung from its ends and settled before it is first seen.

// Only the primary local client makes them.
void DynEntCl_InitRopes(int localClientNum);
