#pragma once
// What the client's breakable glass asks of the client game's weapons: where an attacker's view
// is. A dedicated server has no client game: the view is at the origin, looking along x.

void CG_GetAttackerEyePosition(int localClientNum, int entNum, float out[3]);
void CG_GetAttackerViewAxes(int localClientNum, int entNum, float axes[3][3]);
