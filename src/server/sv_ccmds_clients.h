#pragma once
// The operator's commands that act on clients: finding a player by name or slot, kicking and
// banning (never the host), the status listings, user-info dumps, console chat and perks.
#include "server/server.h"

// The client named by argument 1, or null after printing why; silent without a running server.
server_client_t *SV_GetPlayerByName();
// The client whose slot number is argument 1, or null after printing why.
server_client_t *SV_GetPlayerByNum();
// Drops the client with "EXE_PLAYERKICKED" and returns its guid, its clean name in nameOut. The
// host is never dropped: a public online session migrates instead, otherwise every client is
// told it cannot be kicked; both return 0 with an empty name.
int SV_KickClient(server_client_t *cl, char *nameOut, int nameOutSize);
// Adds the client's player id to the lobby's ban list and drops it; the host is never dropped.
void SV_BanClient(server_client_t *cl);
// "console: " and the arguments from firstArg joined by spaces; a quoted text loses its quotes.
void SV_ConsoleChatText(int firstArg, char *out, int outSize);

void SV_Heartbeat_f();
void SV_OnlyKick_f();
void SV_BanUser_f();
void SV_BanNum_f();
void SV_Kick_f();
void SV_TempBanUser_f();
void SV_TempBanNum_f();
void SV_KickNum_f();
void SV_KickNumForReason_f();
void SV_Status_f();
void SV_TeamStatus_f();
void SV_Serverinfo_f();
void SV_Systeminfo_f();
void SV_DumpUser_f();
void SV_KillServer_f();
void SV_ConSay_f();
void SV_ConTell_f();
void SV_ScriptUsage_f();
void SV_ScriptVarUsage_f();
void SV_StringUsage_f();
void SV_SetPerk_f();
void SV_HostMigrationStart_f();
void SV_SendNoDelta_f();
void SV_SendNewBaseline_f();
