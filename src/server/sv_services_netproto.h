#pragma once
// Server services the network protocol uses: the client platform, the map centre (kept with the
// game seam) and the out-of-band traffic profile.
#include "server/sv_game.h"

// Adds one out-of-band send from the server to its traffic profile while net_profile is set.
void SV_ProfileOutOfBandPacket(int size);

// The client platform of the server's identity (sys_clientPlatform, clientPlatform_t).
int Com_GetClientPlatform();
bool Com_IsConsoleClientPlatform();
