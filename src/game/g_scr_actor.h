#pragma once
// The script builtins of the zombies' actors: "enablezombies" and "disablezombies" switch the
// actors' thinking on and off.
void GScr_EnableZombies();
void GScr_DisableZombies();
// "findpath"(start, end, [ignore entity], [negotiation links], [special negotiation links]).
void GScr_FindPath();
