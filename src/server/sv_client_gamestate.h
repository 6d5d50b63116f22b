#pragma once
// The rest of a connection's life: the game-state message that starts loading, entering the
// game, and drops with the reason announced to the other players, the game, the online session
// and the lobby. Also the config-string block of the game state, coded against the constant
// config-string table, and its developer dump.
#include "qcommon/msg.h"
#include "server/server.h"

void SV_SendClientGameState(server_client_t *cl);
void SV_WriteConfigStrings(msg_t *msg);
// The whole config-string table in the game state's coding, index 1 being the system info and
// every other text taken from textOf (used at once).
void SV_WriteConfigStringTable(msg_t *msg, const char *(*textOf)(int index));
void SV_DumpConfigStrings();
void SV_ClientEnterActive(server_client_t *cl, const user_cmd_t *cmd);

void SV_DropClientWithReason(server_client_t *cl, const char *reason, bool tellThem);
// A reason the client is dropped with at its next message.
void SV_SetDropReason(server_client_t *cl, const char *reason);
void SV_SendDisconnect(server_client_t *cl, clientState_t oldState, const char *reason);
// The client command "disconnect".
void SV_ClientDisconnectCommand(server_client_t *cl);
// Undoes the game side of a connection; the second for every slot in CS_CONNECTED or later.
void SV_ReleaseClient(server_client_t *cl);
void SV_ReleaseAllClients();
// Every connected client gets a new persistent script object (the game shuts down).
void SV_FreeClientScriptPers();
void SV_RemoveClientFromSession(server_client_t *cl, const char *reason);
// "[clan]name" of the client cut to 32 characters, or the name.
void SV_GetClientDisplayName(const server_client_t *cl, char *out, int outSize);
