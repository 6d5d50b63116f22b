#pragma once
// The common methods through which game-type scripts read and write a player's persistent stats
// by their path in the stats definition, add to them, and award rank XP.
#include <cstdint>

struct ddlState_t;
struct game_entity_t;
struct scr_entref_t;

// What an addition changed: the value before and after, and the member's type.
struct statAddResult_t {
    int64_t before;
    int64_t after;
    int32_t type;
};

// An amount to add to a stat: an integer or a float.
struct statDelta_t {
    bool isFloat;
    int i;
    float f;
};

// Moves from the stats root along count path arguments from first; the errors name the path.
void MoveToStatPath(unsigned int first, unsigned int count, ddlState_t *state);
// The delta argument (a float or an integer; an error otherwise).
statDelta_t G_GetStatDeltaArg(unsigned int deltaIndex);
// Adds the delta to the stat at the state for the client.
statAddResult_t G_AddStatDelta(int clientNum, const ddlState_t *state, statDelta_t delta);
// Adds the delta argument to the stat at the state for the client.
statAddResult_t G_AddToStat(int clientNum, const ddlState_t *state, unsigned int deltaIndex);
// The amount scaled by a dvar factor, rounded.
int G_ScaleXP(int amount, const char *factorDvar);
// Adds rank XP to the player, cut back to the highest rank XP and scr_rankXpCap.
void G_AwardRankXP(game_entity_t *player, int xp);

void GScr_GetDStat(scr_entref_t entref);
void GScr_GetDStatArrayCount(scr_entref_t entref);
void GScr_SetDStat(scr_entref_t entref);
void GScr_AddDStat(scr_entref_t entref);
void GScr_AddWeaponStat(scr_entref_t entref);
void GScr_AddBonusCardStat(scr_entref_t entref);
void GScr_AddPlayerStat(scr_entref_t entref);
void GScr_AddPlayerStatWithGameType(scr_entref_t entref);
void GScr_AddGameTypeStat(scr_entref_t entref);
void GScr_TrackWeaponFireNative(scr_entref_t entref);
void GScr_UpdateStatRatio(scr_entref_t entref);
void GScr_AddRankXP(scr_entref_t entref);
void GScr_AddRankXPValue(scr_entref_t entref);
void GScr_GameHistoryStartMatch(scr_entref_t entref);
void GScr_GameHistoryFinishMatch(scr_entref_t entref);
void GScr_GetNumChallengesComplete(scr_entref_t entref);
void GScr_HasCompletedAllGameChallenges(scr_entref_t entref);
void GScr_AreAllMissionsAtScore(scr_entref_t entref);
