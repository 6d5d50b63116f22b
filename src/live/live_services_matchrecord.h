#pragma once
// The match recorder of the online layer before it is built: the structured account of a match
// that the online services upload. A dedicated server with nothing signed in has no match
// record, so nothing is written and every member write reports failure.
#include <cstdint>

// Whether a match record exists for the running match.
bool MatchRecord_Exists();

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
// cannot be written (or no record exists).
bool MatchRecord_SetRootInt(const char *member, int64_t value);
bool MatchRecord_SetPlayerStat(int clientNum, const char *statName, int value);
