#pragma once
// Stand-ins the console commands call until their owners land: weapon cycling by console command
// and the UI's menu opening by its UI menu name.

void CG_NextWeapon_f();
void CG_PrevWeapon_f();
bool UI_OpenMenuByUIMenuName(int localClientNum, const char *name);
