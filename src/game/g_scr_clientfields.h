#pragma once
// Client fields (small named values packed into spare words of the networked records), client
// flags (16 bits of an entity's second flag word) and client systems (named slots whose state is
// sent as a server command), with the snapshot acknowledgement tracking scripts use to know a
// change reached every client.
#include "clientscript/scr_entity.h"

enum : int {
    CS_CLIENT_SYSTEMS = 1000,
    MAX_CLIENT_SYSTEMS = 8,
};

void GScr_RegisterClientField();
void GScr_CodeSetClientField();
void GScr_CodeSetPlayerStateClientField();
void GScr_CodeSetWorldClientField();
void GScr_CodeGetClientField();
void GScr_CodeGetPlayerStateClientField();
void GScr_CodeGetWorldClientField();
void GScr_GetClientFieldVersion();
void ScrCmd_SetClientFlag(scr_entref_t entref);
void ScrCmd_GetClientFlag(scr_entref_t entref);
void ScrCmd_ClearClientFlag(scr_entref_t entref);
void GScr_ClientSysRegister();
void GScr_ClientSysSetState();
void PlayerCmd_ClientSysSetState(scr_entref_t entref);
void GScr_GetSnapshotIndexArray();
void GScr_SnapshotAcknowledged();
