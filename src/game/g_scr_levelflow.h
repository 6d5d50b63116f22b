#pragma once
// The MP functions that end or restart the level, add bots, kick and ban, publish votes, print
// and announce to players and answer questions about the session.

enum : int {
    EXIT_LEVEL_NONE = 0,
    EXIT_LEVEL_RESTART = 1,
    EXIT_LEVEL_MAP = 2,
    EXIT_LEVEL_EXIT = 3,
};

// Writes config strings 15 to 18 from the level's vote time and counts, starting at the index.
void G_WriteVoteConfigstrings(int firstIndex);

void GScr_MapRestart();
void GScr_MissionFailed();
void GScr_Map();
void GScr_ExitLevel();
void GScr_KillServer();
void GScr_AddTestClient();
void GScr_Kick();
void GScr_Ban();
void GScr_SetVoteString();
void GScr_SetVoteTime();
void GScr_SetVoteYesCount();
void GScr_SetVoteNoCount();
void GScr_Announcement();
void GScr_ClientAnnouncement();
void GScr_AllClientsPrint();
void GScr_ClientPrint();
void GScr_MapExists();
void GScr_IsValidGameType();
void GScr_GetGameTypeEnumFromName();
void GScr_NumRemoteClients();
void GScr_IsSplitscreen();
void GScr_IsLocalGame();
void GScr_IsGlobalStatsServer();
void GScr_GetUTC();
void GScr_EndLobby();
void GScr_ResetTimeout();
