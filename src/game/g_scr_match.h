#pragma once
// The MP functions through which game-type scripts publish the state of the match: team scores
// and winners, the match flags and timers every client receives, the minimap and map centre,
// spy-plane and satellite states, slow motion and the host-migration status.

// The frame's copy of the level's team scores and has-meat values into the match state.
void G_UpdateMatchState();
// The delay before a slow-motion ramp and the ramp's length, from the start and end scales and
// the whole duration.
void G_SlowMotionTimes(float start, float end, int durationMs, int *rampMs, int *delayMs);
bool G_IsManualClientNameMode();
// The two match-flag words ORed together.
unsigned int G_GetMatchFlags();

void GScr_GetNorthYaw();
void GScr_SetWinningPlayer();
void GScr_SetWinningTeam();
void GScr_GetTeamScore();
void GScr_SetTeamScore();
void GScr_SetTeamHasMeat();
void GScr_SetTeamSpyplane();
void GScr_GetTeamSpyplane();
void GScr_SetTeamSatellite();
void GScr_GetTeamSatellite();
void GScr_SetClientNameMode();
void GScr_UpdateClientNames();
void GScr_GetTeamPlayersAlive();
void GScr_GetDroppedWeapons();
void GScr_SetBombTimer();
void GScr_SetRoundsPlayed();
void GScr_SetInitialPlayersConnected();
void GScr_SetMatchFlag();
void GScr_SetMatchTalkFlag();
void GScr_SetScoreboardColumns();
void GScr_SetGameEndTime();
void GScr_SetSlowMotion();
void GScr_SetMapCenter();
void GScr_SetMiniMap();
void GScr_SetDemoIntermissionPoint();
void GScr_GetAssignedTeam();
void GScr_GetCustomTeamName();
void GScr_SetHostMigrationStatus();
// True while the script has set the host-migration status (sethostmigrationstatus).
bool G_IsHostMigrationStatusSet();
void GScr_StartHostMigration();
void GScr_ChangeAdvertisedStatus();
