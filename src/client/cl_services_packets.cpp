/*
 * Accepts voice packets, voice tests and relayed text and does nothing with them, leaving the
 * messages unread.
 */
#include "client/cl_services_packets.h"

void CL_HandleVoicePacket(int, netadr_t, msg_t *)
{
}

void CL_HandleVoiceTest(int, netadr_t, msg_t *)
{
}

void CL_ForwardRelayedText(int, int, int, const char *)
{
}


