#pragma once
// What the connectionless dispatch hands to the client's voice before it is built. The dedicated
// server takes no part: voice packets and tests are taken and dropped and relayed text goes
// nowhere.
#include "qcommon/msg.h"
#include "qcommon/netadr.h"

void CL_HandleVoicePacket(int localClientNum, netadr_t from, msg_t *msg);
void CL_HandleVoiceTest(int localClientNum, netadr_t from, msg_t *msg);
// Forwards a relayed text line to a session client on the given local network id.
void CL_ForwardRelayedText(int localClientNum, int networkId, int sessionClientNum, const char *text);
