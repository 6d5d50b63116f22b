#pragma once
// The script builtins of the zombies' actors: "enablezombies" and "disablezombies" switch the
// actors' thinking on and off.
void GScr_EnableZombies();
void GScr_DisableZombies();
