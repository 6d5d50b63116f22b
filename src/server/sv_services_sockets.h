#pragma once
// The server's client records and packet handler, as the engine core's session modes and
// packet pass use them.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "universal/q_shared.h"

enum clientState_t : int32_t {
    CS_FREE = 0,
    CS_ZOMBIE = 1,
    CS_RECONNECTING = 2,
    CS_CONNECTED = 3,
    CS_CLIENTLOADING = 4,
    CS_ACTIVE = 5,
};

struct server_client_t {
    clientState_t state;
    netadr_t remoteAddress;
    char name[32];
    // What the client's last packet says it predicted, for the player-state delta.
    vec3_t predictedOrigin;
    int32_t predictedOriginServerTime;
    vec3_t predictedVehicleOrigin;
    int32_t predictedVehicleServerTime;
};

struct serverStatic_t {
    server_client_t *clients; // null until the server allocates its clients
};

extern serverStatic_t svs;

const netadr_t *SV_GetClientRemoteAddress(const server_client_t *client);

// The server thread's handler of one received packet.
void SV_HandlePacket(netadr_t from, msg_t *msg);

// The syslog socket set-up; syslog output is off until the server's syslog dvars enable it.
void SysLog_Init();
// The PC query socket; the query protocol comes with the server.
void SV_Query_Init();
