#pragma once
// What the engine core asks of the online layer and the lobby before they exist: nobody is
// signed in, no party runs and Steam is not started.

enum : int {
    PARTY_LOBBY = 0,
    PARTY_GAME = 1,
};

void LiveSteam_Shutdown();
void LiveSteam_RunCallbacks();
// The first local controller with a UI context, or -1.
int Com_GetSignedInController();
// Records one formatted event in the online event log.
void nbRecordEvent(int controller, int type, const char *format, ...) __attribute__((format(printf, 3, 4)));

bool Party_IsInParty(int party);
void Party_Sleep(int party);
void Party_StopParty(int party, bool flag);
void Party_LeaveForController(int party, int controller);
// The two lobby state flags that choose the error clean-up's leave step.
void Party_GetErrorLeaveFlags(bool *first, bool *second);
void PartyProber_Reset();
void MigrateClient_Reset();
