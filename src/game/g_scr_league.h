#pragma once
// Builtins that hand a match's results to the online layer: league outcomes, match-record
// values of the players and the match, leaderboard uploads, achievements and the current streak.
#include "clientscript/scr_entity.h"

// The league's settings: the winner and loser bonuses and the key of the league hash.
void GScr_League_RegisterDvars();

void GScr_RecordLeagueWinner();
void GScr_RecordPlayerStats();
void GScr_RecordPlayerMatchEnd();
void GScr_RecordMatchBegin();
void GScr_RecordMatchInit();
void GScr_MatchRecorderIncrementHeaderStat();
void GScr_RecordGameResult();
void GScr_RecordNumZombieRounds();
void GScr_RecordZombieRoundStart();
void GScr_RecordZombieRoundEnd();
void GScr_RecordMatchSummaryZombieEndGameData();
void GScr_SkillUpdate();
void ScrCmd_RecordLeaguePreLoser(scr_entref_t entref);
void ScrCmd_UploadLeaderboards(scr_entref_t entref);
void ScrCmd_GiveAchievement(scr_entref_t entref);
void ScrCmd_SetPlayerCurrentStreak(scr_entref_t entref);
void ScrCmd_SetNemesisXuid(scr_entref_t entref);

// League outcome codes sent to clients.
enum : int {
    LEAGUE_OUTCOME_WIN = 1,
    LEAGUE_OUTCOME_LOSS = 2,
    LEAGUE_OUTCOME_EARLY_LOSS = 3,
    LEAGUE_OUTCOME_DRAW = 5,
};
// The rank-XP bonus of an outcome: the winner's, the loser's, or their mean truncated toward 0.
int G_LeagueOutcomeBonus(int outcome, int winnerBonus, int loserBonus);
// What recordgameresult writes for a team text: isDraw and winningTeam.
void G_GameResultValues(const char *team, bool *isDraw, int *winningTeam);
