#pragma once
// Packet intake of the game port: connectionless requests (a line of text after the value -1)
// are answered on the server thread or deferred to the main thread; every other datagram is a
// sequenced packet of a connected client, found by its address and port number.
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "server/server.h"

enum : int {
    RCON_THROTTLE_MSEC = 500,
    RCON_REDIRECT_SIZE = 2032,
    STATUS_RESPONSE_SIZE = 20480,
};

// Server thread: one received datagram, connectionless or sequenced.
void SV_HandlePacket(netadr_t from, msg_t *msg);
// The client slot that sent a sequenced packet, or null; a changed port is taken over.
server_client_t *SV_ReadPackets(netadr_t from, int qport);
void SV_HandleConnectionlessPacket(netadr_t from, msg_t *msg);
// A "v" talk packet (read from its talker byte on) from a player's own connection marks the
// player as talking.
void SV_NoteTalkPacket(netadr_t from, msg_t *msg);
// "getstatus" (server thread).
void SV_StatusResponse(netadr_t from);
// "rcon" (main thread): the arguments are the calling thread's command arguments.
void SV_RemoteCommand(netadr_t from);
// Forgets the time of the last accepted remote-console packet.
void SV_ResetRemoteCommandThrottle();
// Forgets the senders of status and information requests (a server starts).
void SV_ResetStatusReplyLimit();
// Adds one out-of-band send from the server to its traffic profile while net_profile is set.
void SV_ProfileOutOfBandPacket(int size);

// The server runs something other than the base game: sv_pure off, fs_game set, or a referenced
// pack that is no base pack of "main".
bool SV_IsModded();
// Info_SetValueForKey of a value from outside (a packet, the configuration) in a normal info
// string: a value that would not fit is cut to what does, so the string never overflows.
void SV_SetInfoValueForKeyCut(char *info, const char *key, const char *value);
// Compares two secrets in time that depends on their lengths only.
bool SV_SecretsEqual(const char *a, const char *b);
