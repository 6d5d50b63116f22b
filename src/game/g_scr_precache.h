#pragma once
// The precache builtins: names registered in the config-string ranges while the level may still
// precache (before the level and game-type scripts first wait).

void GScr_PrecacheShellShock();
