#pragma once
// What the action slots and the off-hand HUD ask of neighbouring parts before those exist on this
// branch: the weapon's d-pad icon and the talking clients.
#include "bgame/bg_services_cmd.h"

struct Material;

// The variant's d-pad icon and its ratio (0 square, 1 2:1, 2 4:1); null for no weapon.
Material *BG_GetWeaponDpadIcon(Weapon weapon, int *ratio);

// Menus: the client number of the index-th talking client, -1 when fewer talk. No voice session
// runs here: nobody talks unless a test names the talkers (null: none).
int UI_GetTalkingClient(int localClientNum, int index);
void UI_SetTalkingClientsForTest(const int *clients, int count);
