#pragma once
// What the off-hand HUD asks of the menus before their voice session exists: the talking clients.
#include "bgame/bg_services_cmd.h"

// Menus: the client number of the index-th talking client, -1 when fewer talk. No voice session
// runs here: nobody talks unless a test names the talkers (null: none).
int UI_GetTalkingClient(int localClientNum, int index);
void UI_SetTalkingClientsForTest(const int *clients, int count);
