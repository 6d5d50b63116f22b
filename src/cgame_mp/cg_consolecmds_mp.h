#pragma once
// The client game's console commands, registered at its start and mostly removed at its end, and
// the scoreboard's show/hide logic that the toggle command, the client's keys, the demo player
// and a server command share. Main thread, inside command execution.

void CG_RegisterConsoleCommands();
void CG_RemoveConsoleCommands();
bool CG_HasSnapshot(int localClientNum);

void CG_ToggleScores(int localClientNum);
void CG_ScoresDown(int localClientNum);
void CG_ScoresUp(int localClientNum);
void CG_HideScoreboard(int localClientNum);
// Whether CG_ScoresDown raised the scoreboard and CG_HideScoreboard has not dropped it since.
bool CG_IsScoreboardShown(int localClientNum);

// A name a shell-shock file may carry: no "..", '/', '\\' or ':', so it stays inside "shock/".
bool CG_IsSafeShellShockName(const char *name);
// A voice-chat alias that cannot splice further commands into "cmd vsay %s\n".
bool CG_IsSafeVoiceChatAlias(const char *alias);

void CG_Viewpos_f();
void CG_ShellShock_f();
void CG_ShellShockLoad_f();
void CG_ShellShockSave_f();
void CG_QuickMessage_f();
void CG_VoiceChat_f();
void CG_VoiceTeamChat_f();
void CG_ToggleScores_f();
void CG_PlayRumble_f();
