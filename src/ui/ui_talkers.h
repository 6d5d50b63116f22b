#pragma once
// The players heard talking, in the order the menus and the HUD list them.

// The client number of the index-th talker: the local player first while his voice is being
// sent, then the other players (below `com_maxclients`) whose voice arrived lately; -1 when
// fewer talk.
int UI_GetTalkingClient(int localClientNum, int index);
