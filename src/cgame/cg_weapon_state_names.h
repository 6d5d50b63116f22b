#pragma once
// What the shared game asks of the client game's HUD: the state names of the weapon debug overlay.

enum : int {
    WEAPON_STATE_NAME_COUNT = 64,
};

// The overlay's names: the weapon-state enumeration's order, except that the off-hand hold and
// start states trade places and the forced off-hand end has no row, so that from the off-hand end
// on the name of state n stands at index n - 1.
extern const char *const weaponStateNames[WEAPON_STATE_NAME_COUNT];
