#pragma once
// The match recorder: the structured account of an online match, a buffer laid out by the
// match-record DDL ("ddl_mp/matchrecord.ddl", "ddl_zm/matchrecord.ddl" in zombies). Its root
// holds the match's values by name and "players" one entry a player (the member "xuid" and the
// player's values by name, among them the "medals" counters). A record exists only in an online
// session whose DDL is loaded; it goes to the online services' event log when the next match
// starts one or the server quits.
//
// The events below that name no member of the layout (kill streaks, game events, modifiers,
// loadouts, multikills, weapon stats, zombies downs and spawns, hit locations and kills) are not
// recorded.
#include <cstdint>

struct LiveFileShareSearchTag;

enum : int {
    // The event-log category of an uploaded match record.
    MATCHRECORD_EVENT_CATEGORY = 53,
};

// Starts the record of a new match in an online session (the finished one is uploaded first);
// without the DDL, or outside an online session, no record exists.
void MatchRecord_Init();
// Whether a match record exists for the running match.
bool MatchRecord_Exists();
// Uploads the record (while signed in) and forgets it.
void MatchRecord_End();

// What a film of the match takes from the record when it is uploaded: the summary written with
// the stored file, the record raw-deflated into out (at most outSize bytes), its size; 0 when no
// record exists, when a download of the controller holds the content server ("Content Server
// already in use - cannot upload match data\n") or when the deflated record does not fit.
int MatchRecord_GetSummaryData(int controller, uint8_t *out, int outSize);
// The film's search tags the record gives: the xuid of every player entry (tag type 8), appended
// behind the count tags already there; false when they do not fit in maxTags.
bool MatchRecord_GetDemoTags(LiveFileShareSearchTag *tags, int *count, int maxTags);

// The player's entry: made when the player enters the match (its "xuid" and "UTCStartTime"),
// kept after it leaves ("UTCLeaveTime").
void MatchRecord_PlayerEnteredMatch(int clientNum);
bool MatchRecord_HasPlayerEntry(int clientNum);
void MatchRecord_PlayerLeft(int clientNum, const char *reason);

// Per-player events and counters of the multiplayer record.
void MatchRecord_RecordKillstreakEvent(int clientNum, int itemIndex);
void MatchRecord_RecordKillstreakEndEvent(int clientNum, int itemIndex);
void MatchRecord_RecordGameEvent(int clientNum, const char *eventName);
void MatchRecord_RecordKillModifier(int clientNum, const char *modifier);
void MatchRecord_RecordMedal(int clientNum, const char *medal);
struct MatchRecordLoadout {
    int primary;
    int primaryAttachments;
    int secondary;
    int secondaryAttachments;
    int primaryGrenade;
    int secondaryGrenade;
    int killstreaks[3];
    uint32_t perks[2];
};
void MatchRecord_RecordLoadout(int clientNum, const MatchRecordLoadout &loadout);
void MatchRecord_RecordMultikill(int clientNum, int value);
void MatchRecord_IncrementPlayerStat(int clientNum, const char *statName, int amount);
// A weapon stat of the player: the item, its attachment set and the value added.
void MatchRecord_RecordWeaponStat(int clientNum, int item, uint32_t attachments, const char *statName, int value);
// The zombies record's downs and lives.
void MatchRecord_RecordPlayerDeathZombies(int clientNum);
void MatchRecord_RecordPlayerDownZombies(int clientNum, uint32_t reasonHash);
void MatchRecord_RecordPlayerSpawn(int clientNum, int reviverClientNum);

// The combat account: a hit location counted for the attacking client, and a kill (victim and
// attacker entity numbers, the full weapon name, the hit location).
void MatchRecorder_AddHitLocation(int attackerClientNum, int hitLoc);
void MatchRecorder_AddKill(int victimEntNum, int attackerEntNum, const char *weaponName, int hitLoc);

// Members of the record by name: the match root, a player's entry; false when the member
// cannot be written (or no record exists). An increment adds to the member's value; a medal
// counts up to 255.
bool MatchRecord_SetRootInt(const char *member, int64_t value);
// The record's "mapID" (0 without a record) and whether its "heatMapDataGenerated" is 1.
int MatchRecord_GetMapID();
bool MatchRecord_HasHeatMapData();
bool MatchRecord_SetPlayerStat(int clientNum, const char *statName, int value);
bool MatchRecord_IncrementHeaderStat(const char *member, int amount);

// The start of the match in an online session: outside zombies the player count at the start
// (once, "playerCountStart" from "playerCount"), "isWager" and "teamCount"; always "UTCStartTime"
// and "utcOffset" (seconds east of UTC).
void MatchRecord_StartMatch();
// A player's end of the match in an online session: "UTCLeaveTime", "UTCMatchPlayTime" (from its
// "UTCStartTime"), outside zombies "xp_end" and "rankAtEnd" from its stats, and "skill_rating" and
// "skill_variance" when the stats layout has them.
void MatchRecord_EndPlayer(int clientNum);
// The zombies rounds: the root's "numZombieRounds" names the current entry of "rounds", whose
// "roundStart" and "roundEnd" are level seconds and whose "player" list ("xuid" each, "numPlayers"
// of them) holds every player active at a round's start.
void MatchRecord_SetNumZombieRounds(int rounds);
void MatchRecord_ZombieRoundStart(int levelSeconds);
void MatchRecord_ZombieRoundEnd(int levelSeconds);
// The end of a zombies game: the root's "gameTypeGroup", "gametype" and "mapLocation", the current
// round's "roundEnd" (level seconds) and the root's "roundEnd" (the script's value).
void MatchRecord_ZombieEndGameSummary(const char *gameTypeGroup, const char *gametype, const char *mapLocation,
                                      int roundEnd, int levelSeconds);
