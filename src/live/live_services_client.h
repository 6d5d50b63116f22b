#pragma once
// What the client asks of the online layer's voice side: each controller's own mute list (the
// platform's, which a dedicated server has none of: it stays empty) and the lobby's mute list of
// a local client.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"

// The id is in the controller's own mute list (never for id 0 or a controller that is none).
bool Live_IsUserMuted(int controllerIndex, uint64_t xuid);
// Adds or takes the id in the lobby's mute list of the local client.
void Voice_MuteXuid(int localClientNum, uint64_t xuid);
void Voice_UnmuteXuid(int localClientNum, uint64_t xuid);

// The host delegation words ("hd"); the dedicated server delegates to nobody, so they are dropped.
void HostDelegate_HandleMessage(netadr_t from, msg_t *msg);

// The Steam client's authentication ticket for a server (its length; 0 without a ticket) and the
// local Steam user's id. No Steam client runs in this program: there is no ticket and no user.
int LiveSteam_SendAuthBlob(uint64_t serverSteamId, netadr_t serverAddress, uint8_t *buffer, int size);
uint64_t LiveSteam_GetLocalSteamId();

// Test-only: the controller's own mute list (at most 18 ids; a null list empties it).
void Live_SetUserMuteListForTest(int controllerIndex, const uint64_t *xuids, int count);
