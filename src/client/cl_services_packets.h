#pragma once
// What the connectionless dispatch hands to the client's voice and host-migration transfer
// before they are built. The dedicated server takes part in neither: voice packets and tests are
// taken and dropped, relayed text goes nowhere and no migration word is claimed.
#include "qcommon/msg.h"
#include "qcommon/netadr.h"

void CL_HandleVoicePacket(int localClientNum, netadr_t from, msg_t *msg);
void CL_HandleVoiceTest(int localClientNum, netadr_t from, msg_t *msg);
// Forwards a relayed text line to a session client on the given local network id.
void CL_ForwardRelayedText(int localClientNum, int networkId, int sessionClientNum, const char *text);
// "mstart", "mdata", "ping", "pinga", "mhead" and "mstate": true when claimed.
bool CL_DispatchMigrationMessage(int localClientNum, netadr_t from, msg_t *msg);
