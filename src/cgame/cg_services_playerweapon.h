#pragma once
// What the weapon visibility of players asks of the shared game's animations before they answer
// it: whether a torso animation hides the weapon (no animation flag says so here, so none does).

bool BG_AnimHidesWeapon(int torsoAnim);
