/*
 * Carries a match's results from script to the places that keep them: commands to clients, the
 * match record, telemetry and the players' stored stats. League results pick an outcome per
 * player, go out through SendLeagueOutcome with a keyed hash, and at the match's end also award
 * rank XP. The match record builtins check the mode or the record first and write nothing when
 * that fails. The skill update gathers all rated players, rates them together and only then writes
 * back. GScr_League_RegisterDvars must run before league results are recorded, because they read
 * the settings it registers.
 */
#include "game/g_scr_league.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client_mp/party_members.h"
#include "ddl/skill_rating.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats.h"
#include "ddl/livestats_storage.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_matchrecord.h"
#include "game/g_scr_stats.h"
#include "game/g_spawn.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_reliable.h"
#include "server/sv_stats.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"

namespace {

const scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The team numbers are compared with the session's team and written to the match record, so they
// must keep matching the values used there.
enum : int {
    TEAM_ALLIES = 1,
    TEAM_AXIS = 2,
    TEAM_LAST_NUMBERED = 8,
    LEAGUE_MEMBERS = 18,
    TEAM_SPECTATOR = 9,
    SKILL_MIN_SECONDS_PLAYED = 120,
};

// These letters open a reliable command and tell the client which kind it is; changing one here
// alone would break the client's reading of it.
constexpr char kLeagueCommand = '_';
constexpr char kUploadLeaderboardsCommand = 'm';
constexpr char kAchievementCommand = '#';
// The program's key; servers set their own through the setting.
const dvar_t *leagueWinnerBonus;
const dvar_t *leagueLoserBonus;
const dvar_t *sv_leagueHashKey;

// Whatever is neither a win nor a draw reads "lose", so LEAGUE_OUTCOME_EARLY_LOSS shares the text
// of a normal loss.
const char *OutcomeName(int outcome)
{
    if (outcome == LEAGUE_OUTCOME_WIN)
        return "win";
    if (outcome == LEAGUE_OUTCOME_DRAW)
        return "draw";
    return "lose";
}

bool IsLeaguePlayer(int clientNum)
{
    const server_client_t *cl = &svs.clients[clientNum];
    // The test on the entity's client comes last but matters most to callers: they read its
    // session without checking the pointer again.
    return cl->header.state >= CS_CONNECTED && !cl->bIsTestClient && g_entities[clientNum].client;
}

// Sends a member its outcome with the hash of its values after it, and records the telemetry.
void SendLeagueOutcome(int clientNum, int outcome, const PartyLeagueValues &after, float hashedSkill)
{
    const PartyLeagueMember *member = Party_GetLeagueMember(clientNum);
    const char *key = Dvar_GetString(sv_leagueHashKey);
    // The client shows the outcome whatever the hash; without the operator's key the hash is 0,
    // which vouches for nothing, since a hash of a known key anyone could forge.
    int hash = 0;
    // The hash takes the 64-bit team id as two 32-bit halves, low half first: 0x0000000500000007
    // is passed as 7, then 5. The order of the arguments is part of the result, so the side that
    // checks the hash has to use the same one.
    if (!key[0])
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "League outcome of client %i sent unvouched: sv_leagueHashKey is not set.\n", clientNum);
    else
        hash = PartyHost_HashLeagueValues(key, after.visibleRank, after.hiddenRank, hashedSkill,
                                          static_cast<uint32_t>(member->teamId),
                                          static_cast<uint32_t>(member->teamId >> 32));
    // The outcome is quoted and the hash is not: outcome 1 with hash 0 is sent as _ "1" 0.
    SV_SendGameCommandToClient(clientNum, SV_CMD_RELIABLE, va("%c \"%i\" %i", kLeagueCommand, outcome, hash));
    // Telemetry logs after.skill, not hashedSkill; the two differ when an early loser keeps its
    // skill.
    Blackbox_Print(-1, "league_outcome",
                   "teamid %llu subdivisionid %llu skill_pre %f skill_post %f variance_pre %f variance_post %f "
                   "hidden_pre %d hidden_post %d visible_pre %d visible_post %d result %s",
                   static_cast<unsigned long long>(member->teamId),
                   static_cast<unsigned long long>(member->subdivisionId), member->before.skill, after.skill,
                   member->before.variance, after.variance, member->before.hiddenRank, after.hiddenRank,
                   member->before.visibleRank, after.visibleRank, OutcomeName(outcome));
}

// The comparison is exact and case-sensitive; 0 stands for no winner among these two teams, which
// callers treat as a draw or as a cue to try other names.
int WinningTeamOf(const char *team)
{
    if (!strcmp(team, "allies"))
        return TEAM_ALLIES;
    if (!strcmp(team, "axis"))
        return TEAM_AXIS;
    return 0;
}

game_entity_t *PlayerArg(const char *error)
{
    game_entity_t *ent = GScr_GetEntity(0);
    if (!ent->client)
        Scr_ParamError(kInst, 0, error);
    return ent;
}

// Both conditions are needed: the mode must be one that records online, and a record must already
// exist to be written to.
bool RecordWritable()
{
    return G_MatchRecordOnline() && MatchRecord_Exists();
}

bool ZombiesRecordWritable()
{
    return G_MatchRecordOnlineZombies() && MatchRecord_Exists();
}

// Integer division drops the part second: 90500 ms gives 90.
int LevelSeconds()
{
    return level.time / 1000;
}

// Entities that are not players also resolve here, so the client pointer is what tells a player;
// the error text names the calling builtin.
game_entity_t *ClientEntityForMethod(scr_entref_t entref, const char *error)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_Error(kInst, error, false);
    return ent;
}

// The stats members of a player's skill; false when the stats layout has none.
bool SkillStates(ddlState_t *skill, ddlState_t *variance)
{
    // The chain stops at the first failed lookup, so the two output states may be used only when
    // this returns true.
    ddlState_t root;
    return LiveStats_GetStatsDDLState(&root) && DDL_MoveToName(&root, "skill_rating", skill) &&
           DDL_MoveToName(&root, "skill_variance", variance);
}

// Seconds a client has played, or -1 when it is not rated: a connected human off the spectators.
int RatedSecondsPlayed(int clientNum)
{
    const game_entity_t *ent = &g_entities[clientNum];
    // IsLeaguePlayer has to come first, since it establishes the client pointer that the rest of
    // the condition and the line below read.
    if (!IsLeaguePlayer(clientNum) || ent->client->sess.connected != CON_CONNECTED ||
        ent->client->sess.cs.team == TEAM_SPECTATOR)
        return -1;
    // Time counts from when the client entered, in whole seconds: 119999 ms gives 119 and is not
    // rated, 120000 ms gives 120 and is.
    const int seconds = (level.time - ent->client->enterTime) / 1000;
    return seconds >= SKILL_MIN_SECONDS_PLAYED ? seconds : -1;
}

// Expects a slot that RatedSecondsPlayed accepted: the client pointer is used unchecked, and
// seconds is then at least SKILL_MIN_SECONDS_PLAYED, so the division below cannot be by zero.
void RateEntry(int clientNum, int seconds, const ddlState_t &skill, const ddlState_t &variance,
               SkillRatingEntry *entry)
{
    const game_client_t *client = g_entities[clientNum].client;
    entry->rated = client->sess.cs.team == 0 ? 1 : -1;
    entry->skill = SV_GetClientStatFloat(clientNum, &skill);
    entry->variance = SV_GetClientStatFloat(clientNum, &variance);
    // Stats come from storage: anything the rating cannot start from begins again at the default.
    if (!std::isfinite(entry->skill) || !std::isfinite(entry->variance) || entry->variance <= 0.0f) {
        // Both values are reset even when only one is unusable, so a skill is never paired with a
        // variance from another state.
        entry->skill = 0.0f;
        entry->variance = 1.0f;
    }
    // The rating works on pace rather than total score, so late joiners compare fairly: 1500
    // points in 600 seconds give 2.5.
    entry->scorePerSecond = static_cast<float>(client->sess.cs.score.score) / static_cast<float>(seconds);
}

// Skill moves only in public matches with tracked stats; in other modes the update leaves the
// stored values alone.
bool SkillUpdateApplies()
{
    return LiveStats_AreStatsTracked() && Com_GameMode_IsMode(GAMEMODE_PUBLIC_MATCH);
}

} // namespace

void GScr_League_RegisterDvars()
{
    // Both bonuses may be negative, which turns them into a penalty; with the default of 0 a
    // league match adds no bonus.
    leagueWinnerBonus = Dvar_RegisterInt("leagueWinnerBonus", 0, -100000, 100000, DVAR_NOFLAG,
                                         "Rank XP a league match's winners receive");
    leagueLoserBonus = Dvar_RegisterInt("leagueLoserBonus", 0, -100000, 100000, DVAR_NOFLAG,
                                        "Rank XP a league match's losers receive");
    sv_leagueHashKey = Dvar_RegisterString("sv_leagueHashKey", "", DVAR_NOFLAG,
                                           "Key of the hash that vouches for league results to clients");
    SkillRating_RegisterDvars();
}

// A draw pays the mean, cut toward zero: bonuses of 100 and 25 give 62. Any other outcome, an
// early loss included, pays the loser's bonus. Within the registered range the sum cannot overflow
// an int.
int G_LeagueOutcomeBonus(int outcome, int winnerBonus, int loserBonus)
{
    if (outcome == LEAGUE_OUTCOME_WIN)
        return winnerBonus;
    if (outcome == LEAGUE_OUTCOME_DRAW)
        return (winnerBonus + loserBonus) / 2;
    return loserBonus;
}

void G_GameResultValues(const char *team, bool *isDraw, int *winningTeam)
{
    *isDraw = !strcmp(team, "draw");
    *winningTeam = WinningTeamOf(team);
    // Runs only while no winner is found: "axis" already gave 2 and skips it, "team5" is tried
    // against 3 and 4 and stops at 5. "draw" and unknown names leave 0, and only isDraw tells
    // those two apart.
    for (int number = 3; number <= TEAM_LAST_NUMBERED && !*winningTeam; ++number) {
        if (!strcmp(team, va("team%i", number)))
            *winningTeam = number;
    }
}

void GScr_RecordLeagueWinner()
{
    // A name other than "allies" or "axis" yields 0, which makes the match a draw for all members
    // below.
    const int winner = WinningTeamOf(Scr_GetString(kInst, 0));
    if (!Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH))
        return;
    for (int clientNum = 0; clientNum < LEAGUE_MEMBERS; ++clientNum) {
        if (!IsLeaguePlayer(clientNum))
            continue;
        const PartyLeagueMember *member = Party_GetLeagueMember(clientNum);
        int outcome = LEAGUE_OUTCOME_DRAW;
        if (winner)
            outcome = g_entities[clientNum].client->sess.cs.team == winner ? LEAGUE_OUTCOME_WIN : LEAGUE_OUTCOME_LOSS;
        // The values for a win and a loss were worked out beforehand and lie ready in the member;
        // a draw changes nothing, so its values after the match equal those before it.
        const PartyLeagueValues &after = outcome == LEAGUE_OUTCOME_WIN    ? member->win
                                         : outcome == LEAGUE_OUTCOME_LOSS ? member->loss
                                                                          : member->before;
        SendLeagueOutcome(clientNum, outcome, after, after.skill);
        const int bonus =
            G_LeagueOutcomeBonus(outcome, Dvar_GetInt(leagueWinnerBonus), Dvar_GetInt(leagueLoserBonus));
        // The bonus is scaled before it is awarded, so the player may receive a different amount
        // from the one in the setting.
        G_AwardRankXP(&g_entities[clientNum], G_ScaleXP(bonus, "scr_xpscale"));
    }
}

// Tells a single player of its loss ahead of the match's result. Unlike GScr_RecordLeagueWinner it
// awards no bonus.
void ScrCmd_RecordLeaguePreLoser(scr_entref_t entref)
{
    const game_entity_t *ent =
        ClientEntityForMethod(entref, "RecordLeaguePreLoser: entity must be a player entity");
    if (!Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH) || !IsLeaguePlayer(ent->s.number))
        return;
    const PartyLeagueMember *member = Party_GetLeagueMember(ent->s.number);
    // With keepSkill set, the hash covers the skill from before the match while the ranks still
    // come from the loss.
    const float skill = member->keepSkill ? member->before.skill : member->loss.skill;
    SendLeagueOutcome(ent->s.number, LEAGUE_OUTCOME_EARLY_LOSS, member->loss, skill);
}

void GScr_RecordPlayerStats()
{
    const game_entity_t *ent = PlayerArg("recordPlayerStats Error: param 0 is not an player.");
    const char *name = Scr_GetString(kInst, 1);
    const int value = Scr_GetInt(kInst, 2);
    // Only a player with an entry in this online match's record has stats to set or to miss.
    if (!G_MatchRecordOnline() || !MatchRecord_HasPlayerEntry(ent->s.number))
        return;
    // A name the record does not accept is only logged, so a script with an unknown stat keeps
    // running.
    if (MatchRecord_SetPlayerStat(ent->s.number, name, value))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "MatchRecord: clientNum %i statName %s statValue %i\n", ent->s.number, name,
                   value);
    else
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Unhandled stat - clientNum %i statName %s statValue %i\n", ent->s.number,
                   name, value);
}

void GScr_RecordPlayerMatchEnd()
{
    // The argument is checked before the record is, so a wrong entity raises the error even in
    // matches that keep no record.
    const game_entity_t *ent = PlayerArg("recordplayermatchend Error: param 0 is not an player.");
    if (RecordWritable())
        MatchRecord_EndPlayer(ent->s.number);
}

void GScr_RecordMatchBegin()
{
    if (RecordWritable())
        MatchRecord_StartMatch();
}

void GScr_RecordMatchInit()
{
    // Asks only for the mode and not for an existing record, unlike the other zombies builtins,
    // which do nothing until one exists.
    if (G_MatchRecordOnlineZombies())
        MatchRecord_Init();
}

void GScr_MatchRecorderIncrementHeaderStat()
{
    if (!RecordWritable())
        return;
    MatchRecord_IncrementHeaderStat(Scr_GetString(kInst, 0), Scr_GetInt(kInst, 1));
}

void GScr_RecordGameResult()
{
    // Zombies games leave through this test, as their end is written by
    // GScr_RecordMatchSummaryZombieEndGameData.
    if (Com_SessionMode_IsZombiesGame() || !MatchRecord_Exists())
        return;
    bool isDraw;
    int winningTeam;
    G_GameResultValues(Scr_GetString(kInst, 0), &isDraw, &winningTeam);
    // The two fields are written independently: a failure on the first is logged and the second is
    // still tried.
    if (!MatchRecord_SetRootInt("isDraw", isDraw))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Error writing 'isDraw'.\n");
    if (!MatchRecord_SetRootInt("winningTeam", winningTeam))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Error writing 'winningTeam'.\n");
}

void GScr_RecordNumZombieRounds()
{
    if (ZombiesRecordWritable())
        MatchRecord_SetNumZombieRounds(Scr_GetInt(kInst, 0));
}

void GScr_RecordZombieRoundStart()
{
    // Start and end of a round are both stamped with LevelSeconds, so they share one clock and can
    // be compared.
    if (ZombiesRecordWritable())
        MatchRecord_ZombieRoundStart(LevelSeconds());
}

void GScr_RecordZombieRoundEnd()
{
    if (ZombiesRecordWritable())
        MatchRecord_ZombieRoundEnd(LevelSeconds());
}

void GScr_RecordMatchSummaryZombieEndGameData()
{
    if (!ZombiesRecordWritable())
        return;
    const char *group = Scr_GetString(kInst, 0);
    const char *gametype = Scr_GetString(kInst, 1);
    const char *location = Scr_GetString(kInst, 2);
    // The time passed last is the level's age in seconds at this call, so scripts should call it
    // when the game ends, not later.
    MatchRecord_ZombieEndGameSummary(group, gametype, location, Scr_GetInt(kInst, 3), LevelSeconds());
}

void ScrCmd_UploadLeaderboards(scr_entref_t entref)
{
    const game_entity_t *ent = ClientEntityForMethod(entref, "uploadLeaderboards: entity must be a player entity");
    // The command is the bare letter; the client needs no arguments with it.
    SV_SendGameCommandToClient(ent->s.number, SV_CMD_RELIABLE, va("%c", kUploadLeaderboardsCommand));
}

void ScrCmd_GiveAchievement(scr_entref_t entref)
{
    const char *name = Scr_GetString(kInst, 0);
    // The name is checked before the entity, so an empty one is reported first when both are
    // wrong.
    if (!name[0])
        Scr_Error(kInst, "giveachievement: achievement must be named", false);
    const game_entity_t *ent = ClientEntityForMethod(entref, "giveachievement: entity must be a player entity");
    SV_SendGameCommandToClient(ent->s.number, SV_CMD_RELIABLE, va("%c %s", kAchievementCommand, name));
}

void ScrCmd_SetPlayerCurrentStreak(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    ent->client->currentStreak = Scr_GetInt(kInst, 0);
}

void GScr_SkillUpdate()
{
    Scr_GetInt(kInst, 1);
    ddlState_t skill;
    ddlState_t variance;
    if (!SkillUpdateApplies() || !SkillStates(&skill, &variance))
        return;
    // Zeroed on purpose: slots skipped below keep rated at 0, which marks them as not taking part.
    SkillRatingEntry entries[SKILL_RATING_ENTRIES] = {};
    int seconds[SKILL_RATING_ENTRIES];
    for (int clientNum = 0; clientNum < SKILL_RATING_ENTRIES; ++clientNum) {
        seconds[clientNum] = RatedSecondsPlayed(clientNum);
        if (seconds[clientNum] >= 0)
            RateEntry(clientNum, seconds[clientNum], skill, variance, &entries[clientNum]);
    }
    SkillRatingEntry old[SKILL_RATING_ENTRIES];
    // The rating overwrites the entries in place, so the old values are copied first for the
    // telemetry.
    std::copy(entries, entries + SKILL_RATING_ENTRIES, old);
    // Runs once over the whole set, after the gathering loop has finished, because players are
    // rated against each other.
    SkillRating_Update(entries);
    for (int clientNum = 0; clientNum < SKILL_RATING_ENTRIES; ++clientNum) {
        // Only slots filled by RateEntry pass, so the client pointer read next is known to be set
        // and seconds holds a real time.
        if (!entries[clientNum].rated)
            continue;
        const client_state_t &cs = g_entities[clientNum].client->sess.cs;
        Blackbox_Print(-1, "skill_update",
                       "name %s clientnum %d time_played %d score %d used_score %f skill %f variance %f new_skill %f "
                       "new_variance %f",
                       cs.name, clientNum, seconds[clientNum], cs.score.score, old[clientNum].scorePerSecond,
                       old[clientNum].skill, old[clientNum].variance, entries[clientNum].skill,
                       entries[clientNum].variance);
        // One pair of stat states serves all clients: the states name the place in the layout, and
        // the client number picks whose stats are written.
        SV_SetClientStatFloat(clientNum, &skill, entries[clientNum].skill);
        SV_SetClientStatFloat(clientNum, &variance, entries[clientNum].variance);
    }
}

void ScrCmd_SetNemesisXuid(scr_entref_t entref)
{
    const game_entity_t *ent = ClientEntityForMethod(entref, "setnemesisxuid: entity must be a player entity");
    // Reads the hex text that getXuid produces, so "ff" becomes 255; text without leading hex
    // digits gives 0.
    const uint64_t xuid = strtoull(Scr_GetString(kInst, 0), nullptr, 16);
    ddlState_t root;
    ddlState_t nemesis;
    // If the stats layout lacks this path, the call ends without writing and without an error.
    if (LiveStats_GetStatsDDLState(&root) && DDL_MoveToPath(&root, &nemesis, 2, "AfterActionReportStats", "nemesisXuid"))
        SV_SetClientStat(ent->s.number, &nemesis, static_cast<int64_t>(xuid));
}
