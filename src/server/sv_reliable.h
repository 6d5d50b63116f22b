#pragma once
// Reliable server commands: each client's queue of command texts it has not acknowledged yet,
// repeated in every message until acknowledged. A newer command may replace a pending one it
// makes obsolete, ignorable commands give way under pressure, and a client whose queue or text
// ring overflows is dropped.
#include "server/server.h"

enum : int {
    // Above this many unacknowledged commands ignorable ones are no longer queued.
    RELIABLE_COMMAND_PRESSURE = 64,
    SERVER_COMMAND_TEXT_SIZE = 65536,
};

// Shared scratch of the status replies' player lists.
extern char tempServerMsgBuf[SERVER_COMMAND_TEXT_SIZE];

// Formats the text and queues it for one client, or for every loading or active client when
// cl is null.
void SV_SendServerCommand(server_client_t *cl, svscmdType_t type, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void SV_AddServerCommand(server_client_t *cl, svscmdType_t type, const char *text);
// The sequence of a pending command not yet sent that the text makes obsolete, or -1.
int SV_CanReplaceServerCommand(server_client_t *cl, const char *text);
// The text of a queued command; "" for an entry never written.
const char *SV_GetReliableCommandText(const server_client_t *cl, int sequence);
// Keeps only the reliable commands among those not yet sent; sent ones keep their numbers.
void SV_CullIgnorableServerCommands(server_client_t *cl);
