#pragma once
// What the client's breakable glass and dynamic entities ask of the client game's weapons: where
// an attacker's view is (the local player's own view in first person, else the player entity's
// position and angles; forward, right and up) and the weapon it swings (the local player's
// predicted weapon, another entity's networked one). A dedicated server has no client game: the
// view is at the origin, looking along x, and no weapon swings.

void CG_GetAttackerEyePosition(int localClientNum, int entNum, float out[3]);
void CG_GetAttackerViewAxes(int localClientNum, int entNum, float axes[3][3]);

struct CgameGlobals;

// The local client's record when the entity is its own player and that player is in play (a
// spectator following someone shows another client's state: not its own); else null.
const CgameGlobals *CG_IsLocalPlayerInPlay(int localClientNum, int entNum);

struct WeaponDef;

// The attacker's current weapon; for melee, its alternate when the current one cannot melee.
// Null for none.
const WeaponDef *CG_GetAttackerWeapon(int localClientNum, int entNum);
const WeaponDef *CG_GetAttackerMeleeWeapon(int localClientNum, int entNum);
